#pragma once

#include <QString>

/// Message when the port in use vanished or cannot be used (empty for other language codes).
QString HotPlugErrorText(int langCode);

/// Message when the logger's port was pulled out while connected (empty for other language codes).
QString RemovalText(int langCode);

/// Connection caption of the status bar; empty for other language codes (the caption stays as it is).
QString ConnCaption(int langCode, bool connected);

/// Label of the port choice ("Please Select CommPort" for other language codes).
QString SelectPortLabel(int langCode);

/// Caption of the port choice.
QString SelectPortCaption();

/// Message when the port could not be opened.
QString OpenPortErrorText();

/// What to do when the logger's port exists but this user may not open it (English for other codes).
QString PortAccessText(int langCode);

/// Message when a reply grew past the longest reply its request can have (English for other codes).
QString ReplyTooLongText(int langCode);

/// Message when a reply did not end within its request's deadline (English for other codes).
QString ReplyTooSlowText(int langCode);

#pragma once

#include <QChar>
#include <QString>

/// Asks for a password: a small dialog with the prompt, an edit that shows every character as
/// mask, OK and Cancel. value holds the default on entry and the typed text after OK; true on OK.
bool InputPassword(const QString& caption, const QString& prompt, const QString& defaultText, QString& value,
                   QChar mask = QLatin1Char('*'));

/// MulDiv of the dialog sizes: a * b / c rounded to the nearest integer.
int MulDiv(int a, int b, int c);

#pragma once

#include <QIcon>
#include <QImage>

// LaunchPad's artwork, drawn by the program itself so no picture file has to travel with it.

/// The background picture, 568 x 470: a logger on its cable below a measurement chart, with the
/// left part kept quiet for the buttons.
QImage DrawSetupPicture();

/// The window icon (a logger's chart line on a rounded tile), in the usual icon sizes.
QIcon DrawSetupIcon();

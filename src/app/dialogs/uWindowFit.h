#pragma once

#include <QSize>

class QWidget;

/// Room the desktop's window frame takes around a window's client area, in pixels: the title bar
/// and the borders (the frame is not known before the window is first shown).
inline constexpr QSize kWindowFrameAllowance{16, 40};

/// Gives a window designed at a fixed size that size when the available area of its screen holds
/// it with its frame, and otherwise the most that area holds, its content then scrolling (both
/// ways as needed), so that no control is ever out of reach on a small screen or at a large
/// scale factor. Call once the window's layout is complete.
void FitFixedSizeWindow(QWidget& window, QSize designSize);

/// Moves window so that it is centred on other (the screen when other is null), and keeps it
/// inside the available area of the screen.
void CentreWindowOn(QWidget& window, const QWidget* other);

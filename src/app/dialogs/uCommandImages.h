#pragma once

#include <QIcon>

/// Number of images of the shared command image list.
inline constexpr int kCommandImageCount = 23;

/// Status-bar images of the connection panel: port open, port closed.
inline constexpr int kImageLinkUp = 69;
inline constexpr int kImageLinkDown = 70;

/// Tool-bar images of the chart window: full view, zoom in, zoom out, refresh, close.
inline constexpr int kImageChartOriginal = 71;
inline constexpr int kImageChartZoomIn = 72;
inline constexpr int kImageChartZoomOut = 73;
inline constexpr int kImageChartRefresh = 74;
inline constexpr int kImageChartClose = 75;
/// The chart window's report settings (limits).
inline constexpr int kImageChartLimits = 76;
/// The chart window's view choices.
inline constexpr int kImageChartView = 77;
/// The trip report command.
inline constexpr int kImageTripReport = 23;

/// Command image by its index in the shared image list (0 .. 22, the two status images and the
/// chart window's tool-bar images): the
/// desktop icon theme's image where a standard name fits, otherwise the program's own drawing.
QIcon CommandImage(int index);

/// The program's own drawing of an image, whatever the theme says.
QIcon OwnCommandImage(int index);

/// The program's icon.
QIcon ApplicationIcon();

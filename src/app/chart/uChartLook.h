#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>
#include <cstddef>

#include "uChartSeries.h"
#include "uRecordGrid.h"
#include "uTripAnalysis.h"

class QLabel;

// The chart window's look and layout, shared by the files of its parts (tree, grid, plot, trip
// and evidence strips, comparison).

/// A record-set node of the tree (level 2); its set is the store's entry of the node's name.
class TRecordSetNode : public QTreeWidgetItem {
 public:
  static constexpr int kType = QTreeWidgetItem::UserType + 1;
  TRecordSetNode(QTreeWidgetItem* device, const QString& name) : QTreeWidgetItem(device, QStringList{name}, kType) {}
};

/// A series' look: its object name, title, colour, and whether it is drawn on the right (pressure) axis.
struct TSeriesLook {
  const char* Name;
  const char* Title;
  QColor Colour;
  bool RightAxis;
};
/// The series in their order (TChartSeries).
inline const TSeriesLook kSeries[kSeriesCount] = {{"Series1", "°C", QColor(255, 0, 0), false},
                                                  {"Series2", "%RH", QColor(0, 128, 0), false},
                                                  {"Series3", "Dp", QColor(0, 0, 0), false},
                                                  {"Series4", "hPa", QColor(0, 0, 255), true},
                                                  {"Series5", "°F", QColor(43, 64, 107), false}};

/// The colours of a strip above the chart: its own, readable on every desktop palette.
struct TStripLook {
  QColor Back, Text;
  bool Bold = false;
};
inline const TStripLook kStripNeutral{QColor(0xec, 0xef, 0xf1), QColor(0x26, 0x32, 0x38)};
inline const TStripLook kStripGood{QColor(0x2e, 0x7d, 0x32), Qt::white, true};
inline const TStripLook kStripWarning{QColor(0xb7, 0x1c, 0x1c), Qt::white, true};
/// Amber: nothing is wrong that is known, but what is shown is no evidence.
inline const TStripLook kStripCaution{QColor(0xff, 0xb3, 0x00), QColor(0x21, 0x21, 0x21), true};
inline const TStripLook kStripView{QColor(0xff, 0xf8, 0xe1), QColor(0x26, 0x32, 0x38)};

/// Gives a strip its look by its palette and font.
void SetStripLook(QLabel* strip, const TStripLook& look);
/// Shows a strip above the chart with text in its look, read out by a screen reader as its description.
void ShowStrip(QLabel* strip, const QString& text, const TStripLook& look);

/// The series whose colour a limit line takes.
int SeriesOfLimit(const TLimit& l);

/// Sets of more records than any logger holds (65,535) have their trip analysed on a worker thread.
inline constexpr std::size_t kTripInBackgroundFrom = 100000;

/// A font of the chart's texts in pixels: Times New Roman as designed (its metric twin where it is
/// missing), a CJK face of the language for the Chinese texts.
QFont ChartFont(int langCode, int pixels, bool bold = false);
/// The subtitle's fixed-pitch font (its columns are padded with blanks).
QFont SubTitleFont(int langCode);
/// A tree node's icon from the command images, with its selected form.
QIcon NodeIcon(int image, int selected);

inline constexpr int kImageDevice = 15;
inline constexpr int kImageRecordSet = 21;
inline constexpr int kImageSelected = 22;
inline constexpr int kLeftWidth = 310;
inline constexpr int kLeftMaxWidth = 500;
inline constexpr int kSplitterWidth = 8;
inline constexpr int kRowHeight = 20;
inline constexpr int kCellPadding = 10;  ///< the view's margins around a cell's text
inline constexpr int kColumnWidths[kGridColumns] = {50, 130, 50, 50, 60, 50, 50};
inline const QColor kZoomPen(128, 0, 0);  ///< maroon
inline const QColor kFrameBlue(0, 128, 255);

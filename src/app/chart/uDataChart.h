#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "uAnalyRec.h"
#include "uChartSeries.h"
#include "uRecordGrid.h"
#include "uRecordSeries.h"
#include "uRecordSetAnalysis.h"
#include "uShownRecords.h"

class QCheckBox;
class QCPItemStraightLine;
class QCPLayer;
class QCPTextElement;
class QLabel;
class QSplitter;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAxisCaptions;
class TChartPlot;
class TStatsText;
class TRecordGridModel;
class TRecordSetNode;

/// The chart window embedded in the main window: the tree of the run's record sets or the record
/// grid on the left, the chart of the record set on display on the right.
///
/// It owns every record set it was handed, one per tree node. The chart and the grid show the
/// records that pass the time filter; the statistics in the subtitle describe exactly those.
class TDataChartFrm : public QWidget {
  Q_OBJECT

 public:
  /// An empty chart window inside parent: only "Log Files" in the tree, empty chart and grid.
  explicit TDataChartFrm(QWidget* parent = nullptr);
  ~TDataChartFrm() override;

  // Operations of the main window

  /// Shows the file list (0: the tree) or the data list (1: the grid) in the left pane.
  void ShowLeftPane(int tag);
  /// Files a record set under its device and shows it; name empty = a generated name.
  ///
  /// The set is taken over (its measurements are moved, not copied): rec is left empty. A node of
  /// the same name is replaced. Closes the hint window.
  void ShowRecordSet(TAnalyRec& rec, const QString& name = {});
  /// Repaints the chart.
  void RefreshChart();
  /// Undoes every zoom step: the full time range of the shown records.
  void RestoreView();
  /// Whether any node of the tree has exactly this text (case-sensitive).
  bool IsRecordSetLoaded(const QString& name) const;
  /// Shows the current record set again through Filter (set FilterFrom and FilterTo first).
  void ApplyQuery();
  /// The first record of the set on display stamped inside the minute of t, or null.
  const TAnalyValueRec* FindRecordInMinute(double t) const;
  /// Sets the vertical axes to their fixed ranges (left -60..220 by 20, right 700..1400 by 100).
  void FixVerticalAxes();
  /// Attaches (true) or detaches the value cursor.
  void SetCursorActive(bool on);

  // State read by the main window

  /// The record set on display, or null.
  const TAnalyRec* CurrentRecordSet() const;
  /// The name of the record set on display (the default file name for saving and exporting).
  const QString& CurrentName() const { return FCurrentName; }
  /// Time of the first element of the set on display (the query dialog's initial start).
  double RangeFirst() const { return FRange.RangeFirst; }
  /// Time of the last element of the set on display (the query dialog's initial end).
  double RangeLast() const { return FRange.RangeLast; }
  /// The record grid's texts: header, the shown records, the spare row.
  const TRecordGridTexts& GridTexts() const;
  /// The chart (for printing and pictures).
  TChartPlot* Chart() const { return FChart; }
  /// The records on display: positions, times and tenths.
  const TShownRecords& Shown() const { return FShown; }
  /// Whether a series (TChartSeries) is switched on.
  bool SeriesActive(int series) const;
  /// Whether the chart is zoomed (its zoom history is not empty).
  bool IsZoomed() const { return !FZoomHistory.empty(); }
  /// The chart's title and subtitle as shown.
  QString TitleText() const;
  /// The chart's subtitle (summary and statistics) as shown.
  QString SubTitleText() const;
  /// The subtitle's element, which lines the statistics up in columns.
  const TStatsText& SubTitle() const { return *FSubTitle; }

  /// The time filter of the query; the main window sets it before ApplyQuery and switches it off
  /// when the query is cancelled or a file is opened.
  TTimeFilter Filter;

  /// Called when the close button is pressed (the main window asks and frees the window).
  std::function<void()> OnCloseRequest;
  /// Called with the time and the values under the cursor, for the main window's status bar.
  std::function<void(const QString& date, const QString& data)> OnCursorRead;

  // Controls, by their names
  QSplitter* spl1 = nullptr;
  QWidget* pnlLeft = nullptr;
  QTreeWidget* tv1 = nullptr;
  QTableView* StringGrid1 = nullptr;
  QToolButton *btnOrg = nullptr, *btnZoom = nullptr, *btnUnZoom = nullptr, *btnRefesh = nullptr, *btnClose = nullptr;
  QCheckBox *chkC = nullptr, *chkRh = nullptr, *chkPha = nullptr, *chkDp = nullptr, *ChkF = nullptr,
            *chkSelAll = nullptr, *chkViewTips = nullptr;
  QLabel *lblC = nullptr, *lblRh = nullptr, *lblPha = nullptr, *lblDp = nullptr, *lblF = nullptr;
  QLabel* TipLabel = nullptr;
  /// The five series, by TChartSeries (`Series1` .. `Series5`).
  std::array<TRecordSeries*, kSeriesCount> Series{};

 public slots:
  /// The cursor moved onto shown record index: tip and status bar read-out.
  void CursorChanged(int index);

 private:
  void CreateTree();
  void CreateGrid();
  void CreateToolBar(QWidget* area);
  void CreateChart(QWidget* area);
  void ApplyTexts();
  void ClearChart();
  void FillChart(TAnalyRec& rec);
  void ComputeStats(TAnalyRec& rec);
  void UpdateTitles(const TAnalyRec& rec);
  void SetSeriesBoxes();
  void SeriesBoxClicked(int series, bool checked);
  void SelAllClicked(bool checked);
  void ZoomToPixels(const QRect& rect);
  void UndoZoom();
  QCPRange FullKeyRange() const;
  void MoveCursor(const QPoint& pos);
  void HideTip();
  void tv1DblClick();
  void DropNode(QTreeWidgetItem* node);
  QTreeWidgetItem* FindDeviceNode(const QString& device) const;
  TRecordSetNode* FindRecordSetNode(const QString& name) const;
  QCheckBox* SeriesBox(int series) const;

  TChartPlot* FChart = nullptr;
  QCPTextElement* FTitle = nullptr;
  TStatsText* FSubTitle = nullptr;
  TAxisCaptions* FCaptions = nullptr;
  QCPItemStraightLine* CursorTool = nullptr;
  QCPLayer* FCursorLayer = nullptr;
  bool FCursorActive = false;
  TRecordGridModel* FGridModel = nullptr;
  TChartData FData;
  TShownRecords FShown;
  TRecordSetNode* FCurrentNode = nullptr;
  QString FCurrentName;
  TTimeRange FRange;
  std::vector<QCPRange> FZoomHistory;
  QString FCursorDate;
};

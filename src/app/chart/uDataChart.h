#pragma once

#include <qcustomplot.h>

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <future>
#include <vector>

#include "uAnalyRec.h"
#include "uChartPrefetch.h"
#include "uChartSeries.h"
#include "uRecordGrid.h"
#include "uRecordSeries.h"
#include "uRecordSetAnalysis.h"
#include "uShownRecords.h"
#include "uTripAnalysis.h"
#include "uTripOverlay.h"

class QAction;
class QCheckBox;
class QCPItemStraightLine;
class QCPGraph;
class QCPLayer;
class QCPTextElement;
class QLabel;
class QSplitter;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAppServices;
class TAxisCaptions;
class TChartPlot;
class TChartViewChoices;
class TStatsText;
class TTripJob;
class TRecordGridModel;
class TRecordSetNode;
class TRecordSetStore;

/// The chart window embedded in the main window: the tree of the run's record sets or the record
/// grid on the left, the chart of the record set on display on the right.
///
/// It shows what the record-set store holds and follows its signals: a node per set, the set on
/// display charted. The chart and the grid show the records that pass the store's time filter;
/// the statistics in the subtitle describe exactly those.
class TDataChartFrm : public QWidget {
  Q_OBJECT

 public:
  /// A chart window inside parent over store (both services and store outlive it); with an
  /// empty store only "Log Files" in the tree, empty chart and grid.
  TDataChartFrm(const TAppServices& services, TRecordSetStore& store, QWidget* parent = nullptr);
  ~TDataChartFrm() override;

  // Operations of the main window

  /// Shows the file list (0: the tree) or the data list (1: the grid) in the left pane.
  void ShowLeftPane(int tag);
  /// Repaints the chart.
  void RefreshChart();
  /// The work done on the next set shown while it was read (nullptr: none); the caller keeps it
  /// alive until it sets nullptr again.
  void SetPrefetch(TChartPrefetch* ahead) { FPrefetch = ahead; }
  /// Undoes every zoom step: the full time range of the shown records.
  void RestoreView();
  /// The first record of the set on display stamped inside the minute of t, or null.
  const TAnalyValueRec* FindRecordInMinute(double t) const;
  /// Sets the vertical axes to their fixed ranges (left -60..220 by 20, right 700..1400 by 100).
  void FixVerticalAxes();
  /// Attaches (true) or detaches the value cursor.
  void SetCursorActive(bool on);
  /// Zooms the time axis by factor (below 1 zooms in) around key, as one zoom step.
  void ZoomTime(double factor, double key);
  /// Moves the time axis by dk keys (records' positions), within the shown records.
  void PanTime(double dk);
  /// Puts the cursor on shown record index (the tip and the status read-out follow), bringing it
  /// into view.
  void MoveCursorTo(int index);
  /// The shown record the cursor is on, or -1.
  int CursorIndex() const { return FCursorIndex; }
  /// Undoes the last zoom step (the full view when there is none).
  void UndoZoomStep();
  /// Copies the grid's selected rows to the clipboard as tab-separated text, one line each.
  void CopySelectedRows();
  /// Shows the sets of these names on one chart (the quantity chosen, each in its own colour with
  /// a legend entry and a line of statistics); fewer than two end the comparison.
  void CompareSets(const QStringList& names);
  /// The sets compared now (empty when the chart shows one set).
  const QStringList& ComparedSets() const { return FCompared; }
  /// The view choices (the main window's View menu offers their actions too).
  TChartViewChoices& ViewChoices() const { return *FViewChoices; }
  /// The widths of the left pane and the chart.
  QList<int> PaneSizes() const;
  /// Sets the widths of the left pane and the chart (two numbers; anything else keeps them).
  void SetPaneSizes(const std::vector<int>& sizes);
  /// The compared lines, in the order of ComparedSets.
  const std::vector<QCPGraph*>& CompareGraphs() const { return FCompareGraphs; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 public:
  // State read by the main window

  /// The record set on display (the store's current one), or null.
  const TAnalyRec* CurrentRecordSet() const;
  /// The chart's figures of what it shows of that set (statistics, times, count; no measurements),
  /// or null.
  const TAnalyRec* ShownFigures() const;
  /// The name of the record set on display.
  const QString& CurrentName() const;
  /// Time of the first element of the set on display (the query dialog's initial start).
  double RangeFirst() const { return FRange.RangeFirst; }
  /// Time of the last element of the set on display (the query dialog's initial end).
  double RangeLast() const { return FRange.RangeLast; }
  /// The record grid's texts: header, the shown records, the spare row.
  const TRecordGridTexts& GridTexts() const;
  /// The chart (for printing and pictures).
  TChartPlot* Chart() const { return FChart; }
  /// The records on display: their positions in the set.
  const TShownRecords& Shown() const { return FShown; }
  /// Whether a series (TChartSeries) is switched on.
  bool SeriesActive(int series) const;
  /// Whether the chart is zoomed (its zoom history is not empty).
  bool IsZoomed() const { return !FZoomHistory.empty(); }
  /// The chart's title and subtitle as shown.
  QString TitleText() const;
  /// The chart's subtitle (summary and statistics) as shown.
  QString SubTitleText() const;
  /// The trip analysis of the records on display, when a set is shown and its analysis is done.
  const std::optional<TTripAnalysis>& TripAnalysis() const { return FTrip; }
  /// Waits for the trip analysis of the set on display when it still runs, and shows it (before
  /// the chart goes to paper or into a file).
  void SettleTrip();
  /// The shading and limit lines on the chart.
  const TTripOverlay& TripOverlay() const { return *FTripOverlay; }
  /// Opens the report settings of the set on display.
  void EditReportSettings();
  /// The subtitle's element, which lines the statistics up in columns.
  const TStatsText& SubTitle() const { return *FSubTitle; }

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
  QToolButton* btnTripSettings = nullptr;  ///< the report settings of the set on display
  QToolButton* btnViewChoices = nullptr;   ///< the view choices' menu
  QLabel* lblTripSummary = nullptr;        ///< OK/ALARM, MKT and time beyond each limit
  QLabel* lblEvidence = nullptr;           ///< where the set is kept and whether its file held its seal
  QLabel* lblViewStats = nullptr;          ///< the figures of the zoomed time range
  /// The view choices' actions (ViewChoices): fit the vertical axes to the shown values, a legend,
  /// the wheel and keys, the statistics of the zoomed time range.
  QAction *actFitValues = nullptr, *actLegend = nullptr, *actWheelKeys = nullptr, *actViewStats = nullptr;
  QAction* actRoundTicks = nullptr;  ///< time ticks at round times
  /// Shows the sets selected in the tree (Ctrl+click) together; unchecked, the set on display again.
  QAction* actCompare = nullptr;
  /// Compared sets aligned by the time since each one's start (off: by their times).
  QAction* actCompareSinceStart = nullptr;
  /// The quantity compared (by TChartSeries), one of five.
  std::array<QAction*, kSeriesCount> actCompareQuantity{};
  QCheckBox *chkC = nullptr, *chkRh = nullptr, *chkPha = nullptr, *chkDp = nullptr, *ChkF = nullptr,
            *chkSelAll = nullptr, *chkViewTips = nullptr;
  QLabel *lblC = nullptr, *lblRh = nullptr, *lblPha = nullptr, *lblDp = nullptr, *lblF = nullptr;
  QLabel* TipLabel = nullptr;
  /// The five series, by TChartSeries (`Series1` .. `Series5`).
  std::array<TRecordSeries*, kSeriesCount> Series{};

 public slots:
  /// The cursor moved onto shown record index: tip and status bar read-out.
  void CursorChanged(int index);

 signals:
  /// The trip analysis of a large set arrived from its worker thread and is shown (strip, shading).
  void TripShown();

 private:
  void CreateTree();
  void CreateGrid();
  void CreateToolBar(QWidget* area);
  void CreateChart(QWidget* area);
  void ApplyTexts();
  void ClearChart();
  void FillChart(const TAnalyRec& rec);
  void ComputeStats(const TAnalyRec& rec);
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
  void OnEntryAdded(const QString& device, const QString& name);
  void OnEntryRemoved(const QString& name);
  void OnCurrentChanged(bool fresh);
  void OnQueryApplied();
  void UpdateTripView();
  std::vector<TTripOverlay::TLine> LimitLines() const;
  void ShowTrip(TTripAnalysis analysis);
  void TripAnalysed(const std::optional<TTripAnalysis>& analysis);
  void UpdateEvidenceView();
  /// Whether the shown set is evidence: not made up, and sealed soundly when opened from a file.
  bool EvidenceIsSound() const;
  void CreateViewChoices(QWidget* bar);
  void ViewChoiceChanged();
  void ApplyVerticalAxes();
  void FitVerticalAxes();
  void UpdateLegend();
  void UpdateViewStats();
  void ViewChanged();
  void OnChartKey(int key);
  void DrawComparison();
  void EndComparison();
  void CompareActionToggled(bool on);
  void MarkEvidence(const QString& name);
  QTreeWidgetItem* FindDeviceNode(const QString& device) const;
  TRecordSetNode* FindRecordSetNode(const QString& name) const;
  QCheckBox* SeriesBox(int series) const;

  const TAppServices& FServices;
  TRecordSetStore& FStore;
  TChartPlot* FChart = nullptr;
  TChartViewChoices* FViewChoices = nullptr;
  QCPTextElement* FTitle = nullptr;
  TStatsText* FSubTitle = nullptr;
  TAxisCaptions* FCaptions = nullptr;
  QCPItemStraightLine* CursorTool = nullptr;
  QCPLayer* FCursorLayer = nullptr;
  bool FCursorActive = false;
  TRecordGridModel* FGridModel = nullptr;
  TChartData FData;
  TShownRecords FShown;
  QString FShownName;
  TTripOverlay* FTripOverlay = nullptr;
  std::optional<TTripAnalysis> FTrip;      // the set the chart and the grid show now
  std::vector<TLimit> FLimits;             // the alarm limits of its report settings
  TTripJob* FTripJob = nullptr;            // its analysis, for a large set
  std::future<TShownStats> FPendingStats;  // the statistics of the records FillChart has just shown
  TChartPrefetch* FPrefetch = nullptr;     // see SetPrefetch
  TTimeRange FRange;
  std::vector<QCPRange> FZoomHistory;
  QString FCursorDate;
  int FCursorIndex = -1;
  TTimeTicker* FTimeTicker = nullptr;             // the time axis' ticker (owned by the axis)
  QSharedPointer<QCPAxisTicker> FPositionTicker;  // the time axis' own ticker, while comparing
  QStringList FCompared;
  std::vector<QCPGraph*> FCompareGraphs;
  QCPRange FCompareRange;
  TSeriesStates FSeriesBeforeCompare{};
};

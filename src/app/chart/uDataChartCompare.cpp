// The chart window's comparison of record sets: several sets' lines of one quantity on one chart.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "uAppServices.h"
#include "uBusyCursor.h"
#include "uChartComparison.h"
#include "uChartLook.h"
#include "uChartPlot.h"
#include "uChartTitles.h"
#include "uDataChart.h"
#include "uDateTime.h"
#include "uMessageHint.h"
#include "uModal.h"
#include "uPubShareInfo.h"
#include "uQtText.h"
#include "uRecordGrid.h"
#include "uRecordGridModel.h"
#include "uRecordSetAnalysis.h"
#include "uRecordSetStore.h"
#include "uReportSettings.h"
#include "uSafeFormat.h"
#include "uTripJob.h"
#include "uTripOverlay.h"

// With the action unchecked the comparison simply ends; checked, only the selected tree items of
// the record-set node type give names, so device nodes and the "Log Files" root in the selection
// are skipped.
void TDataChartFrm::CompareActionToggled(bool on) {
  if (!on) {
    EndComparison();
    return;
  }
  QStringList names;
  for (QTreeWidgetItem* item : tv1->selectedItems())
    if (item->type() == TRecordSetNode::kType) names << item->text(0);
  // Fewer than two sets cannot be compared. The action is unchecked with its signals blocked, so
  // this slot is not entered again with false, and its tooltip is shown as a hint of what is
  // needed.
  if (names.size() < 2) {
    const QSignalBlocker block(actCompare);
    actCompare->setChecked(false);
    ::ShowMessageHint(actCompare->toolTip(), false);
    return;
  }
  CompareSets(names);
}

void TDataChartFrm::CompareSets(const QStringList& names) {
  // Ending any comparison first puts the series' visibility back, so the states saved below are
  // the set on display's and not the all-hidden states left by DrawComparison.
  EndComparison();
  if (names.size() < 2) return;
  for (int s = 0; s < kSeriesCount; ++s)
    FSeriesBeforeCompare[static_cast<std::size_t>(s)] = Series[static_cast<std::size_t>(s)]->visible();
  // Keeps the time axis' own ticker so EndComparison can put it back after DrawComparison replaces
  // it.
  FPositionTicker = FChart->xAxis->ticker();
  FCompared = names;
  {
    // Blocked so checking the action from code does not run CompareActionToggled, which would read
    // the tree selection again and call CompareSets a second time.
    const QSignalBlocker block(actCompare);
    actCompare->setChecked(true);
  }
  // The cursor and its tip point at shown records of the set on display, which mean nothing while
  // comparing.
  HideTip();
  CursorTool->setVisible(false);
  DrawComparison();
}

void TDataChartFrm::DrawComparison() {
  // Everything is drawn anew: the previous compared lines are removed and the single-set series
  // hidden, so this can run again while comparing.
  for (QCPGraph* g : FCompareGraphs) FChart->removeGraph(g);
  FCompareGraphs.clear();
  for (TRecordSeries* series : Series) series->setVisible(false);
  // The last checked quantity action wins; with none checked the temperature is compared.
  int quantity = csTempC;
  for (int q = 0; q < kSeriesCount; ++q)
    if (actCompareQuantity[static_cast<std::size_t>(q)]->isChecked()) quantity = q;
  const bool sinceStart = actCompareSinceStart->isChecked();
  // Since the start, keys are durations shown as days and h:m:s; otherwise they are absolute times
  // shown as UTC dates.
  if (sinceStart) {
    auto ticker = QSharedPointer<QCPAxisTickerTime>::create();
    ticker->setTimeFormat(QStringLiteral("%d d\n%h:%m:%s"));
    FChart->xAxis->setTicker(ticker);
  } else {
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeFormat(QStringLiteral("HH:mm:ss\nyyyy-MM-dd"));
    ticker->setDateTimeSpec(Qt::UTC);
    FChart->xAxis->setTicker(ticker);
  }
  std::vector<TComparedSet> sets;
  // Sets are gathered in the order of FCompared; a name the store no longer holds adds nothing, so
  // there may be fewer lines than names.
  for (const QString& name : FCompared)
    for (const auto& e : FStore.Entries())
      if (e->Name == name) sets.push_back({name, &e->Set});
  QCPAxis* valueAxis = kSeries[quantity].RightAxis ? FChart->yAxis2 : FChart->yAxis;
  const TComparisonDrawn drawn = DrawComparedSets(*FChart, valueAxis, sets, quantity, sinceStart, FServices);
  FCompareGraphs = drawn.Graphs;
  FCompareRange = drawn.Keys;
  // The zoom history held ranges of the previous time axis, which no longer fit the comparison's
  // keys.
  FZoomHistory.clear();
  FChart->xAxis->setRange(FCompareRange);
  // Both axes go back to their fixed ranges first; the compared quantity's axis then takes the
  // drawn values' range and step when any values were drawn.
  FixVerticalAxes();
  if (drawn.HasValues) {
    valueAxis->setRange(drawn.Values);
    qSharedPointerCast<QCPAxisTickerFixed>(valueAxis->ticker())->setTickStep(drawn.ValueStep);
  }
  // Each set in the legend, named as in the tree.
  QCPLegend* legend = FChart->legend;
  // The legend lists only the compared lines, one item each, in the order of CompareGraphs.
  legend->clearItems();
  for (QCPGraph* g : FCompareGraphs) {
    legend->addItem(new QCPPlottableLegendItem(legend, g));
    static_cast<QCPPlottableLegendItem*>(legend->item(legend->itemCount() - 1))->setTextColor(Qt::black);
  }
  legend->setBrush(QColor(255, 255, 255, 230));
  legend->setFont(ChartFont(FServices.LangCode(), 11));
  legend->setVisible(true);
  FChart->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
  const QString title = ComparisonTitle(quantity, sinceStart, FServices);
  FTitle->setText(title);
  // The title plus one line per set with its four statistics cells; it serves as the chart's
  // accessible description and is given to the subtitle too.
  QString joined = title;
  for (const auto& r : drawn.Rows)
    joined += QLatin1Char('\n') + r[0] + QLatin1Char(' ') + r[1] + QLatin1Char(' ') + r[2] + QLatin1Char(' ') + r[3];
  FSubTitle->SetLines(QString::number(FCompared.size()) + FServices.Text(" 個記錄集", " record sets", " 个记录集"),
                      drawn.Rows, joined);
  FChart->setAccessibleName(title);
  FChart->setAccessibleDescription(joined);
  lblViewStats->hide();
  // The trip's strip, shading and limit lines speak of the set on display, not of the comparison;
  // they come back with it.
  FTripJob->Cancel();
  lblTripSummary->hide();
  FTripOverlay->setVisible(false);
  FChart->replot();
}

void TDataChartFrm::EndComparison() {
  // With no comparison this does nothing, which lets CompareSets call it every time.
  if (FCompared.isEmpty()) return;
  for (QCPGraph* g : FCompareGraphs) FChart->removeGraph(g);
  FCompareGraphs.clear();
  FCompared.clear();
  FChart->legend->clearItems();
  FChart->legend->setVisible(false);
  // The ticker saved by CompareSets replaces the comparison's time or date ticker.
  if (FPositionTicker) FChart->xAxis->setTicker(FPositionTicker);
  for (int s = 0; s < kSeriesCount; ++s)
    Series[static_cast<std::size_t>(s)]->setVisible(FSeriesBeforeCompare[static_cast<std::size_t>(s)]);
  // Titles come from the store's current figures; when there are none the title is left as it is.
  if (const TAnalyRec* figures = FStore.CurrentFigures()) UpdateTitles(*figures);
  UndoZoom();
  UpdateLegend();
  // Reverses what DrawComparison hid: the overlay is shown again and the trip view rebuilt for the
  // set on display.
  FTripOverlay->setVisible(true);
  UpdateTripView();
  FChart->replot();
}

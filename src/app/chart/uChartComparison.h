#pragma once

#include <qcustomplot.h>

#include <QString>
#include <vector>

#include "uAnalyRec.h"
#include "uChartPlot.h"

class TAppServices;

/// One set of a comparison: its name in the tree and its records.
struct TComparedSet {
  QString Name;
  const TAnalyRec* Set = nullptr;
};

/// What DrawComparedSets put on the chart.
struct TComparisonDrawn {
  std::vector<QCPGraph*> Graphs;       ///< one line per set, in the order given
  QCPRange Keys{0, 1};                 ///< the time range of all lines
  bool HasValues = false;              ///< whether any set had a value of the quantity
  QCPRange Values;                     ///< the values' range with a margin, on whole steps
  double ValueStep = 0;                ///< the step of that range
  std::vector<TStatsText::TRow> Rows;  ///< a line of figures per set: name, maximum, minimum, average
};

/// Draws one quantity (a TChartSeries) of each set as a line of its own colour on chart against
/// valueAxis: by time (keys in seconds since 1970, the logger's civil time taken as UTC) or by the
/// time since each set's first record (sinceStart). Records of unknown time are left out; the
/// figures are those of the series' statistics rule.
TComparisonDrawn DrawComparedSets(QCustomPlot& chart, QCPAxis* valueAxis, const std::vector<TComparedSet>& sets,
                                  int quantity, bool sinceStart, const TAppServices& services);

/// The comparison's title: "Record sets compared: " with the quantity, and the alignment.
QString ComparisonTitle(int quantity, bool sinceStart, const TAppServices& services);

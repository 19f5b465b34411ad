#pragma once

#include <qcustomplot.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "uAnalyRec.h"
#include "uSeriesSampling.h"

/// What the chart draws: the measurements of the record set on display and the positions of the
/// shown ones. Nothing is copied: the series and the time axis read the record set's own values.
class TChartData {
 public:
  /// The measurements drawn (empty when nothing is shown).
  const std::vector<TAnalyValueRec>& Values() const { return *FValues; }
  /// Positions in Values of the shown records, ascending.
  std::span<const uint32_t> Positions() const { return FPositions; }
  /// Draws values[positions[k]] for every k; both must stay alive and unchanged until the next Set or Clear.
  void Set(const std::vector<TAnalyValueRec>& values, std::span<const uint32_t> positions);
  /// Set with the records already summarised; a summary of other values or positions is made again.
  void Set(const std::vector<TAnalyValueRec>& values, std::span<const uint32_t> positions, TSeriesSampler&& summary);
  /// Draws nothing.
  void Clear();
  /// The sampled line of one series (TChartSeries) for the keys keyLo..keyHi on the pixels of map.
  ///
  /// Sampled again only when the data, the key range or the map changed since that series was
  /// last drawn; the records are summarised once per Set.
  const TSampledLine& Line(int series, double keyLo, double keyHi, TKeyPixels map);

 private:
  static const std::vector<TAnalyValueRec>& Empty();
  const std::vector<TAnalyValueRec>* FValues = &Empty();
  std::span<const uint32_t> FPositions;
  TSeriesSampler FSampler;
  // Each series' line in hand and the view it was made for.
  struct TCached {
    TSampledLine Line;
    bool Valid = false;
    double KeyLo = 0, KeyHi = 0;
    TKeyPixels Map;
  };
  std::array<TCached, kSeriesCount> FCache;
};

/// One of the chart's five line series: the values of one quantity over the shown records.
///
/// A plottable of its own instead of a QCPGraph: a graph would hold a copy of every point (16
/// bytes each, 80 MB for a million records in five series); this one reads the record set through
/// TChartData and draws the per-column sampling, so a point is never stored twice. A value without
/// a number leaves a gap. Fast solid pen, no antialiasing, no point marks.
class TRecordSeries : public QCPAbstractPlottable {
  Q_OBJECT

 public:
  /// Series `series` (TChartSeries) of data on the two axes.
  TRecordSeries(QCPAxis* keyAxis, QCPAxis* valueAxis, TChartData& data, int series);

  /// Not selectable: the chart has no selection.
  double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
  /// First to last shown position.
  QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
  /// None: the vertical axes are fixed and never rescale to the data.
  QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                         const QCPRange& inKeyRange = QCPRange()) const override;

 protected:
  void draw(QCPPainter* painter) override;
  void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

 private:
  TChartData& FData;
  int FSeries;
};

/// The time axis: ticks on whole positions, each labelled with the time and date of the record
/// at that position ("hh:mm:ss", "yyyy-MM-dd" below); no labels outside the shown records.
///
/// Neighbouring labels never overlap: the step between ticks is the smallest of 1, 2, 5 × 10^n
/// positions that leaves the widest label and a gap between two ticks, on an axis of the length
/// given by SetLayout.
class TTimeTicker : public QCPAxisTicker {
 public:
  explicit TTimeTicker(const TChartData& data) : FData(data) {}

  /// The axis' length in pixels and the font of its labels, which decide the least step.
  void SetLayout(double axisPixels, const QFont& labelFont);
  /// Pixels a label takes on the axis with the gap to its neighbour.
  double LabelPixels() const { return FLabelPixels; }
  /// Ticks at round times (whole minutes, hours, days, Mondays ...) placed between the records
  /// they fall between; off: ticks on whole positions, labelled with their record's time.
  void SetRoundTimes(bool on) { FRoundTimes = on; }

 protected:
  double getTickStep(const QCPRange& range) override;
  QVector<double> createTickVector(double tickStep, const QCPRange& range) override;
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

 private:
  // The time at a key between two shown records (their times interpolated), or nothing.
  std::optional<double> TimeAt(double key) const;

  const TChartData& FData;
  double FAxisPixels = 0;
  double FLabelPixels = 0;
  bool FRoundTimes = false;
};

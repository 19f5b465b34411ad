#include "uRecordSeries.h"

#include <algorithm>
#include <cmath>

#include "uDateTime.h"

namespace {

// Pixels beyond the widget by far: a value of 1e300 must not reach the painter as a coordinate.
constexpr double kPixelBound = 1e5;

QString Two(int v) {
  return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

}  // namespace

// -------------------------------------------------------------------------------------------------
// TChartData

const std::vector<TAnalyValueRec>& TChartData::Empty() {
  static const std::vector<TAnalyValueRec> empty;
  return empty;
}

void TChartData::Set(const std::vector<TAnalyValueRec>& values, std::span<const uint32_t> positions) {
  FValues = &values;
  FPositions = positions;
  FSampler.Reset(values, positions);
  for (TCached& c : FCache) c.Valid = false;
}

void TChartData::Set(const std::vector<TAnalyValueRec>& values, std::span<const uint32_t> positions,
                     TSeriesSampler&& summary) {
  const bool same = summary.Summarised() && summary.Values().data() == values.data() &&
                    summary.Values().size() == values.size() && summary.Positions().data() == positions.data() &&
                    summary.Positions().size() == positions.size();
  if (!same) {
    Set(values, positions);
    return;
  }
  FValues = &values;
  FPositions = positions;
  FSampler = std::move(summary);
  for (TCached& c : FCache) c.Valid = false;
}

void TChartData::Clear() {
  FValues = &Empty();
  FPositions = {};
  FSampler.Clear();
  for (TCached& c : FCache) c.Valid = false;
}

const TSampledLine& TChartData::Line(int series, double keyLo, double keyHi, TKeyPixels map) {
  TCached& c = FCache[static_cast<std::size_t>(series)];
  if (!c.Valid || keyLo != c.KeyLo || keyHi != c.KeyHi || map.Scale != c.Map.Scale || map.Offset != c.Map.Offset) {
    FSampler.Sample(keyLo, keyHi, map, series, c.Line);
    c.Valid = true;
    c.KeyLo = keyLo;
    c.KeyHi = keyHi;
    c.Map = map;
  }
  return c.Line;
}

// -------------------------------------------------------------------------------------------------
// TRecordSeries

TRecordSeries::TRecordSeries(QCPAxis* keyAxis, QCPAxis* valueAxis, TChartData& data, int series)
    : QCPAbstractPlottable(keyAxis, valueAxis), FData(data), FSeries(series) {
  setAntialiased(false);
  setAntialiasedFill(false);
  setSelectable(QCP::stNone);
  setBrush(Qt::NoBrush);
}

double TRecordSeries::selectTest(const QPointF&, bool, QVariant*) const {
  return -1;
}

QCPRange TRecordSeries::getKeyRange(bool& foundRange, QCP::SignDomain) const {
  const std::span<const uint32_t> p = FData.Positions();
  foundRange = !p.empty();
  if (p.empty()) return {};
  return QCPRange(p.front(), p.back());
}

QCPRange TRecordSeries::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const {
  foundRange = false;
  return {};
}

void TRecordSeries::draw(QCPPainter* painter) {
  QCPAxis* key = keyAxis();
  QCPAxis* value = valueAxis();
  if (key == nullptr || value == nullptr || FData.Positions().empty()) return;
  const double p0 = key->coordToPixel(0);
  const TKeyPixels map{key->coordToPixel(1) - p0, p0};
  const TSampledLine& line = FData.Line(FSeries, key->range().lower, key->range().upper, map);
  painter->setBrush(Qt::NoBrush);
  applyDefaultAntialiasingHint(painter);
  auto pixel = [value](const TLinePoint& p) {
    return QPointF(std::clamp(p.X, -kPixelBound, kPixelBound),
                   std::clamp(value->coordToPixel(p.Y), -kPixelBound, kPixelBound));
  };
  // On the screen a fast pen: each segment drawn twice with the one-pixel pen, side by side
  // across its direction (above and below for a flat segment, left and right for a steep one),
  // which covers what a 2-pixel pen covers. The raster engine strokes a wide pen's outline and
  // fills it, and a sampled line's vertical zigzags make that outline costly (a quarter of a
  // second for a million records); the thin pen is drawn pixel by pixel, a whole line in a few
  // calls. Paper and vector files get the true pen.
  const bool fastPen = !painter->modes().testFlag(QCPPainter::pmVectorized) &&
                       painter->transform().type() <= QTransform::TxTranslate && painter->device() != nullptr &&
                       painter->device()->devicePixelRatioF() == 1.0 && pen().widthF() == 2.0;
  if (!fastPen) {
    painter->setPen(pen());
    QPolygonF poly;
    std::size_t begin = 0;
    for (std::size_t end : line.RunEnds) {
      poly.resize(static_cast<qsizetype>(end - begin));
      for (std::size_t i = begin; i < end; ++i) poly[static_cast<qsizetype>(i - begin)] = pixel(line.Points[i]);
      if (poly.size() == 1)
        painter->drawPoint(poly.front());
      else
        painter->drawPolyline(poly);
      begin = end;
    }
    return;
  }
  QVector<QLineF> flat, steep;
  QVector<QPointF> dots;  // runs of one point
  std::size_t begin = 0;
  for (std::size_t end : line.RunEnds) {
    if (end - begin == 1) dots.push_back(pixel(line.Points[begin]));
    QPointF from = pixel(line.Points[begin]);
    for (std::size_t i = begin + 1; i < end; ++i) {
      const QPointF to = pixel(line.Points[i]);
      const QLineF segment(from, to);
      (std::fabs(segment.dx()) >= std::fabs(segment.dy()) ? flat : steep).push_back(segment);
      from = to;
    }
    begin = end;
  }
  QPen thin(pen());
  thin.setWidth(1);
  painter->setPen(thin);
  auto draw = [painter](const QVector<QLineF>& lines, const QPointF& side) {
    if (lines.isEmpty()) return;
    for (const QPointF& offset : {-side, side}) {
      painter->translate(offset);
      painter->drawLines(lines);
      painter->translate(-offset);
    }
  };
  draw(flat, QPointF(0, 0.5));
  draw(steep, QPointF(0.5, 0));
  if (!dots.isEmpty()) {
    for (const QPointF offset : {QPointF(-0.5, -0.5), QPointF(0.5, -0.5), QPointF(-0.5, 0.5), QPointF(0.5, 0.5)}) {
      painter->translate(offset);
      painter->drawPoints(dots.constData(), static_cast<int>(dots.size()));
      painter->translate(-offset);
    }
  }
}

void TRecordSeries::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
  painter->setPen(pen());
  painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}

// -------------------------------------------------------------------------------------------------
// TTimeTicker

void TTimeTicker::SetLayout(double axisPixels, const QFont& labelFont) {
  const QFontMetricsF fm(labelFont);
  // The two lines of a label; digits of any value are as wide as these in the fonts in use.
  const double widest =
      std::max(fm.horizontalAdvance(QStringLiteral("00:00:00")), fm.horizontalAdvance(QStringLiteral("0000-00-00")));
  FLabelPixels = std::ceil(widest + fm.averageCharWidth() * 1.5);
  FAxisPixels = axisPixels;
}

double TTimeTicker::getTickStep(const QCPRange& range) {
  // Whole positions only: a label names one record. At least the positions one label takes.
  double least = 1.0;
  if (FAxisPixels > 0 && range.size() > 0) least = std::max(least, range.size() * FLabelPixels / FAxisPixels);
  for (double decade = 1.0;; decade *= 10.0)
    for (double mantissa : {1.0, 2.0, 5.0})
      if (mantissa * decade >= least) return mantissa * decade;
}

QString TTimeTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
  const std::span<const uint32_t> shown = FData.Positions();
  if (shown.empty()) return {};
  TCivilTime t;
  if (FRoundTimes) {
    const std::optional<double> time = TimeAt(tick);
    if (!time) return {};
    // To the nearest second: the interpolation gives the round time back up to rounding.
    t = DecodeDateTime(std::round(*time * 86400.0) / 86400.0);
  } else {
    const double p = std::round(tick);
    if (p < shown.front() || p > shown.back() || p >= static_cast<double>(FData.Values().size())) return {};
    t = DecodeDateTime(FData.Values()[static_cast<std::size_t>(p)].DateTime);
  }
  return Two(t.Hour) + QLatin1Char(':') + Two(t.Minute) + QLatin1Char(':') + Two(t.Second) + QLatin1Char('\n') +
         QString::number(t.Year).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') + Two(t.Month) +
         QLatin1Char('-') + Two(t.Day);
}

namespace {

// Round steps of time in days: seconds, minutes, hours, days, weeks (from a Monday), then whole
// multiples of 52 weeks.
constexpr double kSecond = 1.0 / 86400.0;
constexpr double kRoundSteps[] = {1 * kSecond,   2 * kSecond,    5 * kSecond,   10 * kSecond,  15 * kSecond,
                                  30 * kSecond,  60 * kSecond,   120 * kSecond, 300 * kSecond, 600 * kSecond,
                                  900 * kSecond, 1800 * kSecond, 1.0 / 24,      2.0 / 24,      3.0 / 24,
                                  6.0 / 24,      12.0 / 24,      1.0,           2.0,           7.0,
                                  14.0,          28.0,           56.0,          91.0,          182.0,
                                  364.0};
// Day 0 (1899-12-30) was a Saturday: weeks start on the Mondays, two days on.
constexpr double kMondayOffset = 2.0;

}  // namespace

std::optional<double> TTimeTicker::TimeAt(double key) const {
  const std::span<const uint32_t> shown = FData.Positions();
  const std::vector<TAnalyValueRec>& values = FData.Values();
  if (shown.empty() || key < shown.front() || key > shown.back()) return std::nullopt;
  auto it = std::lower_bound(shown.begin(), shown.end(), key,
                             [](uint32_t p, double k) { return static_cast<double>(p) < k; });
  const std::size_t k = static_cast<std::size_t>(it - shown.begin());
  const double b = values[shown[k]].DateTime;
  if (static_cast<double>(shown[k]) == key || k == 0) return HasKnownTime(b) ? std::optional(b) : std::nullopt;
  const double a = values[shown[k - 1]].DateTime;
  if (!HasKnownTime(a) || !HasKnownTime(b)) return std::nullopt;
  const double f = (key - shown[k - 1]) / (static_cast<double>(shown[k]) - shown[k - 1]);
  return a + (b - a) * f;
}

QVector<double> TTimeTicker::createTickVector(double tickStep, const QCPRange& range) {
  if (!FRoundTimes || FAxisPixels <= 0 || range.size() <= 0) return QCPAxisTicker::createTickVector(tickStep, range);
  const std::span<const uint32_t> shown = FData.Positions();
  const std::vector<TAnalyValueRec>& values = FData.Values();
  const auto first = std::lower_bound(shown.begin(), shown.end(), range.lower,
                                      [](uint32_t p, double k) { return static_cast<double>(p) < k; });
  const auto last = std::upper_bound(shown.begin(), shown.end(), range.upper,
                                     [](double k, uint32_t p) { return k < static_cast<double>(p); });
  if (last - first < 2) return QCPAxisTicker::createTickVector(tickStep, range);
  auto timeOf = [&](std::span<const uint32_t>::iterator i) { return values[*i].DateTime; };
  const double t0 = timeOf(first), t1 = timeOf(last - 1);
  // Times that do not rise (a clock set back, unknown times) have no round times to show.
  if (!HasKnownTime(t0) || !HasKnownTime(t1) || t1 <= t0) return QCPAxisTicker::createTickVector(tickStep, range);
  const double pixelsPerKey = FAxisPixels / range.size();
  const double timePerPixel = (t1 - t0) / ((static_cast<double>(*(last - 1)) - *first) * pixelsPerKey);
  const double least = FLabelPixels * timePerPixel;
  double step = 364.0 * std::ceil(least / 364.0);
  for (double s : kRoundSteps)
    if (s >= least) {
      step = s;
      break;
    }
  const double offset = step >= 7.0 ? kMondayOffset : 0.0;
  QVector<double> ticks;
  double lastPixel = -1e300;
  for (double t = std::ceil((t0 - offset) / step - 1e-9) * step + offset; t <= t1 + 1e-12; t += step) {
    // The first shown record at or after t, and the one before it: the tick lies between them.
    const auto at = std::partition_point(first, last, [&](uint32_t p) { return values[p].DateTime < t - 1e-9; });
    if (at == last) break;
    double key = *at;
    if (at != first) {
      const double a = timeOf(at - 1), b = timeOf(at);
      if (HasKnownTime(a) && b > a) key = *(at - 1) + (t - a) / (b - a) * (static_cast<double>(*at) - *(at - 1));
    }
    // Records far apart in time sit side by side on the axis: ticks that would crowd are left out.
    const double pixel = key * pixelsPerKey;
    if (pixel - lastPixel < FLabelPixels) continue;
    ticks.push_back(key);
    lastPixel = pixel;
    if (ticks.size() > 1000) break;
  }
  return ticks;
}

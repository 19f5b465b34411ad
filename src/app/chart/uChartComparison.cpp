#include "uChartComparison.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "uAppServices.h"
#include "uChartLook.h"
#include "uChartSeries.h"
#include "uQtText.h"
#include "uRecordGrid.h"

namespace {

// Colours that stay apart from each other on white, one per compared set (repeating after ten).
const QColor kCompareColours[] = {QColor(200, 0, 0),   QColor(0, 90, 200),  QColor(0, 140, 60),  QColor(150, 0, 160),
                                  QColor(220, 120, 0), QColor(0, 150, 160), QColor(120, 80, 40), QColor(90, 90, 90),
                                  QColor(230, 0, 120), QColor(100, 130, 0)};

// Seconds since 1970 of a date-time double taken as UTC: the date-time ticker then shows the
// logger's own civil time.
double EpochSeconds(double dateTime) {
  return (dateTime - 25569.0) * 86400.0;
}

}  // namespace

TComparisonDrawn DrawComparedSets(QCustomPlot& chart, QCPAxis* valueAxis, const std::vector<TComparedSet>& sets,
                                  int quantity, bool sinceStart, const TAppServices& services) {
  TComparisonDrawn drawn;
  double keyLo = std::numeric_limits<double>::infinity(), keyHi = -keyLo;
  double lo = keyLo, hi = keyHi;
  const char sep = services.DecimalSeparator();
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const TAnalyRec& rec = *sets[i].Set;
    double start = 0;
    for (const TAnalyValueRec& v : rec.Values)
      if (HasKnownTime(v.DateTime)) {
        start = v.DateTime;
        break;
      }
    QVector<QCPGraphData> points;
    points.reserve(static_cast<qsizetype>(rec.Values.size()));
    for (const TAnalyValueRec& v : rec.Values) {
      if (!HasKnownTime(v.DateTime)) continue;
      const double key = sinceStart ? (v.DateTime - start) * 86400.0 : EpochSeconds(v.DateTime);
      const double value = SeriesValue(v, quantity);
      points.push_back(QCPGraphData(key, std::isfinite(value) ? value : qQNaN()));
      keyLo = std::min(keyLo, key);
      keyHi = std::max(keyHi, key);
    }
    QCPGraph* g = chart.addGraph(chart.xAxis, valueAxis);
    g->data()->set(points, false);
    // One pixel wide: Qt's raster engine draws such a line directly, while a wider pen is stroked
    // as an outline, some fifteen times slower over ten sets of a full logger.
    g->setPen(QPen(kCompareColours[i % 10], 1.0));
    g->setName(sets[i].Name);
    g->setAdaptiveSampling(true);
    drawn.Graphs.push_back(g);
    if (const std::optional<TSeriesFigures> figures = SeriesFiguresOf(rec.Values, quantity)) {
      lo = std::min(lo, figures->Min);
      hi = std::max(hi, figures->Max);
      // The columns are measured by their widest text: the blanks keep them apart.
      const QString gap = QStringLiteral("    ");
      drawn.Rows.push_back(
          {sets[i].Name + gap,
           services.Text("最大值: ", "Maximum: ", "最大值: ") + Q(FormatValue(figures->Max, sep)) + gap,
           services.Text("最小值: ", "Minimum: ", "最小值: ") + Q(FormatValue(figures->Min, sep)) + gap,
           services.Text("平均值: ", "Average: ", "平均值: ") + Q(FormatValue(figures->Average, sep))});
    } else {
      drawn.Rows.push_back({sets[i].Name, services.Text("沒有數值", "no values", "没有数值"), QString(), QString()});
    }
  }
  if (std::isfinite(keyLo) && keyHi > keyLo) drawn.Keys = QCPRange(keyLo, keyHi);
  if (std::isfinite(lo)) {
    const double margin = std::max((hi - lo) * 0.05, 0.5);
    drawn.HasValues = true;
    drawn.ValueStep = RoundValueStep(hi - lo + 2 * margin);
    drawn.Values = QCPRange(std::floor((lo - margin) / drawn.ValueStep) * drawn.ValueStep,
                            std::ceil((hi + margin) / drawn.ValueStep) * drawn.ValueStep);
  }
  return drawn;
}

QString ComparisonTitle(int quantity, bool sinceStart, const TAppServices& services) {
  return services.Text("記錄集比較", "Record sets compared", "记录集比较") + QStringLiteral(": ") +
         QString::fromUtf8(kSeries[quantity].Title) +
         (sinceStart ? services.Text("(按開始以來的時間)", " (time since start)", "(按开始以来的时间)") : QString());
}

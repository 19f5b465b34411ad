/*
 * Helpers that decide which series a model shows, pick value-axis steps, work out the figures of
 * one series and build the value cursor's read-out. The figures come from TShownStatsWalk, and a
 * fixed table maps each series to its first statistic.
 */
#include "uChartSeries.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "uDateTime.h"
#include "uLoggerModel.h"
#include "uRecordGrid.h"
#include "uRecordSetAnalysis.h"

double RoundValueStep(double span, int count) {
  // max(1, count) keeps a zero or negative count from dividing by zero or giving a negative step.
  const double raw = span / std::max(1, count);
  if (!(raw > 0) || !std::isfinite(raw)) return 1;
  // Example: span 7 and count 6 give raw 1.1667 and power 1, so the step is 2. A raw of 7 passes 5
  // and gives 10.
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 2.5, 5.0})
    if (raw <= m * power) return m * power;
  return 10 * power;
}

bool ModelMeasures(int model, int series) {
  const TChannels c = ChannelsOf(model);
  switch (series) {
    case csHumidity:
      return c.Humidity;
    case csDewPoint:
      return c.DewPoint();
    case csPressure:
      return c.Pressure;
    default:
      return c.Temperature;
  }
}

TSeriesStates SeriesStatesForModel(int model, const TSeriesStates& current) {
  // A model that measures every quantity (C, and codes of no model) leaves the user's choice.
  if (ChannelsOf(model).Pressure) return current;
  TSeriesStates on{};
  // The user's choice is dropped here: each series is on exactly when the model measures it.
  for (int s = 0; s < kSeriesCount; ++s) on[static_cast<std::size_t>(s)] = ModelMeasures(model, s);
  return on;
}

std::optional<TSeriesFigures> SeriesFiguresOf(std::span<const TAnalyValueRec> values,
                                              std::span<const uint32_t> positions, int series) {
  // Each series owns three consecutive statistics from its first index, used below as Max, Min and
  // Average in that order.
  static constexpr int kFirstStat[kSeriesCount] = {sqTemp, sqHumidity, sqDewPoint, sqPressure, sqTempF};
  if (series < 0 || series >= kSeriesCount) return std::nullopt;
  TShownStatsWalk walk;
  walk.Add(values, positions);
  const TShownStats s = walk.Result();
  const int first = kFirstStat[series];
  // No record, no record of known time, or no value for the series' first statistic gives no
  // figures.
  if (s.Count == 0 || !s.HasTime || s.NoValue.Of(first)) return std::nullopt;
  return TSeriesFigures{s.Stats[static_cast<std::size_t>(first)], s.Stats[static_cast<std::size_t>(first + 1)],
                        s.Stats[static_cast<std::size_t>(first + 2)]};
}

std::optional<TSeriesFigures> SeriesFiguresOf(std::span<const TAnalyValueRec> values, int series) {
  std::vector<uint32_t> all(values.size());
  std::iota(all.begin(), all.end(), 0U);
  return SeriesFiguresOf(values, all, series);
}

bool AllSeriesChecked(const TSeriesStates& checked) {
  for (bool c : checked)
    if (!c) return false;
  return true;
}

TCursorReadout CursorReadout(const TAnalyValueRec& r, double shownTime, const TSeriesStates& on,
                             const TSeriesStates& checked, char decimalSeparator) {
  static const char* const kUnits[kSeriesCount] = {"°C", "%RH  ", "Dp  ", "hPa ", "°F"};
  std::array<std::string, kSeriesCount> texts;
  for (int s = 0; s < kSeriesCount; ++s)
    if (on[s]) texts[s] = FormatValue(SeriesValue(r, s), decimalSeparator) + kUnits[s];
  TCursorReadout out;
  out.Date = FormatDateTime(shownTime);
  // The status bar and the tip both follow the tool bar's order: pressure before dew point.
  for (int s : {csTempC, csHumidity, csPressure, csDewPoint, csTempF}) {
    out.Data += texts[s];
    // Tip lines follow the checked state only, so a checked series that is off adds an empty line.
    if (checked[s]) out.TipLines.push_back(texts[s]);
  }
  return out;
}

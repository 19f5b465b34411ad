#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "uAnalyRec.h"

/// The chart's five series, numbered as their check boxes' tags minus one (`Series1` .. `Series5`).
enum TChartSeries : int { csTempC = 0, csHumidity = 1, csDewPoint = 2, csPressure = 3, csTempF = 4 };

/// Number of series of the chart.
inline constexpr int kSeriesCount = 5;

/// On/off state (or check state) of each series, indexed by TChartSeries.
using TSeriesStates = std::array<bool, kSeriesCount>;

/// The field of TAnalyValueRec each series draws, indexed by TChartSeries.
inline constexpr double TAnalyValueRec::*kSeriesField[kSeriesCount] = {
    &TAnalyValueRec::TempC, &TAnalyValueRec::Humidity, &TAnalyValueRec::DewPoint, &TAnalyValueRec::Pressure,
    &TAnalyValueRec::TempF};

/// The value a series (0 .. 4) draws for one measurement (NaN when the measurement has none).
inline double SeriesValue(const TAnalyValueRec& r, int series) {
  return r.*kSeriesField[series];
}

/// The series states after a record set is shown with model in effect.
///
/// Model A shows temperature in °C and °F only, model B everything but pressure; any other model
/// keeps the states as they were, so a series the user switched off stays off.
TSeriesStates SeriesStatesForModel(int model, const TSeriesStates& current);

/// The one rule of a value axis' step: 1, 2, 2.5 or 5 times a power of ten near span / count, so
/// that about count labelled lines show (the chart's fitted axes, compared sets, the report's
/// chart). 1 for a span that is not a positive number.
double RoundValueStep(double span, int count = 6);

/// Whether a logger of model measures what series draws (the one channels rule).
bool ModelMeasures(int model, int series);

/// Maximum, minimum and average of one series.
struct TSeriesFigures {
  double Max = 0, Min = 0, Average = 0;
};

/// The figures of series over the records of values at positions, by the one rule of the chart's
/// statistics (values in tenths, records of unknown time and entries without a value left out);
/// none when no such record gives the series a value. The statistics under the chart, those of a
/// zoomed range and those of compared sets are all made so.
std::optional<TSeriesFigures> SeriesFiguresOf(std::span<const TAnalyValueRec> values,
                                              std::span<const uint32_t> positions, int series);

/// SeriesFiguresOf over every record of values.
std::optional<TSeriesFigures> SeriesFiguresOf(std::span<const TAnalyValueRec> values, int series);

/// Whether the select-all box is checked: all five series boxes are checked.
bool AllSeriesChecked(const TSeriesStates& checked);

/// What the value cursor reads at one shown record.
struct TCursorReadout {
  std::string Date;                   ///< the record's time, "yyyy-MM-dd HH:mm:ss"
  std::string Data;                   ///< the texts of °C, %RH, hPa, Dp and °F joined, empty for series off
  std::vector<std::string> TipLines;  ///< the texts of the checked boxes in tool-bar order
};

/// The cursor's read-out of record r shown at time shownTime.
///
/// Each series that is on gives its value as "#0.0" followed by its unit ("°C", "%RH  ", "Dp  ",
/// "hPa ", "°F"); a series that is off gives an empty text. The tip lists the checked boxes in the
/// tool bar's order: °C, %RH, hPa, Dp, °F.
TCursorReadout CursorReadout(const TAnalyValueRec& r, double shownTime, const TSeriesStates& on,
                             const TSeriesStates& checked, char decimalSeparator = '.');

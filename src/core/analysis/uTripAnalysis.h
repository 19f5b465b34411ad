#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "uAnalyRec.h"
#include "uLoggerModel.h"
#include "uTripInfo.h"

// What a trip report states beyond the Parts' statistics: the time beyond each alarm limit, the
// mean kinetic temperature, time-weighted averages and when the extremes happened.
//
// The shown records are walked in their order. Only records of known time take part. Every
// record stands for one logging interval from its time stamp on. Two neighbours further apart
// than 1.5 intervals leave a gap between them: a gap ends an excursion, and the mean kinetic
// temperature leaves its time out.
//
// An excursion is a run of consecutive records beyond a limit: strictly above a high limit,
// strictly below a low one. A record not beyond it, a record without a value, a record of
// unknown time or a gap ends the run. An excursion covers from its first record's time to its
// last record's time plus one interval; its duration is its number of records times the
// interval. The alarm of a limit goes off at the record with which the time beyond reaches the
// alarm delay: the duration of the excursion so far (single) or the sum over all excursions so
// far (cumulative); with no delay, at the first record beyond.

/// Quantities of a trip analysis, in the order of the report.
enum TTripQuantity : int { tqTemp, tqHumidity, tqPressure, tqDewPoint, tqTempF, kTripQuantities };

/// A channel with limits.
enum class TLimitChannel { Temperature, Humidity, Pressure };

/// One alarm limit.
struct TLimit {
  TLimitChannel Channel = TLimitChannel::Temperature;
  bool High = true;  ///< a high limit (beyond = above) or a low one (beyond = below)
  double Value = 0;  ///< in the channel's unit (°C, %RH, hPa)
};

/// The measurement a limit of channel is about.
inline double TAnalyValueRec::*LimitField(TLimitChannel channel) {
  return channel == TLimitChannel::Temperature ? &TAnalyValueRec::TempC
         : channel == TLimitChannel::Humidity  ? &TAnalyValueRec::Humidity
                                               : &TAnalyValueRec::Pressure;
}

/// The one rule of what lies beyond a limit: above a high one, below a low one; a value that is
/// not a number never does. The analysis, the chart and the report's table of records all ask it.
inline bool IsBeyond(const TLimit& limit, double value) {
  return limit.High ? value > limit.Value : value < limit.Value;
}

/// One excursion beyond a limit.
struct TExcursion {
  uint32_t FirstPos = 0, LastPos = 0;  ///< positions in Values of its first and last record
  double Start = 0;                    ///< date-time of its first record
  double End = 0;                      ///< date-time of its last record plus one interval
  double Minutes = 0;                  ///< records × interval
  double Extreme = 0;                  ///< the highest (high limit) or lowest (low limit) value
  double ExtremeTime = 0;              ///< when that value was recorded (first time it was)
};

/// Minutes beyond a limit on one calendar day (the day of each record's time stamp).
struct TDayMinutes {
  long Day = 0;  ///< whole days of the date-time (days since 1899-12-30)
  double Minutes = 0;
};

/// The figures of one limit.
struct TLimitResult {
  TLimit Limit;
  int Count = 0;                           ///< excursions
  double MinutesBeyond = 0;                ///< their total duration
  double DegreeMinutes = 0;                ///< sum of (distance beyond the limit × interval in minutes)
  std::optional<TExcursion> Longest;       ///< the longest (the first of equal ones)
  std::optional<uint32_t> FirstBeyondPos;  ///< position of the first record beyond
  double FirstBeyondTime = 0;
  std::vector<TExcursion> Excursions;  ///< every excursion, in time order
  std::vector<TDayMinutes> PerDay;     ///< minutes beyond per calendar day, in day order
  bool Alarm = false;                  ///< whether the alarm went off
  std::optional<uint32_t> AlarmPos;    ///< the record at which it went off
  double AlarmTime = 0;
};

/// Time between two records that is left out: more than 1.5 intervals.
struct TGap {
  double From = 0, To = 0;  ///< the two records' times
  double Minutes = 0;       ///< To − From
};

/// The mean kinetic temperature of the shown temperatures.
struct TMktResult {
  std::optional<double> MktC;             ///< none without a temperature
  double ActivationEnergyKJ = 0;          ///< ΔH used
  double CoveredMinutes = 0;              ///< sum of the weights
  double SpanMinutes = 0;                 ///< first record to last record plus one interval
  std::optional<double> RollingMaxC;      ///< highest MKT over a window of the chosen length
  double RollingFrom = 0, RollingTo = 0;  ///< where that window lies
  double RollingWindowHours = 0;
};

/// Extremes and time-weighted average of one quantity.
struct TQuantitySummary {
  bool HasValues = false;
  double Max = 0, MaxTime = 0;  ///< the highest value and its first time
  double Min = 0, MinTime = 0;  ///< the lowest value and its first time
  double TimeWeightedAverage = 0;
};

/// Everything the trip report computes over the shown records.
struct TTripAnalysis {
  double IntervalSeconds = 60;  ///< the logging interval used
  bool IntervalKnown = false;   ///< from the trip block or measured; else 60 s assumed
  uint32_t Records = 0;         ///< shown records of known time
  double FirstTime = 0, LastTime = 0;
  std::vector<TGap> Gaps;
  std::array<TQuantitySummary, kTripQuantities> Quantities{};
  TMktResult Mkt;
  std::vector<TLimitResult> Limits;  ///< in the order of LimitsOf
  bool Alarm = false;                ///< whether any limit's alarm went off
};

/// The limits of the settings that apply to a model's channels, in report order: temperature
/// high, low, humidity high, low, pressure high, low.
std::vector<TLimit> LimitsOf(const TReportSettings& settings, TChannels channels);

/// The most common spacing of neighbouring records of known time, in whole seconds (the smaller
/// of equally common ones); nullopt with fewer than two such records.
std::optional<double> MostCommonSpacingSeconds(std::span<const TAnalyValueRec> values,
                                               std::span<const uint32_t> positions);

/// The mean kinetic temperature, in °C, of temperatures with weights (any unit of time):
/// (ΔH/R) / −ln(Σ wᵢ·exp(−ΔH/(R·Tᵢ)) / Σ wᵢ) in kelvin; nullopt without weight.
std::optional<double> MeanKineticTemperature(std::span<const double> tempsC, std::span<const double> weights,
                                             double activationEnergyKJ = kDefaultActivationEnergyKJ);

/// The trip analysis of values at positions (the shown records). intervalSeconds is the logger's
/// interval when known (the trip block); otherwise the most common spacing is used.
TTripAnalysis AnalyzeTrip(std::span<const TAnalyValueRec> values, std::span<const uint32_t> positions,
                          const TReportSettings& settings, TChannels channels,
                          std::optional<double> intervalSeconds = std::nullopt);

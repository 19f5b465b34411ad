#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "uDateTime.h"
#include "uDateTimeParts.h"
#include "uTripInfo.h"

/// One measurement: six doubles, the layout the history file stores (48 bytes).
struct TAnalyValueRec {
  double DateTime = 0;  ///< days since 1899-12-30, fraction = time of day
  double TempC = 0;     ///< degrees Celsius
  double Humidity = 0;  ///< %RH; 0 for model A
  double Pressure = 0;  ///< hPa; 0 for model A
  double DewPoint = 0;  ///< degrees Celsius; NaN when it has no value (humidity 0)
  double TempF = 0;     ///< degrees Fahrenheit
};
static_assert(sizeof(TAnalyValueRec) == 48);

/// Index of each quantity's first statistic in TAnalyRec::Stats (max, min, avg follow).
enum TStatQuantity : int { sqTemp = 0, sqHumidity = 3, sqPressure = 6, sqDewPoint = 9, sqTempF = 12 };

/// One record set: a download or an opened history file.
///
/// DeviceName and FileName are held as UTF-8 text whose code-page form fits the
/// short strings of the history file (10 and 30 bytes).
struct TAnalyRec {
  std::array<double, 15> Stats{};  ///< max, min, avg of temp, humidity, pressure, dew point, temp F
  double FirstTime = 0;            ///< time of the first shown record whose time is known
  double LastTime = 0;             ///< time of the last shown record whose time is known
  std::vector<TAnalyValueRec> Values;
  int32_t Model = 0;  ///< 0 = A, 1 = B, 2 = C
  /// Number of records of the last analysis (the shown ones), as the history file keeps it; after a
  /// download, before any analysis, the number of elements of Values.
  int32_t Count = 0;
  std::string DeviceName;
  std::string FileName;
  /// The trip block kept beside the values (the logger, its configuration, the download, the
  /// report settings); none for a file without one.
  std::optional<TTripInfo> Trip;
};

/// True when the value is a real measurement (a dew point may have none).
inline bool HasValue(double v) {
  return v == v;
}

/// True when a record's time stamp is known: a valid date-time other than exactly 0.0.
///
/// 0.0 (1899-12-30 00:00:00.000) is what a record with an impossible date keeps, and no logger
/// stamps a reading then; an invalid time (NaN, infinite, outside 0001..9999) comes only from a
/// damaged file. Such records stay in the file, the grid and the chart, but take no part in the
/// statistics or the time range, as a dew point without value takes no part in its own.
inline bool HasKnownTime(double dateTime) {
  // Inline, the validity decided here for all but the first and the last day: the statistics ask
  // for every shown measurement.
  return dateTime != 0.0 && (IsSurelyValidDateTime(dateTime) || IsValidDateTime(dateTime));
}

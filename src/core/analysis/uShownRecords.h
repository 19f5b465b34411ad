#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "uAnalyRec.h"

/// The time span of a query; both ends are included.
struct TTimeFilter {
  bool FilterActive = false;  ///< off: every record is shown
  double FilterFrom = 0;      ///< first time shown
  double FilterTo = 0;        ///< last time shown

  /// Whether a record stamped dt is shown.
  bool Passes(double dt) const { return !FilterActive || (FilterFrom <= dt && dt <= FilterTo); }
};

/// Tenths entry of a value that has none (a dew point without humidity).
inline constexpr int32_t kNoTenths = std::numeric_limits<int32_t>::min();

/// A value in tenths: value × 10 as a double, truncated toward zero.
///
/// 23.4 gives 234, -12.3 gives -123, 4.35 gives 43 (its product is 43.4999...). A value without
/// a number gives kNoTenths; values beyond the 32-bit range are held at its limits.
int32_t TenthsOf(double value);

/// The records on display: their positions in Values, their times and their values in tenths.
///
/// All arrays are parallel, one entry per shown record in the order of Values.
class TShownRecords {
 public:
  std::vector<uint32_t> Positions;  ///< index of each shown record in Values
  std::vector<double> ShownTimes;
  std::vector<int32_t> TenthsTempC, TenthsHumidity, TenthsPressure, TenthsDewPoint, TenthsTempF;

  /// Empties every array.
  void Clear();
  /// Appends element i of values.
  void AddRecord(const std::vector<TAnalyValueRec>& values, std::size_t i);
  /// Clear, then AddRecord for every element of values that passes the filter.
  void Fill(const std::vector<TAnalyValueRec>& values, const TTimeFilter& filter);
  /// Number of shown records.
  std::size_t Count() const { return Positions.size(); }
};

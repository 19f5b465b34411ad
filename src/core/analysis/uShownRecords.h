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

/// The highest and lowest tenths a value can have; a value beyond is held at them.
inline constexpr int32_t kTenthsHighest = std::numeric_limits<int32_t>::max();
inline constexpr int32_t kTenthsLowest = kNoTenths + 1;

/// A value in tenths: value × 10 as a double, truncated toward zero.
///
/// 23.4 gives 234, -12.3 gives -123, 4.35 gives 43 (its product is 43.4999...). A value without
/// a number gives kNoTenths; values beyond the 32-bit range are held at its limits.
inline int32_t TenthsOf(double value) {
  if (value != value) return kNoTenths;
  const double t = value * 10.0;
  // The product truncated is at or below the lowest 32-bit number exactly when the product is
  // (and likewise at the top), so the range is checked before the conversion truncates. kNoTenths
  // stays reserved for "no value".
  if (t <= static_cast<double>(kNoTenths)) return kTenthsLowest;
  if (t >= static_cast<double>(kTenthsHighest)) return kTenthsHighest;
  return static_cast<int32_t>(t);
}

/// The records on display: their positions in Values.
///
/// Positions is all that the statistics, the grid, the chart and the exports need (4 bytes a
/// record): each reads a shown record's time and values from Values itself, so a million records
/// cost no second copy of their times or values.
class TShownRecords {
 public:
  std::vector<uint32_t> Positions;  ///< index of each shown record in Values

  /// Empties the positions.
  void Clear();
  /// Clear, then the position of every element of values that passes the filter.
  void Fill(const std::vector<TAnalyValueRec>& values, const TTimeFilter& filter);
  /// Number of shown records.
  std::size_t Count() const { return Positions.size(); }
};

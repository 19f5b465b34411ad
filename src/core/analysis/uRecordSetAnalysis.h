#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "uAnalyRec.h"
#include "uShownRecords.h"

/// The time span of a record set on display (the query dialog's initial range).
struct TTimeRange {
  double RangeFirst = 0;  ///< time of the first element of Values whose time is known
  double RangeLast = 0;   ///< time of the last element of Values whose time is known
};

/// RangeFirst and RangeLast of all measurements of known time (see HasKnownTime); a set without
/// any keeps `previous`.
TTimeRange RangeOf(const std::vector<TAnalyValueRec>& values, const TTimeRange& previous = {});

/// The quantities that records were shown for but that none of them gives a value: their three
/// Stats are 0, standing for "no value" (dew points where every shown humidity is 0; every
/// quantity when no shown record has a known time). With no record shown at all the statistics
/// are plain 0 and no quantity is marked.
struct TNoValueStats {
  std::array<bool, 5> Quantity{};  ///< in the order of Stats: temperature, humidity, pressure, dew point, °F

  /// True when the quantity whose maximum is Stats[first] (sqTemp, sqHumidity, ...) has no value.
  bool Of(int first) const { return Quantity[static_cast<std::size_t>(first / 3)]; }
};

/// A new entry's own record set: device name, count, model and every measurement of source,
/// statistics and times zero, FileName the first 30 characters of the entry's name.
TAnalyRec MakeEntry(const TAnalyRec& source, const std::string& name);

/// MakeEntry of a set nothing reads afterwards: the entry takes its measurements over instead of
/// copying them (a million measurements are 48 MB).
TAnalyRec MakeEntry(TAnalyRec&& source, const std::string& name);

/// Statistics of the shown records (rec.Values at shown.Positions), stored in rec; returns the
/// quantities left without a value.
///
/// Count is the number of shown records; FirstTime and LastTime are the times of the first and
/// the last of them whose time is known. With none shown Count and Stats are 0 and both times
/// keep their values, as they do when no shown record has a known time. Each maximum, minimum
/// and average is computed from the values in tenths (TenthsOf) and divided by 10 (average =
/// 64-bit sum / 10 / number of values), in one pass over the shown measurements without any
/// array beside them. Entries without a value (a dew point without humidity) take no part in
/// their quantity's statistics, and records of unknown time in any.
TNoValueStats ComputeStats(TAnalyRec& rec, const TShownRecords& shown);

/// The statistics ComputeStats stores, of values at the shown positions, without a set to store
/// them in.
struct TShownStats {
  std::array<double, 15> Stats{};  ///< as TAnalyRec::Stats
  int32_t Count = 0;               ///< shown records
  bool HasTime = false;            ///< whether a shown record has a known time
  double FirstTime = 0, LastTime = 0;
  TNoValueStats NoValue;
};

/// ComputeStats' figures for values at shown's positions.
TShownStats StatsOfShown(std::span<const TAnalyValueRec> values, const TShownRecords& shown);

/// StatsOfShown in steps: the shown records fed piece after piece, in their order (the chart's
/// statistics worked out while a file is still being read).
class TShownStatsWalk {
 public:
  /// Adds the records at positions in values: the shown records that follow those added so far.
  void Add(std::span<const TAnalyValueRec> values, std::span<const uint32_t> positions);
  /// Adds what walk took: records that follow those added so far (a walk over the next piece of
  /// the shown records, perhaps made on another thread).
  void Merge(const TShownStatsWalk& walk);
  /// The statistics of every record added, as StatsOfShown gives them.
  TShownStats Result() const;

 private:
  // Maximum, minimum and 64-bit sum of one quantity's tenths (32 bits overflow after about
  // 210,000 pressures).
  struct TTenthsStat {
    // Start values every tenths value replaces (kNoTenths, the lowest, never takes part).
    int32_t Max = std::numeric_limits<int32_t>::min(), Min = std::numeric_limits<int32_t>::max();
    // The extremes of the common values' products before they are cut to tenths: cutting toward
    // zero keeps the order, so the cut extreme is the extreme of the cut values, one cut at the end
    // instead of one comparison of whole numbers per value.
    double MaxProduct = -std::numeric_limits<double>::infinity();
    double MinProduct = std::numeric_limits<double>::infinity();
    int64_t Sum = 0;
    std::size_t Values = 0;  // how many entries took part
    // Values beyond the tenths' 32-bit range (a damaged or foreign file: 1e12, infinities) are
    // kept as they are, so that the statistics show them instead of the range's limits.
    double BeyondMax = -std::numeric_limits<double>::infinity();
    double BeyondMin = std::numeric_limits<double>::infinity();
    double BeyondSum = 0;
    std::size_t Beyond = 0;

    void Add(double value) {
      // Almost every value is a number well inside the tenths' range: one test lets it through.
      // The rest (no number, the range's edges and beyond) take the full way below.
      const double t = value * 10.0;
      if (t > static_cast<double>(kTenthsLowest) && t < static_cast<double>(kTenthsHighest)) [[likely]] {
        ++Values;
        MaxProduct = t > MaxProduct ? t : MaxProduct;
        MinProduct = t < MinProduct ? t : MinProduct;
        Sum += static_cast<int32_t>(t);
        return;
      }
      AddRare(value);
    }
    // Common values taken elsewhere (see Add): their extremes and sum as products in tenths.
    void AddCommon(double maxProduct, double minProduct, double sum, std::size_t values);
    // Adds what another quantity's walk took.
    void Merge(const TTenthsStat& o);

    void AddRare(double value) {
      const int32_t v = TenthsOf(value);
      if (v == kNoTenths) return;
      ++Values;
      if (v == kTenthsHighest || v == kTenthsLowest) [[unlikely]] {
        BeyondMax = std::max(BeyondMax, value);
        BeyondMin = std::min(BeyondMin, value);
        BeyondSum += value;
        ++Beyond;
        return;
      }
      Max = std::max(Max, v);
      Min = std::min(Min, v);
      Sum += v;
    }

    int32_t MaxTenths() const {
      return MaxProduct > -std::numeric_limits<double>::infinity() ? std::max(Max, static_cast<int32_t>(MaxProduct))
                                                                   : Max;
    }
    int32_t MinTenths() const {
      return MinProduct < std::numeric_limits<double>::infinity() ? std::min(Min, static_cast<int32_t>(MinProduct))
                                                                  : Min;
    }
    double MaxValue() const { return Values > Beyond ? std::max(MaxTenths() / 10.0, BeyondMax) : BeyondMax; }
    double MinValue() const { return Values > Beyond ? std::min(MinTenths() / 10.0, BeyondMin) : BeyondMin; }
    double Average() const { return (static_cast<double>(Sum) / 10.0 + BeyondSum) / static_cast<double>(Values); }
  };

  std::array<TTenthsStat, 5> FStats{};
  std::size_t FCount = 0;  // records added
  bool FHasTime = false;   // whether one of them has a known time
  double FFirstTime = 0, FLastTime = 0;
};

/// Stores figures of StatsOfShown in rec as ComputeStats does; returns the quantities left without
/// a value.
TNoValueStats StoreStats(TAnalyRec& rec, const TShownStats& stats);

/// The first measurement stamped inside the minute of t (hh:mm:00 included, the next minute
/// excluded), whatever the filter shows; nullptr when there is none. Records of unknown time
/// lie in no minute.
const TAnalyValueRec* FindRecordInMinute(const std::vector<TAnalyValueRec>& values, double t);

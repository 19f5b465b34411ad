#pragma once

#include <array>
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

/// Stores figures of StatsOfShown in rec as ComputeStats does; returns the quantities left without
/// a value.
TNoValueStats StoreStats(TAnalyRec& rec, const TShownStats& stats);

/// The first measurement stamped inside the minute of t (hh:mm:00 included, the next minute
/// excluded), whatever the filter shows; nullptr when there is none. Records of unknown time
/// lie in no minute.
const TAnalyValueRec* FindRecordInMinute(const std::vector<TAnalyValueRec>& values, double t);

#pragma once

#include <string>
#include <vector>

#include "uAnalyRec.h"
#include "uShownRecords.h"

/// The time span of a record set on display (the query dialog's initial range).
struct TTimeRange {
  double RangeFirst = 0;  ///< time of the first element of Values
  double RangeLast = 0;   ///< time of the last element of Values
};

/// RangeFirst and RangeLast of all measurements; a set without measurements keeps `previous`.
TTimeRange RangeOf(const std::vector<TAnalyValueRec>& values, const TTimeRange& previous = {});

/// A new entry's own record set: device name, count, model and every measurement of source,
/// statistics and times zero, FileName the first 30 characters of the entry's name.
TAnalyRec MakeEntry(const TAnalyRec& source, const std::string& name);

/// MakeEntry of a set nothing reads afterwards: the entry takes its measurements over instead of
/// copying them (a million measurements are 48 MB).
TAnalyRec MakeEntry(TAnalyRec&& source, const std::string& name);

/// Statistics of the shown records, stored in rec.
///
/// Count, FirstTime and LastTime describe the shown records; with none shown Count and Stats are
/// 0 and both times keep their values. Each maximum, minimum and average is computed from the
/// tenths arrays and divided by 10 (average = 64-bit sum / 10 / number of values). Entries without
/// a value (a dew point without humidity) take no part in their quantity's statistics.
void ComputeStats(TAnalyRec& rec, const TShownRecords& shown);

/// The first measurement stamped inside the minute of t (hh:mm:00 included, the next minute
/// excluded), whatever the filter shows; nullptr when there is none.
const TAnalyValueRec* FindRecordInMinute(const std::vector<TAnalyValueRec>& values, double t);

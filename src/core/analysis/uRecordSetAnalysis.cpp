#include "uRecordSetAnalysis.h"

#include <algorithm>
#include <span>
#include <utility>

#include "uDateTime.h"
#include "uRecordSetName.h"

namespace {

struct TStat {
  double Max = 0, Min = 0, Avg = 0;
  std::size_t Values = 0;  // how many entries took part
};

// Statistics of the entries whose record has a known time and which have a value.
TStat StatOf(std::span<const int32_t> tenths, const std::vector<bool>& knownTime) {
  int32_t mx = 0, mn = 0;
  int64_t sum = 0;  // 32 bits overflow after about 210,000 pressures
  std::size_t n = 0;
  for (std::size_t k = 0; k < tenths.size(); ++k) {
    const int32_t v = tenths[k];
    if (v == kNoTenths || !knownTime[k]) continue;
    if (n == 0 || v > mx) mx = v;
    if (n == 0 || v < mn) mn = v;
    sum += v;
    ++n;
  }
  if (n == 0) return {};
  return {mx / 10.0, mn / 10.0, static_cast<double>(sum) / 10.0 / static_cast<double>(n), n};
}

// Minutes are compared on the civil time, rounded to the millisecond as it is shown, so that
// no floating-point edge decides whether hh:mm:00 or hh:mm:59 belongs to the minute.
bool SameMinute(const TCivilTime& a, const TCivilTime& b) {
  return a.Minute == b.Minute && a.Hour == b.Hour && a.Day == b.Day && a.Month == b.Month && a.Year == b.Year;
}

}  // namespace

TTimeRange RangeOf(const std::vector<TAnalyValueRec>& values, const TTimeRange& previous) {
  const auto known = [](const TAnalyValueRec& r) { return HasKnownTime(r.DateTime); };
  const auto first = std::find_if(values.begin(), values.end(), known);
  if (first == values.end()) return previous;
  const auto last = std::find_if(values.rbegin(), values.rend(), known);
  return {first->DateTime, last->DateTime};
}

TAnalyRec MakeEntry(const TAnalyRec& source, const std::string& name) {
  TAnalyRec copy;
  copy.Values = source.Values;
  copy.DeviceName = source.DeviceName;
  copy.Count = source.Count;
  copy.Model = source.Model;
  return MakeEntry(std::move(copy), name);
}

TAnalyRec MakeEntry(TAnalyRec&& source, const std::string& name) {
  TAnalyRec entry;
  entry.DeviceName = std::move(source.DeviceName);
  entry.Count = source.Count;
  entry.Model = source.Model;
  entry.Values = std::move(source.Values);
  entry.FileName = FirstChars(name, 30);
  return entry;
}

TNoValueStats ComputeStats(TAnalyRec& rec, const TShownRecords& shown) {
  TNoValueStats noValue;
  rec.Count = 0;
  rec.Stats.fill(0);
  if (shown.Count() == 0) return noValue;
  rec.Count = static_cast<int32_t>(shown.Count());
  const std::size_t n = shown.Count();
  std::vector<bool> knownTime(n);
  std::size_t first = n, last = n;
  for (std::size_t k = 0; k < n; ++k) {
    knownTime[k] = HasKnownTime(shown.ShownTimes[k]);
    if (!knownTime[k]) continue;
    if (first == n) first = k;
    last = k;
  }
  if (first < n) {
    rec.FirstTime = shown.ShownTimes[first];
    rec.LastTime = shown.ShownTimes[last];
  }
  const std::vector<int32_t>* arrays[] = {&shown.TenthsTempC, &shown.TenthsHumidity, &shown.TenthsPressure,
                                          &shown.TenthsDewPoint, &shown.TenthsTempF};
  for (std::size_t q = 0; q < 5; ++q) {
    const TStat s = StatOf(*arrays[q], knownTime);
    rec.Stats[q * 3] = s.Max;
    rec.Stats[q * 3 + 1] = s.Min;
    rec.Stats[q * 3 + 2] = s.Avg;
    noValue.Quantity[q] = s.Values == 0;
  }
  return noValue;
}

const TAnalyValueRec* FindRecordInMinute(const std::vector<TAnalyValueRec>& values, double t) {
  const TCivilTime minute = DecodeDateTime(t);
  for (const TAnalyValueRec& r : values)
    if (HasKnownTime(r.DateTime) && SameMinute(DecodeDateTime(r.DateTime), minute)) return &r;
  return nullptr;
}

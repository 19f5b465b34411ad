#include "uRecordSetAnalysis.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "uDateTime.h"
#include "uRecordSetName.h"

namespace {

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
    return MinProduct < std::numeric_limits<double>::infinity() ? std::min(Min, static_cast<int32_t>(MinProduct)) : Min;
  }
  double MaxValue() const { return Values > Beyond ? std::max(MaxTenths() / 10.0, BeyondMax) : BeyondMax; }
  double MinValue() const { return Values > Beyond ? std::min(MinTenths() / 10.0, BeyondMin) : BeyondMin; }
  double Average() const { return (static_cast<double>(Sum) / 10.0 + BeyondSum) / static_cast<double>(Values); }
};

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
  copy.Trip = source.Trip;
  return MakeEntry(std::move(copy), name);
}

TAnalyRec MakeEntry(TAnalyRec&& source, const std::string& name) {
  TAnalyRec entry;
  entry.DeviceName = std::move(source.DeviceName);
  entry.Count = source.Count;
  entry.Model = source.Model;
  entry.Values = std::move(source.Values);
  entry.Trip = std::move(source.Trip);
  entry.FileName = FirstChars(name, 30);
  return entry;
}

TShownStats StatsOfShown(std::span<const TAnalyValueRec> values, const TShownRecords& shown) {
  TShownStats out;
  if (shown.Count() == 0) return out;
  out.Count = static_cast<int32_t>(shown.Count());
  // One pass over the shown measurements themselves, in tenths as the chart holds them.
  std::array<TTenthsStat, 5> stats{};
  const TAnalyValueRec* first = nullptr;
  const TAnalyValueRec* last = nullptr;
  const TAnalyValueRec* const data = values.data();
  for (const uint32_t p : shown.Positions) {
    const TAnalyValueRec& r = data[p];
    if (!HasKnownTime(r.DateTime)) continue;
    if (first == nullptr) first = &r;
    last = &r;
    stats[0].Add(r.TempC);
    stats[1].Add(r.Humidity);
    stats[2].Add(r.Pressure);
    stats[3].Add(r.DewPoint);
    stats[4].Add(r.TempF);
  }
  if (first != nullptr) {
    out.HasTime = true;
    out.FirstTime = first->DateTime;
    out.LastTime = last->DateTime;
  }
  for (std::size_t q = 0; q < 5; ++q) {
    const TTenthsStat& s = stats[q];
    out.NoValue.Quantity[q] = s.Values == 0;
    if (s.Values == 0) continue;
    out.Stats[q * 3] = s.MaxValue();
    out.Stats[q * 3 + 1] = s.MinValue();
    out.Stats[q * 3 + 2] = s.Average();
  }
  return out;
}

TNoValueStats ComputeStats(TAnalyRec& rec, const TShownRecords& shown) {
  return StoreStats(rec, StatsOfShown(rec.Values, shown));
}

TNoValueStats StoreStats(TAnalyRec& rec, const TShownStats& s) {
  rec.Count = s.Count;
  rec.Stats = s.Stats;
  if (s.HasTime) {
    rec.FirstTime = s.FirstTime;
    rec.LastTime = s.LastTime;
  }
  return s.NoValue;
}

const TAnalyValueRec* FindRecordInMinute(const std::vector<TAnalyValueRec>& values, double t) {
  const TCivilTime minute = DecodeDateTime(t);
  for (const TAnalyValueRec& r : values)
    if (HasKnownTime(r.DateTime) && SameMinute(DecodeDateTime(r.DateTime), minute)) return &r;
  return nullptr;
}

#include "uRecordSetAnalysis.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

#include "uDateTime.h"
#include "uRecordSetName.h"
#include "uValuePair.h"

namespace {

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
  TShownStatsWalk walk;
  walk.Add(values, shown.Positions);
  return walk.Result();
}

namespace {

// Whether both products are inside the tenths' range (false for a value without a number).
inline bool BothCommon(TValuePair t) {
  const auto inside = (t > static_cast<double>(kTenthsLowest)) & (t < static_cast<double>(kTenthsHighest));
  return inside[0] != 0 && inside[1] != 0;
}

// Both products cut toward zero, as whole numbers in doubles.
inline TValuePair CutPair(TValuePair t) {
  typedef int32_t TIntPair __attribute__((vector_size(2 * sizeof(int32_t))));
  return __builtin_convertvector(__builtin_convertvector(t, TIntPair), TValuePair);
}

// The common values of two quantities of a run of records: the extremes and the sum of their
// products in tenths, two at a time.
struct TCommonPair {
  TValuePair Max{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  TValuePair Min{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  TValuePair Sum{0, 0};  // whole numbers below 2^31 each: exact for up to 2^22 of them
  std::size_t Values = 0;

  // Takes both values when both are common; false leaves them to the caller.
  bool Add(TValuePair v) {
    const TValuePair t = v * 10.0;
    if (!BothCommon(t)) [[unlikely]]
      return false;
    Max = t > Max ? t : Max;
    Min = t < Min ? t : Min;
    Sum += CutPair(t);
    ++Values;
    return true;
  }
};

}  // namespace

void TShownStatsWalk::TTenthsStat::AddCommon(double maxProduct, double minProduct, double sum, std::size_t values) {
  if (values == 0) return;
  MaxProduct = std::max(MaxProduct, maxProduct);
  MinProduct = std::min(MinProduct, minProduct);
  Sum += static_cast<int64_t>(sum);
  Values += values;
}

void TShownStatsWalk::Add(std::span<const TAnalyValueRec> values, std::span<const uint32_t> positions) {
  FCount += positions.size();
  // One pass over the shown measurements themselves, in tenths as the chart holds them. Neighbouring
  // quantities go in pairs (°C with %RH, hPa with the dew point) while both values are common; the
  // rest, one by one. The running figures are local, which the compiler keeps in registers.
  static_assert(offsetof(TAnalyValueRec, Humidity) == offsetof(TAnalyValueRec, TempC) + sizeof(double) &&
                    offsetof(TAnalyValueRec, DewPoint) == offsetof(TAnalyValueRec, Pressure) + sizeof(double),
                "the pairs below are neighbouring fields");
  std::array<TTenthsStat, 5> stats = FStats;
  const TAnalyValueRec* const data = values.data();
  const TAnalyValueRec* first = nullptr;
  const TAnalyValueRec* last = nullptr;
  // Runs short enough for the pairs' sums to stay exact.
  constexpr std::size_t kExactRun = std::size_t{1} << 22;
  for (std::size_t from = 0; from < positions.size(); from += kExactRun) {
    const std::span<const uint32_t> run = positions.subspan(from, std::min(kExactRun, positions.size() - from));
    TCommonPair tempHum, pressDew;
    for (const uint32_t p : run) {
      const TAnalyValueRec& r = data[p];
      if (!HasKnownTime(r.DateTime)) continue;
      if (first == nullptr) first = &r;
      last = &r;
      if (!tempHum.Add(ValuePairAt(&r.TempC))) {
        stats[0].Add(r.TempC);
        stats[1].Add(r.Humidity);
      }
      if (!pressDew.Add(ValuePairAt(&r.Pressure))) {
        stats[2].Add(r.Pressure);
        stats[3].Add(r.DewPoint);
      }
      stats[4].Add(r.TempF);
    }
    for (std::size_t lane = 0; lane < 2; ++lane) {
      stats[lane].AddCommon(tempHum.Max[lane], tempHum.Min[lane], tempHum.Sum[lane], tempHum.Values);
      stats[2 + lane].AddCommon(pressDew.Max[lane], pressDew.Min[lane], pressDew.Sum[lane], pressDew.Values);
    }
  }
  FStats = stats;
  if (first != nullptr) {
    if (!FHasTime) FFirstTime = first->DateTime;
    FHasTime = true;
    FLastTime = last->DateTime;
  }
}

void TShownStatsWalk::TTenthsStat::Merge(const TTenthsStat& o) {
  Max = std::max(Max, o.Max);
  Min = std::min(Min, o.Min);
  MaxProduct = std::max(MaxProduct, o.MaxProduct);
  MinProduct = std::min(MinProduct, o.MinProduct);
  Sum += o.Sum;
  Values += o.Values;
  BeyondMax = std::max(BeyondMax, o.BeyondMax);
  BeyondMin = std::min(BeyondMin, o.BeyondMin);
  BeyondSum += o.BeyondSum;
  Beyond += o.Beyond;
}

void TShownStatsWalk::Merge(const TShownStatsWalk& walk) {
  FCount += walk.FCount;
  for (std::size_t q = 0; q < FStats.size(); ++q) FStats[q].Merge(walk.FStats[q]);
  if (!walk.FHasTime) return;
  if (!FHasTime) FFirstTime = walk.FFirstTime;
  FHasTime = true;
  FLastTime = walk.FLastTime;
}

TShownStats TShownStatsWalk::Result() const {
  TShownStats out;
  if (FCount == 0) return out;
  out.Count = static_cast<int32_t>(FCount);
  out.HasTime = FHasTime;
  out.FirstTime = FFirstTime;
  out.LastTime = FLastTime;
  for (std::size_t q = 0; q < 5; ++q) {
    const TTenthsStat& s = FStats[q];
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

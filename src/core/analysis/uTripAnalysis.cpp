#include "uTripAnalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kKelvin = 273.15;
constexpr double kGapIntervals = 1.5;

// The nearest whole number of x, for the magnitudes met here (well inside 64 bits); inline,
// where nearbyint() is a library call made for every record.
inline double Nearest(double x) {
  return static_cast<double>(static_cast<long long>(x + (x >= 0 ? 0.5 : -0.5)));
}

// Seconds between two date-times, to the millisecond: a logger stamps whole seconds, and the
// day fractions of the doubles would otherwise leave crumbs in every sum.
inline double SecondsBetween(double from, double to) {
  return Nearest((to - from) * kSecondsPerDay * 1000.0) / 1000.0;
}

bool HasQuantity(TChannels c, int q) {
  switch (q) {
    case tqHumidity:
      return c.Humidity;
    case tqPressure:
      return c.Pressure;
    case tqDewPoint:
      return c.DewPoint();
    default:
      return true;
  }
}

// exp(−ΔH/(R·T)) of a temperature in °C. A logger gives tenths of a degree, so the value of each
// tenth is worked out once: a million records cost a million table reads, not a million exp().
class TKernel {
 public:
  explicit TKernel(double activationEnergyKJ)
      : FK(activationEnergyKJ * 1000.0 / kGasConstant), FTable(kHighest - kLowest + 1, kUnset) {}

  double operator()(double c) {
    const double tenths = c * 10.0;
    if (!(tenths >= kLowest && tenths <= kHighest)) return std::exp(-FK / (c + kKelvin));
    const double whole = Nearest(tenths);
    if (std::abs(tenths - whole) < 1e-6) {
      double& slot = FTable[static_cast<std::size_t>(whole - kLowest)];
      if (slot == kUnset) slot = std::exp(-FK / (whole / 10.0 + kKelvin));
      return slot;
    }
    return std::exp(-FK / (c + kKelvin));
  }
  // The temperature, in °C, whose kernel is the weighted mean of kernels.
  double Temperature(double meanKernel) const { return FK / -std::log(meanKernel) - kKelvin; }

 private:
  static constexpr double kLowest = -2000, kHighest = 2000;  // -200.0 .. 200.0 °C
  static constexpr double kUnset = -1.0;
  double FK;
  std::vector<double> FTable;
};

// The state of one limit while the records are walked.
struct TLimitWalk {
  TLimitResult R;
  double TAnalyValueRec::*Field = nullptr;
  bool In = false;
  TExcursion Cur;
  uint32_t Records = 0;       // records of the current excursion
  uint64_t TotalRecords = 0;  // records beyond so far
  long Day = std::numeric_limits<long>::min();
  double DayMinutes = 0;

  void EndRun() {
    if (!In) return;
    In = false;
    ++R.Count;
    if (!R.Longest || Cur.Minutes > R.Longest->Minutes) R.Longest = Cur;
    R.Excursions.push_back(Cur);
  }
  void FlushDay() {
    if (DayMinutes > 0) R.PerDay.push_back({Day, DayMinutes});
    DayMinutes = 0;
  }
};

// One quantity's sums and extremes while the records are walked.
struct TQuantityWalk {
  double TAnalyValueRec::*Field = nullptr;
  TQuantitySummary* Out = nullptr;
  double SumW = 0, SumWV = 0;
};

}  // namespace

std::vector<TLimit> LimitsOf(const TReportSettings& s, TChannels channels) {
  std::vector<TLimit> out;
  auto add = [&](TLimitChannel c, bool high, const std::optional<double>& v) {
    if (v && std::isfinite(*v)) out.push_back({c, high, *v});
  };
  add(TLimitChannel::Temperature, true, s.THigh);
  add(TLimitChannel::Temperature, false, s.TLow);
  if (channels.Humidity) {
    add(TLimitChannel::Humidity, true, s.HHigh);
    add(TLimitChannel::Humidity, false, s.HLow);
  }
  if (channels.Pressure) {
    add(TLimitChannel::Pressure, true, s.PHigh);
    add(TLimitChannel::Pressure, false, s.PLow);
  }
  return out;
}

std::optional<double> MostCommonSpacingSeconds(std::span<const TAnalyValueRec> values,
                                               std::span<const uint32_t> positions) {
  std::map<long long, uint64_t> counts;
  // Neighbours mostly share one spacing: a run of equal spacings is counted at its end, so the
  // map is touched once a run and not once a record.
  long long runSpacing = 0;
  uint64_t runLength = 0;
  const TAnalyValueRec* prev = nullptr;
  for (const uint32_t p : positions) {
    const TAnalyValueRec& r = values[p];
    if (!HasKnownTime(r.DateTime)) continue;
    if (prev != nullptr) {
      const double seconds = (r.DateTime - prev->DateTime) * kSecondsPerDay;
      const long long s = static_cast<long long>(seconds + (seconds >= 0 ? 0.5 : -0.5));
      if (s != runSpacing) {
        if (runSpacing > 0) counts[runSpacing] += runLength;
        runSpacing = s;
        runLength = 0;
      }
      ++runLength;
    }
    prev = &r;
  }
  if (runSpacing > 0) counts[runSpacing] += runLength;
  if (counts.empty()) return std::nullopt;
  // The first of the most common is the smallest: the map is in order.
  const auto best =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return static_cast<double>(best->first);
}

std::optional<double> MeanKineticTemperature(std::span<const double> tempsC, std::span<const double> weights,
                                             double activationEnergyKJ) {
  TKernel kernel(activationEnergyKJ);
  double sumW = 0, sumWK = 0;
  for (std::size_t i = 0; i < tempsC.size() && i < weights.size(); ++i) {
    if (!std::isfinite(tempsC[i]) || !(weights[i] > 0)) continue;
    sumW += weights[i];
    sumWK += weights[i] * kernel(tempsC[i]);
  }
  if (!(sumW > 0) || !(sumWK > 0)) return std::nullopt;
  return kernel.Temperature(sumWK / sumW);
}

TTripAnalysis AnalyzeTrip(std::span<const TAnalyValueRec> values, std::span<const uint32_t> positions,
                          const TReportSettings& settings, TChannels channels, std::optional<double> intervalSeconds) {
  TTripAnalysis a;
  if (intervalSeconds && *intervalSeconds > 0) {
    a.IntervalSeconds = *intervalSeconds;
    a.IntervalKnown = true;
  } else if (const auto spacing = MostCommonSpacingSeconds(values, positions)) {
    a.IntervalSeconds = *spacing;
    a.IntervalKnown = true;
  }
  const double intervalDays = a.IntervalSeconds / kSecondsPerDay;
  const double intervalMinutes = a.IntervalSeconds / 60.0;
  const double gapSeconds = kGapIntervals * a.IntervalSeconds;

  std::vector<TLimitWalk> limits;
  for (const TLimit& l : LimitsOf(settings, channels)) {
    TLimitWalk w;
    w.R.Limit = l;
    w.Field = LimitField(l.Channel);
    limits.push_back(std::move(w));
  }
  const bool cumulative = settings.AlarmKind == TAlarmKind::Cumulative;
  const double delay = std::max(0.0, settings.AlarmDelayMinutes);

  // Only the quantities the model measures take part; the loop below does not ask again.
  std::vector<TQuantityWalk> quantities;
  double TAnalyValueRec::*const fields[kTripQuantities] = {&TAnalyValueRec::TempC, &TAnalyValueRec::Humidity,
                                                           &TAnalyValueRec::Pressure, &TAnalyValueRec::DewPoint,
                                                           &TAnalyValueRec::TempF};
  for (int q = 0; q < kTripQuantities; ++q)
    if (HasQuantity(channels, q)) quantities.push_back({fields[q], &a.Quantities[static_cast<std::size_t>(q)]});

  TKernel kernel(settings.ActivationEnergyKJ);
  double mktW = 0, mktWK = 0;
  // The rolling window needs each temperature's place and weight again; they are kept only when
  // the records can span a window at all.
  const double window = settings.RollingWindowHours / 24.0;
  bool keepForRolling = false;
  if (!positions.empty()) {
    const double first = values[positions.front()].DateTime, last = values[positions.back()].DateTime;
    keepForRolling = !(last + intervalDays - first < window - 1e-9);
  }
  struct TRollItem {
    double Time, Weight, WeightedKernel;
  };
  std::vector<TRollItem> roll;
  if (keepForRolling) roll.reserve(positions.size());

  // A record's weight is the time to the next record, at most one interval: it is settled when
  // the next record of known time comes (or at the end).
  const TAnalyValueRec* pending = nullptr;
  auto settle = [&](double weightMinutes) {
    const TAnalyValueRec& r = *pending;
    for (TQuantityWalk& q : quantities) {
      const double v = r.*q.Field;
      if (!std::isfinite(v)) continue;
      q.SumW += weightMinutes;
      q.SumWV += weightMinutes * v;
    }
    if (std::isfinite(r.TempC)) {
      const double wk = weightMinutes * kernel(r.TempC);
      mktW += weightMinutes;
      mktWK += wk;
      if (keepForRolling) roll.push_back({r.DateTime, weightMinutes, wk});
    }
  };

  for (const uint32_t p : positions) {
    const TAnalyValueRec& r = values[p];
    if (!HasKnownTime(r.DateTime)) {
      // A record of unknown time cannot be placed: it ends every excursion.
      for (TLimitWalk& w : limits) w.EndRun();
      continue;
    }
    if (pending != nullptr) {
      const double dt = SecondsBetween(pending->DateTime, r.DateTime);
      const bool gap = dt > gapSeconds;
      settle(gap ? intervalMinutes : std::min(dt, a.IntervalSeconds) / 60.0);
      if (gap) {
        a.Gaps.push_back({pending->DateTime, r.DateTime, dt / 60.0});
        for (TLimitWalk& w : limits) w.EndRun();
      }
    } else {
      a.FirstTime = r.DateTime;
    }
    pending = &r;
    a.LastTime = r.DateTime;
    ++a.Records;

    for (TQuantityWalk& q : quantities) {
      const double v = r.*q.Field;
      if (!std::isfinite(v)) continue;
      TQuantitySummary& s = *q.Out;
      if (!s.HasValues) {
        s = {true, v, r.DateTime, v, r.DateTime, 0};
      } else if (v > s.Max) {
        s.Max = v;
        s.MaxTime = r.DateTime;
      } else if (v < s.Min) {
        s.Min = v;
        s.MinTime = r.DateTime;
      }
    }

    for (TLimitWalk& w : limits) {
      const double v = r.*w.Field;
      if (!IsBeyond(w.R.Limit, v)) {
        w.EndRun();
        continue;
      }
      if (!w.In) {
        w.In = true;
        w.Records = 0;
        w.Cur = TExcursion{p, p, r.DateTime, r.DateTime, 0, v, r.DateTime};
      }
      ++w.Records;
      ++w.TotalRecords;
      w.Cur.LastPos = p;
      w.Cur.End = r.DateTime + intervalDays;
      w.Cur.Minutes = w.Records * intervalMinutes;
      if (w.R.Limit.High ? v > w.Cur.Extreme : v < w.Cur.Extreme) {
        w.Cur.Extreme = v;
        w.Cur.ExtremeTime = r.DateTime;
      }
      if (!w.R.FirstBeyondPos) {
        w.R.FirstBeyondPos = p;
        w.R.FirstBeyondTime = r.DateTime;
      }
      w.R.DegreeMinutes += std::abs(v - w.R.Limit.Value) * intervalMinutes;
      const long day = static_cast<long>(std::floor(r.DateTime));
      if (day != w.Day) {
        w.FlushDay();
        w.Day = day;
      }
      w.DayMinutes += intervalMinutes;
      const double counted = (cumulative ? static_cast<double>(w.TotalRecords) : w.Records) * intervalMinutes;
      if (!w.R.Alarm && counted >= delay - 1e-9) {
        w.R.Alarm = true;
        w.R.AlarmPos = p;
        w.R.AlarmTime = r.DateTime;
      }
    }
  }
  if (pending != nullptr) settle(intervalMinutes);

  for (TLimitWalk& w : limits) {
    w.EndRun();
    w.FlushDay();
    w.R.MinutesBeyond = static_cast<double>(w.TotalRecords) * intervalMinutes;
    a.Alarm = a.Alarm || w.R.Alarm;
    a.Limits.push_back(std::move(w.R));
  }
  for (const TQuantityWalk& q : quantities)
    if (q.Out->HasValues && q.SumW > 0) q.Out->TimeWeightedAverage = q.SumWV / q.SumW;

  TMktResult& m = a.Mkt;
  m.ActivationEnergyKJ = settings.ActivationEnergyKJ;
  m.RollingWindowHours = settings.RollingWindowHours;
  m.CoveredMinutes = mktW;
  if (a.Records > 0) m.SpanMinutes = SecondsBetween(a.FirstTime, a.LastTime) / 60.0 + intervalMinutes;
  if (mktW > 0 && mktWK > 0) m.MktC = kernel.Temperature(mktWK / mktW);

  // The rolling window starts at each record in turn and must fit before the end of the data.
  // The mean kinetic temperature grows with the weighted mean of the kernels, so the highest
  // window is found by that mean; its temperature is worked out once.
  const double dataEnd = a.LastTime + intervalDays;
  double sumW = 0, sumWK = 0, bestMean = -1;
  std::size_t k = 0;
  for (std::size_t j = 0; j < roll.size(); ++j) {
    const double start = roll[j].Time;
    if (start + window > dataEnd + 1e-9) break;
    for (; k < roll.size() && roll[k].Time < start + window - 1e-9; ++k) {
      sumW += roll[k].Weight;
      sumWK += roll[k].WeightedKernel;
    }
    if (sumW > 0 && sumWK > 0 && sumWK / sumW > bestMean) {
      bestMean = sumWK / sumW;
      m.RollingFrom = start;
      m.RollingTo = start + window;
    }
    sumW -= roll[j].Weight;
    sumWK -= roll[j].WeightedKernel;
  }
  if (bestMean > 0) m.RollingMaxC = kernel.Temperature(bestMean);
  return a;
}

// The trip analysis: excursions beyond limits with their alarm, the mean kinetic temperature and
// its rolling maximum, time-weighted averages, against answers worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "uTripAnalysis.h"

namespace {

constexpr double kMinute = 1.0 / 1440.0;
const double kT0 = 46000.0;  // 2025-12-09 00:00
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Records every `minutes` from kT0 with the given temperatures (humidity 50, pressure 1000).
std::vector<TAnalyValueRec> Series(const std::vector<double>& temps, double minutes = 5) {
  std::vector<TAnalyValueRec> v;
  for (std::size_t i = 0; i < temps.size(); ++i) {
    TAnalyValueRec r;
    r.DateTime = kT0 + static_cast<double>(i) * minutes * kMinute;
    r.TempC = temps[i];
    r.Humidity = 50;
    r.Pressure = 1000;
    r.DewPoint = 10;
    r.TempF = temps[i] * 1.8 + 32;
    v.push_back(r);
  }
  return v;
}

std::vector<uint32_t> All(const std::vector<TAnalyValueRec>& v) {
  std::vector<uint32_t> p(v.size());
  std::iota(p.begin(), p.end(), 0u);
  return p;
}

TReportSettings High(double limit, double delay = 0, TAlarmKind kind = TAlarmKind::Single) {
  TReportSettings s;
  s.THigh = limit;
  s.AlarmDelayMinutes = delay;
  s.AlarmKind = kind;
  return s;
}

const TChannels kModelC = ChannelsOf(2);

TLimitResult OnlyLimit(const std::vector<TAnalyValueRec>& v, const TReportSettings& s, double interval = 300) {
  const TTripAnalysis a = AnalyzeTrip(v, All(v), s, kModelC, interval);
  EXPECT_EQ(a.Limits.size(), 1u);
  return a.Limits.empty() ? TLimitResult{} : a.Limits.front();
}

}  // namespace

// The example: interval 5 min, 5 9 9 5 9 9 9 5, high limit 8.
TEST(Excursions, KnownAnswer) {
  const auto v = Series({5, 9, 9, 5, 9, 9, 9, 5});
  const TLimitResult r = OnlyLimit(v, High(8));
  EXPECT_EQ(r.Count, 2);
  EXPECT_DOUBLE_EQ(r.MinutesBeyond, 25);
  ASSERT_TRUE(r.Longest);
  EXPECT_EQ(r.Longest->FirstPos, 4u);  // the 5th record
  EXPECT_EQ(r.Longest->LastPos, 6u);
  EXPECT_DOUBLE_EQ(r.Longest->Minutes, 15);
  EXPECT_NEAR(r.Longest->End, kT0 + 35 * kMinute, 1e-9);  // last record's time plus one interval
  EXPECT_DOUBLE_EQ(r.Longest->Extreme, 9);
  ASSERT_TRUE(r.FirstBeyondPos);
  EXPECT_EQ(*r.FirstBeyondPos, 1u);  // the 2nd record
  EXPECT_DOUBLE_EQ(r.DegreeMinutes, 25);
  ASSERT_EQ(r.Excursions.size(), 2u);
  EXPECT_DOUBLE_EQ(r.Excursions[0].Minutes, 10);
  // No delay: the alarm goes off at the first record beyond.
  EXPECT_TRUE(r.Alarm);
  EXPECT_EQ(*r.AlarmPos, 1u);
}

TEST(Excursions, AlarmDelayByKind) {
  const auto v = Series({5, 9, 9, 5, 9, 9, 9, 5});
  const struct {
    double Delay;
    TAlarmKind Kind;
    std::optional<uint32_t> Pos;  // the record at which the alarm goes off
    double Minutes;               // its time from the first record
  } cases[] = {
      {15, TAlarmKind::Single, 6u, 30},      // the second excursion reaches 15 min at the 7th record
      {20, TAlarmKind::Cumulative, 5u, 25},  // the sum reaches 20 min at the 6th record
      {10, TAlarmKind::Single, 2u, 10},      // the first excursion lasts exactly the delay
      {16, TAlarmKind::Single, std::nullopt, 0},
      {25, TAlarmKind::Cumulative, 6u, 30},
      {26, TAlarmKind::Cumulative, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Delay);
    const TLimitResult r = OnlyLimit(v, High(8, c.Delay, c.Kind));
    EXPECT_EQ(r.Alarm, c.Pos.has_value());
    EXPECT_EQ(r.AlarmPos, c.Pos);
    if (c.Pos) {
      EXPECT_NEAR(r.AlarmTime, kT0 + c.Minutes * kMinute, 1e-9);
    }
  }
}

// What ends a run: a value at the limit, a record of unknown time, a gap, a missing value.
TEST(Excursions, WhatEndsARun) {
  auto atLimit = Series({9, 8, 9});
  EXPECT_EQ(OnlyLimit(atLimit, High(8)).Count, 2);

  auto unknownTime = Series({9, 9, 9});
  unknownTime[1].DateTime = 0;  // unknown: left out, and the run is broken
  const TLimitResult u = OnlyLimit(unknownTime, High(8));
  EXPECT_EQ(u.Count, 2);
  EXPECT_DOUBLE_EQ(u.MinutesBeyond, 10);

  auto gap = Series({9, 9, 9});
  gap[2].DateTime = gap[1].DateTime + 8 * kMinute;  // 1.6 intervals
  EXPECT_EQ(OnlyLimit(gap, High(8)).Count, 2);
  auto noGap = Series({9, 9, 9});
  noGap[2].DateTime = noGap[1].DateTime + 7.5 * kMinute;  // 1.5 intervals is no gap yet
  EXPECT_EQ(OnlyLimit(noGap, High(8)).Count, 1);

  auto humidity = Series({5, 5, 5});
  humidity[0].Humidity = humidity[2].Humidity = 90;
  humidity[1].Humidity = kNaN;
  TReportSettings h;
  h.HHigh = 80;
  EXPECT_EQ(OnlyLimit(humidity, h).Count, 2);
}

TEST(Excursions, LowLimitDaysAndEdges) {
  // A low limit, across midnight: 23:50 .. 00:10 at 2 °C below 3.
  std::vector<TAnalyValueRec> v = Series({2, 2, 2, 2, 5});
  for (std::size_t i = 0; i < v.size(); ++i) v[i].DateTime = kT0 - 10 * kMinute + static_cast<double>(i) * 5 * kMinute;
  TReportSettings s;
  s.TLow = 3;
  const TLimitResult r = OnlyLimit(v, s);
  EXPECT_EQ(r.Count, 1);
  EXPECT_DOUBLE_EQ(r.MinutesBeyond, 20);
  ASSERT_EQ(r.PerDay.size(), 2u);
  EXPECT_EQ(r.PerDay[0].Day, static_cast<long>(kT0) - 1);
  EXPECT_DOUBLE_EQ(r.PerDay[0].Minutes, 10);
  EXPECT_DOUBLE_EQ(r.PerDay[1].Minutes, 10);
  EXPECT_DOUBLE_EQ(r.DegreeMinutes, 20);
  EXPECT_DOUBLE_EQ(r.Longest->Extreme, 2);

  // One record, no record.
  const auto one = Series({9});
  const TLimitResult o = OnlyLimit(one, High(8), 60);
  EXPECT_EQ(o.Count, 1);
  EXPECT_DOUBLE_EQ(o.MinutesBeyond, 1);
  const TTripAnalysis none = AnalyzeTrip({}, {}, High(8), kModelC);
  EXPECT_EQ(none.Records, 0u);
  EXPECT_FALSE(none.Alarm);
  EXPECT_FALSE(none.Mkt.MktC);
  EXPECT_EQ(none.Limits.front().Count, 0);
}

TEST(Excursions, LimitsFollowTheModel) {
  TReportSettings s;
  s.THigh = 8;
  s.HLow = 20;
  s.PHigh = 1100;
  EXPECT_EQ(LimitsOf(s, ChannelsOf(0)).size(), 1u);
  EXPECT_EQ(LimitsOf(s, ChannelsOf(1)).size(), 2u);
  const std::vector<TLimit> c = LimitsOf(s, ChannelsOf(2));
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[2].Channel, TLimitChannel::Pressure);
}

TEST(MeanKineticTemperature, KnownAnswers) {
  const struct {
    std::vector<double> Temps, Hours;
    double Expected;
  } cases[] = {
      {{20, 2, 25}, {2, 4, 1}, 15.6776},
      {{20, 30}, {1, 1}, 26.2599},
      {{25, 40}, {23, 1}, 26.3721},
      {{7.3}, {5}, 7.3},
      {{-18.5, -18.5, -18.5}, {1, 2, 3}, -18.5},
  };
  for (const auto& c : cases) {
    const auto mkt = MeanKineticTemperature(c.Temps, c.Hours);
    ASSERT_TRUE(mkt);
    EXPECT_NEAR(*mkt, c.Expected, 5e-4);
  }
  EXPECT_FALSE(MeanKineticTemperature({}, {}));
  // A larger ΔH weighs the warm hours more.
  EXPECT_GT(*MeanKineticTemperature(std::vector<double>{20, 30}, std::vector<double>{1, 1}, 100),
            *MeanKineticTemperature(std::vector<double>{20, 30}, std::vector<double>{1, 1}, 60));
}

// The same answer through the records: 2 h at 20 °C, 4 h at 2 °C, 1 h at 25 °C, one a minute.
TEST(MeanKineticTemperature, OverRecordsWithGapsLeftOut) {
  std::vector<double> temps;
  temps.insert(temps.end(), 120, 20.0);
  temps.insert(temps.end(), 240, 2.0);
  temps.insert(temps.end(), 60, 25.0);
  auto v = Series(temps, 1);
  TReportSettings s;
  TTripAnalysis a = AnalyzeTrip(v, All(v), s, kModelC);
  EXPECT_DOUBLE_EQ(a.IntervalSeconds, 60);  // measured
  ASSERT_TRUE(a.Mkt.MktC);
  EXPECT_NEAR(*a.Mkt.MktC, 15.6776, 5e-4);
  EXPECT_DOUBLE_EQ(a.Mkt.CoveredMinutes, 420);
  EXPECT_DOUBLE_EQ(a.Mkt.SpanMinutes, 420);
  EXPECT_NEAR(a.Quantities[tqTemp].TimeWeightedAverage, (120 * 20.0 + 240 * 2.0 + 60 * 25.0) / 420, 1e-9);
  EXPECT_DOUBLE_EQ(a.Quantities[tqTemp].Max, 25);
  EXPECT_NEAR(a.Quantities[tqTemp].MaxTime, kT0 + 360 * kMinute, 1e-9);
  EXPECT_NEAR(a.Quantities[tqTemp].MinTime, kT0 + 120 * kMinute, 1e-9);

  // A gap of two hours after the 2 °C hours: its time is left out and listed.
  for (std::size_t i = 360; i < v.size(); ++i) v[i].DateTime += 120 * kMinute;
  a = AnalyzeTrip(v, All(v), s, kModelC);
  ASSERT_EQ(a.Gaps.size(), 1u);
  EXPECT_NEAR(a.Gaps[0].Minutes, 121, 1e-6);
  EXPECT_NEAR(*a.Mkt.MktC, 15.6776, 5e-4);
  EXPECT_DOUBLE_EQ(a.Mkt.CoveredMinutes, 420);
  EXPECT_NEAR(a.Mkt.SpanMinutes, 540, 1e-6);
}

TEST(MeanKineticTemperature, RollingMaximum) {
  // Two days a minute apart: 2 °C, but six warm hours at 30 °C on the second day.
  std::vector<double> temps(2 * 1440, 2.0);
  for (std::size_t i = 1440 + 600; i < 1440 + 960; ++i) temps[i] = 30.0;
  const auto v = Series(temps, 1);
  TReportSettings s;
  s.RollingWindowHours = 6;
  const TTripAnalysis a = AnalyzeTrip(v, All(v), s, kModelC, 60);
  ASSERT_TRUE(a.Mkt.RollingMaxC);
  EXPECT_NEAR(*a.Mkt.RollingMaxC, 30.0, 1e-6);
  EXPECT_NEAR(a.Mkt.RollingFrom, kT0 + (1440 + 600) * kMinute, 1e-9);
  // A window longer than the data has no rolling value.
  s.RollingWindowHours = 720;
  EXPECT_FALSE(AnalyzeTrip(v, All(v), s, kModelC, 60).Mkt.RollingMaxC);
}

TEST(MostCommonSpacing, SmallestOfTheMostCommon) {
  auto v = Series({1, 1, 1, 1, 1}, 5);
  v[4].DateTime = v[3].DateTime + 10 * kMinute;
  EXPECT_DOUBLE_EQ(*MostCommonSpacingSeconds(v, All(v)), 300);
  const auto two = Series({1, 1}, 2);
  EXPECT_DOUBLE_EQ(*MostCommonSpacingSeconds(two, All(two)), 120);
  const auto one = Series({1});
  EXPECT_FALSE(MostCommonSpacingSeconds(one, All(one)));
  // Runs of equal spacings are counted whole, the last one too, however they alternate.
  auto runs = Series({1, 1, 1, 1, 1, 1, 1}, 1);
  for (const std::size_t i : {3, 4, 5}) runs[i].DateTime = runs[i - 1].DateTime + 2 * kMinute;
  runs[6].DateTime = runs[5].DateTime + kMinute;
  EXPECT_DOUBLE_EQ(*MostCommonSpacingSeconds(runs, All(runs)), 60);  // 60 s three times, 120 s three
  runs.pop_back();
  EXPECT_DOUBLE_EQ(*MostCommonSpacingSeconds(runs, All(runs)), 120);  // 60 s twice, 120 s three times
  // Without any spacing 60 s is assumed and said so.
  EXPECT_FALSE(AnalyzeTrip(one, All(one), TReportSettings{}, kModelC).IntervalKnown);
}

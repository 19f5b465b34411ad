#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "uChartTitles.h"
#include "uDateTime.h"
#include "uIniFile.h"
#include "uLangIniObj.h"
#include "uProgramFile.h"
#include "uRecordSetAnalysis.h"
#include "uRecordSetName.h"
#include "uShownRecords.h"

namespace {

double At(int y, int mo, int d, int h, int mi, int s) {
  return *EncodeDateTime({y, mo, d, h, mi, s, 0});
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Model C, three measurements, the second without dew point (humidity 0).
TAnalyRec Lab1() {
  TAnalyRec r;
  r.Values = {{At(2024, 3, 5, 14, 7, 9), 23.4, 45.6, 1013.2, 11.0, 74.1},
              {At(2024, 3, 5, 14, 8, 0), -5.3, 0.0, 1009.8, kNaN, 22.5},
              {At(2024, 3, 5, 14, 8, 59), 24.0, 50.0, 1011.0, 12.9, 75.2}};
  r.Model = 2;
  r.Count = 3;
  r.DeviceName = "LAB1";
  return r;
}

TLangIniObj DefaultTexts() {
  TIniFile ini;
  ini.LoadFromBytes("[message]\n");
  TLangIniObj lang;
  lang.ReadIni(ini, TFileVersion{});
  return lang;
}

TEST(Tenths, TruncateTheProductTowardZero) {
  struct Case {
    double value;
    int32_t tenths;
  };
  const Case cases[] = {{23.4, 234},
                        {-12.3, -123},
                        {4.35, 43},
                        {-4.35, -43},
                        {0.0, 0},
                        {-0.05, 0},
                        {1013.2, 10132},
                        {6553.5, 65535},
                        {kNaN, kNoTenths},
                        {1e300, INT32_MAX},
                        {-1e300, kNoTenths + 1},
                        {std::numeric_limits<double>::infinity(), INT32_MAX},
                        {-std::numeric_limits<double>::infinity(), kNoTenths + 1},
                        {214748364.6, 2147483646},
                        {-214748364.7, -2147483647},
                        {-214748364.8, kNoTenths + 1}};
  for (const Case& c : cases) EXPECT_EQ(c.tenths, TenthsOf(c.value)) << c.value;
}

TEST(ShownRecords, FilterIncludesBothEnds) {
  const TAnalyRec r = Lab1();
  const double t0 = r.Values[0].DateTime, t1 = r.Values[1].DateTime, t2 = r.Values[2].DateTime;
  struct Case {
    TTimeFilter filter;
    std::vector<uint32_t> positions;
  };
  const Case cases[] = {{{false, 0, 0}, {0, 1, 2}},          {{true, t1, t2}, {1, 2}},         {{true, t0, t0}, {0}},
                        {{true, t0 - 1, t2 + 1}, {0, 1, 2}}, {{true, t2 + 0.001, t2 + 1}, {}}, {{true, t2, t0}, {}}};
  TShownRecords shown;
  for (const Case& c : cases) {
    shown.Fill(r.Values, c.filter);
    EXPECT_EQ(c.positions, shown.Positions);
  }
}

TEST(ComputeStats, DescribesTheShownRecords) {
  TAnalyRec r = Lab1();
  TShownRecords shown;
  shown.Fill(r.Values, {});
  ComputeStats(r, shown);
  EXPECT_EQ(3, r.Count);
  EXPECT_EQ(r.Values[0].DateTime, r.FirstTime);
  EXPECT_EQ(r.Values[2].DateTime, r.LastTime);
  const std::array<double, 15> expected = {24.0, -5.3, 421 / 10.0 / 3, 50.0, 0.0, 956 / 10.0 / 3, 1013.2, 1009.8,
                                           30340 / 10.0 / 3,
                                           // dew point: the record without a value takes no part
                                           12.9, 11.0, 239 / 10.0 / 2, 75.2, 22.5, 1718 / 10.0 / 3};
  EXPECT_EQ(expected, r.Stats);

  // A query over the second record only: no dew point at all gives zeros there.
  shown.Fill(r.Values, {true, r.Values[1].DateTime, r.Values[1].DateTime});
  ComputeStats(r, shown);
  EXPECT_EQ(1, r.Count);
  EXPECT_EQ(r.Values[1].DateTime, r.FirstTime);
  EXPECT_EQ(-5.3, r.Stats[sqTemp + 2]);
  EXPECT_EQ(0.0, r.Stats[sqHumidity]);
  EXPECT_EQ(0.0, r.Stats[sqDewPoint]);
  EXPECT_EQ(0.0, r.Stats[sqDewPoint + 1]);
  EXPECT_EQ(0.0, r.Stats[sqDewPoint + 2]);
}

TEST(ComputeStats, EmptyQueryKeepsTheTimes) {
  TAnalyRec r = Lab1();
  TShownRecords shown;
  shown.Fill(r.Values, {});
  ComputeStats(r, shown);
  const double first = r.FirstTime, last = r.LastTime;
  shown.Fill(r.Values, {true, At(2030, 1, 1, 0, 0, 0), At(2030, 1, 2, 0, 0, 0)});
  ComputeStats(r, shown);
  EXPECT_EQ(0, r.Count);
  EXPECT_EQ((std::array<double, 15>{}), r.Stats);
  EXPECT_EQ(first, r.FirstTime);
  EXPECT_EQ(last, r.LastTime);
}

TEST(ComputeStats, StatisticsUseTruncatedTenths) {
  TAnalyRec r;
  r.Values = {{1, 4.35, 4.35, 4.35, 4.35, 4.35}, {2, -4.35, -4.35, -4.35, -4.35, -4.35}};
  TShownRecords shown;
  shown.Fill(r.Values, {});
  ComputeStats(r, shown);
  for (int q : {sqTemp, sqHumidity, sqPressure, sqDewPoint, sqTempF}) {
    EXPECT_EQ(4.3, r.Stats[q]);
    EXPECT_EQ(-4.3, r.Stats[q + 1]);
    EXPECT_EQ(0.0, r.Stats[q + 2]);
  }
}

// Values beyond what tenths hold (a damaged or foreign file) show as they are, never as the
// tenths' limits (±214748364.7).
TEST(ComputeStats, ValuesBeyondTheTenthsShowAsTheyAre) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* Name;
    std::vector<double> TempC;
    double Max, Min, Avg;  // NaN: not a number expected
  };
  const Case cases[] = {
      {"infinity among others", {20.0, inf, 10.0}, inf, 10.0, inf},
      {"minus infinity alone", {-inf}, -inf, -inf, -inf},
      {"both infinities", {inf, -inf}, inf, -inf, kNaN},
      {"huge", {1e12, 20.0}, 1e12, 20.0, (1e12 + 20.0) / 2},
      {"huge negative", {-3e9, -5.0}, -5.0, -3e9, (-3e9 - 5.0) / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TAnalyRec r;
    for (double t : c.TempC) r.Values.push_back({45000, t, 50.0, 1000.0, 9.3, 68.0});
    TShownRecords shown;
    shown.Fill(r.Values, {});
    ComputeStats(r, shown);
    EXPECT_EQ(c.Max, r.Stats[sqTemp]);
    EXPECT_EQ(c.Min, r.Stats[sqTemp + 1]);
    if (std::isnan(c.Avg))
      EXPECT_TRUE(std::isnan(r.Stats[sqTemp + 2]));
    else
      EXPECT_DOUBLE_EQ(c.Avg, r.Stats[sqTemp + 2]);
    EXPECT_EQ(50.0, r.Stats[sqHumidity]);  // the others as ever
  }
}

TEST(ComputeStats, SumsDoNotOverflowForLargeSets) {
  // 300,000 pressures of 1013.2 hPa sum to 3,039,600,000 tenths, beyond 32 bits.
  TAnalyRec r;
  r.Values.assign(300000, TAnalyValueRec{45000, 20.0, 50.0, 1013.2, 9.3, 68.0});
  TShownRecords shown;
  shown.Fill(r.Values, {});
  ComputeStats(r, shown);
  EXPECT_EQ(300000, r.Count);
  EXPECT_DOUBLE_EQ(1013.2, r.Stats[sqPressure + 2]);
  EXPECT_DOUBLE_EQ(20.0, r.Stats[sqTemp + 2]);
}

TEST(ComputeStats, RecordsOfUnknownTimeTakeNoPart) {
  // 25 good records and 25 whose time is unknown: the all-zero record a download keeps for an
  // impossible date, and records of a damaged file whose time is not a time at all.
  const double unknown[] = {0.0, kNaN, std::numeric_limits<double>::infinity(), 1e300, -1e300, 9.2e18};
  TAnalyRec r;
  for (int i = 0; i < 50; ++i) {
    if (i % 2 == 0) {
      r.Values.push_back({At(2024, 3, 5, 14, i, 0), 20.0 + (i % 10) / 2, 50.0, 1000.0, 9.0, 68.0});
    } else {
      const double t = unknown[(i / 2) % 6];
      r.Values.push_back(t == 0.0 ? TAnalyValueRec{} : TAnalyValueRec{t, -99.0, 1.0, 1.0, 1.0, -99.0});
    }
  }
  TShownRecords shown;
  shown.Fill(r.Values, {});
  const TNoValueStats noValue = ComputeStats(r, shown);
  EXPECT_EQ(50, r.Count);  // every record is still shown
  EXPECT_EQ(r.Values[0].DateTime, r.FirstTime);
  EXPECT_EQ(r.Values[48].DateTime, r.LastTime);
  EXPECT_DOUBLE_EQ(24.0, r.Stats[sqTemp]);
  EXPECT_DOUBLE_EQ(20.0, r.Stats[sqTemp + 1]);
  EXPECT_DOUBLE_EQ(22.0, r.Stats[sqTemp + 2]);
  EXPECT_DOUBLE_EQ(50.0, r.Stats[sqHumidity + 1]);
  EXPECT_DOUBLE_EQ(1000.0, r.Stats[sqPressure + 2]);
  EXPECT_DOUBLE_EQ(9.0, r.Stats[sqDewPoint + 1]);
  EXPECT_DOUBLE_EQ(68.0, r.Stats[sqTempF + 2]);
  EXPECT_EQ(TNoValueStats{}.Quantity, noValue.Quantity);

  const TTimeRange range = RangeOf(r.Values);
  EXPECT_EQ(r.Values[0].DateTime, range.RangeFirst);
  EXPECT_EQ(r.Values[48].DateTime, range.RangeLast);

  // Only records of unknown time shown: no quantity has a value, the times stay as they were.
  TAnalyRec bad;
  bad.Values = {TAnalyValueRec{}, {1e300, 5, 5, 5, 5, 5}};
  bad.FirstTime = 7;
  shown.Fill(bad.Values, {});
  const TNoValueStats none = ComputeStats(bad, shown);
  EXPECT_EQ(2, bad.Count);
  EXPECT_EQ((std::array<double, 15>{}), bad.Stats);
  EXPECT_EQ(7, bad.FirstTime);
  EXPECT_EQ((std::array<bool, 5>{true, true, true, true, true}), none.Quantity);
  EXPECT_EQ(3, RangeOf(bad.Values, {3, 4}).RangeFirst);
  EXPECT_EQ(nullptr, FindRecordInMinute(bad.Values, 0.0));
}

// The statistics worked out in pieces (as while a file is read, on two threads) are those of one
// walk, and both are those of the values' tenths taken one by one: records with rare values among
// common ones, so that values go both ways (two quantities at once, or one by one).
TEST(ComputeStats, PiecesMergedGiveTheFiguresOfOneWalk) {
  const double inf = std::numeric_limits<double>::infinity();
  // Each quantity's rare values: missing ones, ones beyond the tenths and at their edges.
  const std::vector<double> rare[5] = {{kNaN}, {kNaN, 3e9, -3e9}, {}, {kNaN, kNaN, -inf}, {214748364.7, -214748364.8}};
  std::vector<TAnalyValueRec> values(5000);
  uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (std::size_t i = 0; i < values.size(); ++i) {
    auto value = [&](std::size_t q, double common) {
      if (!rare[q].empty() && next() % 40 == 0) return rare[q][next() % rare[q].size()];
      return common + static_cast<double>(next() % 2001) / 100.0;
    };
    const double t = next() % 97 == 0 ? 0.0 : At(2024, 3, 5, 0, 0, 0) + static_cast<double>(i) / 1440.0;
    values[i] = {t, value(0, -10), value(1, 30), value(2, 990), value(3, -20), value(4, 14)};
  }
  TShownRecords shown;
  shown.Fill(values, {});
  const TShownStats whole = StatsOfShown(values, shown);

  // The figures by definition: every value of a record of known time, in tenths one by one.
  std::array<double, 15> expected{};
  for (std::size_t q = 0; q < 5; ++q) {
    double max = -inf, min = inf, sum = 0;
    std::size_t n = 0;
    for (const TAnalyValueRec& r : values) {
      if (!HasKnownTime(r.DateTime)) continue;
      const double v = (&r.TempC)[q];
      const int32_t tenths = TenthsOf(v);
      if (tenths == kNoTenths) continue;
      const double shownValue = tenths == kTenthsHighest || tenths == kTenthsLowest ? v : tenths / 10.0;
      max = std::max(max, shownValue);
      min = std::min(min, shownValue);
      sum += shownValue;
      ++n;
    }
    expected[q * 3] = max;
    expected[q * 3 + 1] = min;
    expected[q * 3 + 2] = sum / static_cast<double>(n);
  }
  // Maxima and minima exactly; averages up to the order of their sums' roundings (the values
  // beyond the tenths are summed as they are).
  auto expectSame = [](const std::array<double, 15>& want, const std::array<double, 15>& got) {
    for (std::size_t k = 0; k < 15; ++k) {
      if (k % 3 < 2)
        EXPECT_EQ(want[k], got[k]) << k;
      else if (!std::isfinite(want[k]))
        EXPECT_EQ(std::isnan(want[k]) ? "nan" : std::to_string(want[k]),
                  std::isnan(got[k]) ? "nan" : std::to_string(got[k]))
            << k;
      else
        EXPECT_NEAR(want[k], got[k], 1e-12 * std::max(1.0, std::abs(want[k]))) << k;
    }
  };
  expectSame(expected, whole.Stats);

  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1024}, std::size_t{4999}}) {
    SCOPED_TRACE(piece);
    TShownStatsWalk merged;
    for (std::size_t from = 0; from < values.size(); from += piece) {
      TShownStatsWalk part;
      part.Add(values, std::span<const uint32_t>(shown.Positions).subspan(from, std::min(piece, values.size() - from)));
      merged.Merge(part);
    }
    const TShownStats m = merged.Result();
    EXPECT_EQ(whole.Count, m.Count);
    EXPECT_EQ(whole.FirstTime, m.FirstTime);
    EXPECT_EQ(whole.LastTime, m.LastTime);
    EXPECT_EQ(whole.NoValue.Quantity, m.NoValue.Quantity);
    expectSame(whole.Stats, m.Stats);
  }
}

TEST(ComputeStats, QuantityWithoutAnyValueIsMarked) {
  TAnalyRec r = Lab1();
  TShownRecords shown;
  shown.Fill(r.Values, {});
  EXPECT_EQ(TNoValueStats{}.Quantity, ComputeStats(r, shown).Quantity);
  // The second record alone has no dew point: that quantity, and only it, has no value.
  shown.Fill(r.Values, {true, r.Values[1].DateTime, r.Values[1].DateTime});
  const TNoValueStats noValue = ComputeStats(r, shown);
  EXPECT_TRUE(noValue.Of(sqDewPoint));
  for (int q : {sqTemp, sqHumidity, sqPressure, sqTempF}) EXPECT_FALSE(noValue.Of(q)) << q;
  // Nothing shown: the statistics are plain zeros, as an empty query gives them.
  shown.Fill(r.Values, {true, At(2030, 1, 1, 0, 0, 0), At(2030, 1, 2, 0, 0, 0)});
  EXPECT_EQ(TNoValueStats{}.Quantity, ComputeStats(r, shown).Quantity);
}

TEST(FindRecordInMinute, FindsTheFirstRecordFromSecond0ToSecond59) {
  struct Case {
    const char* what;
    std::vector<int> seconds;  // stamps as seconds after 14:07:00
    int asked;                 // seconds after 14:07:00 of the time asked
    int found;                 // seconds of the record found, -1 for none
  };
  const Case cases[] = {
      {"on the minute", {0, 1, 59}, 30, 0},       {"one second in", {1, 59}, 0, 1},
      {"last second", {-1, 59, 60}, 0, 59},       {"next minute only", {-1, 60, 61}, 59, -1},
      {"previous minute only", {-60, -1}, 0, -1}, {"no records", {}, 0, -1},
  };
  const double base = At(2024, 3, 5, 14, 7, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TAnalyValueRec> values;
    for (int s : c.seconds) values.push_back({base + s / 86400.0, static_cast<double>(s), 0, 0, 0, 0});
    const TAnalyValueRec* r = FindRecordInMinute(values, base + c.asked / 86400.0);
    if (c.found < 0) {
      EXPECT_EQ(nullptr, r);
    } else {
      ASSERT_NE(nullptr, r);
      EXPECT_EQ(c.found, r->TempC);
    }
  }
}

TEST(FindRecordInMinute, MinuteBoundariesAcrossMidnight) {
  std::vector<TAnalyValueRec> values = {{At(2024, 12, 31, 23, 59, 59), 1, 0, 0, 0, 0},
                                        {At(2025, 1, 1, 0, 0, 0), 2, 0, 0, 0, 0}};
  EXPECT_EQ(1, FindRecordInMinute(values, At(2024, 12, 31, 23, 59, 0))->TempC);
  EXPECT_EQ(2, FindRecordInMinute(values, At(2025, 1, 1, 0, 0, 30))->TempC);
}

TEST(RecordSetName, DeviceNameTimeAndExtension) {
  const double t = At(2024, 3, 5, 14, 7, 9);
  EXPECT_EQ("LAB1_20240305_140709.log", RecordSetName("LAB1", t));
  EXPECT_EQ("实验室_20240305_140709.log", RecordSetName("实验室", t));
  EXPECT_EQ("_20240305_140709.log", RecordSetName("", t));
  // Nothing from the logger may turn the default file name into a path or a control sequence.
  // Nor hide it from a folder listing: a leading dot becomes "_".
  EXPECT_EQ("_._.._x_y_z__20240305_140709.log", RecordSetName("../..\\x\ty\x7Fz\n", t));
  EXPECT_EQ("_hidden_20240305_140709.log", RecordSetName(".hidden", t));
}

TEST(RecordSetName, EntryKeepsTheFirst30CharactersOfItsName) {
  const TAnalyRec source = Lab1();
  const std::string name = "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二.log";
  const TAnalyRec entry = MakeEntry(source, name);
  EXPECT_EQ("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十", entry.FileName);
  EXPECT_EQ("LAB1", entry.DeviceName);
  EXPECT_EQ(2, entry.Model);
  EXPECT_EQ(3, entry.Count);
  EXPECT_EQ(3u, entry.Values.size());
  EXPECT_EQ((std::array<double, 15>{}), entry.Stats);
  EXPECT_EQ("short.log", MakeEntry(source, "short.log").FileName);
}

TEST(RangeOf, FirstAndLastElement) {
  const TAnalyRec r = Lab1();
  const TTimeRange range = RangeOf(r.Values);
  EXPECT_EQ(r.Values[0].DateTime, range.RangeFirst);
  EXPECT_EQ(r.Values[2].DateTime, range.RangeLast);
  const TTimeRange kept = RangeOf({}, {5, 6});
  EXPECT_EQ(5, kept.RangeFirst);
  EXPECT_EQ(6, kept.RangeLast);
}

class Titles : public ::testing::Test {
 protected:
  void SetUp() override {
    FRec = Lab1();
    TShownRecords shown;
    shown.Fill(FRec.Values, {});
    ComputeStats(FRec, shown);
  }
  TAnalyRec FRec;
  TLangIniObj FLang = DefaultTexts();
};

TEST_F(Titles, EnglishWidths) {
  const TChartTitles t = UpdateTitles(FRec, "lab1.log", FLang, 1033);
  EXPECT_EQ("LAB1 Analysis report(lab1.log)", t.Title);
  EXPECT_EQ(
      "Total logs:3, Begin:2024-03-05 14:07:09 , End: 2024-03-05 14:08:59"
      "\r\nTemperature(℃)                MaxValue:   24.0    MinValue:   -5.3    AverageValue:   14.0"
      "\r\nHumidity(RH)                  MaxValue:   50.0    MinValue:    0.0    AverageValue:   31.9"
      "\r\nPressure(Mpa)                 MaxValue: 1013.2    MinValue: 1009.8    AverageValue: 1011.3"
      "\r\nDew Point(DP)                 MaxValue:   12.9    MinValue:   11.0    AverageValue:   11.9"
      "\r\nTemperature(℉)                MaxValue:   75.2    MinValue:   22.5    AverageValue:   57.3",
      t.Subtitle);
}

TEST_F(Titles, ChineseWidthsCutLongTexts) {
  const TChartTitles t = UpdateTitles(FRec, "lab1.log", FLang, 2052, ',');
  const std::string expected =
      "Total logs:3, Begin:2024-03-05 14:07:09 , End: 2024-03-05 14:08:59"
      "\r\nTemperature(℃)      MaxValue:   24,MinValue:   -5,AverageValue:  "
      "\r\nHumidity(RH)        MaxValue:   50,MinValue:    0,AverageValue:  "
      "\r\nPressure(Mpa)       MaxValue: 1013,MinValue: 1009,AverageValue: 1"
      "\r\nDew Point(DP)       MaxValue:   12,MinValue:   11,AverageValue:  "
      "\r\nTemperature(℉)      MaxValue:   75,MinValue:   22,AverageValue:  ";
  EXPECT_EQ(expected, t.Subtitle);
}

// A code the program has no widths of takes the English ones: its rows are never blank.
TEST_F(Titles, OtherLanguageCodesAndZeroTimes) {
  const TChartTitles english = UpdateTitles(FRec, "x", FLang, 1033);
  EXPECT_EQ(UpdateTitles(FRec, "x", FLang, 1031).Subtitle, english.Subtitle);
  FRec.FirstTime = 0;  // 1899-12-30
  const TChartTitles t = UpdateTitles(FRec, "x", FLang, 1031);
  EXPECT_EQ(t.Subtitle.rfind("Total logs:3, Begin: , End: \r\nTemperature(℃)                MaxValue:   24.0", 0), 0u)
      << t.Subtitle;
}

TEST_F(Titles, QuantityWithoutValueShowsEmptyValues) {
  FRec.Stats[sqDewPoint] = FRec.Stats[sqDewPoint + 1] = FRec.Stats[sqDewPoint + 2] = 0;
  TNoValueStats noValue;
  noValue.Quantity[sqDewPoint / 3] = true;
  const TChartTitles t = UpdateTitles(FRec, "lab1.log", FLang, 1033, '.', noValue);
  // "MaxValue: %6.1f" with an empty value keeps its width, then the column is padded to 20.
  const std::string line = "Dew Point(DP)" + std::string(17, ' ') + "MaxValue:" + std::string(11, ' ') +
                           "MinValue:" + std::string(11, ' ') + "AverageValue:" + std::string(7, ' ');
  EXPECT_NE(std::string::npos, t.Subtitle.find("\r\n" + line + "\r\n")) << t.Subtitle;
  EXPECT_NE(std::string::npos, t.Subtitle.find("MaxValue:   24.0    MinValue:   -5.3")) << t.Subtitle;
}

TEST(PadRightCut, CutsOrPadsToExactlyN) {
  EXPECT_EQ("ab   ", PadRightCut("ab", 5));
  EXPECT_EQ("abc", PadRightCut("abcdef", 3));
  EXPECT_EQ("温度", PadRightCut("温度(℃)", 2));
  EXPECT_EQ("", PadRightCut("abc", -1));
}

}  // namespace

/*
 * Tests for the chart helpers: which series a device model switches on, the maximum, minimum and
 * average figures of a series over a set of records, round axis steps, the cursor readout, and the
 * sampler that reduces records to the points of a drawn line. The sampler tests compare
 * TSeriesSampler with ReferenceLine, a record-by-record definition written here, over the random
 * walks that Walks builds. Sparse views must match the reference point for point. Dense views are
 * checked only for real points, kept ends and gaps, a bounded length and coverage of every value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>

#include "uChartSeries.h"
#include "uDateTime.h"
#include "uRecordSetAnalysis.h"
#include "uSeriesSampling.h"

namespace {

// A quiet NaN is a value without a number; the tests use it to cut gaps into a series and to leave
// records out of the figures.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The argument order is time, °C, humidity, pressure, dew point, °F; the SeriesValue test below
// pins each series to one of these positions.
TAnalyValueRec Rec(double t, double c, double h, double p, double dp, double f) {
  return {t, c, h, p, dp, f};
}

// The unfiltered view: positions 0 to n-1, so n = 3 gives {0, 1, 2}.
std::vector<uint32_t> AllPositions(std::size_t n) {
  std::vector<uint32_t> p(n);
  std::iota(p.begin(), p.end(), 0u);
  return p;
}

// The runs of a sampled line as separate point lists.
std::vector<std::vector<TLinePoint>> Runs(const TSampledLine& line) {
  std::vector<std::vector<TLinePoint>> runs;
  std::size_t begin = 0;
  // Each RunEnds entry is the exclusive end of one run and the start of the next, so RunEnds {2,
  // 4} over four points gives runs [0, 2) and [2, 4).
  for (std::size_t end : line.RunEnds) {
    runs.emplace_back(line.Points.begin() + static_cast<std::ptrdiff_t>(begin),
                      line.Points.begin() + static_cast<std::ptrdiff_t>(end));
    begin = end;
  }
  return runs;
}

}  // namespace

// Models 0 and 1 force a fixed set of series whatever the user had on, while any other code
// returns the states unchanged.
TEST(SeriesStates, ModelDecidesWhichSeriesAreOn) {
  struct Case {
    int model;
    TSeriesStates before, after;
  };
  const TSeriesStates all{true, true, true, true, true};
  const TSeriesStates noPressure{true, true, true, false, true};
  const TSeriesStates none{};
  const Case cases[] = {
      {0, all, {true, false, false, false, true}},   // model A: °C and °F only
      {0, none, {true, false, false, false, true}},  // ... switched on even when the user had them off
      {1, all, noPressure},                          // model B: everything but pressure
      {1, none, noPressure},
      {2, noPressure, noPressure},  // model C keeps the states the series had
      {2, none, none},
      {7, noPressure, noPressure},  // so does any other code
  };
  // The model code is streamed as the failure message so that a failing row can be told apart.
  for (const Case& c : cases) EXPECT_EQ(c.after, SeriesStatesForModel(c.model, c.before)) << c.model;
}

// The figures of a zoomed range or of a compared set follow the statistics under the chart: a
// record of unknown time takes no part, a dew point without humidity neither, values count in
// tenths.
TEST(SeriesFigures, TheRuleOfTheChartsStatistics) {
  const double t0 = *EncodeDateTime({2024, 3, 5, 14, 0, 0, 0});
  const std::vector<TAnalyValueRec> values = {
      Rec(t0, 20.06, 50, 1000, 9.5, 68.1),
      Rec(0, 99.0, 99, 1100, 30.0, 210.2),  // unknown time: left out everywhere
      Rec(t0 + 1 / 1440.0, 21.0, 0, 1002, kNaN, 69.8),
      Rec(t0 + 2 / 1440.0, 19.0, 60, 1004, 11.5, 66.2),
  };
  const auto all = SeriesFiguresOf(values, csTempC);
  ASSERT_TRUE(all.has_value());
  EXPECT_DOUBLE_EQ(all->Max, 21.0);
  EXPECT_DOUBLE_EQ(all->Min, 19.0);
  EXPECT_DOUBLE_EQ(all->Average, 20.0);  // (20.0 + 21.0 + 19.0) / 3 in tenths
  // Record 1 is left out by its unknown time and record 2 by its NaN dew point, so only 9.5 and
  // 11.5 count: maximum 11.5, average 10.5.
  const auto dew = SeriesFiguresOf(values, csDewPoint);
  ASSERT_TRUE(dew.has_value());
  EXPECT_DOUBLE_EQ(dew->Max, 11.5);
  EXPECT_DOUBLE_EQ(dew->Average, 10.5);
  // The same figures as the chart's statistics of those records.
  TShownRecords shown;
  // A default TTimeFilter shows every record, so the chart statistics cover the same records as
  // the figures; a quantity's own index is compared with Max and the entry two past it with
  // Average.
  shown.Fill(values, TTimeFilter{});
  const TShownStats stats = StatsOfShown(values, shown);
  EXPECT_EQ(SeriesFiguresOf(values, csPressure)->Max, stats.Stats[sqPressure]);
  EXPECT_EQ(SeriesFiguresOf(values, csTempF)->Average, stats.Stats[sqTempF + 2]);
  // A range holding only the record of unknown time, or nothing: no figures.
  const std::vector<uint32_t> unknownOnly{1};
  // Position 1 holds only the record of time 0, so nothing is left to measure.
  EXPECT_FALSE(SeriesFiguresOf(values, unknownOnly, csTempC).has_value());
  EXPECT_FALSE(SeriesFiguresOf(values, std::vector<uint32_t>{}, csTempC).has_value());
  // Record 2 has humidity 0 and a NaN dew point, so the dew point series has nothing to count.
  const std::vector<uint32_t> dryOnly{2};
  EXPECT_FALSE(SeriesFiguresOf(values, dryOnly, csDewPoint).has_value());
}

// One step rule for every value axis: round steps near span / count.
TEST(RoundValueStep, RoundStepsNearTheWantedCount) {
  struct Case {
    double span;
    int count;
    double step;
  };
  const Case cases[] = {{60, 6, 10}, {12, 6, 2},    {15, 6, 2.5},
                        {27, 6, 5},  {0.9, 6, 0.2}, {700, 6, 200},
                        {0, 6, 1},   {-5, 6, 1},    {std::numeric_limits<double>::infinity(), 6, 1}};
  // In every case here the step is the smallest of 1, 2, 2.5 or 5 times a power of ten that is not
  // below span / count, e.g. 700 / 6 ≈ 116.7 gives 200. Zero, negative and infinite spans give 1.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RoundValueStep(c.span, c.count), c.step) << c.span;
}

TEST(SeriesStates, SelectAllOnlyWhenAllFiveAreChecked) {
  EXPECT_TRUE(AllSeriesChecked({true, true, true, true, true}));
  // Clearing any single one of the five boxes in turn must make the check fail.
  for (int s = 0; s < kSeriesCount; ++s) {
    TSeriesStates checked{true, true, true, true, true};
    checked[static_cast<std::size_t>(s)] = false;
    EXPECT_FALSE(AllSeriesChecked(checked)) << s;
  }
}

TEST(SeriesValue, EachSeriesDrawsItsQuantity) {
  // Distinct field values 2 to 6 show which field each series reads; pressure takes the fourth
  // argument and the dew point the fifth.
  const TAnalyValueRec r = Rec(1, 2, 3, 4, 5, 6);
  EXPECT_EQ(2, SeriesValue(r, csTempC));
  EXPECT_EQ(3, SeriesValue(r, csHumidity));
  EXPECT_EQ(5, SeriesValue(r, csDewPoint));
  EXPECT_EQ(4, SeriesValue(r, csPressure));
  EXPECT_EQ(6, SeriesValue(r, csTempF));
}

TEST(CursorReadout, SeriesOffGiveEmptyTextsAndTheTipFollowsTheBoxes) {
  const double t = *EncodeDateTime({2024, 3, 5, 14, 7, 9, 0});
  const TAnalyValueRec r = Rec(t, 23.4, 45.6, 1013.25, 11.0, 74.12);
  struct Case {
    const char* what;
    TSeriesStates on, checked;
    std::string data;
    std::vector<std::string> tip;
  };
  const TSeriesStates all{true, true, true, true, true};
  const TSeriesStates modelA{true, false, false, false, true};
  // Data joins the texts of the series that are on, with fixed padding after %RH, hPa and Dp.
  // TipLines has one line per checked box, empty for a series that is off. 1013.25 rounds to
  // 1013.3 and 74.12 to 74.1.
  const Case cases[] = {
      {"all five, pressure before dew point",
       all,
       all,
       "23.4°C45.6%RH  1013.3hPa 11.0Dp  74.1°F",
       {"23.4°C", "45.6%RH  ", "1013.3hPa ", "11.0Dp  ", "74.1°F"}},
      {"model A", modelA, modelA, "23.4°C74.1°F", {"23.4°C", "74.1°F"}},
      {"a checked box of a series that is off gives an empty line",
       modelA,
       {true, true, false, false, true},
       "23.4°C74.1°F",
       {"23.4°C", "", "74.1°F"}},
  };
  for (const Case& c : cases) {
    const TCursorReadout read = CursorReadout(r, t, c.on, c.checked);
    EXPECT_EQ("2024-03-05 14:07:09", read.Date) << c.what;
    EXPECT_EQ(c.data, read.Data) << c.what;
    EXPECT_EQ(c.tip, read.TipLines) << c.what;
  }
  // The decimal separator of the desktop.
  EXPECT_EQ("23,4°C74,1°F", CursorReadout(r, t, modelA, modelA, ',').Data);
}

TEST(SeriesSampler, SparseRecordsAreDrawnExactly) {
  const std::vector<TAnalyValueRec> values = {Rec(0, 1.5, 40, 1000, 2, 34.7), Rec(0, 2.5, 41, 1001, 3, 36.5),
                                              Rec(0, -3.25, 42, 1002, 4, 26.2)};
  const std::vector<uint32_t> positions = AllPositions(3);
  TSeriesSampler sampler;
  sampler.Reset(values, positions);
  for (int s = 0; s < kSeriesCount; ++s) {
    TSampledLine line;
    sampler.Sample(0, 2, {100, 10}, s, line);  // 100 pixels per record
    ASSERT_EQ(3u, line.Points.size());
    // The map puts position k at X = 10 + 100k, so three records fall on three columns and form a
    // single run ending at index 3.
    EXPECT_EQ((std::vector<std::size_t>{3}), line.RunEnds);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(10 + 100.0 * static_cast<double>(k), line.Points[k].X);
      EXPECT_EQ(SeriesValue(values[k], s), line.Points[k].Y);
    }
  }
}

TEST(SeriesSampler, AValueWithoutNumberLeavesAGap) {
  std::vector<TAnalyValueRec> values;
  // Records 2 and 3 have NaN dew points; every other series is numeric throughout.
  for (int i = 0; i < 6; ++i) values.push_back(Rec(0, i, 50, 1000, i == 2 || i == 3 ? kNaN : 10.0 + i, 32));
  const std::vector<uint32_t> positions = AllPositions(values.size());
  TSeriesSampler sampler;
  sampler.Reset(values, positions);
  for (double scale : {10.0, 0.1}) {  // records far apart, and all on one column
    TSampledLine dew, temp;
    sampler.Sample(0, 5, {scale, 0}, csDewPoint, dew);
    sampler.Sample(0, 5, {scale, 0}, csTempC, temp);
    const auto runs = Runs(dew);
    // At either scale the dew line splits into runs over records 0–1 (10, 11) and 4–5 (14, 15).
    ASSERT_EQ(2u, runs.size()) << scale;
    EXPECT_EQ(10.0, runs[0].front().Y);
    EXPECT_EQ(11.0, runs[0].back().Y);
    EXPECT_EQ(14.0, runs[1].front().Y);
    EXPECT_EQ(15.0, runs[1].back().Y);
    EXPECT_EQ(1u, temp.RunEnds.size()) << "only the series without a value has a gap";
  }
}

// Shown positions are 0, 5, …, 95. The keys 22 to 41 cover 25 to 40, and one neighbour on each
// side adds 20 and 45, giving X 200 to 450 at 10 pixels per key. The first Y is 20, the °C of
// record 20.
TEST(SeriesSampler, TheViewTakesOneNeighbourOnEachSide) {
  std::vector<TAnalyValueRec> values;
  for (int i = 0; i < 100; ++i) values.push_back(Rec(0, i, 0, 0, 0, 0));
  // A filtered view: every fifth record shown; X stays the record's position.
  std::vector<uint32_t> positions;
  for (uint32_t p = 0; p < 100; p += 5) positions.push_back(p);
  TSeriesSampler sampler;
  sampler.Reset(values, positions);
  TSampledLine line;
  sampler.Sample(22, 41, {10, 0}, csTempC, line);
  std::vector<double> xs;
  for (const TLinePoint& p : line.Points) xs.push_back(p.X);
  EXPECT_EQ((std::vector<double>{200, 250, 300, 350, 400, 450}), xs);
  EXPECT_EQ(20.0, line.Points.front().Y);

  // An empty view yields no points and no runs, even over a wide key range.
  sampler.Reset(values, {});
  sampler.Sample(0, 99, {10, 0}, csTempC, line);
  EXPECT_TRUE(line.Points.empty());
  EXPECT_TRUE(line.RunEnds.empty());
}

// The sampling by definition: record by record, runs split at values without a number, each run's
// records grouped by pixel column into first, extremes in their order, last.
TSampledLine ReferenceLine(const std::vector<TAnalyValueRec>& values, const std::vector<uint32_t>& shown, double keyLo,
                           double keyHi, TKeyPixels map, int series) {
  // lo skips shown keys below keyLo and hi drops those above keyHi; each is then widened by one so
  // the neighbour outside each end is still drawn.
  std::size_t lo = 0, hi = shown.size();
  while (lo < shown.size() && shown[lo] < keyLo) ++lo;
  while (hi > 0 && shown[hi - 1] > keyHi) --hi;
  if (lo > 0) --lo;
  if (hi < shown.size()) ++hi;
  TSampledLine out;
  std::vector<std::pair<std::size_t, TLinePoint>> column;  // the current run's records on the current column
  // Emits the column's first, lowest, highest and last records in record order; sorting the
  // indices and dropping duplicates keeps that order, so a one-record column gives one point. Ties
  // keep the earliest minimum and maximum.
  auto flush = [&] {
    if (column.empty()) return;
    auto mn = column.begin(), mx = column.begin();
    for (auto it = column.begin(); it != column.end(); ++it) {
      if (it->second.Y < mn->second.Y) mn = it;
      if (it->second.Y > mx->second.Y) mx = it;
    }
    std::vector<std::size_t> picks{0, static_cast<std::size_t>(mn - column.begin()),
                                   static_cast<std::size_t>(mx - column.begin()), column.size() - 1};
    std::sort(picks.begin(), picks.end());
    picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
    for (std::size_t i : picks) out.Points.push_back(column[i].second);
    column.clear();
  };
  // A run end is added only if points came since the last end, so a leading NaN or several NaNs in
  // a row make no empty runs.
  auto endRun = [&] {
    flush();
    if (!out.Points.empty() && (out.RunEnds.empty() || out.RunEnds.back() != out.Points.size()))
      out.RunEnds.push_back(out.Points.size());
  };
  for (std::size_t k = lo; k < hi; ++k) {
    const TLinePoint p{map(shown[k]), SeriesValue(values[shown[k]], series)};
    if (!HasValue(p.Y)) {
      endRun();
      continue;
    }
    // A column is the integer part of X: X 3.2 and 3.9 share column 3, while 4.0 starts a new one.
    if (!column.empty() && std::floor(column.back().second.X) != std::floor(p.X)) flush();
    column.push_back({k, p});
  }
  // Closes the last run, which no NaN ended.
  endRun();
  return out;
}

// Random walks with missing dew points here and there, a dry spell and two infinities, shown whole
// or filtered.
struct TWalks {
  std::vector<TAnalyValueRec> Values;
  // Two views over the same records: every position, and a filtered one with holes.
  std::vector<std::vector<uint32_t>> Shown;
};

// A fixed-seed linear congruential generator makes the walks the same on every run. next() divides
// the top 24 bits of the 32-bit state by 2^24, giving a value in [0, 1).
TWalks Walks() {
  TWalks w;
  w.Values.resize(20000);
  uint32_t seed = 12345;
  auto next = [&seed] {
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
  };
  double t = 20;
  for (std::size_t i = 0; i < w.Values.size(); ++i) {
    t += next() - 0.5;
    // Dew points go missing with probability about 1%, and for all of records 7000 to 7299.
    const bool dry = next() < 0.01 || (i >= 7000 && i < 7300);
    w.Values[i] = Rec(0, t, 50 + t, 1000 + t, dry ? kNaN : t - 5, t * 1.8 + 32);
  }
  // Values of a damaged file: infinities are extremes like any other value.
  w.Values[5000].TempC = std::numeric_limits<double>::infinity();
  w.Values[9001].Pressure = -std::numeric_limits<double>::infinity();
  std::vector<uint32_t> filtered;
  // Drops every multiple of three and the whole block 12000 to 12999, so the filtered view has
  // both scattered and long holes.
  for (uint32_t p = 0; p < w.Values.size(); ++p)
    if (p % 3 != 0 && !(p >= 12000 && p < 13000)) filtered.push_back(p);
  w.Shown = {AllPositions(w.Values.size()), filtered};
  return w;
}

struct TView {
  double Lo, Hi, Pixels;
  // Linear map from keys to pixels: Lo lands at X 60 and Hi at 60 + Pixels. For {5000.5, 5100.2,
  // 700} the scale is 700 / 99.7 ≈ 7.02 pixels per key.
  TKeyPixels Map() const { return {Pixels / (Hi - Lo), 60 - Lo * Pixels / (Hi - Lo)}; }
};

// Every view, view set and series must match the reference exactly: the same run ends and the same
// X and Y at each point.
TEST(SeriesSampler, SparseViewsAreDrawnRecordByRecord) {
  // Blocks at least a pixel wide: the line is exactly the record-by-record sampling.
  const TWalks w = Walks();
  for (const std::vector<uint32_t>& shown : w.Shown) {
    TSeriesSampler sampler;
    sampler.Reset(w.Values, shown);
    for (const TView v :
         {TView{0, 19999, 640}, TView{5000.5, 5100.2, 700}, TView{6990, 7400, 300}, TView{123, 19000, 50000}}) {
      for (int s = 0; s < kSeriesCount; ++s) {
        TSampledLine line;
        sampler.Sample(v.Lo, v.Hi, v.Map(), s, line);
        const TSampledLine expected = ReferenceLine(w.Values, shown, v.Lo, v.Hi, v.Map(), s);
        ASSERT_EQ(expected.RunEnds, line.RunEnds) << v.Lo << ".." << v.Hi << " on " << v.Pixels << ", series " << s;
        ASSERT_EQ(expected.Points.size(), line.Points.size());
        for (std::size_t i = 0; i < line.Points.size(); ++i) {
          EXPECT_EQ(expected.Points[i].X, line.Points[i].X);
          EXPECT_EQ(expected.Points[i].Y, line.Points[i].Y);
        }
      }
    }
  }
}

TEST(SeriesSampler, DenseViewsCoverEveryValueWithRealPoints) {
  // Many records per pixel: blocks are taken whole. Every point drawn is a record; the ends, the
  // gaps and the spread of every value stay; the line's length follows the width.
  const TWalks w = Walks();
  for (const std::vector<uint32_t>& shown : w.Shown) {
    TSeriesSampler sampler;
    sampler.Reset(w.Values, shown);
    for (const TView v : {TView{0, 19999, 37}, TView{0, 19999, 200}, TView{-10, 30000, 100}, TView{777.7, 15555, 90}}) {
      const TKeyPixels map = v.Map();
      std::map<double, uint32_t> records;  // pixel -> position of every shown record
      for (uint32_t p : shown) records[map(p)] = p;
      for (int s = 0; s < kSeriesCount; ++s) {
        TSampledLine line;
        sampler.Sample(v.Lo, v.Hi, map, s, line);
        const TSampledLine exact = ReferenceLine(w.Values, shown, v.Lo, v.Hi, map, s);
        const std::string where =
            std::to_string(v.Lo) + " on " + std::to_string(v.Pixels) + ", series " + std::to_string(s);
        ASSERT_EQ(exact.RunEnds.size(), line.RunEnds.size()) << where;
        EXPECT_EQ(exact.Points.front().X, line.Points.front().X) << where;
        EXPECT_EQ(exact.Points.back().X, line.Points.back().X) << where;
        // Bounds the length by four points per pixel column, with slack for the extra columns at
        // the ends and for each run.
        EXPECT_LE(line.Points.size(), 4 * (static_cast<std::size_t>(v.Pixels) + 3 + 2 * line.RunEnds.size())) << where;
        for (const TLinePoint& p : line.Points) {
          // Each drawn point must sit on the X of a shown record and carry that record's value.
          const auto r = records.find(p.X);
          ASSERT_TRUE(r != records.end() && SeriesValue(w.Values[r->second], s) == p.Y)
              << where << ": not a record at " << p.X;
        }
        for (uint32_t p : shown) {
          const double x = map(p), y = SeriesValue(w.Values[p], s);
          // Records outside the view's pixel span, or without a value, need no coverage.
          if (x < map(v.Lo) || x > map(v.Hi) || !HasValue(y)) continue;
          bool below = false, above = false;  // the points are in ascending X
          // The predicate a.X <= b makes lower_bound return the first point with X > x - 2, so the
          // scan covers the open window (x - 2, x + 2).
          auto q = std::lower_bound(line.Points.begin(), line.Points.end(), x - 2,
                                    [](const TLinePoint& a, double b) { return a.X <= b; });
          for (; q != line.Points.end() && q->X < x + 2; ++q) {
            below |= q->Y <= y;
            above |= q->Y >= y;
          }
          ASSERT_TRUE(below && above) << where << ": record " << p << " outside the drawn spread";
        }
      }
    }
  }
}

// The data pointer staying equal shows that the values' buffer moved into the entry. The file name
// is cut to its first 30 characters, and Stats and FirstTime start at zero.
TEST(MakeEntry, TakesTheMeasurementsOverWithoutCopying) {
  TAnalyRec source;
  source.Values.resize(1000);
  source.DeviceName = "LAB1";
  source.Model = 1;
  source.Count = 1000;
  const TAnalyValueRec* block = source.Values.data();
  const TAnalyRec entry = MakeEntry(std::move(source), "LAB1_20240305_140709_with_a_very_long_name.log");
  EXPECT_EQ(block, entry.Values.data());
  EXPECT_EQ(1000u, entry.Values.size());
  EXPECT_EQ("LAB1", entry.DeviceName);
  EXPECT_EQ(1, entry.Model);
  EXPECT_EQ(1000, entry.Count);
  EXPECT_EQ("LAB1_20240305_140709_with_a_ve", entry.FileName);
  EXPECT_EQ((std::array<double, 15>{}), entry.Stats);
  EXPECT_EQ(0, entry.FirstTime);
}

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numeric>
#include <string>

#include "uChartPrefetch.h"
#include "uChartSeries.h"
#include "uHistoryFile.h"
#include "uMemStream.h"
#include "uRecordSetAnalysis.h"
#include "uSeriesSampling.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for the files of one test, removed with it.
class TFolder {
 public:
  TFolder() : FDir(fs::temp_directory_path() / ("lgr47_prefetch_" + std::to_string(::getpid()))) {
    fs::create_directories(FDir);
  }
  ~TFolder() {
    std::error_code ignored;
    fs::remove_all(FDir, ignored);
  }
  std::string File(const char* name) const { return (FDir / name).string(); }

 private:
  fs::path FDir;
};

// A random walk of n records with what damaged or odd files hold: dew points missing here and
// there and over a dry spell, an infinity, and records of unknown time. n is chosen so that
// neither the pieces of work nor the sampler's blocks divide it.
TAnalyRec Walk(std::size_t n) {
  TAnalyRec rec;
  rec.Model = 1;
  rec.Count = static_cast<int32_t>(n);
  rec.DeviceName = "WALK";
  rec.Values.resize(n);
  uint32_t seed = 4711;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
  };
  double t = 5;
  for (std::size_t i = 0; i < n; ++i) {
    t += next() - 0.5;
    const bool dry = next() < 0.01 || (i >= n * 2 / 5 && i < n * 2 / 5 + 1000);
    const double time = next() < 0.001 ? 0.0 : 45000.0 + static_cast<double>(i) / 1440.0;
    rec.Values[i] = {time, t, 50 + t, 1000 + t, dry ? std::nan("") : t - 5, t * 1.8 + 32};
  }
  rec.Values[n * 7 / 10].Pressure = std::numeric_limits<double>::infinity();
  return rec;
}

void ExpectSameLines(const TSeriesSampler& want, const TSeriesSampler& got, std::size_t n) {
  struct TView {
    double Lo, Hi, Pixels;
  };
  const double last = static_cast<double>(n - 1);
  for (const TView v :
       {TView{0, last, 1100}, TView{0, last, 37}, TView{12345.5, 54321, 640}, TView{99000, last, 900}}) {
    const TKeyPixels map{v.Pixels / (v.Hi - v.Lo), 60 - v.Lo * v.Pixels / (v.Hi - v.Lo)};
    for (int s = 0; s < kSeriesCount; ++s) {
      TSampledLine a, b;
      want.Sample(v.Lo, v.Hi, map, s, a);
      got.Sample(v.Lo, v.Hi, map, s, b);
      SCOPED_TRACE(std::to_string(v.Lo) + " on " + std::to_string(v.Pixels) + ", series " + std::to_string(s));
      ASSERT_EQ(a.RunEnds, b.RunEnds);
      ASSERT_EQ(a.Points.size(), b.Points.size());
      for (std::size_t i = 0; i < a.Points.size(); ++i) {
        ASSERT_EQ(a.Points[i].X, b.Points[i].X) << i;
        ASSERT_EQ(a.Points[i].Y, b.Points[i].Y) << i;
      }
    }
  }
}

}  // namespace

// The work done on a second core while the file is read is the work the chart would do after it:
// the same positions, statistics and drawn lines.
TEST(ChartPrefetch, WorkDoneWhileReadingIsTheWorkDoneAfter) {
  const TFolder folder;
  const std::string path = folder.File("walk.log");
  const std::size_t n = 100003;
  SaveHistoryFile(path, Walk(n), 1033);

  TAnalyRec read;
  TChartPrefetch ahead;
  ASSERT_TRUE(LoadHistoryFile(path, read, 1033, nullptr, &ahead));
  // The set moves on (into the store) with its block of measurements, as the program does it.
  const TAnalyRec entry = MakeEntry(std::move(read), "walk.log");
  std::optional<TChartPrefetch::TResult> work = ahead.Take(entry.Values);
  ASSERT_TRUE(work.has_value());

  TShownRecords shown;
  shown.Fill(entry.Values, {});
  EXPECT_EQ(shown.Positions, work->Positions);

  const TShownStats stats = StatsOfShown(entry.Values, shown);
  EXPECT_EQ(stats.Count, work->Stats.Count);
  EXPECT_EQ(stats.FirstTime, work->Stats.FirstTime);
  EXPECT_EQ(stats.LastTime, work->Stats.LastTime);
  EXPECT_EQ(stats.NoValue.Quantity, work->Stats.NoValue.Quantity);
  EXPECT_EQ(stats.Stats, work->Stats.Stats);

  // Handed over, the summary reads the positions' block where the vector took it.
  const std::vector<uint32_t> positions = std::move(work->Positions);
  EXPECT_TRUE(work->Summary.Summarised());
  EXPECT_EQ(positions.data(), work->Summary.Positions().data());
  TSeriesSampler after;
  after.Reset(entry.Values, shown.Positions);
  ExpectSameLines(after, work->Summary, n);

  // Taken once.
  EXPECT_FALSE(ahead.Take(entry.Values).has_value());
}

// A read that fails, or measurements other than those followed, leave nothing to take, and the
// worker never outlives them.
TEST(ChartPrefetch, NothingToTakeAfterAFailedReadOrForOtherValues) {
  const TFolder folder;
  const std::size_t n = 30001;
  const TAnalyRec walk = Walk(n);

  // The record's end damaged: every measurement has arrived when the read fails.
  const std::string damaged = folder.File("damaged.log");
  SaveHistoryFile(damaged, walk, 1033);
  {
    std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(4 + 136 + 4 + n * sizeof(TAnalyValueRec)));
    f.put(7);  // model 7
  }
  TAnalyRec rec;
  TChartPrefetch ahead;
  EXPECT_THROW(LoadHistoryFile(damaged, rec, 1033, nullptr, &ahead), EStreamReadError);
  EXPECT_FALSE(ahead.Take(rec.Values).has_value());

  // Not a history file: nothing begun.
  const std::string other = folder.File("other.log");
  std::ofstream(other, std::ios::binary) << std::string(400, 'x');
  TChartPrefetch none;
  EXPECT_FALSE(LoadHistoryFile(other, rec, 1033, nullptr, &none));
  EXPECT_FALSE(none.Take(rec.Values).has_value());

  // Read well, asked for a copy of the measurements: not the block that was followed.
  const std::string good = folder.File("good.log");
  SaveHistoryFile(good, walk, 1033);
  TChartPrefetch followed;
  ASSERT_TRUE(LoadHistoryFile(good, rec, 1033, nullptr, &followed));
  const std::vector<TAnalyValueRec> copy = rec.Values;
  EXPECT_FALSE(followed.Take(copy).has_value());
}

// A read abandoned halfway stops the worker that waits for the rest.
TEST(ChartPrefetch, AbandonedHalfwayStopsTheWorker) {
  const TAnalyRec walk = Walk(50000);
  TChartPrefetch ahead;
  ahead.Begin(walk.Values.data(), walk.Values.size());
  ahead.Arrived(20000);
  ahead.Abandon();
  EXPECT_FALSE(ahead.Take(walk.Values).has_value());
  // Begun again on the same block, it follows it to the end.
  ahead.Begin(walk.Values.data(), walk.Values.size());
  ahead.Arrived(walk.Values.size());
  const std::optional<TChartPrefetch::TResult> work = ahead.Take(walk.Values);
  ASSERT_TRUE(work.has_value());
  EXPECT_EQ(50000, work->Stats.Count);
}

// Auto-save of downloads: the logger's folder, names never reused (two programs at once
// included), how many records are new, and the user's choice in report.ini.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <thread>

#include "uAutoSave.h"
#include "uHistoryFile.h"

namespace {

namespace fs = std::filesystem;

TAnalyRec Set(int records, double start = 46000.0) {
  TAnalyRec rec;
  rec.Model = 1;
  rec.DeviceName = "LAB1";
  rec.FileName = "lab1.log";
  for (int i = 0; i < records; ++i) rec.Values.push_back({start + i / 1440.0, 4.0 + (i % 7) / 10.0, 50, 0, 1, 0});
  rec.Count = records;
  return rec;
}

class AutoSave : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = fs::temp_directory_path() / ("autosave_test_" + std::to_string(::getpid()));
    fs::remove_all(FDir);
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }
  fs::path FDir;
};

// Names a logger can give that must not lead out of the folder or hide the files.
TEST(LoggerFolder, SafeNames) {
  const struct {
    const char* User;
    const char* Serial;
    const char* Folder;
  } cases[] = {
      {"LAB1", "47000001", "/r/LAB1-47000001"},
      {"../..", "", "/r/_.."},
      {"..", "", "/r/logger"},
      {"a/b", "12", "/r/a_b-12"},
      {"", "", "/r/logger"},
      {"", "47000001", "/r/47000001"},
      {".hidden", "1", "/r/hidden-1"},
      {"冷库", "1", "/r/冷库-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(LoggerFolderOf("/r", c.User, c.Serial), c.Folder) << c.User;
}

// Two programs saving the same download at the same moment get two whole files, never one
// overwriting the other.
TEST_F(AutoSave, ConcurrentSavesNeverShareAName) {
  const TAnalyRec rec = Set(5000);
  const std::string folder = (FDir / "auto" / "LAB1-1").string();
  std::vector<TAutoSaveResult> results(6);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i)
    threads.emplace_back(
        [&, i] { results[i] = AutoSaveRecordSet(folder, "LAB1_20261217_080000.log", rec, 1033, nullptr); });
  for (std::thread& t : threads) t.join();
  std::set<std::string> paths;
  for (const TAutoSaveResult& r : results) {
    ASSERT_TRUE(r.Ok) << r.Error;
    paths.insert(r.Path);
    TAnalyRec back;
    ASSERT_TRUE(LoadHistoryFile(r.Path, back, 1033));
    EXPECT_EQ(back.Values.size(), 5000u);
  }
  EXPECT_EQ(paths.size(), results.size());
  EXPECT_TRUE(paths.count(folder + "/LAB1_20261217_080000.log"));
  EXPECT_TRUE(paths.count(folder + "/LAB1_20261217_080000_2.log"));
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++files;
  EXPECT_EQ(files, results.size());  // no temporary file left
  // The folders made for it are the user's alone, however many saves made them at once.
  for (const fs::path& made : {fs::path(folder), FDir / "auto"})
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
}

// A logger still logging repeats what was saved before: the new records are counted; a logger
// cleared since (or another set) starts differently and counts nothing as repeated.
TEST_F(AutoSave, NewRecordsAgainstTheLastSave) {
  const std::string folder = (FDir / "LAB1-1").string();
  TAutoSaveResult first = AutoSaveRecordSet(folder, "a.log", Set(100), 1033, nullptr);
  ASSERT_TRUE(first.Ok) << first.Error;
  EXPECT_FALSE(first.NewRecords);
  const TAutoSaveResult more = AutoSaveRecordSet(folder, "b.log", Set(130), 1033, nullptr);
  ASSERT_TRUE(more.Ok);
  ASSERT_TRUE(more.NewRecords);
  EXPECT_EQ(*more.NewRecords, 30u);

  EXPECT_FALSE(NewRecordsSince(Set(100), Set(100, 46001.0)));
  TAnalyRec changed = Set(120);
  changed.Values[50].TempC += 0.1;
  EXPECT_FALSE(NewRecordsSince(Set(100), changed));
  EXPECT_FALSE(NewRecordsSince(Set(100), Set(90)));
  EXPECT_EQ(NewRecordsSince(Set(100), Set(100)), 0u);
}

// The choice is kept in report.ini beside the report defaults; on by default.
TEST_F(AutoSave, SettingsRoundTrip) {
  const std::string dir = (FDir / "settings").string();
  TAutoSaveSettings s = LoadAutoSaveSettings(dir);
  EXPECT_TRUE(s.Enabled);
  EXPECT_TRUE(s.Folder.empty());
  s.Enabled = false;
  s.Folder = "/srv/loggers";
  std::string error;
  ASSERT_TRUE(SaveAutoSaveSettings(dir, s, &error)) << error;
  const TAutoSaveSettings back = LoadAutoSaveSettings(dir);
  EXPECT_FALSE(back.Enabled);
  EXPECT_EQ(back.Folder, "/srv/loggers");
}

}  // namespace

// The trip block after a history file's record: its round trip, its damaged forms, and a file with
// one read the way every history file is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "uHistoryFile.h"
#include "uTripBlock.h"

namespace {

TTripInfo FullInfo() {
  TTripInfo t;
  t.Model = 2;
  t.Serial = "00A1B2C3";
  t.UserName = "冷库1";
  t.LogInterval = 300;
  t.StartMode = 1;
  t.DelayTime = 600;
  t.RecordMode = 0;
  t.Ch1High = 8;
  t.Ch1Low = 2;
  t.Ch2High = 80;
  t.Ch2Low = 20;
  t.UserTOffset = -0.5;
  t.DownloadedAt = 46000.5;
  t.UtcOffsetSeconds = 3600;
  t.TimeZone = "CET";
  t.ClockDifferenceSeconds = -3;
  TReportSettings s;
  s.THigh = 8;
  s.TLow = 2;
  s.AlarmDelayMinutes = 30;
  s.AlarmKind = TAlarmKind::Cumulative;
  s.ActivationEnergyKJ = 90;
  t.Settings = s;
  return t;
}

std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

std::filesystem::path TempDir() {
  const auto dir = std::filesystem::temp_directory_path() / ("trip_block_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace

TEST(TripBlock, RoundTrip) {
  for (const TTripInfo& info : {FullInfo(), TTripInfo{}}) {
    const std::vector<uint8_t> bytes = Bytes(TripBlockBytes(info));
    const TTripBlockRead r = ReadTripBlock(bytes);
    ASSERT_EQ(r.Status, TTripBlockStatus::Read) << r.Problem;
    EXPECT_EQ(r.Used, bytes.size());
    EXPECT_EQ(*r.Info, info);
  }
}

TEST(TripBlock, DamagedFormsAreLeftOut) {
  const std::vector<uint8_t> good = Bytes(TripBlockBytes(FullInfo()));
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    TTripBlockStatus Status;
  };
  std::vector<TCase> cases;
  cases.push_back({"no bytes", {}, TTripBlockStatus::None});
  cases.push_back({"something else", Bytes("hello, world"), TTripBlockStatus::None});
  cases.push_back({"tag only", Bytes("LGR47TRP"), TTripBlockStatus::Damaged});
  auto cut = good;
  cut.resize(good.size() - 5);
  cases.push_back({"cut short", cut, TTripBlockStatus::Damaged});
  auto flipped = good;
  flipped[20] ^= 0x01;
  cases.push_back({"a bit flipped", flipped, TTripBlockStatus::Damaged});
  auto huge = good;
  huge[10] = huge[11] = huge[12] = huge[13] = 0xFF;  // a length of 4 GiB
  cases.push_back({"length beyond the file", huge, TTripBlockStatus::Damaged});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TTripBlockRead r = ReadTripBlock(c.Bytes);
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_FALSE(r.Info);
    if (c.Status == TTripBlockStatus::Damaged) {
      EXPECT_FALSE(r.Problem.empty());
    }
  }
}

TEST(TripBlock, ContentThatIsNoTripInformation) {
  const struct {
    const char* Json;
    bool Valid;
  } cases[] = {
      {"{}", true},
      {"{\"model\": 1, \"later\": [1, 2]}", true},  // unknown members are ignored
      {"[]", false},
      {"{\"model\": \"C\"}", false},
      {"{\"model\": 1.5}", false},
      {"{\"configuration\": 3}", false},
      {"{\"download\": {\"localTime\": \"yesterday\"}}", false},
      {"{\"report\": {\"alarmKind\": \"sometimes\"}}", false},
      {"{\"report\": {\"activationEnergyKJ\": 500}}", false},
      {"{\"report\": {\"alarmDelayMinutes\": -1}}", false},
      {"{\"model\": 1", false},
      // A member named twice: a reader keeping the first would see other content than the seal.
      {"{\"serial\": \"FAKE\", \"serial\": \"47000001\"}", false},
      {"{\"seal\": {\"scheme\": \"x\", \"scheme\": \"lgr47-seal-2\"}}", false},
      {"{\"a\": {\"serial\": 1}, \"serial\": \"47000001\"}", true},  // the same name in two objects
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_EQ(TripInfoOfJson(c.Json, &problem).has_value(), c.Valid) << c.Json << " " << problem;
  }
}

// A file with the block opens as every history file does; the record's bytes are those of a
// file without it, and bytes after the block are still reported.
TEST(TripBlock, HistoryFileWithTheBlock) {
  const auto dir = TempDir();
  TAnalyRec rec;
  rec.Model = 1;
  rec.DeviceName = "LAB1";
  rec.FileName = "trip.log";
  for (int i = 0; i < 10; ++i) rec.Values.push_back({46000.0 + i / 288.0, 4.0 + i, 50, 0, 0, 39.2 + 1.8 * i});
  rec.Count = 10;
  const auto plain = dir / "plain.log", withTrip = dir / "trip.log";
  std::filesystem::remove(plain);
  std::filesystem::remove(withTrip);
  SaveHistoryFile(plain.string(), rec, 1033);
  rec.Trip = FullInfo();
  SaveHistoryFile(withTrip.string(), rec, 1033);

  auto read = [](const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
  };
  const auto a = read(plain), b = read(withTrip);
  ASSERT_GT(b.size(), a.size());
  EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));

  TAnalyRec back;
  THistoryFileExtra extra;
  ASSERT_TRUE(LoadHistoryFile(withTrip.string(), back, 1033, &extra));
  EXPECT_EQ(extra.Trip.Status, TTripBlockStatus::Read);
  EXPECT_EQ(extra.UnknownBytes, 0u);
  ASSERT_TRUE(back.Trip);
  EXPECT_EQ(*back.Trip, FullInfo());
  EXPECT_EQ(back.Values.size(), 10u);

  // A damaged block: the records still open, the block is left out and said to be damaged.
  auto damaged = b;
  damaged[a.size() + 30] ^= 0x20;
  {
    std::ofstream f(dir / "damaged.log", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
  }
  TAnalyRec d;
  ASSERT_TRUE(LoadHistoryFile((dir / "damaged.log").string(), d, 1033, &extra));
  EXPECT_EQ(extra.Trip.Status, TTripBlockStatus::Damaged);
  EXPECT_FALSE(d.Trip);
  EXPECT_EQ(d.Values.size(), 10u);
  EXPECT_NE(TripBlockNotice("damaged.log", extra.Trip, 2052).find("行程信息块"), std::string::npos);

  // Bytes after a good block are unknown bytes, as after a record.
  auto trailing = b;
  trailing.insert(trailing.end(), {1, 2, 3});
  {
    std::ofstream f(dir / "trailing.log", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(trailing.data()), static_cast<std::streamsize>(trailing.size()));
  }
  TAnalyRec t;
  ASSERT_TRUE(LoadHistoryFile((dir / "trailing.log").string(), t, 1033, &extra));
  EXPECT_TRUE(t.Trip);
  EXPECT_EQ(extra.UnknownBytes, 3u);
  std::filesystem::remove_all(dir);
}

// The seal of history files: what holds, what is found modified, and what is never taken for sealed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "uHistoryFile.h"
#include "uSeal.h"

namespace {

namespace fs = std::filesystem;

class SealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = fs::temp_directory_path() / ("seal_test_" + std::to_string(::getpid()));
    fs::remove_all(FDir);
    fs::create_directories(FDir);
    std::string error;
    auto key = LoadOrCreateSealKey((FDir / "settings").string(), &error);
    ASSERT_TRUE(key) << error;
    FKey = *key;
  }
  void TearDown() override { fs::remove_all(FDir); }

  static TAnalyRec Set(int records) {
    TAnalyRec rec;
    rec.Model = 2;
    rec.DeviceName = "LAB1";
    rec.FileName = "lab1.log";
    for (int i = 0; i < records; ++i)
      rec.Values.push_back({46000.0 + i / 1440.0, 4.0 + (i % 10) / 10.0, 50, 1000, 1, 39.2});
    rec.Count = records;
    return rec;
  }
  fs::path Save(const TAnalyRec& rec, const std::string& name, const TSealKey* key) {
    const fs::path p = FDir / name;
    SaveHistoryFile(p.string(), rec, 1033, key);
    return p;
  }
  static std::vector<uint8_t> Bytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }
  static void Write(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  static THistoryFileExtra Open(const fs::path& p, TAnalyRec* out = nullptr) {
    TAnalyRec rec;
    THistoryFileExtra extra;
    EXPECT_TRUE(LoadHistoryFile(p.string(), rec, 1033, &extra));
    if (out != nullptr) *out = std::move(rec);
    return extra;
  }

  fs::path FDir;
  TSealKey FKey;
};

TEST_F(SealTest, KeyIsMadeOnceAndKeptPrivate) {
  const fs::path file = FDir / "settings" / "seal.key";
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const auto again = LoadOrCreateSealKey((FDir / "settings").string());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Public, FKey.Public);
  EXPECT_EQ(KeyFingerprint(HexOf(FKey.Public)).size(), 16u);
}

TEST_F(SealTest, SealedFileHoldsAndRecordsStayAsWithoutSeal) {
  const TAnalyRec rec = Set(3000);
  const fs::path plain = Save(rec, "plain.log", nullptr), sealed = Save(rec, "sealed.log", &FKey);
  const auto a = Bytes(plain), b = Bytes(sealed);
  ASSERT_GT(b.size(), a.size());
  EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
  TAnalyRec back;
  const THistoryFileExtra e = Open(sealed, &back);
  EXPECT_EQ(e.Seal.State, TSealState::Sealed);
  EXPECT_TRUE(IsOwnKey(e.Seal, FKey));
  EXPECT_EQ(e.Seal.Fingerprint, KeyFingerprint(HexOf(FKey.Public)));
  EXPECT_EQ(back.Trip->Seal->Runs.size(), 3u);  // 3,000 records: runs of 1,024
  EXPECT_EQ(Open(plain).Seal.State, TSealState::Unsealed);
}

// A value changed, a block cut short, a block from another file, a signature of another key.
TEST_F(SealTest, TamperingIsFoundNeverSealed) {
  const TAnalyRec rec = Set(3000);
  const auto good = Bytes(Save(rec, "good.log", &FKey));
  const std::size_t recordEnd = Bytes(Save(rec, "plain.log", nullptr)).size();

  auto changed = good;
  const std::size_t valueAt = 144 + 2500 * 48 + 8;  // record 2500's temperature
  changed[valueAt] ^= 0x01;
  Write(FDir / "changed.log", changed);
  THistoryFileExtra e = Open(FDir / "changed.log");
  EXPECT_EQ(e.Seal.State, TSealState::Modified);
  EXPECT_EQ(e.Seal.FirstChanged, std::optional<uint64_t>(2048));

  auto cut = good;
  cut.resize(recordEnd + 30);
  Write(FDir / "cut.log", cut);
  e = Open(FDir / "cut.log");
  EXPECT_NE(e.Seal.State, TSealState::Sealed);
  EXPECT_EQ(e.Trip.Status, TTripBlockStatus::Damaged);

  TAnalyRec other = Set(3000);
  other.Values[10].TempC = 30;
  const auto otherBytes = Bytes(Save(other, "other.log", &FKey));
  auto pasted = std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(recordEnd));
  pasted.insert(pasted.end(), otherBytes.begin() + static_cast<std::ptrdiff_t>(recordEnd), otherBytes.end());
  Write(FDir / "pasted.log", pasted);
  EXPECT_EQ(Open(FDir / "pasted.log").Seal.State, TSealState::Modified);

  // Sealed by another key, then the key in the block replaced by ours: the signature fails.
  TSealKey stranger;
  {
    const auto k = LoadOrCreateSealKey((FDir / "stranger").string());
    ASSERT_TRUE(k);
    stranger = *k;
  }
  TAnalyRec forged = rec;
  forged.Trip = SealedTrip(rec, 1033, stranger);
  forged.Trip->Seal->PublicKey = HexOf(FKey.Public);
  Save(forged, "forged.log", nullptr);
  EXPECT_EQ(Open(FDir / "forged.log").Seal.State, TSealState::Modified);
  // Another installation's genuine seal holds, and says it is not ours.
  TAnalyRec theirs = rec;
  theirs.Trip = SealedTrip(rec, 1033, stranger);
  Save(theirs, "theirs.log", nullptr);
  e = Open(FDir / "theirs.log");
  EXPECT_EQ(e.Seal.State, TSealState::Sealed);
  EXPECT_FALSE(IsOwnKey(e.Seal, FKey));
}

TEST_F(SealTest, ResaveKeepsTheSealAChangeDerivesANewOne) {
  TAnalyRec rec;
  Open(Save(Set(100), "first.log", &FKey), &rec);
  const TSealInfo first = *rec.Trip->Seal;
  TAnalyRec again;
  Open(Save(rec, "again.log", &FKey), &again);
  EXPECT_EQ(*again.Trip->Seal, first);
  rec.Stats[0] = 99;  // a query's statistics, or any other change
  TAnalyRec derived;
  EXPECT_EQ(Open(Save(rec, "derived.log", &FKey), &derived).Seal.State, TSealState::Sealed);
  EXPECT_NE(derived.Trip->Seal->Digest, first.Digest);
  EXPECT_EQ(derived.Trip->Seal->Source, first.Digest);
}

}  // namespace

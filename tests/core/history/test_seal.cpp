// The seal of history files: what holds, what is found modified, and what is never taken for sealed.
#include <gtest/gtest.h>
#include <sodium.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "uHistoryFile.h"
#include "uSeal.h"
#include "uTripBlock.h"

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

namespace {

// How the block of a sealed file is damaged: its offset from the block's start, or a cut.
struct TDamage {
  const char* Name;
  std::function<void(std::vector<uint8_t>& bytes, std::size_t blockAt)> Apply;
  const char* Problem;  // a part of the reason given
};

}  // namespace

// A block that is there but cannot be read is damaged, never unsealed: otherwise one flipped byte
// would turn changed records into a file that was never sealed. Its reason is named.
TEST_F(SealTest, ADamagedBlockIsNeverTakenForUnsealed) {
  TAnalyRec rec = Set(3000);
  const std::size_t blockAt = Bytes(Save(rec, "plain.log", nullptr)).size();
  const auto good = Bytes(Save(rec, "good.log", &FKey));
  const TDamage cases[] = {
      {"a byte of the content", [](auto& b, std::size_t at) { b[at + 20] ^= 0x20; }, "checksum"},
      {"a byte of the checksum", [](auto& b, std::size_t) { b.back() ^= 0x01; }, "checksum"},
      {"cut by a byte", [](auto& b, std::size_t) { b.pop_back(); }, "cut short"},
      {"cut inside the header", [](auto& b, std::size_t at) { b.resize(at + 10); }, "cut short"},
      {"version 2, checksum made anew",
       [](auto& b, std::size_t at) {
         b[at + 8] = 2;
         const uLong crc = crc32(0, b.data() + at, static_cast<uInt>(b.size() - at - 4));
         for (int i = 0; i < 4; ++i) b[b.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
       },
       "version 2"},
      {"a length over 4 MiB", [](auto& b, std::size_t at) { b[at + 13] = 0x7F; }, "more than the 4 MiB"},
  };
  for (const TDamage& d : cases) {
    SCOPED_TRACE(d.Name);
    auto bytes = good;
    // The records are changed too: the damage must not hide that.
    bytes[144 + 100 * 48 + 8] ^= 0x01;
    d.Apply(bytes, blockAt);
    Write(FDir / "damaged.log", bytes);
    TAnalyRec back;
    const THistoryFileExtra e = Open(FDir / "damaged.log", &back);
    EXPECT_EQ(e.Seal.State, TSealState::Damaged);
    EXPECT_TRUE(SealBroken(e.Seal));
    EXPECT_NE(e.Seal.Problem.find(d.Problem), std::string::npos) << e.Seal.Problem;
    EXPECT_EQ(back.Values.size(), 3000u);  // the records still open
    const std::string text = SealStateText(e.Seal, std::nullopt, 3000, 1033);
    EXPECT_EQ(text.rfind("DAMAGED", 0), 0u) << text;
    EXPECT_NE(SealStateText(e.Seal, std::nullopt, 3000, 2052).find("已损坏"), std::string::npos);
  }
}

// More after the record than the program's own block can take is refused before it is read: a
// sparse file of a small record and a 700 MB tail takes no time and no memory.
TEST_F(SealTest, AHugeTailIsRefusedBeforeItIsRead) {
  const fs::path p = Save(Set(10), "tail.log", &FKey);
  fs::resize_file(p, fs::file_size(p) + (std::uintmax_t{700} << 20));
  TAnalyRec rec;
  try {
    LoadHistoryFile(p.string(), rec, 1033);
    FAIL() << "a 700 MB tail was read";
  } catch (const EHistoryTooLarge& e) {
    EXPECT_TRUE(e.AfterRecord());
    EXPECT_NE(std::string(e.what()).find("16 MiB after its record"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(rec.Values.empty());
  EXPECT_NE(HistoryTooLargeText("tail.log", 1033, true).find("MiB after its record"), std::string::npos);
  // Exactly what the block may take, and a little more, still opens (a notice tells of the rest).
  fs::resize_file(p, fs::file_size(p) - (std::uintmax_t{700} << 20) + 10);
  EXPECT_EQ(Open(p).UnknownBytes, 10u);
}

// Where the readings came from is inside the signed content: a block whose "emulated" is turned
// into "logger" (its checksum made anew) no longer holds.
TEST_F(SealTest, TheSourceOfTheReadingsIsSealed) {
  TAnalyRec rec = Set(100);
  rec.Trip = TTripInfo{};
  rec.Trip->Serial = "47000001";
  rec.Trip->Source = "emulated";
  auto bytes = Bytes(Save(rec, "emulated.log", &FKey));
  TAnalyRec back;
  ASSERT_EQ(Open(FDir / "emulated.log", &back).Seal.State, TSealState::Sealed);
  EXPECT_EQ(back.Trip->Source, "emulated");

  const std::string text(bytes.begin(), bytes.end());
  const std::size_t blockAt = text.find("LGR47TRP");
  ASSERT_NE(blockAt, std::string::npos);
  const std::size_t mark = text.find("\"emulated\"");
  ASSERT_NE(mark, std::string::npos);
  const std::string logger = "\"logger\"  ";  // as long, and still JSON
  std::copy(logger.begin(), logger.end(), bytes.begin() + static_cast<std::ptrdiff_t>(mark));
  const uLong crc = crc32(0, bytes.data() + blockAt, static_cast<uInt>(bytes.size() - blockAt - 4));
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
  Write(FDir / "laundered.log", bytes);
  const THistoryFileExtra e = Open(FDir / "laundered.log", &back);
  EXPECT_EQ(back.Trip->Source, "logger");
  EXPECT_EQ(e.Seal.State, TSealState::Modified);
}

// A copy's provenance is inside the signed content: the same seal without it no longer holds, and
// a copy of modified records never reads as plainly sealed.
TEST_F(SealTest, ACopysProvenanceIsSealed) {
  TAnalyRec rec = Set(50);
  rec.Trip = TTripInfo{};
  rec.Trip->DerivedFrom = TProvenance{"abcd", "modified"};
  rec.Trip = SealedTrip(rec, 1033, FKey);
  Save(rec, "copy.log", nullptr);  // written as given, with its seal
  THistoryFileExtra e = Open(FDir / "copy.log");
  EXPECT_EQ(e.Seal.State, TSealState::Sealed);
  EXPECT_EQ(e.Seal.DerivedFrom, "modified");
  EXPECT_TRUE(SealBroken(e.Seal));
  EXPECT_EQ(SealStateText(e.Seal, true, 50, 1033).rfind("sealed copy of MODIFIED records (key ", 0), 0u);

  TAnalyRec stripped = rec;
  stripped.Trip->DerivedFrom.reset();
  Save(stripped, "stripped.log", nullptr);
  e = Open(FDir / "stripped.log");
  EXPECT_EQ(e.Seal.State, TSealState::Modified);
}

namespace {

// The block of bytes, with its content replaced by edit's and its checksum made anew.
std::vector<uint8_t> WithContent(std::vector<uint8_t> bytes, const std::function<void(std::string&)>& edit) {
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t blockAt = text.find("LGR47TRP");
  EXPECT_NE(blockAt, std::string::npos);
  const std::size_t contentAt = blockAt + 14;
  std::string content = text.substr(contentAt, text.size() - 4 - contentAt);
  edit(content);
  std::vector<uint8_t> out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(blockAt + 10));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(content.size() >> (8 * i)));
  out.insert(out.end(), content.begin(), content.end());
  const uLong crc = crc32(0, out.data() + blockAt, static_cast<uInt>(out.size() - blockAt));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return out;
}

// Replaces the first from in text by to; the case fails when from is not there.
void Swap(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " not in " << text;
  text.replace(at, from.size(), to);
}

}  // namespace

// The signature covers the whole block: any member, known to this program or not, added, taken
// out or changed (the checksum made anew each time) breaks the seal.
TEST_F(SealTest, TheSealCoversEveryMemberOfTheBlock) {
  TAnalyRec rec = Set(2100);
  rec.Trip = TTripInfo{};
  rec.Trip->Serial = "47000001";
  rec.Trip->TrailHead = TTrailHead{3, std::string(64, 'c')};  // an old head: a new seal takes its own
  rec.Trip->Seal = TSealInfo{};  // a seal that no longer holds: the new one names it as its source
  rec.Trip->Seal->Digest = std::string(64, 'b');
  SaveHistoryFile((FDir / "sealed.log").string(), rec, 1033, &FKey, TSaveMode::KeepExisting,
                  TTrailHead{12, std::string(64, 'a')});
  const auto bytes = Bytes(FDir / "sealed.log");
  TAnalyRec back;
  ASSERT_EQ(Open(FDir / "sealed.log", &back).Seal.State, TSealState::Sealed);
  ASSERT_EQ(back.Trip->Seal->Source, std::string(64, 'b'));
  ASSERT_EQ(back.Trip->Seal->Runs.size(), 3u);
  ASSERT_EQ(back.Trip->TrailHead, (TTrailHead{12, std::string(64, 'a')}));

  const struct {
    const char* Name;
    std::function<void(std::string&)> Edit;
  } cases[] = {
      {"an unknown member added", [](std::string& c) { Swap(c, "{", "{\"note\":\"fine\","); }},
      {"an unknown member inside the seal", [](std::string& c) { Swap(c, "\"scheme\"", "\"x\":1,\"scheme\""); }},
      {"the seal's source taken out",
       [](std::string& c) { Swap(c, ",\n  \"source\": \"" + std::string(64, 'b') + "\"", ""); }},
      {"a run digest changed", [](std::string& c) { Swap(c, "\"runs\": [\n   \"", "\"runs\": [\n   \"0"); }},
      {"the trail's head lowered", [](std::string& c) { Swap(c, "\"lines\": 12", "\"lines\": 11"); }},
      {"the trail's head taken out",
       [](std::string& c) {
         Swap(c, "\"auditTrail\": {\n  \"lastHash\": \"" + std::string(64, 'a') + "\",\n  \"lines\": 12\n },", "");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Write(FDir / "edited.log", WithContent(bytes, c.Edit));
    EXPECT_EQ(Open(FDir / "edited.log").Seal.State, TSealState::Modified);
  }
  // Only the content is edited: the same content again holds.
  Write(FDir / "same.log", WithContent(bytes, [](std::string&) {}));
  EXPECT_EQ(Open(FDir / "same.log").Seal.State, TSealState::Sealed);
}

// Members this program does not know are kept as they were read, written back on save and sealed
// with the rest; a set saved unchanged keeps its seal.
TEST_F(SealTest, UnknownMembersAreKeptAndSealed) {
  TAnalyRec rec = Set(30);
  rec.Trip = TTripInfo{};
  rec.Trip->Serial = "47000001";
  const auto plain = Bytes(Save(rec, "plain.log", nullptr));
  Write(FDir / "later.log", WithContent(plain, [](std::string& c) {
          Swap(c, "{", "{\"later\":{\"kind\":[1,2]},");
          Swap(c, "\"serial\"", "\"download\":{\"station\":\"dock 3\"},\"serial\"");
        }));
  TAnalyRec back;
  ASSERT_EQ(Open(FDir / "later.log", &back).Trip.Status, TTripBlockStatus::Read);
  EXPECT_EQ(back.Trip->Unknown, R"({"download":{"station":"dock 3"},"later":{"kind":[1,2]}})");
  const fs::path sealed = Save(back, "sealed.log", &FKey);
  TAnalyRec again;
  EXPECT_EQ(Open(sealed, &again).Seal.State, TSealState::Sealed);
  EXPECT_EQ(again.Trip->Unknown, back.Trip->Unknown);
  const std::optional<TSealInfo> first = again.Trip->Seal;
  EXPECT_EQ(Open(Save(again, "again.log", &FKey), &again).Seal.State, TSealState::Sealed);
  EXPECT_EQ(again.Trip->Seal, first);  // the seal held, so it was kept as it was
  Write(FDir / "edited.log", WithContent(Bytes(sealed), [](std::string& c) { Swap(c, "\"dock 3\"", "\"dock 4\""); }));
  EXPECT_EQ(Open(FDir / "edited.log").Seal.State, TSealState::Modified);
}

// Files sealed under the first scheme (the known members, without the seal) still hold as they
// were made, and a change to them is still found.
TEST_F(SealTest, SealsOfTheFirstSchemeStillHold) {
  TAnalyRec rec = Set(1500);
  rec.Trip = TTripInfo{};
  rec.Trip->Serial = "47000001";
  rec.Trip->Ch1High = 8;
  // The first scheme's digest, as files of the earlier program have it.
  const std::string plain = [&] {
    Save(rec, "unsealed.log", nullptr);
    const auto b = Bytes(FDir / "unsealed.log");
    const std::string t(b.begin(), b.end());
    return t.substr(0, t.find("LGR47TRP"));
  }();
  const uint64_t valueBytes = rec.Values.size() * sizeof(TAnalyValueRec);
  TSealHasher hasher(plain.size() - kRecordTailBytes - valueBytes, valueBytes, "lgr47-seal-1");
  hasher.Update(reinterpret_cast<const uint8_t*>(plain.data()), plain.size());
  const auto digest = hasher.Finish(TripInfoJson(*rec.Trip));
  std::array<uint8_t, crypto_sign_BYTES> sig{};
  crypto_sign_detached(sig.data(), nullptr, digest.data(), digest.size(), FKey.Secret.data());
  TSealInfo seal;
  seal.Scheme = "lgr47-seal-1";
  seal.Digest = HexOf(digest);
  seal.Runs = hasher.RunDigests();
  seal.PublicKey = HexOf(FKey.Public);
  seal.Signature = HexOf(sig);
  rec.Trip->Seal = seal;
  const fs::path old = Save(rec, "old.log", nullptr);
  TAnalyRec back;
  EXPECT_EQ(Open(old, &back).Seal.State, TSealState::Sealed);
  // Saved again unchanged with a key, it keeps the seal it had.
  EXPECT_EQ(Open(Save(back, "resaved.log", &FKey), &back).Seal.State, TSealState::Sealed);
  EXPECT_EQ(back.Trip->Seal->Scheme, "lgr47-seal-1");
  Write(FDir / "edited.log",
        WithContent(Bytes(old), [](std::string& c) { Swap(c, "\"ch1High\": 8", "\"ch1High\": 9"); }));
  EXPECT_EQ(Open(FDir / "edited.log").Seal.State, TSealState::Modified);
}

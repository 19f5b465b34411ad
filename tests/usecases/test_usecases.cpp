// The application layer's use cases on real files in a temporary folder: a download's follow-up,
// opening, saving and exporting a set, and the assembly of a trip report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "uAuditLog.h"
#include "uDateTime.h"
#include "uFinishDownload.h"
#include "uHistoryFile.h"
#include "uInstallationKey.h"
#include "uOpenHistoryFile.h"
#include "uSaveSet.h"
#include "uSealLedger.h"
#include "uTripReport.h"
#include "uTripReportCase.h"

namespace {

namespace fs = std::filesystem;

constexpr double kStart = 46000.5;  // 2025-12-09 12:00
constexpr double kMinute = 1.0 / 1440.0;

// A model A download whose temperatures stay between 1.4 and 9.8 °C.
TAnalyRec Download() {
  TAnalyRec rec;
  rec.Model = 0;
  rec.DeviceName = "FRIDGE";
  const double temps[] = {5.0, 6.0, 9.8, 7.0, 4.0, 1.4, 3.0, 5.0};
  for (std::size_t i = 0; i < std::size(temps); ++i)
    rec.Values.push_back({kStart + static_cast<double>(i) * kMinute, temps[i], 0, 0, 0, temps[i] * 1.8 + 32});
  rec.Count = static_cast<int32_t>(rec.Values.size());
  return rec;
}

// The logger as the session knows it: limits 40/-10 when read, 8/2 after a write.
TLoggerSnapshot Logger(int high, int low) {
  TLoggerSnapshot s;
  s.Info.UserName = "FRIDGE";
  s.Info.IdSerial = "47000001";
  s.Info.Model = 0;
  s.Info.LogInterval = 60;
  s.Info.Ch1High = high;
  s.Info.Ch1Low = low;
  s.Info.DeviceTime = FormatDateTime(kStart + 30.0 / 86400.0);  // the logger's clock 30 s ahead
  s.InfoReadAt = s.ClockReadAt = kStart;
  return s;
}

class UseCases : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = fs::temp_directory_path() / ("usecases_test_" + std::to_string(::getpid()));
    fs::remove_all(FDir);
    fs::create_directories(FDir / "settings");
  }
  void TearDown() override { fs::remove_all(FDir); }

  TDownloadContext Context(const TLoggerSnapshot& logger, const TAuditLog& audit, const TSealKey* key) const {
    TDownloadContext c;
    c.Logger = logger;
    c.Now = kStart + 10 * kMinute;
    c.UtcOffsetSeconds = 3600;
    c.TimeZone = "Europe/Berlin";
    c.AutoSaveRoot = (FDir / "auto").string();
    c.LangCode = 1033;
    c.Key = key;
    c.Audit = &audit;
    return c;
  }

  fs::path FDir;
};

// The limits a write just set decide the set's configuration, its auto-saved file and its report's
// verdict; the limits read before the write never do.
TEST_F(UseCases, DownloadIsStampedWithTheLoggerAsItIsNow) {
  const TAuditLog audit((FDir / "settings" / "audit.jsonl").string(), "test");
  const std::optional<TSealKey> key = LoadOrCreateSealKey((FDir / "settings").string());
  ASSERT_TRUE(key);
  for (const auto& [high, low, alarm] : {std::tuple{40, -10, false}, std::tuple{8, 2, true}}) {
    SCOPED_TRACE(high);
    TAnalyRec rec = Download();
    TDownloadFinish finish(rec, Context(Logger(high, low), audit, &*key));
    ASSERT_TRUE(rec.Trip);
    EXPECT_EQ(rec.Trip->Ch1High, high);
    EXPECT_EQ(rec.Trip->Ch1Low, low);
    EXPECT_EQ(rec.Trip->Serial, "47000001");
    EXPECT_EQ(rec.Trip->ClockDifferenceSeconds, 30.0);
    const TDownloadOutcome outcome = finish.Conclude();
    ASSERT_TRUE(outcome.Saved) << outcome.Note;
    EXPECT_FALSE(outcome.AuditFailed);

    // The file on disk says the same, sealed.
    TAnalyRec read;
    THistoryFileExtra extra;
    ASSERT_TRUE(LoadHistoryFile(outcome.Path, read, 1033, &extra));
    ASSERT_TRUE(read.Trip);
    EXPECT_EQ(read.Trip->Ch1High, high);
    EXPECT_EQ(extra.Seal.State, TSealState::Sealed);

    // The report of the set and of its file judge against those limits.
    for (const TAnalyRec* set : {&rec, &read}) {
      TReportRequest request;
      request.SetName = finish.Name();
      request.Settings = ReportSettingsOf(*set, TReportSettings{});
      request.Now = kStart + 20 * kMinute;
      request.AuditLogPath = audit.Path();
      request.LangCode = 1033;
      const TAssembledReport report = AssembleTripReport(*set, request);
      EXPECT_EQ(report.Report.Analysis.Alarm, alarm);
      EXPECT_TRUE(report.AuditError.empty()) << report.AuditError;
    }
  }
  // Both downloads and both auto-saves are in the trail, naming the logger.
  const std::vector<TAuditLine> lines = ReadAuditLog(audit.Path());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].Entry.Action, "download");
  EXPECT_EQ(lines[0].Entry.Detail, "8 records");
  EXPECT_EQ(lines[1].Entry.Action, "auto-save");
  for (const TAuditLine& l : lines) EXPECT_EQ(l.Entry.Serial, "47000001");
}

// Auto-save off: nothing is written, the set is not on disk; a folder that cannot be made: the
// outcome says why, and the download's own line is still in the trail.
TEST_F(UseCases, DownloadOutcomeWithoutAFile) {
  const TAuditLog audit((FDir / "settings" / "audit.jsonl").string(), "test");
  {
    TAnalyRec rec = Download();
    TDownloadContext c = Context(Logger(40, -10), audit, nullptr);
    c.AutoSaveRoot.clear();
    TDownloadFinish finish(rec, c);
    const TDownloadOutcome outcome = finish.Conclude();
    EXPECT_TRUE(outcome.AutoSaveOff);
    EXPECT_FALSE(outcome.Saved);
  }
  {
    TAnalyRec rec = Download();
    TDownloadContext c = Context(Logger(40, -10), audit, nullptr);
    std::ofstream(FDir / "blocker") << "a file where the folder should be";
    c.AutoSaveRoot = (FDir / "blocker").string();
    TDownloadFinish finish(rec, c);
    const TDownloadOutcome outcome = finish.Conclude();
    EXPECT_FALSE(outcome.AutoSaveOff);
    EXPECT_FALSE(outcome.Saved);
    EXPECT_FALSE(outcome.Note.empty());
  }
  const std::vector<TAuditLine> lines = ReadAuditLog(audit.Path());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Entry.Action, "download");
  EXPECT_EQ(lines[1].Entry.Action, "download");
}

// A report names the seal of the file the set came from; a download has none to name.
TEST_F(UseCases, ReportCarriesTheFilesSeal) {
  TAnalyRec rec = Download();
  rec.Trip = TripInfoOfSnapshot(Logger(40, -10), kStart + 10 * kMinute, 0, "UTC");
  TReportRequest request;
  request.Settings = ReportSettingsOf(rec, TReportSettings{});
  request.LangCode = 1033;
  EXPECT_TRUE(AssembleTripReport(rec, request).Report.SealText.empty());
  TSealCheck modified;
  modified.State = TSealState::Modified;
  modified.FirstChanged = 0;
  request.Evidence.Seal = modified;
  const TTripReport report = AssembleTripReport(rec, request).Report;
  EXPECT_TRUE(report.SealBroken);
  EXPECT_FALSE(report.SealText.empty());
  // A trail that cannot be read is said so; the report is still made.
  request.AuditLogPath = FDir.string();  // a folder, not a file
  const TAssembledReport withoutTrail = AssembleTripReport(rec, request);
  EXPECT_FALSE(withoutTrail.AuditError.empty());
  EXPECT_EQ(withoutTrail.Report.Analysis.Records, 8u);
}

// Opening a history file: the same messages and notices for the windows and lgr47, and whether
// its seal is this installation's.
TEST_F(UseCases, OpeningAHistoryFile) {
  const std::string settings = (FDir / "settings").string();
  const std::optional<TSealKey> key = LoadOrCreateSealKey(settings);
  ASSERT_TRUE(key);
  TAnalyRec rec = Download();
  rec.Trip = TripInfoOfSnapshot(Logger(40, -10), kStart + 10 * kMinute, 0, "UTC");
  const std::string sealed = (FDir / "sealed.log").string();
  SaveHistoryFile(sealed, rec, 1033, &*key);

  TOpenedFile f = OpenHistoryFile(sealed, "sealed.log", 1033, &*key, "cannot load");
  ASSERT_TRUE(f.Ok) << f.Error;
  EXPECT_EQ(f.Set.Values.size(), 8u);
  EXPECT_EQ(f.Extra.Seal.State, TSealState::Sealed);
  EXPECT_EQ(f.OwnKey, std::optional<bool>(true));
  EXPECT_TRUE(f.Notices.empty());
  // Another installation's key, or none given.
  const std::optional<TSealKey> other = LoadOrCreateSealKey((FDir / "other").string());
  ASSERT_TRUE(other);
  EXPECT_EQ(OpenHistoryFile(sealed, "sealed.log", 1033, &*other, "x").OwnKey, std::optional<bool>(false));
  EXPECT_FALSE(OpenHistoryFile(sealed, "sealed.log", 1033, nullptr, "x").OwnKey.has_value());

  // Bytes after the record that the program does not know: opened, and said.
  const std::string extra = (FDir / "extra.log").string();
  fs::copy_file(sealed, extra);
  std::ofstream(extra, std::ios::app | std::ios::binary) << "0123456789";
  f = OpenHistoryFile(extra, "extra.log", 1033, nullptr, "x");
  ASSERT_TRUE(f.Ok);
  ASSERT_EQ(f.Notices.size(), 1u);
  EXPECT_NE(f.Notices[0].find("extra.log"), std::string::npos);

  // Not a history file, a missing file: not opened, each with its reason naming the file.
  const std::string foreign = (FDir / "foreign.log").string();
  std::ofstream(foreign) << "not a history file at all";
  f = OpenHistoryFile(foreign, "foreign.log", 1033, nullptr, "cannot load");
  EXPECT_FALSE(f.Ok);
  EXPECT_EQ(f.Error, "foreign.log: cannot load");
  f = OpenHistoryFile((FDir / "missing.log").string(), "missing.log", 1033, nullptr, "cannot load");
  EXPECT_FALSE(f.Ok);
  EXPECT_NE(f.Error.find("missing.log"), std::string::npos) << f.Error;
}

}  // namespace

// Saving and exporting a set: a history file sealed (or, without a key, unsealed and said so), an
// export in each kind, an existing name kept or replaced as asked, and one trail line per file
// written, none for a write that failed.
TEST_F(UseCases, SavingAndExportingASet) {
  const TAuditLog audit((FDir / "settings" / "audit.jsonl").string(), "test");
  const std::optional<TSealKey> key = LoadOrCreateSealKey((FDir / "settings").string());
  ASSERT_TRUE(key);
  TAnalyRec rec = Download();
  rec.Trip = TripInfoOfSnapshot(Logger(8, 2), kStart + 10 * kMinute, 0, "UTC");

  TSaveSetRequest save;
  save.Path = (FDir / "trip.log").string();
  save.Set = &rec;
  save.LangCode = 1033;
  save.Key = &*key;
  save.Audit = &audit;
  save.AuditAction = "save";
  const TSaveSetOutcome sealed = SaveSet(save);
  EXPECT_FALSE(sealed.Unsealed);
  ASSERT_TRUE(sealed.Trip);
  EXPECT_EQ(sealed.Trip->Ch1High, 8);
  TOpenedFile back = OpenHistoryFile(save.Path, "trip.log", 1033, &*key, "x");
  ASSERT_TRUE(back.Ok) << back.Error;
  EXPECT_EQ(back.Extra.Seal.State, TSealState::Sealed);
  // The name is taken now: a history file never replaces one, and nothing is recorded for it.
  EXPECT_THROW(SaveSet(save), EFileExists);

  save.Path = (FDir / "plain.log").string();
  save.Key = nullptr;
  save.KeyError = "the key cannot be read";
  const TSaveSetOutcome unsealed = SaveSet(save);
  EXPECT_TRUE(unsealed.Unsealed);
  EXPECT_EQ(unsealed.UnsealedReason, "the key cannot be read");
  EXPECT_EQ(OpenHistoryFile(save.Path, "plain.log", 1033, &*key, "x").Extra.Seal.State, TSealState::Unsealed);

  const std::vector<uint32_t> positions{0, 1, 2};
  const TRecordGridTexts grid(rec.Values, positions, TGridRow{"No.", "Time", "T", "H", "P", "D", "F"}, '.');
  for (const auto& [kind, name] : {std::pair{TSetFileKind::Csv, "trip.csv"}, std::pair{TSetFileKind::Text, "trip.txt"},
                                   std::pair{TSetFileKind::Utf8Csv, "trip-utf8.csv"}}) {
    SCOPED_TRACE(name);
    TSaveSetRequest exp;
    exp.Path = (FDir / name).string();
    exp.Kind = kind;
    exp.Set = &rec;
    exp.Grid = &grid;
    exp.LangCode = 1033;
    exp.Mode = TSaveMode::Replace;
    exp.Audit = &audit;
    exp.AuditAction = "export";
    std::ofstream(exp.Path) << "an older export";
    EXPECT_FALSE(SaveSet(exp).AuditFailed);
    std::ifstream in(exp.Path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("9.8"), std::string::npos) << text;
    EXPECT_EQ(text.find("an older export"), std::string::npos);
  }
  const std::vector<TAuditLine> lines = ReadAuditLog(audit.Path());
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].Entry.Action, "save");
  EXPECT_EQ(lines[0].Entry.Detail, (FDir / "trip.log").string());
  EXPECT_EQ(lines[0].Entry.Serial, "47000001");
  EXPECT_EQ(lines[1].Entry.Action, "save");
  EXPECT_EQ(lines[4].Entry.Action, "export");
}

namespace {

std::string FileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Every file sealed here is in the ledger beside the trail, with the trail's head sealed into it.
// Its records without their seal are "seal removed" (never merely unsealed) where the ledger is
// asked, also when the block is damaged; a copy of them says so; records no ledger knows are
// "unsealed: not evidence".
TEST_F(UseCases, TheLedgerKnowsWhatWasSealedHere) {
  const std::string settings = (FDir / "settings").string();
  const TAuditLog audit(TAuditLog::FileIn(settings), "test");
  const TInstallationKey own = UseInstallationKey(settings, &audit);  // signs the trail from now on
  ASSERT_TRUE(own.Key);
  TAnalyRec rec = Download();
  rec.Trip = TripInfoOfSnapshot(Logger(40, -10), kStart + 10 * kMinute, 0, "UTC");

  TSaveSetRequest save;
  save.Path = (FDir / "trip.log").string();
  save.Set = &rec;
  save.LangCode = 1033;
  save.Key = &*own.Key;
  save.Audit = &audit;
  save.AuditAction = "save";
  const TSaveSetOutcome saved = SaveSet(save);
  ASSERT_FALSE(saved.AuditFailed) << saved.AuditError;
  ASSERT_TRUE(saved.Trip && saved.Trip->TrailHead);
  const std::vector<TAuditLine> before = ReadAuditLog(audit.Path());
  ASSERT_EQ(before.size(), 2u);  // the key's creation, then the save
  EXPECT_EQ(saved.Trip->TrailHead->Lines, 1u);
  EXPECT_NE(before[0].Text.find(saved.Trip->TrailHead->LastHash), std::string::npos);
  const std::string ledger = SealLedgerFileOf(audit.Path());
  const std::optional<TLedgerEntry> entry = FindSealedRecords(ledger, RecordBytesSha256(rec, 1033));
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->File, save.Path);
  EXPECT_EQ(entry->SealDigest, saved.Trip->Seal->Digest);

  const std::string bytes = FileText(save.Path);
  const std::size_t blockAt = bytes.find("LGR47TRP");
  ASSERT_NE(blockAt, std::string::npos);
  const fs::path stripped = FDir / "stripped.log", damaged = FDir / "damaged.log";
  std::ofstream(stripped, std::ios::binary) << bytes.substr(0, blockAt);
  std::string flipped = bytes;
  flipped[blockAt + 20] ^= 0x01;
  std::ofstream(damaged, std::ios::binary) << flipped;

  TOpenedFile f = OpenHistoryFile(stripped.string(), "stripped.log", 1033, &*own.Key, "x", nullptr, {ledger});
  ASSERT_TRUE(f.Ok) << f.Error;
  EXPECT_EQ(f.Extra.Seal.State, TSealState::Removed);
  EXPECT_EQ(f.Extra.Seal.RecordSha256, RecordBytesSha256(rec, 1033));
  EXPECT_TRUE(SealBroken(f.Extra.Seal));
  EXPECT_EQ(
      SealStateText(f.Extra.Seal, std::nullopt, 8, 1033),
      "SEAL REMOVED: these records were sealed on " + entry->Time + " as " + save.Path + "; their seal was removed");
  // Without the ledger the same file is no evidence, and says so.
  f = OpenHistoryFile(stripped.string(), "stripped.log", 1033, &*own.Key, "x");
  EXPECT_EQ(f.Extra.Seal.State, TSealState::Unsealed);
  EXPECT_EQ(SealStateText(f.Extra.Seal, std::nullopt, 8, 1033), "unsealed: not evidence");
  f = OpenHistoryFile(damaged.string(), "damaged.log", 1033, &*own.Key, "x", nullptr, {ledger});
  EXPECT_EQ(f.Extra.Seal.State, TSealState::Damaged);
  EXPECT_EQ(f.Extra.Seal.SealedAs, save.Path);
  EXPECT_NE(SealStateText(f.Extra.Seal, std::nullopt, 8, 1033).find("these records were sealed on "),
            std::string::npos);

  // Saved again from the stripped file, the records are a sealed copy that names their state.
  f = OpenHistoryFile(stripped.string(), "stripped.log", 1033, &*own.Key, "x", nullptr, {ledger});
  TSaveSetRequest copy = save;
  copy.Path = (FDir / "copy.log").string();
  copy.Set = &f.Set;
  copy.SourceVerdict = f.Extra.Seal.State;
  SaveSet(copy);
  const TOpenedFile back = OpenHistoryFile(copy.Path, "copy.log", 1033, &*own.Key, "x", nullptr, {ledger});
  EXPECT_EQ(back.Extra.Seal.State, TSealState::Sealed);
  EXPECT_EQ(back.Extra.Seal.DerivedFrom, "seal-removed");
  EXPECT_EQ(SealStateText(back.Extra.Seal, true, 8, 1033).rfind("sealed copy of SEAL-REMOVED records", 0), 0u);

  // A ledger whose chain breaks is not believed: the file is unsealed, and the user is told why.
  {
    std::string text = FileText(ledger);
    text.replace(text.find("\"ok\""), 4, "\"OK\"");
    std::ofstream(ledger, std::ios::trunc | std::ios::binary) << text;
    const TOpenedFile doubted = OpenHistoryFile(stripped.string(), "s", 1033, &*own.Key, "x", nullptr, {ledger});
    EXPECT_EQ(doubted.Extra.Seal.State, TSealState::Unsealed);
    ASSERT_FALSE(doubted.Notices.empty());
    EXPECT_NE(doubted.Notices.back().find("its chain breaks at line 1"), std::string::npos) << doubted.Notices.back();
    text.replace(text.find("\"OK\""), 4, "\"ok\"");
    std::ofstream(ledger, std::ios::trunc | std::ios::binary) << text;
  }

  // A file saved without a usable key is no seal of this installation, whatever seal it carried.
  TAnalyRec carried = rec;
  carried.Values[0].TempC += 1;  // records this installation never sealed, under an old seal
  carried.Trip = saved.Trip;
  TSaveSetRequest keyless = save;
  keyless.Path = (FDir / "keyless.log").string();
  keyless.Set = &carried;
  keyless.Key = nullptr;
  keyless.KeyError = "no key";
  SaveSet(keyless);
  EXPECT_FALSE(FindSealedRecords(ledger, RecordBytesSha256(carried, 1033)));

  // The reports: the stripped file's evidence is broken; the copy, and a file no ledger knows,
  // are no evidence (their OK is never shown green); the file as sealed is.
  const auto reportOf = [&](const TOpenedFile& opened) {
    TReportRequest request;
    request.Settings = ReportSettingsOf(opened.Set, TReportSettings{});
    request.LangCode = 1033;
    request.Evidence = {opened.Extra.Seal, opened.OwnKey};
    return AssembleTripReport(opened.Set, request).Report;
  };
  const TOpenedFile strippedAgain = OpenHistoryFile(stripped.string(), "s", 1033, &*own.Key, "x", nullptr, {ledger});
  const TOpenedFile unknown = OpenHistoryFile(stripped.string(), "s", 1033, &*own.Key, "x");
  const TOpenedFile sealedFile = OpenHistoryFile(save.Path, "t", 1033, &*own.Key, "x", nullptr, {ledger});
  const struct {
    const char* Name;
    const TOpenedFile& File;
    bool Broken, NotEvidence;
  } reports[] = {{"seal removed", strippedAgain, true, false},
                 {"copy of seal-removed records", back, false, true},
                 {"unsealed", unknown, false, true},
                 {"sealed", sealedFile, false, false}};
  for (const auto& r : reports) {
    SCOPED_TRACE(r.Name);
    const TTripReport report = reportOf(r.File);
    EXPECT_EQ(report.SealBroken, r.Broken);
    EXPECT_EQ(report.NotEvidence, r.NotEvidence);
    const bool evidence = !r.Broken && !r.NotEvidence;
    EXPECT_NE(TripReportJson(report).find(std::string("\"evidence\": ") + (evidence ? "true" : "false")),
              std::string::npos);
  }
}

// A duration too long for whole minutes in a long long is written in days, never as a wrapped
// negative number.
TEST(DurationText, HugeAndOddValuesStayReadable) {
  EXPECT_EQ(DurationText(45), "45 min");
  EXPECT_EQ(DurationText(1500), "1 d 01 h 00 min");
  EXPECT_EQ(DurationText(1e20).find('-'), std::string::npos) << DurationText(1e20);
  EXPECT_NE(DurationText(1e20).find(" d"), std::string::npos);
  EXPECT_EQ(DurationText(std::numeric_limits<double>::quiet_NaN()), "? min");
}

// Making this installation's key, and a key that cannot be used, are in the trail; reading the
// key again adds nothing. A file of garbage in the key's place is not silently replaced.
TEST_F(UseCases, TheInstallationKeyIsAccountedFor) {
  const std::string settings = (FDir / "settings").string();
  const TAuditLog audit((FDir / "settings" / "audit.jsonl").string(), "test");
  const TInstallationKey made = UseInstallationKey(settings, &audit);
  ASSERT_TRUE(made.Key) << made.Error;
  EXPECT_TRUE(made.Created);
  const TInstallationKey again = UseInstallationKey(settings, &audit);
  ASSERT_TRUE(again.Key);
  EXPECT_FALSE(again.Created);
  EXPECT_EQ(again.Key->Public, made.Key->Public);
  std::vector<TAuditLine> lines = ReadAuditLog(audit.Path());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Entry.Action, "key-created");
  EXPECT_EQ(lines[0].Entry.Detail, "fingerprint " + KeyFingerprint(HexOf(made.Key->Public)));

  std::ofstream(SealKeyFile(settings), std::ios::trunc) << "not a key\n";
  const TInstallationKey broken = UseInstallationKey(settings, &audit);
  EXPECT_FALSE(broken.Key);
  EXPECT_FALSE(broken.Error.empty());
  lines = ReadAuditLog(audit.Path());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].Entry.Action, "key-unusable");
  EXPECT_EQ(lines[1].Entry.Result, "failed");
  // The records are kept, written unsealed, and the trail says so.
  TAnalyRec rec = Download();
  TSaveSetRequest save;
  save.Path = (FDir / "kept.log").string();
  save.Set = &rec;
  save.LangCode = 1033;
  save.KeyError = broken.Error;
  save.Audit = &audit;
  save.AuditAction = "save";
  EXPECT_TRUE(SaveSet(save).Unsealed);
  lines = ReadAuditLog(audit.Path());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[2].Entry.Detail.find("saved unsealed: "), std::string::npos) << lines[2].Entry.Detail;

  // The key's file gone: the key made in its place is recorded as replacing the one that signed
  // the trail, and the trail holds, signed by the new key from then on.
  fs::remove(SealKeyFile(settings));
  const TInstallationKey replaced = UseInstallationKey(settings, &audit);
  ASSERT_TRUE(replaced.Key);
  EXPECT_TRUE(replaced.Created);
  EXPECT_EQ(replaced.Replaced, KeyFingerprint(HexOf(made.Key->Public)));
  lines = ReadAuditLog(audit.Path());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3].Entry.Action, "key-replaced");
  EXPECT_EQ(lines[3].Entry.Detail, "fingerprint " + KeyFingerprint(HexOf(replaced.Key->Public)) +
                                       "; replaces the key " + replaced.Replaced + ", whose file was gone");
  EXPECT_FALSE(VerifyAuditLog(audit.Path(), HexOf(replaced.Key->Public)).BrokenAt);
}

// A report names the seal's digest and key, for an auto-saved download as for an opened file, so
// that the paper can be matched with the file; a set never sealed names none.
TEST_F(UseCases, ReportNamesTheSealsDigestAndKey) {
  const TAuditLog audit((FDir / "settings" / "audit.jsonl").string(), "test");
  const std::optional<TSealKey> key = LoadOrCreateSealKey((FDir / "settings").string());
  ASSERT_TRUE(key);
  TAnalyRec rec = Download();
  TDownloadFinish finish(rec, Context(Logger(40, -10), audit, &*key));
  const TDownloadOutcome outcome = finish.Conclude();
  ASSERT_TRUE(outcome.Saved && outcome.SavedTrip && outcome.SavedTrip->Seal);
  rec.Trip = outcome.SavedTrip;  // the set on display is the file just written
  TReportRequest request;
  request.Settings = ReportSettingsOf(rec, TReportSettings{});
  request.LangCode = 1033;
  const TTripReport report = AssembleTripReport(rec, request).Report;
  EXPECT_EQ(report.RecordDigest, outcome.SavedTrip->Seal->Digest);
  EXPECT_EQ(report.KeyFingerprint, KeyFingerprint(HexOf(key->Public)));
  EXPECT_EQ(report.SealText.rfind("sealed (key ", 0), 0u) << report.SealText;
  EXPECT_FALSE(report.SealBroken);
  const std::string json = TripReportJson(report);
  EXPECT_NE(json.find(report.RecordDigest), std::string::npos);

  TAnalyRec never = Download();
  EXPECT_TRUE(AssembleTripReport(never, request).Report.RecordDigest.empty());
}

// Evidence kept by the tool: every download saved and sealed in the logger's auto-save folder
// before anything else, seals that name a changed file, and an audit log whose loss stops changes.
#include <QCryptographicHash>
#include <QJsonArray>
#include <csignal>
#include <cstring>

#include "../core/base/SmallFs.h"
#include "E2eTool.h"

namespace e2e {
namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The history files under dir, sorted.
std::vector<fs::path> LogFilesUnder(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".log") files.push_back(it->path());
  std::sort(files.begin(), files.end());
  return files;
}

class Evidence : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    FAuto = FDir.Path() / "auto";  // the fixture's auto-save folder
  }

  std::string Verify(const std::vector<std::string>& files, int expectedExit) {
    std::vector<std::string> args{"verify"};
    args.insert(args.end(), files.begin(), files.end());
    const TRunResult r = Tool(args);
    EXPECT_EQ(r.ExitCode, expectedExit) << r.Out << r.Err;
    return r.Out;
  }

  // Downloads a model A logger of 300 records into out (no auto-save), sealed; its bytes, and in
  // *blockAt where its trip block starts (npos when it has none).
  std::string SealedDownload(const fs::path& out, std::size_t* blockAt) {
    StartEmu({"--model", "A", "--records", "300"});
    EXPECT_EQ(Device({"download", "-o", out.string(), "--no-auto-save"}).ExitCode, 0);
    std::string bytes = ReadFile(out);
    *blockAt = bytes.find("LGR47TRP");
    return bytes;
  }

  fs::path FAuto;
};

// A download lands in the logger's folder, sealed, beside the output; a second download of the
// same records gets its own name and says that nothing is new; both files verify as sealed by
// this installation, and the audit log lists the download and the saves in an unbroken chain.
TEST_F(Evidence, DownloadAutoSavedSealedAndAudited) {
  StartEmu({"--model", "C", "--records", "3000"});
  TRunResult r = Device({"download", "-o", (FDir.Path() / "a.log").string()});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  r = Device({"download", "-o", (FDir.Path() / "b.csv").string()});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(Has(r.Err, "3000 records downloaded; 0 of them are new")) << r.Err;

  const std::vector<fs::path> saved = LogFilesUnder(FAuto);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].parent_path(), saved[1].parent_path());
  EXPECT_NE(saved[0].filename(), saved[1].filename());
  const std::string out = Verify({(FDir.Path() / "a.log").string(), saved[0].string(), saved[1].string()}, 0);
  EXPECT_EQ(LineCount(out), 3u) << out;
  for (const std::string& line : {out})
    EXPECT_TRUE(Has(line, "sealed (key ") && Has(line, "this installation's")) << out;

  const TRunResult audit = Tool({"audit"});
  EXPECT_EQ(audit.ExitCode, 0);
  EXPECT_TRUE(Has(audit.Out, "download logger ")) << audit.Out;
  EXPECT_TRUE(Has(audit.Out, "auto-save logger ")) << audit.Out;
  EXPECT_TRUE(Has(audit.Out, "save logger ")) << audit.Out;
  const TRunResult check = Tool({"audit", "--verify"});
  EXPECT_EQ(check.ExitCode, 0) << check.Out;
  // Two downloads with their auto-saves and outputs, and the key made for the first seal.
  EXPECT_TRUE(Has(check.Out, "7 lines, the chain holds")) << check.Out;
  EXPECT_TRUE(Has(audit.Out, "key-created: ok [fingerprint ")) << audit.Out;
}

// One value changed names the range of records that differs; a file of another program (no
// block) is unsealed; either makes the exit code 1.
TEST_F(Evidence, VerifyNamesChangedRangeAndUnsealed) {
  StartEmu({"--model", "A", "--records", "3000"});
  const fs::path good = FDir.Path() / "good.log";
  ASSERT_EQ(Device({"download", "-o", good.string(), "--no-auto-save"}).ExitCode, 0);
  EXPECT_FALSE(fs::exists(FAuto));
  std::string bytes = ReadFile(good);
  // The record's measurements end 52 bytes before the record does; the block follows the record.
  const std::size_t blockAt = bytes.find("LGR47TRP");
  ASSERT_NE(blockAt, std::string::npos);
  const fs::path changed = FDir.Path() / "changed.log";
  std::string edited = bytes;
  edited[blockAt - 52 - 12 * 800] ^= 0x01;  // a byte of a measurement in the last 1,024-record run
  WriteFile(changed, edited);
  const std::string out =
      Verify({good.string(), changed.string(), std::string(LGR47_TEST_DATA_DIR) + "/history/lab1.log"}, 1);
  EXPECT_TRUE(Has(out, "good.log: sealed")) << out;
  EXPECT_TRUE(Has(out,
                  "changed.log: MODIFIED: the records differ from their seal (first range that differs: "
                  "records 2049–3000)"))
      << out;
  EXPECT_TRUE(Has(out, "lab1.log: unsealed")) << out;
}

// A trip block that cannot be read is damaged, never unsealed; bytes after a sealed block are not
// covered by the seal; a file that cannot be read is named. Each makes the exit code non-zero.
TEST_F(Evidence, VerifyNeverLowersADamagedOrPaddedFile) {
  const fs::path good = FDir.Path() / "good.log";
  std::size_t blockAt = 0;
  const std::string bytes = SealedDownload(good, &blockAt);
  ASSERT_NE(blockAt, std::string::npos);
  const fs::path damaged = FDir.Path() / "damaged.log", padded = FDir.Path() / "padded.log",
                 cut = FDir.Path() / "cut.log";
  std::string edited = bytes;
  edited[blockAt - 52 - 12 * 100] ^= 0x01;  // a measurement changed
  edited[blockAt + 30] ^= 0x20;             // and the block's content, so its checksum fails
  WriteFile(damaged, edited);
  WriteFile(padded, bytes + std::string(10, 'x'));
  WriteFile(cut, bytes.substr(0, 200));  // inside the measurements
  const TRunResult r = Tool({"verify", damaged.string(), padded.string(), cut.string()});
  EXPECT_NE(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_TRUE(Has(r.Out, "damaged.log: DAMAGED: the file's trip block cannot be read")) << r.Out;
  EXPECT_FALSE(Has(r.Out, "damaged.log: unsealed")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "padded.log: sealed (key ")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "but 10 bytes after its record are not covered by the seal")) << r.Out;
  EXPECT_TRUE(Has(r.Err, "cut.log")) << r.Err;
  Verify({padded.string()}, 1);  // alone, the padded file still fails
  // The report says the seal is broken.
  const TRunResult report = Tool({"report", damaged.string(), "--json"});
  const QJsonObject seal = QJsonDocument::fromJson(QByteArray::fromStdString(report.Out)).object()["seal"].toObject();
  EXPECT_TRUE(seal["broken"].toBool()) << report.Out;
  EXPECT_TRUE(seal["text"].toString().startsWith(QStringLiteral("DAMAGED"))) << report.Out;
}

// A sealed download whose block is cut off is "SEAL REMOVED" wherever this installation's ledger
// (or one given with --ledger) is asked; elsewhere it is "unsealed: not evidence". The ledger's
// record digest is the SHA-256 of the file's bytes before its block, as an auditor computes it.
// audit --verify finds a trail cut below the head sealed into a file, even with the head file gone.
TEST_F(Evidence, ACutOffSealIsFoundByTheLedger) {
  const fs::path good = FDir.Path() / "good.log";
  std::size_t blockAt = 0;
  const std::string bytes = SealedDownload(good, &blockAt);
  ASSERT_NE(blockAt, std::string::npos);
  const fs::path stripped = FDir.Path() / "stripped.log";
  WriteFile(stripped, bytes.substr(0, blockAt));
  std::string out = Verify({stripped.string()}, 1);
  EXPECT_TRUE(Has(out, "stripped.log: SEAL REMOVED: these records were sealed on ")) << out;
  EXPECT_TRUE(Has(out, " as " + good.string() + "; their seal was removed")) << out;
  const std::string ledger = ReadFile(FSettings / "sealed.jsonl");
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(bytes.substr(0, blockAt)), QCryptographicHash::Sha256).toHex();
  EXPECT_TRUE(Has(ledger, digest.toStdString())) << ledger;
  const TRunResult report = Tool({"report", stripped.string(), "--json"});
  const QJsonObject seal = QJsonDocument::fromJson(QByteArray::fromStdString(report.Out)).object()["seal"].toObject();
  EXPECT_TRUE(seal["broken"].toBool()) << report.Out;

  // Another computer: no ledger knows the records, until this installation's is given.
  const fs::path own = FSettings;
  FSettings = FDir.Path() / "elsewhere";
  fs::create_directories(FSettings);
  out = Verify({stripped.string()}, 1);
  EXPECT_TRUE(Has(out, "stripped.log: unsealed: not evidence")) << out;
  out = Verify({"--ledger", (own / "sealed.jsonl").string(), stripped.string()}, 1);
  EXPECT_TRUE(Has(out, "SEAL REMOVED")) << out;
  EXPECT_EQ(Tool({"verify", "--ledger", (FDir.Path() / "none.jsonl").string(), stripped.string()}).ExitCode, 3);
  FSettings = own;

  // A file given that carries no sealed trail head fails the check: it proves nothing of the trail.
  TRunResult r = Tool({"audit", "--verify", stripped.string()});
  EXPECT_EQ(r.ExitCode, 1) << r.Out;
  EXPECT_TRUE(Has(r.Out, "no trail head sealed here to check the trail against")) << r.Out;
  // The trail cut back to before the download, its head deleted: the file's sealed head finds it.
  r = Tool({"audit", "--verify", good.string()});
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_TRUE(Has(r.Out, "sealed.jsonl: 1 lines, the chain holds")) << r.Out;
  const fs::path log = FSettings / "audit.jsonl";
  const std::string text = ReadFile(log);
  WriteFile(log, text.substr(0, text.find('\n') + 1));  // only the key's creation is left
  fs::remove(FSettings / "audit.head");
  r = Tool({"audit", "--verify", good.string()});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(Has(r.Out, "good.log was sealed when it had 2 lines")) << r.Out;
}

// Readings of the built-in emulator are marked as such in the sealed file (inside what the seal
// covers), in verify (exit 1), in the report and in the trail; a pseudo-terminal's logger is not.
TEST_F(Evidence, EmulatedReadingsNeverPassAsALoggers) {
  const fs::path made = FDir.Path() / "made-up.log";
  TRunResult r = Tool({"download", "-o", made.string(), "--no-auto-save", "--port", "emu:C,records=50"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  std::string out = Verify({made.string()}, 1);
  EXPECT_TRUE(Has(out, "sealed (key ")) << out;
  EXPECT_TRUE(Has(out, "EMULATED")) << out;
  const TRunResult report = Tool({"report", made.string(), "--json"});
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(report.Out)).object()["source"].toString(),
            QStringLiteral("emulated"))
      << report.Out;
  EXPECT_TRUE(Has(Tool({"audit"}).Out, "50 records, emulated")) << Tool({"audit"}).Out;
  // The mark is inside the signed content: taking it out breaks the seal.
  std::string bytes = ReadFile(made);
  const std::size_t mark = bytes.find("\"emulated\"");
  ASSERT_NE(mark, std::string::npos);
  bytes.replace(mark, 10, "\"logger\"  ");
  const fs::path laundered = FDir.Path() / "laundered.log";
  WriteFile(laundered, bytes);
  out = Verify({laundered.string()}, 1);
  EXPECT_FALSE(Has(out, ": sealed")) << out;

  StartEmu({"--model", "A", "--records", "20"});
  const fs::path real = FDir.Path() / "real.log";
  ASSERT_EQ(Device({"download", "-o", real.string(), "--no-auto-save"}).ExitCode, 0);
  out = Verify({real.string()}, 0);
  EXPECT_FALSE(Has(out, "EMULATED")) << out;
}

// An auditor checks files against a key given to them: exported by 'lgr47 key', or named by its
// fingerprint; another installation's seal fails against it. Making the key is in the trail.
TEST_F(Evidence, VerifyTrustsOnlyTheKeyItIsGiven) {
  const fs::path mine = FDir.Path() / "mine.pub";
  TRunResult r = Tool({"key", "--export", mine.string()});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const std::string fingerprint = r.Out.substr(r.Out.find("fingerprint: ") + 13, 16);
  EXPECT_TRUE(Has(ReadFile(mine), r.Out.substr(r.Out.find("public key: ") + 12, 64))) << r.Out;
  EXPECT_TRUE(Has(Tool({"audit"}).Out, "key-created: ok [fingerprint " + fingerprint + "]")) << Tool({"audit"}).Out;
  EXPECT_NE(Tool({"key", "--export", mine.string()}).ExitCode, 0);  // an export never replaces a file
  // A key whose file is gone is replaced, said and recorded.
  {
    const std::string keyText = ReadFile(FSettings / "seal.key");
    fs::remove(FSettings / "seal.key");
    const TRunResult replaced = Tool({"key"});
    EXPECT_TRUE(Has(replaced.Err, "a new key replaces the key " + fingerprint)) << replaced.Err;
    EXPECT_TRUE(Has(Tool({"audit"}).Out, "key-replaced: ok")) << Tool({"audit"}).Out;
    WriteFile(FSettings / "seal.key", keyText);  // the first key back, for the checks below
  }

  StartEmu({"--model", "A", "--records", "20"});
  const fs::path trip = FDir.Path() / "trip.log";
  ASSERT_EQ(Device({"download", "-o", trip.string(), "--no-auto-save"}).ExitCode, 0);
  Verify({"--key", mine.string(), trip.string()}, 0);
  Verify({"--key", fingerprint, trip.string()}, 0);

  // Another installation's key.
  const fs::path own = FSettings;
  FSettings = FDir.Path() / "elsewhere";
  fs::create_directories(FSettings);
  const fs::path theirs = FDir.Path() / "theirs.pub";
  ASSERT_EQ(Tool({"key", "--export", theirs.string()}).ExitCode, 0);
  FSettings = own;
  std::string out = Verify({"--key", theirs.string(), trip.string()}, 1);
  EXPECT_TRUE(Has(out, "NOT by the trusted key")) << out;
  out = Verify({"--key", "0123456789abcdef", trip.string()}, 1);
  EXPECT_TRUE(Has(out, "NOT by the trusted key 0123456789abcdef")) << out;
  EXPECT_EQ(Tool({"verify", "--key", "nonsense", trip.string()}).ExitCode, 2);
}

// The auto-save folder is full or read-only: the reason is told at once, nothing partial is left
// there, and the output file is still written.
TEST_F(Evidence, AutoSaveFaultToldOutputKept) {
  for (const TTestFs::TKind kind : {TTestFs::TKind::Full, TTestFs::TKind::ReadOnly}) {
    TTestFs fsys(kind);
    if (!fsys.Ready()) {
      std::cerr << "skipped: " << fsys.Why() << "\n";
      continue;
    }
    ASSERT_TRUE(fsys.Close());
    const std::vector<std::string> before = fsys.Names();
    StartEmu({"--model", "B", "--records", "3000"});
    const fs::path out = FDir.Path() / (kind == TTestFs::TKind::Full ? "full.log" : "ro.log");
    const TRunResult r = Device({"download", "-o", out.string(), "--auto-save-dir", fsys.Path().string()});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(Has(r.Err, "could not be saved automatically")) << r.Err;
    EXPECT_TRUE(Has(r.Err, fsys.Path().string())) << r.Err;
    EXPECT_TRUE(fs::exists(out));
    EXPECT_EQ(fsys.Names(), before);
  }
}

// Killed the moment the auto-save is reported, the tool leaves a complete, sealed file.
TEST_F(Evidence, KilledAfterDownloadAutoSavedFileComplete) {
  StartEmu({"--model", "C", "--records", "20000"});
  TProcess tool({BinPath("lgr47"), "download", "-o", (FDir.Path() / "k.csv").string(), "--port", FEmu->Port(),
                 "--settings-dir", FSettings.string()},
                FDir.Path(), "lgr47-killed", std::string(), {{"LGR47_BRIDGES", ""}});
  ASSERT_TRUE(tool.WaitForErr("auto-saved:", std::chrono::seconds(60))) << tool.ErrSoFar();
  tool.Kill();
  const std::vector<fs::path> saved = LogFilesUnder(FAuto);
  ASSERT_EQ(saved.size(), 1u);
  const std::string out = Verify({saved[0].string()}, 0);
  EXPECT_TRUE(Has(out, "sealed")) << out;
  const TRunResult stats = Tool({"stats", saved[0].string(), "--json"});
  EXPECT_EQ(stats.ExitCode, 0) << stats.Err;
  EXPECT_TRUE(Has(stats.Out, "20000")) << stats.Out;
}

// An audit log that cannot be written refuses the change with its reason and leaves the logger as
// it was; once it can be written again, the change goes through and is recorded before and after.
TEST_F(Evidence, UnwritableAuditLogRefusesChanges) {
  StartEmu({"--model", "C", "--records", "10", "--interval", "60"});
  fs::create_directories(FSettings / "audit.jsonl");  // a folder where the log should be
  TRunResult r = Device({"configure", "--interval", "30"});
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  EXPECT_TRUE(Has(r.Err, "The audit log cannot be written")) << r.Err;
  EXPECT_TRUE(Has(r.Err, "the logger was not changed")) << r.Err;
  EXPECT_EQ(Json({"info", "--json"})["LogInterval"].toInt(), 60);

  fs::remove(FSettings / "audit.jsonl");
  r = Device({"configure", "--interval", "30"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(Json({"info", "--json"})["LogInterval"].toInt(), 30);
  const TRunResult audit = Tool({"audit"});
  EXPECT_TRUE(Has(audit.Out, "write-parameters (request) logger ")) << audit.Out;
  EXPECT_TRUE(Has(audit.Out, "write-parameters (result) logger ")) << audit.Out;
  EXPECT_TRUE(Has(audit.Out, "interval: 60 -> 30")) << audit.Out;
}

// The trip report names the file's seal and lists what was done to its logger since the
// previous download: the clock set in between, not what came before that download.
TEST_F(Evidence, ReportListsSealAndAuditLinesOfTheTrip) {
  StartEmu({"--model", "C", "--records", "300", "--serial", "4700ABCD"});
  ASSERT_EQ(Device({"configure", "--interval", "120"}).ExitCode, 0);
  ASSERT_EQ(Device({"download", "-o", (FDir.Path() / "before.log").string(), "--no-auto-save"}).ExitCode, 0);
  ASSERT_EQ(Device({"set-clock"}).ExitCode, 0);
  const fs::path trip = FDir.Path() / "trip.log";
  ASSERT_EQ(Device({"download", "-o", trip.string(), "--no-auto-save"}).ExitCode, 0);

  const TRunResult r = Tool({"report", trip.string(), "--json"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  QJsonParseError err{};
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.Out), &err).object();
  ASSERT_FALSE(o.isEmpty()) << r.Out;
  EXPECT_TRUE(o["seal"].toObject()["text"].toString().startsWith(QStringLiteral("sealed (key "))) << r.Out;
  EXPECT_FALSE(o["seal"].toObject()["broken"].toBool());
  QStringList actions;
  for (const QJsonValue& v : o["audit"].toArray()) {
    const QJsonObject line = v.toObject();
    EXPECT_EQ(line["serial"].toString(), QStringLiteral("4700ABCD"));
    actions << line["action"].toString() + QLatin1Char('/') + line["phase"].toString();
  }
  // The parameters were written before the previous download: not part of this trip.
  EXPECT_EQ(actions, (QStringList{QStringLiteral("save/"), QStringLiteral("set-clock/request"),
                                  QStringLiteral("set-clock/result")}))
      << r.Out;
}

// Once this installation has a key, the trail's end is anchored by its signed head: cutting the
// last line, which leaves the chain whole, is found.
TEST_F(Evidence, AuditVerifyFindsACutEnd) {
  StartEmu({"--model", "A", "--records", "20"});
  ASSERT_EQ(Device({"download", "-o", (FDir.Path() / "t.log").string()}).ExitCode, 0);
  TRunResult r = Tool({"audit", "--verify"});
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_TRUE(fs::exists(FSettings / "audit.head"));
  const fs::path log = FSettings / "audit.jsonl";
  std::string text = ReadFile(log);
  text.pop_back();
  text.erase(text.rfind('\n') + 1);  // the last line gone
  WriteFile(log, text);
  r = Tool({"audit", "--verify"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(Has(r.Out, "its end was cut")) << r.Out;
  fs::remove(log);
  r = Tool({"audit", "--verify"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(Has(r.Out, "gone or empty")) << r.Out;
}

// An audit log with a line edited or removed is reported broken at that line (exit 1).
TEST_F(Evidence, AuditVerifyFindsBrokenChain) {
  StartEmu({"--model", "C", "--records", "10"});
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Device({"set-clock"}).ExitCode, 0);
  const fs::path log = FSettings / "audit.jsonl";
  const std::string text = ReadFile(log);
  ASSERT_EQ(LineCount(text), 4u) << text;
  std::vector<std::string> lines;
  for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(text.substr(at, nl - at + 1));

  std::string edited = lines[0] + lines[1];
  std::string second = lines[2];
  second.replace(second.find("set-clock"), 9, "set-clocK");
  edited += second + lines[3];
  WriteFile(log, edited);
  TRunResult r = Tool({"audit", "--verify"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(Has(r.Out, "the chain breaks at line 3")) << r.Out;

  WriteFile(log, lines[0] + lines[2] + lines[3]);
  r = Tool({"audit", "--verify"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(Has(r.Out, "the chain breaks at line 2")) << r.Out;
}

}  // namespace
}  // namespace e2e

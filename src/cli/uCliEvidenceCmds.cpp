#include "uCliEvidenceCmds.h"

#include <cctype>
#include <filesystem>
#include <optional>

#include "uAuditIndex.h"
#include "uCliOutput.h"
#include "uCliRecordFiles.h"
#include "uFileAccess.h"
#include "uFinishDownload.h"
#include "uHistoryFile.h"
#include "uInstallationKey.h"
#include "uOpenHistoryFile.h"
#include "uSeal.h"
#include "uSealLedger.h"
#include "uTripReport.h"

namespace {

const TCliOption kVerifyChainOption = {{"verify"}, "", "Checks the chain of the log instead of listing it."};
const TCliOption kAuditJsonOption = {{"json"}, "", "Lists each line as a JSON object (JSON Lines)."};
const TCliOption kTrustKeyOption = {
    {"key"},
    "FILE|FINGERPRINT",
    "Trusts only this key: a file holding its public key (as 'lgr47 key --export' writes it), or its "
    "fingerprint (16 hex digits). A file sealed by any other key fails."};
const TCliOption kLedgerOption = {
    {"ledger"},
    "FILE",
    "Also asks this ledger of sealed files (another installation's sealed.jsonl) about files without a seal: "
    "records it sealed whose seal was taken off are found so."};
const TCliOption kExportKeyOption = {
    {"export"}, "FILE", "Also writes this installation's public key into FILE (a new file), for an auditor."};

// The key verify is told to trust: its whole public key (from a file) or its fingerprint.
struct TTrustedKey {
  std::string PublicKey;    // hex; empty when only the fingerprint was given
  std::string Fingerprint;  // always
};

std::optional<TTrustedKey> TrustedKeyOf(const std::string& given, std::string* problem) {
  std::error_code ec;
  if (std::filesystem::exists(given, ec)) {
    try {
      const std::vector<uint8_t> bytes = ReadFileBytes(given, 4096);
      const auto key = PublicKeyOfText(std::string(bytes.begin(), bytes.end()));
      if (!key) {
        *problem = given + ": not a public key (64 hex digits)";
        return std::nullopt;
      }
      const std::string hex = HexOf(*key);
      return TTrustedKey{hex, KeyFingerprint(hex)};
    } catch (const std::exception& e) {
      *problem = e.what();
      return std::nullopt;
    }
  }
  const bool hex16 = given.size() == 16 && given.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  if (!hex16) {
    *problem = given + ": neither a key file nor a fingerprint of 16 hex digits";
    return std::nullopt;
  }
  std::string lower = given;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return TTrustedKey{std::string(), lower};
}

int RunVerify(const TCliArgs& args, const TCliEnv& env) {
  if (args.Arguments().isEmpty()) return UsageError(QStringLiteral("verify"), QStringLiteral("no history file given"));
  std::optional<TTrustedKey> trusted;
  if (args.Has(QStringLiteral("key"))) {
    std::string problem;
    trusted = TrustedKeyOf(args.Value(QStringLiteral("key")).toStdString(), &problem);
    if (!trusted) return UsageError(QStringLiteral("verify"), QString::fromStdString(problem));
  }
  const std::optional<TSealKey> own = ExistingSealKey(env.SettingsDir);
  // Records without a seal are looked up in the ledger given, then in this installation's.
  std::vector<std::string> ledgers;
  if (args.Has(QStringLiteral("ledger"))) {
    const std::string given = args.Value(QStringLiteral("ledger")).toStdString();
    if (std::error_code ec; !std::filesystem::is_regular_file(given, ec)) {
      WriteError(given + ": no such ledger");
      return ceFile;
    }
    ledgers.push_back(given);
  }
  ledgers.push_back(SealLedgerFileOf(TAuditLog::FileIn(env.SettingsDir)));
  int exit = ceOk;
  for (const QString& arg : args.Arguments()) {
    const std::string path = arg.toStdString();
    TAnalyRec rec;
    THistoryFileExtra extra;
    try {
      if (!LoadHistoryFile(path, rec, env.LangCode, &extra)) {
        WriteOut(VisibleText(path) + ": not a history file\n");
        exit = exit == ceOk ? ceNothing : exit;
        continue;
      }
    } catch (const std::exception& e) {
      // The reason names the file, whichever part of the reading failed.
      const std::string why = e.what();
      WriteError(why.rfind(path, 0) == 0 ? why : VisibleText(path) + ": " + why);
      exit = ceFile;
      continue;
    }
    std::string unreadable;
    AskLedgers(extra.Seal, path, extra.RecordBytes, ledgers, &unreadable);
    if (!unreadable.empty()) WriteError(unreadable);
    std::optional<bool> ownKey;
    if (!extra.Seal.PublicKey.empty() && own) ownKey = IsOwnKey(extra.Seal, *own);
    std::string line = VisibleText(path) + ": " + SealStateText(extra.Seal, ownKey, rec.Values.size(), env.LangCode);
    if (extra.Seal.State == TSealState::Sealed && !extra.Seal.Source.empty())
      line += "; derived from the set sealed as " + extra.Seal.Source.substr(0, 16);
    // Bytes after the block are outside the seal: readings may hide there, so the file as a whole
    // does not hold.
    const bool trailing = extra.UnknownBytes > 0;
    if (trailing)
      line += "; but " + std::to_string(extra.UnknownBytes) + " bytes after its record are not covered by the seal";
    // Made-up readings are no evidence, however well sealed.
    const bool emulated = IsEmulatedTrip(rec.Trip);
    if (emulated) line += "; EMULATED: the readings were made up by the built-in emulator";
    // A seal of a key the auditor does not trust proves nothing to the auditor.
    const bool untrusted = trusted && extra.Seal.State == TSealState::Sealed &&
                           (trusted->PublicKey.empty() ? extra.Seal.Fingerprint != trusted->Fingerprint
                                                       : extra.Seal.PublicKey != trusted->PublicKey);
    if (untrusted) line += "; NOT by the trusted key " + trusted->Fingerprint;
    // Texts from the file and from a ledger are shown as text, never as terminal controls.
    WriteOut(VisibleText(line) + "\n");
    const bool copyOfUnsound = !extra.Seal.DerivedFrom.empty();
    if ((extra.Seal.State != TSealState::Sealed || trailing || emulated || untrusted || copyOfUnsound) && exit == ceOk)
      exit = ceNothing;
  }
  return exit;
}

int RunKey(const TCliArgs& args, const TCliEnv& env) {
  // The key is made here when there is none yet, as the first seal would make it (and recorded).
  const TAuditLog audit = CliAuditLog(env);
  const TInstallationKey own = UseInstallationKey(env.SettingsDir, &audit);
  if (!own.Key) {
    WriteError(own.Error);
    return ceFile;
  }
  // A key made in place of one whose file was gone is said, as the trail records it.
  if (!own.Replaced.empty())
    WriteErrLine("the key's file was gone: a new key replaces the key " + own.Replaced + " (recorded in the trail)");
  const std::string hex = HexOf(own.Key->Public);
  if (args.Has(QStringLiteral("export"))) {
    const std::string path = args.Value(QStringLiteral("export")).toStdString();
    if (const int rc = CheckOutputFile(path, env.LangCode)) return rc;
    try {
      SaveFileAtomic(path, hex + "\n", TSaveMode::KeepExisting);
    } catch (const std::exception& e) {
      WriteError(e.what());
      return ceFile;
    }
  }
  WriteOut("fingerprint: " + KeyFingerprint(hex) + "\npublic key: " + hex + "\n");
  return ceOk;
}

std::string ChangesText(const TAuditEntry& e) {
  std::string s;
  for (const TAuditChange& c : e.Changes) s += " " + c.Field + ": " + c.Old + " -> " + c.New + ";";
  if (!s.empty()) s.pop_back();
  return s;
}

int RunAudit(const TCliArgs& args, const TCliEnv& env) {
  const std::string path = TAuditLog::FileIn(env.SettingsDir);
  try {
    if (args.Has(QStringLiteral("verify"))) {
      // The head must be signed by this installation's own key, when it has one.
      const std::optional<TSealKey> key = ExistingSealKey(env.SettingsDir);
      const std::string trusted = key ? HexOf(key->Public) : std::string();
      // Files sealed here keep the trail's head of their moment: the trail must still reach each.
      std::vector<TTrailMark> marks;
      bool unsound = false;
      for (const QString& arg : args.Arguments()) {
        const std::string file = arg.toStdString();
        TAnalyRec rec;
        THistoryFileExtra extra;
        if (!LoadHistoryFile(file, rec, env.LangCode, &extra)) {
          WriteError(VisibleText(file) + ": not a history file");
          return ceFile;
        }
        // Only a head inside a seal of this installation that holds, and that covers it, counts; a
        // file given that has none is no proof that the trail was kept, so the check fails.
        const bool covered = extra.Seal.State == TSealState::Sealed && extra.Seal.PublicKey == trusted &&
                             rec.Trip->Seal->Scheme == "lgr47-seal-2" && rec.Trip->TrailHead;
        if (covered) {
          marks.push_back({VisibleText(file), rec.Trip->TrailHead->Lines, rec.Trip->TrailHead->LastHash});
        } else {
          WriteOut(VisibleText(file) + ": " +
                   VisibleText(SealStateText(extra.Seal, std::nullopt, rec.Values.size(), env.LangCode)) +
                   "; no trail head sealed here to check the trail against\n");
          unsound = true;
        }
      }
      int exit = unsound ? ceNothing : ceOk;
      // The ledger of sealed files is a chain of its own, checked the same way.
      const std::string ledger = SealLedgerFileOf(path);
      for (const std::string& log : {path, ledger}) {
        std::error_code ec;
        if (log == ledger && !std::filesystem::exists(ledger, ec) &&
            !std::filesystem::exists(AuditHeadFileOf(ledger), ec))
          continue;
        const TAuditCheck check = VerifyAuditLog(log, trusted, log == path ? marks : std::vector<TTrailMark>{});
        if (check.BrokenAt) {
          WriteOut(VisibleText(log) + ": the chain breaks at line " + std::to_string(*check.BrokenAt) + ": " +
                   check.Why + "\n");
          exit = ceNothing;
          continue;
        }
        // The index by logger must not leave out a line a report would list.
        if (const std::string problem = log == path ? CheckAuditIndex(log) : std::string(); !problem.empty()) {
          WriteOut(VisibleText(log) + ": the chain holds, but " + problem + "\n");
          exit = ceNothing;
          continue;
        }
        WriteOut(VisibleText(log) + ": " + std::to_string(check.Lines) + " lines, the chain holds\n");
      }
      return exit;
    }
    const bool json = args.Has(QStringLiteral("json"));
    for (const TAuditLine& l : ReadAuditLog(path)) {
      if (json) {
        WriteOut(AuditLineJson(l) + "\n");
        continue;
      }
      const TAuditEntry& e = l.Entry;
      std::string text = l.Time + " " + l.User + " " + e.Action;
      if (!e.Phase.empty()) text += " (" + e.Phase + ")";
      if (!e.Serial.empty()) text += " logger " + e.Serial;
      if (!e.Result.empty()) text += ": " + e.Result;
      text += ChangesText(e);
      if (!e.Detail.empty()) text += " [" + e.Detail + "]";
      WriteOut(VisibleText(text) + "\n");
    }
  } catch (const std::exception& e) {
    WriteError(e.what());
    return ceFile;
  }
  return ceOk;
}

const TCliCommand kEvidenceCommands[] = {
    {.Name = "verify",
     .Forms = {"verify [--key FILE|FINGERPRINT] [--ledger FILE] FILE.log..."},
     .Summary = "Checks the seal of history files: sealed (with the key's fingerprint), modified (with the first "
                "range of records that differs), damaged (a trip block that cannot be read), seal removed (no "
                "seal, but a ledger of sealed files knows the records) or unsealed (not evidence). Exit code 0 only "
                "when every file is sealed, holds, and has nothing after its record that the seal does not cover.",
     .Options = {kTrustKeyOption, kLedgerOption},
     .Argument = "FILE.log",
     .ArgumentHelp = "The history files.",
     .Run = RunVerify},
    {.Name = "key",
     .Forms = {"key [--export FILE]"},
     .Summary = "Prints the fingerprint and the public key of this installation's seal key (made if there is none "
                "yet), so that an auditor can check its files elsewhere with 'lgr47 verify --key'.",
     .Options = {kExportKeyOption},
     .Run = RunKey},
    {.Name = "audit",
     .Forms = {"audit [--json]", "audit --verify [FILE.log...]"},
     .Summary = "Lists the audit log of this installation (changes made to loggers, record sets saved, exported, "
                "printed and reported), or checks its chain and the ledger of sealed files against their signed "
                "heads and against the trail's head sealed into each FILE.log given.",
     .Options = {kVerifyChainOption, kAuditJsonOption},
     .Argument = "FILE.log",
     .ArgumentHelp = "History files sealed here, whose sealed trail heads the trail must still reach.",
     .Run = RunAudit},
};

}  // namespace

std::span<const TCliCommand> EvidenceCommands() {
  return kEvidenceCommands;
}

TAuditLog CliAuditLog(const TCliEnv& env) {
  TAuditLog log(TAuditLog::FileIn(env.SettingsDir), env.ProgramVersion);
  // With a key, every line keeps the trail's signed head up to date. A key is only read here:
  // reading the trail must not make one.
  if (const std::optional<TSealKey> key = ExistingSealKey(env.SettingsDir)) log.SetSigner(AuditSignerOf(*key));
  return log;
}

bool AuditFileAction(const TCliEnv& env, const std::string& action, const std::string& file,
                     const std::optional<TTripInfo>& trip) {
  std::string error;
  if (AuditSetAction(CliAuditLog(env), action, file, trip, &error)) return true;
  WriteError(error);
  return false;
}

#include "uCliEvidenceCmds.h"

#include <cctype>
#include <filesystem>
#include <optional>

#include "uCliOutput.h"
#include "uCliRecordFiles.h"
#include "uFileAccess.h"
#include "uFinishDownload.h"
#include "uHistoryFile.h"
#include "uInstallationKey.h"
#include "uSeal.h"
#include "uTripReport.h"

namespace {

const TCliOption kVerifyChainOption = {{"verify"}, "", "Checks the chain of the log instead of listing it."};
const TCliOption kAuditJsonOption = {{"json"}, "", "Lists each line as a JSON object (JSON Lines)."};
const TCliOption kTrustKeyOption = {
    {"key"},
    "FILE|FINGERPRINT",
    "Trusts only this key: a file holding its public key (as 'lgr47 key --export' writes it), or its "
    "fingerprint (16 hex digits). A file sealed by any other key fails."};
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
  // The key is only read here, never made: checking files must not leave a key behind.
  std::optional<TSealKey> own;
  if (std::error_code ec; std::filesystem::exists(SealKeyFile(env.SettingsDir), ec))
    own = LoadOrCreateSealKey(env.SettingsDir);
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
    WriteOut(line + "\n");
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
      std::string trusted;
      if (std::error_code ec; std::filesystem::exists(SealKeyFile(env.SettingsDir), ec))
        if (const std::optional<TSealKey> key = LoadOrCreateSealKey(env.SettingsDir)) trusted = HexOf(key->Public);
      const TAuditCheck check = VerifyAuditLog(path, trusted);
      if (check.BrokenAt) {
        WriteOut(VisibleText(path) + ": the chain breaks at line " + std::to_string(*check.BrokenAt) + ": " +
                 check.Why + "\n");
        return ceNothing;
      }
      WriteOut(VisibleText(path) + ": " + std::to_string(check.Lines) + " lines, the chain holds\n");
      return ceOk;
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
     .Forms = {"verify [--key FILE|FINGERPRINT] FILE.log..."},
     .Summary = "Checks the seal of history files: sealed (with the key's fingerprint), modified (with the first "
                "range of records that differs), damaged (a trip block that cannot be read) or unsealed. Exit code "
                "0 only when every file is sealed, holds, and has nothing after its record that the seal does not "
                "cover.",
     .Options = {kTrustKeyOption},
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
     .Forms = {"audit [--verify] [--json]"},
     .Summary = "Lists the audit log of this installation (changes made to loggers, record sets saved, exported, "
                "printed and reported), or checks its chain.",
     .Options = {kVerifyChainOption, kAuditJsonOption},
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
  if (std::error_code ec; std::filesystem::exists(SealKeyFile(env.SettingsDir), ec))
    if (const std::optional<TSealKey> key = LoadOrCreateSealKey(env.SettingsDir)) log.SetSigner(AuditSignerOf(*key));
  return log;
}

bool AuditFileAction(const TCliEnv& env, const std::string& action, const std::string& file,
                     const std::optional<TTripInfo>& trip) {
  std::string error;
  if (AuditSetAction(CliAuditLog(env), action, file, trip, &error)) return true;
  WriteError(error);
  return false;
}

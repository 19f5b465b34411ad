#include "uCliEvidenceCmds.h"

#include <filesystem>
#include <optional>

#include "uCliOutput.h"
#include "uFileAccess.h"
#include "uFinishDownload.h"
#include "uHistoryFile.h"
#include "uSeal.h"

namespace {

const TCliOption kVerifyChainOption = {{"verify"}, "", "Checks the chain of the log instead of listing it."};
const TCliOption kAuditJsonOption = {{"json"}, "", "Lists each line as a JSON object (JSON Lines)."};

int RunVerify(const TCliArgs& args, const TCliEnv& env) {
  if (args.Arguments().isEmpty()) return UsageError(QStringLiteral("verify"), QStringLiteral("no history file given"));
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
      WriteError(e.what());
      exit = ceFile;
      continue;
    }
    std::optional<bool> ownKey;
    if (extra.Seal.State != TSealState::Unsealed && own) ownKey = IsOwnKey(extra.Seal, *own);
    std::string line = VisibleText(path) + ": " + SealStateText(extra.Seal, ownKey, rec.Values.size(), env.LangCode);
    if (extra.Seal.State == TSealState::Sealed && !extra.Seal.Source.empty())
      line += "; derived from the set sealed as " + extra.Seal.Source.substr(0, 16);
    WriteOut(line + "\n");
    if (extra.Seal.State != TSealState::Sealed && exit == ceOk) exit = ceNothing;
  }
  return exit;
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
      const TAuditCheck check = VerifyAuditLog(path);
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
     .Forms = {"verify FILE.log..."},
     .Summary = "Checks the seal of history files: sealed (with the key's fingerprint), modified (with the first "
                "range of records that differs) or unsealed. Exit code 0 only when every file is sealed and holds.",
     .Options = {},
     .Argument = "FILE.log",
     .ArgumentHelp = "The history files.",
     .Run = RunVerify},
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
  return TAuditLog(TAuditLog::FileIn(env.SettingsDir), env.ProgramVersion);
}

bool AuditFileAction(const TCliEnv& env, const std::string& action, const std::string& file,
                     const std::optional<TTripInfo>& trip) {
  std::string error;
  if (AuditSetAction(CliAuditLog(env), action, file, trip, &error)) return true;
  WriteError(error);
  return false;
}

#include "uCliRecordFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <cerrno>
#include <cstring>
#include <utility>

#include "uCliEnv.h"
#include "uCliEvidenceCmds.h"
#include "uCliOutput.h"
#include "uCliSignals.h"
#include "uFileAccess.h"
#include "uFileStore.h"
#include "uGridExport.h"
#include "uHistoryFile.h"
#include "uInstallationKey.h"
#include "uLangIniObj.h"
#include "uRecordGrid.h"
#include "uSaveSet.h"

namespace {

int RefuseExisting(const std::string& path, int langCode) {
  const std::string text = FileExistsText(langCode);
  WriteError(path + ": " + (text.empty() ? "exists" : text));
  return ceFile;
}

int RefuseWithReason(const std::string& path, int error) {
  WriteError(path + ": " + std::strerror(error));
  return ceFile;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::optional<TRecordFileKind> RecordFileKindOf(const std::string& path) {
  if (QString::fromStdString(path).endsWith(QLatin1String(".log"), Qt::CaseInsensitive))
    return TRecordFileKind::History;
  if (const std::optional<TExportType> type = ExportTypeOfName(path))
    return *type == TExportType::Csv ? TRecordFileKind::Csv : TRecordFileKind::Text;
  return std::nullopt;
}

TFiledSet FileRecordSet(TAnalyRec&& source, const std::string& name, const TTimeFilter& query, TFilingStats stats) {
  TFiledSet set;
  // The entry takes the measurements over: the values are where the reader put them, never copied.
  set.Entry = MakeEntry(std::move(source), name);
  const bool computed = stats == TFilingStats::Computed;
  // Opening shows every record; a query then recomputes over its span, so the times of the whole
  // set stay when the span holds no record.
  if (computed || !query.FilterActive) {
    set.Shown.Fill(set.Entry.Values, TTimeFilter{});
    if (computed) set.NoValue = ComputeStats(set.Entry, set.Shown);
  }
  if (query.FilterActive) {
    set.Shown.Fill(set.Entry.Values, query);
    if (computed) set.NoValue = ComputeStats(set.Entry, set.Shown);
  }
  return set;
}

int CheckOutputFile(const std::string& path, int langCode) {
  // A dangling link counts as taken too: writing through it would create a file elsewhere.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return RefuseExisting(path, langCode);
  if (errno != ENOENT) return RefuseWithReason(path, errno);
  // The reasons the writer would give at the end, given before the work starts.
  const std::string folder = FolderOf(path);
  if (::stat(folder.c_str(), &st) != 0) return RefuseWithReason(path, errno);
  if (!S_ISDIR(st.st_mode)) return RefuseWithReason(path, ENOTDIR);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return RefuseWithReason(path, errno);
  return ceOk;
}

int WriteRecordSet(const TFiledSet& set, const std::string& path, TRecordFileKind kind, const TCliEnv& env,
                   const char* auditAction) {
  // Ctrl-C or a kill waits until the file is whole or not there at all.
  const TDeferSignals defer;
  try {
    TSaveSetRequest request;
    request.Path = path;
    request.Set = &set.Entry;
    request.LangCode = env.LangCode;
    request.Mode = TSaveMode::KeepExisting;
    const TAuditLog trail = CliAuditLog(env);
    std::optional<TSealKey> key;
    std::optional<TRecordGridTexts> grid;
    if (kind == TRecordFileKind::History) {
      // Every history file the tool writes is sealed; without a key (a settings folder that
      // cannot be written) the records are still written, unsealed, rather than lost.
      TInstallationKey own = UseInstallationKey(env.SettingsDir, &trail);
      key = std::move(own.Key);
      request.KeyError = own.Error;
      request.Key = key ? &*key : nullptr;
    } else {
      const TLangIniObj defaults;
      const TLangIniObj& lang = env.Lang != nullptr ? *env.Lang : defaults;
      grid.emplace(set.Entry.Values, set.Shown.Positions, GridHeaderOf(lang, env.LangCode), env.DecimalSeparator);
      request.Kind = kind == TRecordFileKind::Csv ? TSetFileKind::Csv : TSetFileKind::Text;
      request.Grid = &*grid;
    }
    if (auditAction != nullptr) {
      request.Audit = &trail;
      request.AuditAction = auditAction;
    }
    const TSaveSetOutcome saved = SaveSet(request);
    if (saved.Unsealed) WriteError("the file is written unsealed: " + saved.UnsealedReason);
    if (saved.AuditFailed) WriteError(saved.AuditError);
  } catch (const EFileExists&) {
    return RefuseExisting(path, env.LangCode);
  } catch (const std::exception& e) {
    WriteError(e.what());
    return ceFile;
  }
  return ceOk;
}

std::string DamagedFileText(const TCliEnv& env) {
  const std::string text = env.Lang != nullptr ? env.Lang->logFileError : std::string();
  return text.empty() ? "Log File is Error,Unable to load" : text;
}

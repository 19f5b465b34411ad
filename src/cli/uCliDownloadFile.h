#pragma once

#include <optional>
#include <string>

#include "uAnalyRec.h"

struct TCliEnv;

/// What a download is written as, chosen by the output file's extension.
enum class TDownloadFileKind {
  History,  ///< ".log": the history file the program saves
  Csv,      ///< ".csv": the record grid as comma-separated values
  Text,     ///< ".txt": the record grid as fixed-width text
};

/// Kind of output for a file name (extension compared without regard to case); nullopt for others.
std::optional<TDownloadFileKind> DownloadFileKindOf(const std::string& path);

/// 0 when path can be created: it does not exist and its folder does; otherwise shows why and
/// returns 3. An existing file is refused with the program's own overwrite refusal.
int CheckOutputFile(const std::string& path, int langCode);

/// Writes a freshly downloaded record set as the program keeps it right after a download: named
/// and analysed as the chart window files it, then saved as a history file or exported as the
/// record grid. The set's measurements are taken over (moved), not copied. An existing file is
/// never replaced. Returns 0, or 3 after showing why.
int SaveDownloadedSet(TAnalyRec&& downloaded, const std::string& path, TDownloadFileKind kind, const TCliEnv& env);

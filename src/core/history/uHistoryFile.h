#pragma once

#include <string>

#include "uAnalyRec.h"

/// Data version of the record type stored in history files.
inline constexpr uint16_t kHistoryDataVersion = 1;

/// Reads a history file into rec; false when it is not a history file (header mismatch).
///
/// Raises EFileError when the file cannot be read and EStreamReadError when it is damaged;
/// rec is changed only on success.
bool LoadHistoryFile(const std::string& path, TAnalyRec& rec, int langCode);

/// Writes rec as a history file that must not exist yet (EFileExists otherwise), all or nothing.
void SaveHistoryFile(const std::string& path, const TAnalyRec& rec, int langCode);

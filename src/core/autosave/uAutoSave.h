#pragma once

#include <optional>
#include <string>

#include "uAnalyRec.h"
#include "uSeal.h"

// Every completed download is written to disk before it is shown: a history file in the logger's
// own folder under the auto-save folder, named as the download's record set, never overwriting.

/// The user's auto-save choice, kept in report.ini of the settings folder (section "autosave").
struct TAutoSaveSettings {
  bool Enabled = true;
  std::string Folder;  ///< empty: the layout's folder (TAppFolders::AutoSaveDir)
};

/// The auto-save choice of report.ini in settingsDir (on, the layout's folder, where it has none).
TAutoSaveSettings LoadAutoSaveSettings(const std::string& settingsDir);

/// Writes the auto-save choice to report.ini; false and *error on failure.
bool SaveAutoSaveSettings(const std::string& settingsDir, const TAutoSaveSettings& settings,
                          std::string* error = nullptr);

/// The folder of one logger's downloads under root: "<user name>-<serial>", made safe for a file
/// name (no separator, no leading dot), "logger" for a logger that gave neither.
std::string LoggerFolderOf(const std::string& root, const std::string& userName, const std::string& serial);

/// What an auto-save did.
struct TAutoSaveResult {
  bool Ok = false;
  std::string Path;   ///< the file written
  std::string Error;  ///< why nothing was written
  /// The records that are new since the newest earlier file of this logger, when this download
  /// repeats that file's records at its start (a logger still logging); none otherwise.
  std::optional<std::size_t> NewRecords;
  std::optional<TTripInfo> Trip;  ///< the trip block written, with its seal
};

/// Writes rec (with its trip block) into folder as baseName (".log" name), made unique with "_2",
/// "_3", ... when taken, all or nothing, sealed with key when given. The folder is made when
/// missing. Never raises: a failure is reported in the result.
TAutoSaveResult AutoSaveRecordSet(const std::string& folder, const std::string& baseName, const TAnalyRec& rec,
                                  int langCode, const TSealKey* key,
                                  std::optional<TTrailHead> trailHead = std::nullopt);

/// How many of rec's records are new against an earlier set of the same logger: the records after
/// the earlier ones when rec starts with them (same times and values), none when it does not.
std::optional<std::size_t> NewRecordsSince(const TAnalyRec& earlier, const TAnalyRec& rec);

/// The message when an auto-save failed, in the language of langCode (English for other codes).
std::string AutoSaveFailedText(const std::string& reason, int langCode);

/// The note of how many records a download adds to the logger's earlier file.
std::string NewRecordsText(std::size_t newRecords, std::size_t total, int langCode);

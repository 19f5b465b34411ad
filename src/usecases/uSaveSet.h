#pragma once

#include <optional>
#include <string>

#include "uAnalyRec.h"
#include "uAuditLog.h"
#include "uFileAccess.h"
#include "uRecordGrid.h"
#include "uSeal.h"

/// The kinds of file a record set is written as.
enum class TSetFileKind {
  History,  ///< the history file (.log), sealed with this installation's key when there is one
  Csv,      ///< the grid as CSV in the language's code page
  Text,     ///< the grid as fixed-width text in the language's code page
  Utf8Csv,  ///< the grid as CSV in UTF-8 for today's spreadsheets
};

/// One set to write, and where to record it.
struct TSaveSetRequest {
  std::string Path;                           ///< the file to write
  TSetFileKind Kind = TSetFileKind::History;  ///< what to write
  const TAnalyRec* Set = nullptr;             ///< the set; a history file writes it (its head as given)
  const TRecordGridTexts* Grid = nullptr;     ///< the rows to export, as the grid shows them (exports only)
  int LangCode = 0;                           ///< the language of the file's texts and code page
  TSaveMode Mode = TSaveMode::KeepExisting;   ///< an existing name: kept (EFileExists) or replaced
  const TSealKey* Key = nullptr;              ///< this installation's key; null: a history file goes unsealed
  std::string KeyError;                       ///< why there is no key
  /// What the check of the file the set was opened from found (none: a download). A set of a file
  /// that was no sound evidence is sealed as a copy that says so, inside its signed content.
  std::optional<TSealState> SourceVerdict;
  const TAuditLog* Audit = nullptr;  ///< the trail; null: nothing is recorded
  std::string AuditAction;           ///< the trail's name of the action ("save", "export")
};

/// What a written set left behind.
struct TSaveSetOutcome {
  std::optional<TTripInfo> Trip;  ///< the trip block a history file was written with
  bool Unsealed = false;          ///< a history file was written without a seal (UnsealedReason says why)
  std::string UnsealedReason;     ///< the key's error
  bool AuditFailed = false;       ///< the trail's line could not be written
  std::string AuditError;         ///< why
};

/// Writes a set as a history file or an export, all or nothing, and records it in the trail, the
/// same for the windows and the command line. A write that fails throws (EFileExists for a name
/// that is kept) and records nothing.
TSaveSetOutcome SaveSet(const TSaveSetRequest& request);

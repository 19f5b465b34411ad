#pragma once

#include <optional>
#include <string>

#include "uAnalyRec.h"
#include "uRecordSetAnalysis.h"
#include "uShownRecords.h"

struct TCliEnv;

/// What a record set is written as, chosen by the output file's extension.
enum class TRecordFileKind {
  History,  ///< ".log": the history file the program saves
  Csv,      ///< ".csv": the record grid as comma-separated values
  Text,     ///< ".txt": the record grid as fixed-width text
};

/// Kind of output for a file name (extension compared without regard to case); nullopt for others.
std::optional<TRecordFileKind> RecordFileKindOf(const std::string& path);

/// A record set as the chart window holds it once filed: its entry, the records on display and
/// the quantities they give no value.
struct TFiledSet {
  TAnalyRec Entry;        ///< the entry: name, measurements, statistics of the shown records
  TShownRecords Shown;    ///< the records on display
  TNoValueStats NoValue;  ///< quantities without any value among them
};

/// Whether filing a record set computes its statistics.
enum class TFilingStats {
  Computed,  ///< as the chart window files a set (history files and the statistics need them)
  Skipped,   ///< left 0: the record grid exports show the records only
};

/// Files a record set as the chart window files it: a new entry called name, every record shown,
/// the statistics computed; with an active query, then only the records of its span and their
/// statistics (with none in the span the times of the whole set stay). The measurements move
/// into the entry: copying them (48 MB for a million) would only add to the wait. With
/// TFilingStats::Skipped the entry's statistics and times stay 0 and NoValue marks nothing.
TFiledSet FileRecordSet(TAnalyRec&& source, const std::string& name, const TTimeFilter& query = {},
                        TFilingStats stats = TFilingStats::Computed);

/// ceOk when path can be created: nothing of that name exists (not even a dangling link) and its
/// folder can be written; otherwise shows why and returns ceFile. A name that is taken gets the
/// program's own overwrite refusal.
int CheckOutputFile(const std::string& path, int langCode);

/// Writes the shown records of a filed set as a history file or as the record grid export, all
/// or nothing and never over an existing file, and records it in the trail as auditAction (when
/// given); ceOk, or ceFile after showing why.
int WriteRecordSet(const TFiledSet& set, const std::string& path, TRecordFileKind kind, const TCliEnv& env,
                   const char* auditAction = nullptr);

/// The language's text for a history file that cannot be loaded (the English one when the
/// language file has none).
std::string DamagedFileText(const TCliEnv& env);

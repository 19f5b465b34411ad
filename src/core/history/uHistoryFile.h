#pragma once

#include <cstdint>
#include <string>

#include "uAnalyRec.h"
#include "uFileAccess.h"
#include "uSeal.h"
#include "uTripBlock.h"
#include "uValuesArrival.h"

/// Data version of the record type stored in history files.
inline constexpr uint16_t kHistoryDataVersion = 1;

/// Bytes a history file may hold after its record: room for the program's own block there.
inline constexpr uint64_t kMaxBytesAfterRecord = uint64_t{16} << 20;

/// A history file larger than the program reads: more measurements than kMaxRecordSetValues.
class EHistoryTooLarge : public EFileError {
 public:
  /// For path; afterRecord: the bytes after its record, not its measurements, are too many.
  explicit EHistoryTooLarge(const std::string& path, bool afterRecord = false);
  /// Whether the bytes after the record are too many (kMaxBytesAfterRecord).
  bool AfterRecord() const { return FAfterRecord; }

 private:
  bool FAfterRecord = false;
};

/// What a history file holds besides its record.
struct THistoryFileExtra {
  uint64_t UnknownBytes = 0;  ///< bytes after the record (and its trip block) that the program does not know
  TTripBlockRead Trip;        ///< the trip block after the record, if any (its content also in rec.Trip)
  TSealCheck Seal;            ///< whether the file's seal holds
  uint64_t RecordBytes = 0;   ///< the record's bytes at the file's start (before its trip block)
};

/// Reads a history file into rec; false when it is not a history file (header mismatch). A trip
/// block after the record fills rec.Trip; a damaged one is left out (extra->Trip says why) and never
/// stops the records from opening. The seal is checked (extra->Seal) only when extra is given; a
/// damaged block, or one of a version this program does not read, makes it TSealState::Damaged.
///
/// Raises EHistoryTooLarge, before reading the measurements, for a file with more than
/// kMaxRecordSetValues of them (or longer than such a record and kMaxBytesAfterRecord), and before
/// reading what follows the record when that is more than kMaxBytesAfterRecord; EFileError
/// when the file cannot be read and EStreamReadError when it is damaged; rec and *extra are
/// changed only on success.
///
/// With arrival the measurements are read in pieces that the watcher follows (TValuesArrival); on
/// success their block is rec's, on failure the watcher is abandoned before it is freed.
bool LoadHistoryFile(const std::string& path, TAnalyRec& rec, int langCode, THistoryFileExtra* extra = nullptr,
                     TValuesArrival* arrival = nullptr);

/// Writes rec as a history file all or nothing (one that exists is kept: EFileExists, unless mode
/// says otherwise): the record as the history file format has it, then rec.Trip's trip block when
/// it has one, sealed with key when one is given (a new seal with trailHead, the audit trail's
/// head now). Returns the trip block written (with its seal).
std::optional<TTripInfo> SaveHistoryFile(const std::string& path, const TAnalyRec& rec, int langCode,
                                         const TSealKey* key = nullptr, TSaveMode mode = TSaveMode::KeepExisting,
                                         std::optional<TTrailHead> trailHead = std::nullopt);

/// The message for a history file that is too large, in the language of langCode (English for
/// other codes).
std::string HistoryTooLargeText(const std::string& name, int langCode, bool afterRecord = false);

/// The notice for a history file with bytes after its record that the program does not know:
/// readings may be hidden there, and the program leaves the file as it is.
std::string UnknownBytesNotice(const std::string& name, uint64_t bytes, int langCode);

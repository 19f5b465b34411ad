#pragma once

#include <cstdint>
#include <future>
#include <optional>
#include <string>

#include "uAnalyRec.h"
#include "uAuditLog.h"
#include "uAutoSave.h"
#include "uLoggerSnapshot.h"
#include "uSeal.h"

/// What a finished download needs besides its records.
struct TDownloadContext {
  TLoggerSnapshot Logger;  ///< the logger as the session knows it at the end of the download
  double Now = 0;          ///< local date-time of the download's end
  int32_t UtcOffsetSeconds = 0;
  std::string TimeZone;              ///< the computer's time zone ("Europe/Berlin")
  std::string AutoSaveRoot;          ///< the auto-save folder; empty: auto-save is off
  int LangCode = 0;                  ///< language of the texts of the outcome
  const TSealKey* Key = nullptr;     ///< this installation's key; null: the file is written unsealed
  const TAuditLog* Audit = nullptr;  ///< the trail; null: nothing is recorded
};

/// Where a finished download is kept, once its auto-save has ended.
struct TDownloadOutcome {
  bool AutoSaveOff = false;            ///< nothing was to be saved (the user switched auto-save off)
  bool Saved = false;                  ///< the set is on disk at Path
  std::string Path;                    ///< the history file written
  std::string Note;                    ///< what to tell the user beside (new records, or why the save failed)
  std::optional<TTripInfo> SavedTrip;  ///< the trip block written, with its seal
  bool AuditFailed = false;            ///< an audit line could not be written
  std::string AuditError;              ///< why
};

/// A download's follow-up, the same for the windows and the command line: the set is stamped with
/// the logger's state at this moment (identity, configuration, offsets, clock difference), the
/// download is recorded in the trail, and a sealed copy is written into the logger's folder under
/// the auto-save folder while the caller shows or writes the set; Conclude waits for that copy and
/// records it.
class TDownloadFinish {
 public:
  /// Stamps rec, records the download and starts its auto-save on a worker.
  TDownloadFinish(TAnalyRec& rec, const TDownloadContext& context);
  ~TDownloadFinish();
  TDownloadFinish(const TDownloadFinish&) = delete;
  TDownloadFinish& operator=(const TDownloadFinish&) = delete;

  /// The set's name: the logger's name and the moment (RecordSetName).
  const std::string& Name() const { return FName; }
  /// The trip block the set was stamped with.
  const TTripInfo& Trip() const { return FTrip; }
  /// Waits for the auto-save, records it, and tells where the set is kept. Call once.
  TDownloadOutcome Conclude();

 private:
  void Audit(const std::string& action, const std::string& detail);

  TDownloadContext FContext;
  std::string FName;
  TTripInfo FTrip;
  std::size_t FRecords = 0;
  /// The auto-saved file and its record bytes' digest, worked out on the worker.
  struct TSavedCopy {
    TAutoSaveResult File;
    std::string RecordSha256;
  };
  std::future<TSavedCopy> FSaving;
  TDownloadOutcome FOutcome;
};

/// The trip block of a download from what the session knows of its logger, with the source of its
/// readings (the logger, or the program's emulator).
TTripInfo TripInfoOfSnapshot(const TLoggerSnapshot& logger, double downloadedAt, int32_t utcOffsetSeconds,
                             const std::string& timeZone);

/// Records an action on a set (download, save, export, report, print) in the trail, naming the
/// logger of its trip block when it has one.
/// The trail's head now, to be sealed into a file (nullopt when the trail has no signed head).
std::optional<TTrailHead> TrailHeadNow(const TAuditLog& audit);

/// Records a file just sealed (its record bytes' SHA-256 and its sealed trip) in the ledger beside
/// the trail; false and *error when the ledger cannot be written.
bool RecordInLedger(const TAuditLog& audit, const std::string& path, const std::string& recordSha256,
                    const TTripInfo& trip, std::string* error);

bool AuditSetAction(const TAuditLog& audit, const std::string& action, const std::string& detail,
                    const std::optional<TTripInfo>& trip, std::string* error = nullptr);

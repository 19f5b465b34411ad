#include "uFinishDownload.h"

#include <utility>

#include "uRecordSetName.h"
#include "uSealLedger.h"
#include "uTripReport.h"

TTripInfo TripInfoOfSnapshot(const TLoggerSnapshot& logger, double downloadedAt, int32_t utcOffsetSeconds,
                             const std::string& timeZone) {
  TTripInfo t = TripInfoOfDownload(logger.Info, logger.ClockReadAt, logger.Offsets ? &*logger.Offsets : nullptr,
                                   downloadedAt, utcOffsetSeconds, timeZone);
  t.Source = logger.Emulated ? "emulated" : "logger";
  return t;
}

std::optional<TTrailHead> TrailHeadNow(const TAuditLog& audit) {
  const std::optional<TAuditHeadNow> head = CurrentAuditHead(audit.Path());
  if (!head) return std::nullopt;
  return TTrailHead{head->Lines, head->LastHash};
}

bool RecordInLedger(const TAuditLog& audit, const std::string& path, const std::string& recordSha256,
                    const TTripInfo& trip, std::string* error) {
  // Only a seal just made or checked with the key counts; nothing else is "sealed here".
  if (!trip.Seal || recordSha256.empty()) return true;
  return RecordSealedFile(audit, {{}, path, trip.Serial, recordSha256, trip.Seal->Digest}, error);
}

bool AuditSetAction(const TAuditLog& audit, const std::string& action, const std::string& detail,
                    const std::optional<TTripInfo>& trip, std::string* error) {
  TAuditEntry e;
  e.Action = action;
  e.Result = "ok";
  e.Detail = detail;
  if (trip) {
    e.Serial = trip->Serial;
    e.Model = trip->Model;
  }
  return audit.Append(e, error);
}

TDownloadFinish::TDownloadFinish(TAnalyRec& rec, const TDownloadContext& context) : FContext(context) {
  FTrip = TripInfoOfSnapshot(context.Logger, context.Now, context.UtcOffsetSeconds, context.TimeZone);
  rec.Trip = FTrip;
  FRecords = rec.Values.size();
  FName = RecordSetName(rec.DeviceName, context.Now);
  // Made-up readings are never recorded as a logger's.
  Audit("download", std::to_string(FRecords) + " records" + (context.Logger.Emulated ? ", emulated" : ""));
  if (context.AutoSaveRoot.empty()) {
    FOutcome.AutoSaveOff = true;
    return;
  }
  // Filed under the logger's own folder; a logger that gave no name is filed by the set's.
  const std::string folder =
      LoggerFolderOf(context.AutoSaveRoot, FTrip.UserName.empty() ? rec.DeviceName : FTrip.UserName, FTrip.Serial);
  // The copy is written on a worker while the caller shows the set.
  // The trail's head as it is now is sealed with the copy: the trail can never be cut below it.
  std::optional<TTrailHead> head = context.Audit != nullptr ? TrailHeadNow(*context.Audit) : std::nullopt;
  FSaving = std::async(std::launch::async, [copy = rec, folder, name = FName, lang = context.LangCode,
                                            key = context.Key, head = std::move(head)]() mutable {
    TSavedCopy saved{AutoSaveRecordSet(folder, name, copy, lang, key, std::move(head)), {}};
    if (saved.File.Ok && key != nullptr) saved.RecordSha256 = RecordBytesSha256(copy, lang);
    return saved;
  });
}

TDownloadFinish::~TDownloadFinish() {
  if (FSaving.valid()) FSaving.wait();
}

TDownloadOutcome TDownloadFinish::Conclude() {
  if (!FSaving.valid()) return FOutcome;
  const TSavedCopy copy = FSaving.get();
  const TAutoSaveResult& saved = copy.File;
  if (!saved.Ok) {
    FOutcome.Note = AutoSaveFailedText(saved.Error, FContext.LangCode);
    return FOutcome;
  }
  FOutcome.Saved = true;
  FOutcome.Path = saved.Path;
  FOutcome.SavedTrip = saved.Trip;
  if (saved.NewRecords) FOutcome.Note = NewRecordsText(*saved.NewRecords, FRecords, FContext.LangCode);
  if (FContext.Audit != nullptr && saved.Trip &&
      !RecordInLedger(*FContext.Audit, saved.Path, copy.RecordSha256, *saved.Trip, &FOutcome.AuditError))
    FOutcome.AuditFailed = true;
  Audit("auto-save", FContext.Key == nullptr ? saved.Path + " (saved unsealed: no key)" : saved.Path);
  return FOutcome;
}

void TDownloadFinish::Audit(const std::string& action, const std::string& detail) {
  std::string error;
  if (FContext.Audit == nullptr || AuditSetAction(*FContext.Audit, action, detail, FTrip, &error)) return;
  FOutcome.AuditFailed = true;
  FOutcome.AuditError = error;
}

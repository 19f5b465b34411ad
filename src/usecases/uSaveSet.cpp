#include "uSaveSet.h"

#include <stdexcept>
#include <string_view>

#include "uFinishDownload.h"
#include "uGridExport.h"
#include "uHistoryFile.h"

TSaveSetOutcome SaveSet(const TSaveSetRequest& r) {
  if (r.Set == nullptr) throw std::invalid_argument("no record set to write");
  TSaveSetOutcome outcome;
  switch (r.Kind) {
    case TSetFileKind::History: {
      // Records that were no sound evidence are sealed as a copy that names its source's verdict:
      // Save can never turn them into plainly sealed ones.
      const std::string verdict = r.SourceVerdict ? ProvenanceVerdict(*r.SourceVerdict) : std::string();
      std::optional<TAnalyRec> copy;
      if (!verdict.empty() && r.Key != nullptr) {
        copy = *r.Set;
        TTripInfo trip = copy->Trip.value_or(TTripInfo{});
        if (!trip.DerivedFrom) trip.DerivedFrom = TProvenance{trip.Seal ? trip.Seal->Digest : std::string(), verdict};
        trip.Seal.reset();
        copy->Trip = std::move(trip);
      }
      // The records are kept rather than lost when there is no key: written unsealed, and said so.
      const TAnalyRec& written = copy ? *copy : *r.Set;
      outcome.Trip = SaveHistoryFile(r.Path, written, r.LangCode, r.Key, TSaveMode::KeepExisting,
                                     r.Audit != nullptr ? TrailHeadNow(*r.Audit) : std::nullopt);
      outcome.Unsealed = r.Key == nullptr;
      if (outcome.Unsealed) outcome.UnsealedReason = r.KeyError;
      if (r.Audit != nullptr && r.Key != nullptr && outcome.Trip && outcome.Trip->Seal &&
          !RecordInLedger(*r.Audit, r.Path, RecordBytesSha256(written, r.LangCode), *outcome.Trip, &outcome.AuditError))
        outcome.AuditFailed = true;
      break;
    }
    case TSetFileKind::Csv:
    case TSetFileKind::Text:
      if (r.Grid == nullptr) throw std::invalid_argument("no rows to export");
      ExportGrid(r.Path, *r.Grid, r.Kind == TSetFileKind::Text ? TExportType::Text : TExportType::Csv, r.LangCode,
                 r.Mode);
      break;
    case TSetFileKind::Utf8Csv: {
      if (r.Grid == nullptr) throw std::invalid_argument("no rows to export");
      const std::string bytes = GridToUtf8Csv(*r.Grid, ListSeparatorOf(r.Grid->DecimalSeparator()));
      SaveFileAtomic(r.Path, std::string_view(bytes), r.Mode);
      break;
    }
  }
  // A history file written without a seal says so in the trail, with the reason.
  const std::string detail = outcome.Unsealed ? r.Path + " (saved unsealed: " + r.KeyError + ")" : r.Path;
  if (r.Audit != nullptr && !AuditSetAction(*r.Audit, r.AuditAction, detail, r.Set->Trip, &outcome.AuditError))
    outcome.AuditFailed = true;
  return outcome;
}

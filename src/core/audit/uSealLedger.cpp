/*
 * Keeps one line per sealed file in a chained log of its own beside the trail, and finds an entry
 * back by its record digest. Both digests are stored as changes with empty old values, and the
 * search rebuilds the entry from them.
 */
#include "uSealLedger.h"

#include <filesystem>

namespace {

constexpr char kAction[] = "sealed";
constexpr char kRecordField[] = "recordSha256";
constexpr char kSealField[] = "sealDigest";

}  // namespace

std::string SealLedgerFileOf(const std::string& auditPath) {
  return (std::filesystem::path(auditPath).parent_path() / kSealLedgerName).string();
}

bool RecordSealedFile(const TAuditLog& trail, const TLedgerEntry& entry, std::string* error) {
  TAuditEntry line;
  line.Action = kAction;
  line.Serial = entry.Serial;
  // The digests are kept as fields "recorded": the ledger's lines read like the trail's.
  line.Changes = {{kRecordField, "", entry.RecordSha256}, {kSealField, "", entry.SealDigest}};
  line.Result = "ok";
  line.Detail = entry.File;
  return trail.Beside(kSealLedgerName).Append(line, error);
}

std::optional<TLedgerEntry> FindSealedRecords(const std::string& ledgerPath, const std::string& recordSha256) {
  if (recordSha256.empty()) return std::nullopt;
  for (const TAuditLine& l : ReadAuditLinesWith(ledgerPath, recordSha256)) {
    if (l.Entry.Action != kAction) continue;
    TLedgerEntry e{l.Time, l.Entry.Detail, l.Entry.Serial, {}, {}};
    for (const TAuditChange& c : l.Entry.Changes) {
      if (c.Field == kRecordField) e.RecordSha256 = c.New;
      if (c.Field == kSealField) e.SealDigest = c.New;
    }
    // A text match may name the digest somewhere else, such as the seal digest or the file name.
    // Only an equal recordSha256 counts, and the first line in file order wins.
    if (e.RecordSha256 == recordSha256) return e;
  }
  return std::nullopt;
}

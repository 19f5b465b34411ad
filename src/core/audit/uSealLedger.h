#pragma once

#include <optional>
#include <string>
#include <vector>

#include "uAuditLog.h"

// The ledger of sealed files: a line for every history file this installation sealed, in a chained
// log of its own beside the audit trail ("sealed.jsonl", with its signed head "sealed.head"). Each
// line names the SHA-256 of the file's record bytes, so records whose seal was taken off (the
// trip block cut away) are still known as sealed here, and when.

/// The ledger's file name beside the trail.
inline constexpr char kSealLedgerName[] = "sealed.jsonl";

/// One sealed file, as the ledger has it.
struct TLedgerEntry {
  std::string Time;          ///< when it was sealed, UTC "yyyy-MM-ddTHH:mm:ssZ"
  std::string File;          ///< the file it was written as
  std::string Serial;        ///< the logger's serial, when known
  std::string RecordSha256;  ///< SHA-256 of the record's bytes (hex)
  std::string SealDigest;    ///< the seal's digest (hex)
};

/// Full path of the ledger beside the audit trail at auditPath.
std::string SealLedgerFileOf(const std::string& auditPath);

/// Records a sealed file in the ledger beside trail (same program and signer); false and *error
/// when it cannot be written.
bool RecordSealedFile(const TAuditLog& trail, const TLedgerEntry& entry, std::string* error = nullptr);

/// The ledger's entry for records of recordSha256 (the first one sealed), read a piece at a time;
/// nullopt when the ledger does not know them or is not there. Raises EFileError when it cannot
/// be read.
std::optional<TLedgerEntry> FindSealedRecords(const std::string& ledgerPath, const std::string& recordSha256);

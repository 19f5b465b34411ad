/*
 * Opens a history file and works out what the user should be told about it. OpenHistoryFile loads
 * the set, turns each kind of failure into a message, checks whether the seal's key is this
 * installation's, then passes the seal check to AskLedgers before gathering notices. AskLedgers
 * hashes the file's first recordBytes bytes and walks the ledgers in the given order. The first
 * existing ledger whose chain verifies and that knows the hash fills in when and as what the
 * records were sealed.
 */
#include "uOpenHistoryFile.h"

#include <unistd.h>

#include <exception>
#include <filesystem>

#include "uFileAccess.h"
#include "uFileStream.h"
#include "uSealLedger.h"
#include "uTripBlock.h"

void AskLedgers(TSealCheck& check, const std::string& path, uint64_t recordBytes,
                const std::vector<std::string>& ledgers, std::string* unreadable) {
  // Only records without a seal to check are looked up, and only then are their bytes hashed.
  if (ledgers.empty() || (check.State != TSealState::Unsealed && check.State != TSealState::Damaged)) return;
  try {
    // The struct's destructor closes the descriptor, so it is released both after hashing and when
    // hashing throws.
    const struct TFd {
      int Fd;
      ~TFd() { ::close(Fd); }
    } file{OpenFileForReading(path)};
    TFileStream stream(file.Fd);
    check.RecordSha256 = RecordBytesSha256(stream, recordBytes);
  } catch (const std::exception& e) {
    // Without the records' hash no ledger can be asked, so the ledger loop is skipped.
    if (unreadable != nullptr) *unreadable = e.what();
    return;
  }
  for (const std::string& ledger : ledgers) {
    try {
      // A ledger is believed only while its chain and signed head hold.
      if (std::error_code ec; !std::filesystem::exists(ledger, ec)) continue;
      if (const TAuditCheck chain = VerifyAuditLog(ledger); chain.BrokenAt) {
        if (unreadable != nullptr)
          *unreadable =
              ledger + ": not used, its chain breaks at line " + std::to_string(*chain.BrokenAt) + ": " + chain.Why;
        continue;
      }
      // A Damaged file keeps its state here but still gains SealedOn and SealedAs.
      const std::optional<TLedgerEntry> e = FindSealedRecords(ledger, check.RecordSha256);
      if (!e) continue;
      check.SealedOn = e->Time;
      check.SealedAs = e->File;
      // A file whose block is gone but whose records were sealed had its seal taken off.
      if (check.State == TSealState::Unsealed) check.State = TSealState::Removed;
      return;
    } catch (const std::exception& e) {
      // Each failing ledger overwrites *unreadable, so only the last reason reaches the caller;
      // the loop goes on to the next ledger.
      if (unreadable != nullptr) *unreadable = e.what();
    }
  }
}

TOpenedFile OpenHistoryFile(const std::string& path, const std::string& name, int langCode, const TSealKey* ownKey,
                            const std::string& damagedText, TValuesArrival* arrival,
                            const std::vector<std::string>& ledgers) {
  TOpenedFile out;
  const std::string damaged = name + ": " + damagedText;
  try {
    // Ok is assigned only when LoadHistoryFile returns, so it stays false whenever the load
    // throws.
    out.Ok = LoadHistoryFile(path, out.Set, langCode, &out.Extra, arrival);
    if (!out.Ok) out.Error = damaged;
  } catch (const EHistoryTooLarge& e) {
    out.Error = HistoryTooLargeText(name, langCode, e.AfterRecord());
  } catch (const EFileError& e) {
    out.Error = e.what();  // cannot be opened: the system's reason
  } catch (const std::exception&) {
    out.Error = damaged;  // damaged or cut short
  }
  if (!out.Ok) return out;
  // OwnKey stays empty when no key was given or the file's seal names no public key.
  if (ownKey != nullptr && !out.Extra.Seal.PublicKey.empty()) out.OwnKey = IsOwnKey(out.Extra.Seal, *ownKey);
  std::string unreadable;
  // The seal check is passed in place, so a ledger hit can turn its state from Unsealed to Removed
  // before the caller sees it.
  AskLedgers(out.Extra.Seal, path, out.Extra.RecordBytes, ledgers, &unreadable);
  if (!unreadable.empty()) out.Notices.push_back(unreadable);
  const TTripBlockStatus trip = out.Extra.Trip.Status;
  if (trip == TTripBlockStatus::Damaged || trip == TTripBlockStatus::Unknown)
    out.Notices.push_back(TripBlockNotice(name, out.Extra.Trip, langCode));
  if (out.Extra.UnknownBytes > 0) out.Notices.push_back(UnknownBytesNotice(name, out.Extra.UnknownBytes, langCode));
  return out;
}

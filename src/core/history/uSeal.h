#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "uAnalyRec.h"

class TStream;

// The seal of a history file (scheme "lgr47-seal-2"), kept in its trip block:
//
//   digest    = SHA-256( "lgr47-seal-2"
//                        || the record's bytes before its measurements
//                        || SHA-256 of each run of 1,024 measurements (48 bytes each), in order
//                        || the record's bytes after its measurements
//                        || the trip block's whole content, every member known or not, without
//                           the seal's digest and signature, in canonical JSON )
//   signature = Ed25519 signature of the digest by the installation's key
//
// Seals of the first scheme ("lgr47-seal-1": the same, but over the known members without the
// seal) are still checked as they were made.
//
// The digests of the runs are kept in the seal too, so a check names the first run of records
// that differs. Keys, signatures and fingerprints are libsodium's; the digests are OpenSSL's
// SHA-256 (it uses the processor's SHA extensions).

/// Bytes of a history record after its measurements (model, count, the two names).
inline constexpr uint64_t kRecordTailBytes = 52;

/// Measurements per run of the seal's digest.
inline constexpr std::size_t kSealRunRecords = 1024;

/// The key pair of this installation.
struct TSealKey {
  std::array<uint8_t, 64> Secret{};
  std::array<uint8_t, 32> Public{};
};

/// Full path of the installation's key in settingsDir ("seal.key").
std::string SealKeyFile(const std::string& settingsDir);

/// The installation's key from "seal.key" in settingsDir, made (0600) on first use (*created says
/// so); nullopt and *error when it can neither be read nor made.
std::optional<TSealKey> LoadOrCreateSealKey(const std::string& settingsDir, std::string* error = nullptr,
                                            bool* created = nullptr);

/// The installation's key when "seal.key" in settingsDir exists, read and never made: reading or
/// checking files must not leave a key behind. nullopt (and *error when it cannot be read) else.
std::optional<TSealKey> ExistingSealKey(const std::string& settingsDir, std::string* error = nullptr);

/// A public key (32 bytes) of its text: 64 hex digits, perhaps with blanks and a line end around.
std::optional<std::array<uint8_t, 32>> PublicKeyOfText(const std::string& text);

/// The first 16 hex digits of SHA-256 of a public key (hex): how a key is named to people.
std::string KeyFingerprint(const std::string& publicKeyHex);

/// The hash of a record's bytes as the seal takes it, fed in order with the bytes of the record.
class TSealHasher {
 public:
  /// A hasher for a record whose measurements take valueBytes bytes from valuesOffset, for a seal
  /// of scheme (empty: the current one).
  TSealHasher(uint64_t valuesOffset, uint64_t valueBytes, const std::string& scheme = {});
  ~TSealHasher();
  TSealHasher(const TSealHasher&) = delete;
  TSealHasher& operator=(const TSealHasher&) = delete;

  /// The next bytes of the record.
  void Update(const uint8_t* bytes, std::size_t count);
  /// The digest with the trip block's content (without the seal) after the record; the digests of
  /// the runs in RunDigests().
  std::array<uint8_t, 32> Finish(const std::string& content);
  /// The digests of the runs of measurements, hex.
  const std::vector<std::string>& RunDigests() const { return FRuns; }

 private:
  struct TImpl;
  TImpl* F;
  std::vector<std::string> FRuns;
};

/// What a check of a set's seal found.
enum class TSealState {
  Unsealed,  ///< no trip block, or one without a seal
  Sealed,    ///< the digest and the signature hold
  Modified,  ///< the digest or the signature does not hold
  Damaged,   ///< a trip block is there but cannot be read (cut short, wrong checksum or version): its
             ///< seal, if it had one, cannot be checked, so the file is no evidence as it stands
  Removed,   ///< no seal, but a ledger of sealed files knows these very record bytes: the seal was
             ///< taken off a sealed file
};

/// The result of a seal check.
struct TSealCheck {
  TSealState State = TSealState::Unsealed;
  std::string Fingerprint;               ///< of the key that signed (when there is a seal)
  std::string PublicKey;                 ///< that key (hex)
  std::optional<uint64_t> FirstChanged;  ///< first record (0-based) of the first run that differs
  std::string Source;                    ///< the digest of the set this one was derived from (hex)
  std::string Problem;                   ///< why the trip block is damaged (English)
  std::string DerivedFrom;               ///< a sealed copy's source verdict ("modified", ...; empty: none)
  std::string RecordSha256;              ///< SHA-256 of the record's bytes (hex), when a ledger was asked
  std::string SealedOn;                  ///< when a ledger says these record bytes were sealed (UTC)
  std::string SealedAs;                  ///< the file they were sealed as then
};

/// Whether a check found the file's evidence broken: its records differ from their seal, or its
/// trip block cannot be read.
inline bool SealBroken(const TSealCheck& check) {
  return check.State == TSealState::Modified || check.State == TSealState::Damaged ||
         check.State == TSealState::Removed ||
         (check.State == TSealState::Sealed && (check.DerivedFrom == "modified" || check.DerivedFrom == "damaged"));
}

/// Whether a check found the file to be evidence: sealed, holding, and no copy of records that
/// were not (a copy of unsealed records holds its seal but proves no more than they did).
inline bool SealIsEvidence(const TSealCheck& check) {
  return check.State == TSealState::Sealed && check.DerivedFrom.empty();
}

/// The name a seal state is kept under in a copy's provenance: "modified", "damaged", "unsealed",
/// "seal-removed" (empty for sealed: a sound source needs no word).
std::string ProvenanceVerdict(TSealState state);

/// The trip block of rec sealed for saving: its seal is kept when it still holds for what is
/// written, otherwise made anew with key (with trailHead, the audit trail's head then), naming the
/// digest of the seal it had as its source.
TTripInfo SealedTrip(const TAnalyRec& rec, int langCode, const TSealKey& key,
                     std::optional<TTrailHead> trailHead = std::nullopt);

/// SHA-256 (hex) of a record's bytes as SaveHistoryFile writes them (langCode, the history file
/// options): what `sha256sum` gives for the file's first bytes up to its trip block.
std::string RecordBytesSha256(const TAnalyRec& rec, int langCode);

/// SHA-256 (hex) of the first recordEnd bytes of stream.
std::string RecordBytesSha256(TStream& stream, uint64_t recordEnd);

/// Checks the seal of a record read from stream, whose first recordEnd bytes are the record.
TSealCheck CheckSeal(const TAnalyRec& rec, TStream& stream, uint64_t recordEnd);

/// Whether a check's key is key.
inline bool IsOwnKey(const TSealCheck& check, const TSealKey& key);

/// How a set's seal state is named to people: "sealed" with the key's fingerprint and, when
/// ownKey is known, whether it is this installation's; "modified" with the first records that
/// differ (of count); "damaged" with why the block cannot be read; "seal removed" with when and
/// as what the ledger says the records were sealed; "unsealed: not evidence". In the language of
/// langCode (English for other codes).
std::string SealStateText(const TSealCheck& check, std::optional<bool> ownKey, uint64_t count, int langCode);

/// Lower-case hex of bytes.
std::string HexOf(std::span<const uint8_t> bytes);

/// Lower-case hex of bytes (declared above).
inline bool IsOwnKey(const TSealCheck& check, const TSealKey& key) {
  return !check.PublicKey.empty() && check.PublicKey == HexOf(key.Public);
}

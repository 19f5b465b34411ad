/*
 * Seals history records and checks those seals. To be hashed, a record is written through a stream
 * that passes its bytes straight to a TSealHasher. The hasher hashes each run of measurements on
 * its own and folds those run digests, with the bytes around the measurements and the trip
 * content, into one SHA-256 digest, which an Ed25519 key then signs. SealedTrip keeps a seal that
 * still holds for what would be written, or builds a fresh one; CheckSeal reads the file's record
 * bytes again and recomputes the digest. SealStateText turns the result into English, traditional
 * or simplified Chinese.
 */
#include "uSeal.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>

#include "uFileAccess.h"
#include "uHistoryFile.h"
#include "uMemStream.h"
#include "uQvDynamic.h"
#include "uTripBlock.h"

namespace {

// The first scheme's digest covered only the members this program knew, without the seal; files
// sealed so still check by it. New seals are of the second, over the whole block.
constexpr char kSchemeKnownMembers[] = "lgr47-seal-1";
// The scheme name is the first thing fed to the top digest, so a digest made under one scheme does
// not match when recomputed under the other.
constexpr char kScheme[] = "lgr47-seal-2";
// With the 48-byte measurements the header describes, one run is 49,152 bytes.
constexpr std::size_t kRunBytes = kSealRunRecords * sizeof(TAnalyValueRec);

// sodium_init runs once, at the first call; later calls return its cached result.
bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Gives nullopt unless hex has exactly 2 × size digits and all of them decode; for example, a
// 32-byte key needs 64 digits. The used check rejects input that decoding stopped short of.
std::optional<std::vector<uint8_t>> BytesOfHex(const std::string& hex, std::size_t size) {
  if (hex.size() != size * 2) return std::nullopt;
  std::vector<uint8_t> out(size);
  std::size_t used = 0;
  if (sodium_hex2bin(out.data(), out.size(), hex.data(), hex.size(), nullptr, &used, nullptr) != 0 || used != size)
    return std::nullopt;
  return out;
}

// The trip content the digest of a seal of scheme covers: for the first scheme, the known members
// without the seal; for the second, the whole block but the digest and the signature.
std::string SealedContent(const TTripInfo& trip, const std::string& scheme) {
  // Works on a copy so the caller's trip is untouched. The first scheme hashes the JSON of the
  // known members with the seal, unknown members and trail head removed.
  TTripInfo t = trip;
  if (scheme == kSchemeKnownMembers) {
    t.Seal.reset();
    t.Unknown.clear();
    t.TrailHead.reset();
    return TripInfoJson(t);
  }
  return CanonicalTripContent(t);
}

// A stream that only feeds the bytes written to it to feed: a record is written through it to be
// hashed, without being kept.
class TFeedStream : public TStream {
 public:
  // Seek and SetSize do nothing and Size follows the bytes written, so a record must be written
  // with preallocate false, as both callers here do.
  explicit TFeedStream(std::function<void(const uint8_t*, std::size_t)> feed) : FFeed(std::move(feed)) {}
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void* buffer, std::size_t count) override {
    FFeed(static_cast<const uint8_t*>(buffer), count);
    FPos += count;
    return count;
  }
  uint64_t Position() const override { return FPos; }
  void Seek(uint64_t) override {}
  uint64_t Size() const override { return FPos; }
  void SetSize(uint64_t) override {}

 private:
  std::function<void(const uint8_t*, std::size_t)> FFeed;
  uint64_t FPos = 0;
};

}  // namespace

// One extra byte holds the terminating NUL that sodium_bin2hex writes; it is dropped afterwards.
// An empty span gives an empty string.
std::string HexOf(std::span<const uint8_t> bytes) {
  std::string out(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes.data(), bytes.size());
  out.pop_back();
  return out;
}

// The hex text is hashed as given, not the decoded key, and the first 16 digits (8 bytes) are
// kept. Returns empty when libsodium cannot start.
std::string KeyFingerprint(const std::string& publicKeyHex) {
  if (!SodiumReady()) return {};
  std::array<uint8_t, crypto_hash_sha256_BYTES> h{};
  crypto_hash_sha256(h.data(), reinterpret_cast<const unsigned char*>(publicKeyHex.data()), publicKeyHex.size());
  return HexOf(h).substr(0, 16);
}

std::string SealKeyFile(const std::string& settingsDir) {
  return (std::filesystem::path(settingsDir) / "seal.key").string();
}

std::optional<TSealKey> LoadOrCreateSealKey(const std::string& settingsDir, std::string* error, bool* created) {
  if (!SodiumReady()) {
    if (error) *error = "the cryptography library could not start";
    return std::nullopt;
  }
  // One installation, one key: two programs starting together must not make two.
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  const std::string path = SealKeyFile(settingsDir);
  TSealKey key;
  std::error_code ec;
  // An existing file is only read, never replaced. Content that does not begin with 128 hex digits
  // gives an error, not a new key.
  if (std::filesystem::exists(path, ec)) {
    try {
      // Only the first 128 characters are used: the 64-byte secret in hex. A line end or anything
      // after it is ignored.
      const std::vector<uint8_t> text = ReadFileBytes(path, 1024);
      const std::string hex(text.begin(),
                            text.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(text.size(), 128)));
      const auto secret = BytesOfHex(hex, 64);
      if (!secret) {
        if (error) *error = path + ": not a seal key";
        return std::nullopt;
      }
      std::copy(secret->begin(), secret->end(), key.Secret.begin());
      // An Ed25519 secret key carries its public half, so only the secret is saved and the public
      // key is derived again on load.
      crypto_sign_ed25519_sk_to_pk(key.Public.data(), key.Secret.data());
      return key;
    } catch (const std::exception& e) {
      if (error) *error = e.what();
      return std::nullopt;
    }
  }
  // A key pair is made only when no key file exists.
  crypto_sign_keypair(key.Public.data(), key.Secret.data());
  try {
    MakeOwnFolders(settingsDir, ec);
    // KeepExisting makes the save fail with EFileExists instead of overwriting a key written in
    // the meantime. The file is written readable by the owner only.
    SaveFileAtomic(path, HexOf(key.Secret) + "\n", TSaveMode::KeepExisting, TFileAccess::OwnerOnly);
  } catch (const EFileExists&) {
    // Another program made it meanwhile: that one is the installation's.
    return LoadOrCreateSealKey(settingsDir, error);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
  // created is set only on this path and left as it was otherwise, so the caller must initialise
  // it.
  if (created) *created = true;
  return key;
}

// A failed existence check counts as no key, so checking a file never creates one.
std::optional<TSealKey> ExistingSealKey(const std::string& settingsDir, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::exists(SealKeyFile(settingsDir), ec)) return std::nullopt;
  return LoadOrCreateSealKey(settingsDir, error);
}

// Sealed maps to an empty string, the same value SealIsEvidence reads as a sound source.
std::string ProvenanceVerdict(TSealState state) {
  switch (state) {
    case TSealState::Modified:
      return "modified";
    case TSealState::Damaged:
      return "damaged";
    case TSealState::Unsealed:
      return "unsealed";
    case TSealState::Removed:
      return "seal-removed";
    case TSealState::Sealed:
      break;
  }
  return {};
}

// Surrounding blanks and line ends are trimmed; text made only of blanks gives nullopt.
std::optional<std::array<uint8_t, 32>> PublicKeyOfText(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::nullopt;
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  const std::string hex = text.substr(first, last - first + 1);
  if (hex.size() != 64) return std::nullopt;
  const auto bytes = BytesOfHex(hex, 32);
  if (!bytes) return std::nullopt;
  std::array<uint8_t, 32> key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

// SHA-256 through OpenSSL: its implementation uses the processor's SHA extensions, several times
// faster than a portable one over the megabytes of a large record. The signature stays libsodium's.
struct TSealHasher::TImpl {
  // Top takes the scheme name, the bytes outside the measurements, each run's digest and finally
  // the content. Run hashes one run at a time. Pos counts the record bytes fed so far and RunFill
  // the bytes of the current run.
  EVP_MD_CTX* Top = EVP_MD_CTX_new();
  EVP_MD_CTX* Run = EVP_MD_CTX_new();
  uint64_t ValuesOffset = 0, ValuesEnd = 0, Pos = 0;
  std::size_t RunFill = 0;
  ~TImpl() {
    EVP_MD_CTX_free(Top);
    EVP_MD_CTX_free(Run);
  }
};

namespace {

// Fetched once and kept for the whole program.
const EVP_MD* Sha256() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}

}  // namespace

// The measurements occupy [valuesOffset, ValuesEnd); an empty scheme means kScheme.
TSealHasher::TSealHasher(uint64_t valuesOffset, uint64_t valueBytes, const std::string& scheme) : F(new TImpl) {
  SodiumReady();
  F->ValuesOffset = valuesOffset;
  F->ValuesEnd = valuesOffset + valueBytes;
  EVP_DigestInit_ex2(F->Top, Sha256(), nullptr);
  const std::string& name = scheme.empty() ? std::string(kScheme) : scheme;
  EVP_DigestUpdate(F->Top, name.data(), name.size());
  EVP_DigestInit_ex2(F->Run, Sha256(), nullptr);
}

TSealHasher::~TSealHasher() {
  delete F;
}

// Each pass takes the smaller of what is left and the distance to the next boundary (start of
// measurements, end of a run, end of measurements), so callers may feed chunks of any size. For
// example, 2,500 measurements give runs of 49,152, 49,152 and 21,696 bytes, and three run digests.
void TSealHasher::Update(const uint8_t* bytes, std::size_t count) {
  TImpl& f = *F;
  // A finished run's 32 raw digest bytes go into Top, and its hex goes into FRuns. Run is then
  // restarted.
  auto endRun = [&] {
    std::array<uint8_t, 32> d{};
    EVP_DigestFinal_ex(f.Run, d.data(), nullptr);
    EVP_DigestUpdate(f.Top, d.data(), d.size());
    FRuns.push_back(HexOf(d));
    EVP_DigestInit_ex2(f.Run, Sha256(), nullptr);
    f.RunFill = 0;
  };
  while (count > 0) {
    std::size_t n = count;
    if (f.Pos < f.ValuesOffset) {
      n = static_cast<std::size_t>(std::min<uint64_t>(n, f.ValuesOffset - f.Pos));
      EVP_DigestUpdate(f.Top, bytes, n);
    } else if (f.Pos < f.ValuesEnd) {
      n = static_cast<std::size_t>(std::min<uint64_t>({n, f.ValuesEnd - f.Pos, kRunBytes - f.RunFill}));
      EVP_DigestUpdate(f.Run, bytes, n);
      f.RunFill += n;
      // The last run closes at the end of the measurements even when it is short. With no
      // measurements, no run and no run digest exist.
      if (f.RunFill == kRunBytes || f.Pos + n == f.ValuesEnd) endRun();
    } else {
      EVP_DigestUpdate(f.Top, bytes, n);
    }
    f.Pos += n;
    bytes += n;
    count -= n;
  }
}

// The content is hashed last. Top is finalised here, so a hasher gives one digest, though
// RunDigests can still be read afterwards.
std::array<uint8_t, 32> TSealHasher::Finish(const std::string& content) {
  EVP_DigestUpdate(F->Top, content.data(), content.size());
  std::array<uint8_t, 32> d{};
  EVP_DigestFinal_ex(F->Top, d.data(), nullptr);
  return d;
}

namespace {

// The digest of rec as it is written, with trip as its block's content, for a seal of scheme; the
// runs' digests are taken before the content is made (the second scheme's content holds them).
std::array<uint8_t, 32> DigestWritten(const TAnalyRec& rec, int langCode, const std::string& scheme,
                                      const std::function<std::string(const std::vector<std::string>&)>& content) {
  const uint64_t n = rec.Values.size();
  const uint64_t total = TQvDynamic::RecordSize(n, kHistoryFileOptions);
  // The measurements end where the record's fixed tail begins.
  const uint64_t valueBytes = n * sizeof(TAnalyValueRec);
  // Example: 2,500 measurements give a total of 4 + 136 + 4 + 120,000 + 52 = 120,196 bytes, so the
  // measurements start at byte 144. kRecordTailBytes must equal the writer's tail size for this to
  // hold.
  const uint64_t valuesOffset = total - valueBytes - kRecordTailBytes;
  TSealHasher hasher(valuesOffset, valueBytes, scheme);
  TFeedStream stream([&hasher](const uint8_t* bytes, std::size_t count) { hasher.Update(bytes, count); });
  TQvDynamic::WriteRecord(stream, rec, kHistoryDataVersion, kHistoryFileOptions, false, langCode);
  // content is called only after the whole record has been fed, so the run digests it receives are
  // complete.
  return hasher.Finish(content(hasher.RunDigests()));
}

// False when either hex field is malformed or the wrong length. The signature covers the 32-byte
// digest, not the record.
bool SignatureHolds(const TSealInfo& seal, const std::array<uint8_t, 32>& digest) {
  const auto pk = BytesOfHex(seal.PublicKey, crypto_sign_PUBLICKEYBYTES);
  const auto sig = BytesOfHex(seal.Signature, crypto_sign_BYTES);
  return pk && sig && crypto_sign_verify_detached(sig->data(), digest.data(), digest.size(), pk->data()) == 0;
}

}  // namespace

TTripInfo SealedTrip(const TAnalyRec& rec, int langCode, const TSealKey& key, std::optional<TTrailHead> trailHead) {
  TTripInfo trip = rec.Trip.value_or(TTripInfo{});
  const std::optional<TSealInfo>& seal = trip.Seal;
  // A seal is kept only when its scheme is known, the digest recomputed over what would now be
  // written matches, and its own key's signature verifies.
  if (seal && (seal->Scheme == kScheme || seal->Scheme == kSchemeKnownMembers)) {
    // What is written is what was sealed: the seal holds as it is, whoever made it.
    const auto digest = DigestWritten(rec, langCode, seal->Scheme, [&](const std::vector<std::string>&) {
      return SealedContent(trip, seal->Scheme);
    });
    if (HexOf(digest) == seal->Digest && SignatureHolds(*seal, digest)) return trip;
  }
  TSealInfo fresh;
  fresh.Scheme = kScheme;
  fresh.PublicKey = HexOf(key.Public);
  // A changed set names the digest of the one it came from.
  if (seal) fresh.Source = seal->Digest;
  // The new seal vouches for this moment's trail only, and for no member of the old seal that this
  // program does not know.
  trip.TrailHead = std::move(trailHead);
  trip.Unknown = UnknownWithoutSeal(trip.Unknown);
  // The lambda puts the run digests into fresh and fresh into the trip before the digest and
  // signature exist. Both are filled in after the digest is taken.
  const auto digest = DigestWritten(rec, langCode, kScheme, [&](const std::vector<std::string>& runs) {
    fresh.Runs = runs;
    trip.Seal = fresh;
    return SealedContent(trip, kScheme);
  });
  fresh.Digest = HexOf(digest);
  std::array<uint8_t, crypto_sign_BYTES> sig{};
  // The 32-byte digest is what gets signed, with the installation's secret key.
  crypto_sign_detached(sig.data(), nullptr, digest.data(), digest.size(), key.Secret.data());
  fresh.Signature = HexOf(sig);
  trip.Seal = std::move(fresh);
  return trip;
}

// Hashes the bytes WriteRecord would produce, feeding them to the hash as they are written without
// keeping them.
std::string RecordBytesSha256(const TAnalyRec& rec, int langCode) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex2(ctx, Sha256(), nullptr);
  TFeedStream plain([ctx](const uint8_t* bytes, std::size_t count) { EVP_DigestUpdate(ctx, bytes, count); });
  TQvDynamic::WriteRecord(plain, rec, kHistoryDataVersion, kHistoryFileOptions, false, langCode);
  std::array<uint8_t, 32> d{};
  EVP_DigestFinal_ex(ctx, d.data(), nullptr);
  EVP_MD_CTX_free(ctx);
  return HexOf(d);
}

// Rewinds to the start and reads recordEnd bytes in 1 MiB blocks, leaving the stream at recordEnd.
std::string RecordBytesSha256(TStream& stream, uint64_t recordEnd) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex2(ctx, Sha256(), nullptr);
  std::vector<uint8_t> block(std::size_t{1} << 20);
  stream.Seek(0);
  for (uint64_t left = recordEnd; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(left, block.size()));
    stream.ReadBuffer(block.data(), n);
    EVP_DigestUpdate(ctx, block.data(), n);
    left -= n;
  }
  std::array<uint8_t, 32> d{};
  EVP_DigestFinal_ex(ctx, d.data(), nullptr);
  EVP_MD_CTX_free(ctx);
  return HexOf(d);
}

TSealCheck CheckSeal(const TAnalyRec& rec, TStream& stream, uint64_t recordEnd) {
  TSealCheck c;
  if (!rec.Trip || !rec.Trip->Seal) return c;
  const TSealInfo& seal = *rec.Trip->Seal;
  c.PublicKey = seal.PublicKey;
  c.Fingerprint = KeyFingerprint(seal.PublicKey);
  c.Source = seal.Source;
  if (rec.Trip->DerivedFrom) c.DerivedFrom = rec.Trip->DerivedFrom->Verdict;
  // Once there is a seal, every early return reports Modified: an unknown scheme, or a recordEnd
  // too small to hold the measurements and the tail.
  c.State = TSealState::Modified;
  const uint64_t valueBytes = uint64_t{rec.Values.size()} * sizeof(TAnalyValueRec);
  if ((seal.Scheme != kScheme && seal.Scheme != kSchemeKnownMembers) || recordEnd < valueBytes + kRecordTailBytes)
    return c;
  // The start of the measurements is counted back from the end of the record, matching
  // DigestWritten's layout.
  TSealHasher hasher(recordEnd - kRecordTailBytes - valueBytes, valueBytes, seal.Scheme);
  // The file's own bytes, read again a block at a time.
  std::vector<uint8_t> block(std::size_t{1} << 20);
  stream.Seek(0);
  for (uint64_t left = recordEnd; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(left, block.size()));
    stream.ReadBuffer(block.data(), n);
    hasher.Update(block.data(), n);
    left -= n;
  }
  const auto digest = hasher.Finish(SealedContent(*rec.Trip, seal.Scheme));
  // The first run that differs from the one sealed names where the records were changed.
  const auto& runs = hasher.RunDigests();
  // A run beyond those the seal lists counts as changed. For example, a mismatch at run 2 gives
  // record 2048. If every run matches but the digest fails, FirstChanged stays empty.
  for (std::size_t i = 0; i < runs.size(); ++i)
    if (i >= seal.Runs.size() || runs[i] != seal.Runs[i]) {
      c.FirstChanged = uint64_t{i} * kSealRunRecords;
      break;
    }
  if (HexOf(digest) != seal.Digest || !SignatureHolds(seal, digest)) return c;
  c.State = TSealState::Sealed;
  // A seal that holds reports no changed records.
  c.FirstChanged.reset();
  return c;
}

std::string SealStateText(const TSealCheck& check, std::optional<bool> ownKey, uint64_t count, int langCode) {
  // 1028 selects traditional and 2052 simplified Chinese; every other code gives English.
  const bool tw = langCode == 1028, cn = langCode == 2052;
  switch (check.State) {
    case TSealState::Unsealed:
      return tw ? "未封存:不是證據" : cn ? "未封存:不是证据" : "unsealed: not evidence";
    case TSealState::Removed:
      if (tw) return "封存已被移除:這些記錄曾於 " + check.SealedOn + " 封存為 " + check.SealedAs + ",其封存已被移除";
      if (cn) return "封存已被移除:这些记录曾于 " + check.SealedOn + " 封存为 " + check.SealedAs + ",其封存已被移除";
      return "SEAL REMOVED: these records were sealed on " + check.SealedOn + " as " + check.SealedAs +
             "; their seal was removed";
    case TSealState::Sealed: {
      std::string whose;
      if (ownKey) {
        if (*ownKey)
          whose = tw ? ",本機" : cn ? ",本机" : ", this installation's";
        else
          whose = tw ? ",其他安裝" : cn ? ",其他安装" : ", another installation's";
      }
      // A copy of records that were no sound evidence is never a plain "sealed".
      if (!check.DerivedFrom.empty()) {
        const std::string& v = check.DerivedFrom;
        // A verdict not in the list is shown as it is stored.
        const std::string en = v == "modified"       ? "MODIFIED"
                               : v == "damaged"      ? "DAMAGED"
                               : v == "unsealed"     ? "UNSEALED"
                               : v == "seal-removed" ? "SEAL-REMOVED"
                                                     : v;
        const std::string zh = v == "modified"       ? (tw ? "已被修改" : "已被修改")
                               : v == "damaged"      ? (tw ? "已損壞" : "已损坏")
                               : v == "unsealed"     ? "未封存"
                               : v == "seal-removed" ? (tw ? "封存已被移除" : "封存已被移除")
                                                     : v;
        if (tw) return "已封存的" + zh + "記錄副本(金鑰 " + check.Fingerprint + whose + ")";
        if (cn) return "已封存的" + zh + "记录副本(密钥 " + check.Fingerprint + whose + ")";
        return "sealed copy of " + en + " records (key " + check.Fingerprint + whose + ")";
      }
      if (tw) return "已封存(金鑰 " + check.Fingerprint + whose + ")";
      if (cn) return "已封存(密钥 " + check.Fingerprint + whose + ")";
      return "sealed (key " + check.Fingerprint + whose + ")";
    }
    case TSealState::Damaged: {
      // The reason appears in parentheses only when Problem is set.
      const std::string why = check.Problem.empty() ? std::string() : " (" + check.Problem + ")";
      // A ledger that knows the records tells when they were sealed, whatever became of the block.
      if (!check.SealedOn.empty()) {
        if (tw)
          return "已損壞:文檔的行程區塊無法讀取" + why + ";這些記錄曾於 " + check.SealedOn + " 封存為 " +
                 check.SealedAs;
        if (cn)
          return "已损坏:文件的行程区块无法读取" + why + ";这些记录曾于 " + check.SealedOn + " 封存为 " +
                 check.SealedAs;
        return "DAMAGED: the file's trip block cannot be read" + why + "; these records were sealed on " +
               check.SealedOn + " as " + check.SealedAs;
      }
      if (tw) return "已損壞:文檔的行程區塊無法讀取" + why + ",其封存無法核對";
      if (cn) return "已损坏:文件的行程区块无法读取" + why + ",其封存无法核对";
      return "DAMAGED: the file's trip block cannot be read" + why + "; its seal cannot be checked";
    }
    case TSealState::Modified:
      break;
  }
  if (check.FirstChanged) {
    // The range is shown 1-based and cut at count. FirstChanged 2048 with count 2500 gives
    // "2049–2500", and with count 5000 gives "2049–3072". The max keeps last no lower than first:
    // count 0 with FirstChanged 0 gives "1–1".
    const uint64_t first = *check.FirstChanged + 1;
    const uint64_t last = std::min<uint64_t>(*check.FirstChanged + kSealRunRecords, std::max<uint64_t>(count, first));
    const std::string range = std::to_string(first) + "–" + std::to_string(last);
    if (tw) return "已被修改:記錄與封存不符(首個不同的範圍:第 " + range + " 條記錄)";
    if (cn) return "已被修改:记录与封存不符(首个不同的范围:第 " + range + " 条记录)";
    return "MODIFIED: the records differ from their seal (first range that differs: records " + range + ")";
  }
  if (tw) return "已被修改:文檔與其封存不符";
  if (cn) return "已被修改:文件与其封存不符";
  return "MODIFIED: the file differs from its seal";
}

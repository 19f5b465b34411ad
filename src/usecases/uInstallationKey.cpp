#include "uInstallationKey.h"

TAuditSigner AuditSignerOf(const TSealKey& key) {
  TAuditSigner s;
  s.Secret = key.Secret;
  s.Public = key.Public;
  return s;
}

TInstallationKey UseInstallationKey(const std::string& settingsDir, const TAuditLog* audit) {
  TInstallationKey out;
  // The trail's head names the key that signed it: read before a new key signs the next one.
  const std::optional<TAuditHeadNow> head = audit != nullptr ? CurrentAuditHead(audit->Path()) : std::nullopt;
  out.Key = LoadOrCreateSealKey(settingsDir, &out.Error, &out.Created);
  if (out.Created && head && !head->PublicKey.empty() && head->PublicKey != HexOf(out.Key->Public))
    out.Replaced = KeyFingerprint(head->PublicKey);
  // The trail's head is signed with the same key from now on.
  if (audit != nullptr && out.Key) audit->SetSigner(AuditSignerOf(*out.Key));
  if (audit == nullptr || (out.Key && !out.Created)) return out;
  TAuditEntry e;
  if (out.Key) {
    e.Action = out.Replaced.empty() ? "key-created" : "key-replaced";
    e.Result = "ok";
    e.Detail = "fingerprint " + KeyFingerprint(HexOf(out.Key->Public));
    if (!out.Replaced.empty()) e.Detail += "; replaces the key " + out.Replaced + ", whose file was gone";
  } else {
    e.Action = "key-unusable";
    e.Result = "failed";
    e.Detail = out.Error + "; files are written unsealed";
  }
  // A trail that cannot take the line is told by the next change, which is then refused.
  audit->Append(e, nullptr);
  return out;
}

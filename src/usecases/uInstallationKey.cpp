#include "uInstallationKey.h"

TAuditSigner AuditSignerOf(const TSealKey& key) {
  TAuditSigner s;
  s.Secret = key.Secret;
  s.Public = key.Public;
  return s;
}

TInstallationKey UseInstallationKey(const std::string& settingsDir, const TAuditLog* audit) {
  TInstallationKey out;
  out.Key = LoadOrCreateSealKey(settingsDir, &out.Error, &out.Created);
  // The trail's head is signed with the same key from now on.
  if (audit != nullptr && out.Key) audit->SetSigner(AuditSignerOf(*out.Key));
  if (audit == nullptr || (out.Key && !out.Created)) return out;
  TAuditEntry e;
  if (out.Key) {
    e.Action = "key-created";
    e.Result = "ok";
    e.Detail = "fingerprint " + KeyFingerprint(HexOf(out.Key->Public));
  } else {
    e.Action = "key-unusable";
    e.Result = "failed";
    e.Detail = out.Error + "; files are written unsealed";
  }
  // A trail that cannot take the line is told by the next change, which is then refused.
  audit->Append(e, nullptr);
  return out;
}

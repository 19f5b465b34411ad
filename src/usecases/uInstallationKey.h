#pragma once

#include <optional>
#include <string>

#include "uAuditLog.h"
#include "uSeal.h"

/// This installation's key as the program seals with it.
struct TInstallationKey {
  std::optional<TSealKey> Key;  ///< none when it can neither be read nor made
  std::string Error;            ///< why there is none
  bool Created = false;         ///< it was made just now
  std::string Replaced;         ///< the fingerprint of the key it replaced (made while the trail was signed by another)
};

/// The signer of the trail's head for an installation's key.
TAuditSigner AuditSignerOf(const TSealKey& key);

/// Reads this installation's key from settingsDir, or makes it on first use; the trail's head is
/// signed with it from then on. Making a key (or replacing one: a key made while the trail's head
/// is signed by another) and a key that cannot be read or made are recorded in the trail (when
/// audit is given): a key that disappears and comes back as another, or files written unsealed,
/// never go unnoticed.
TInstallationKey UseInstallationKey(const std::string& settingsDir, const TAuditLog* audit);

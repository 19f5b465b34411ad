#include "uEmuPlatform.h"

#include "uEmuBridges.h"

void UseEmulatedBridges(TSessionPlatform& platform) {
  auto present = platform.PortPresent;
  platform.PortPresent = [present](const QString& name) {
    if (IsEmulatedPortName(name)) return IsEmulatedPortPresent(name);
    return present && present(name);
  };
  auto open = platform.OpenPort;
  platform.OpenPort = [open](const QString& name, QString* error) -> std::unique_ptr<QIODevice> {
    if (IsEmulatedPortName(name)) return OpenEmulatedPort(name, error);
    return open ? open(name, error) : nullptr;
  };
  auto denied = platform.AccessDenied;
  platform.AccessDenied = [denied](const QString& name) { return !IsEmulatedPortName(name) && denied && denied(name); };
  // What an emulated logger gives is made up: the session says so in what it knows of it.
  auto emulated = platform.IsEmulated;
  platform.IsEmulated = [emulated](const QString& name) {
    return IsEmulatedPortName(name) || (emulated && emulated(name));
  };
}

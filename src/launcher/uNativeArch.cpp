/*
 * Decides whether the machine is 64-bit by looking up the kernel's machine name in a fixed list.
 * The name comes from an injected query or from uname.
 */
#include "uNativeArch.h"

#include <sys/utsname.h>

#include <QStringList>

QString NativeMachine() {
  utsname name{};
  // On failure the empty name makes IsMachine64Bit answer no.
  if (uname(&name) != 0) return {};
  return QString::fromLocal8Bit(name.machine);
}

bool IsMachine64Bit(const QString& machine) {
  // The 64-bit machine names the Linux kernel reports (uname -m), exactly as it spells them.
  static const QStringList names = {
      QStringLiteral("x86_64"),   QStringLiteral("aarch64"), QStringLiteral("aarch64_be"),
      QStringLiteral("arm64"),    QStringLiteral("ia64"),    QStringLiteral("ppc64"),
      QStringLiteral("ppc64le"),  QStringLiteral("s390x"),   QStringLiteral("riscv64"),
      QStringLiteral("mips64"),   QStringLiteral("sparc64"), QStringLiteral("loongarch64"),
      QStringLiteral("parisc64"), QStringLiteral("alpha")};
  // The match is exact and case-sensitive: "X86_64" and "i686" both answer no.
  return names.contains(machine);
}

bool IsWindows64(const TMachineQuery& query) {
  // An empty std::function falls back to uname.
  return IsMachine64Bit(query ? query() : NativeMachine());
}

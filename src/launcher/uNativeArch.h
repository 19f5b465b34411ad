#pragma once

#include <QString>
#include <functional>

// Whether the machine is 64-bit, for the choice of the port-access installer.
//
// The answer comes from the kernel, not from how LaunchPad was built: a 32-bit launcher running on a
// 64-bit kernel still answers yes. The kernel's machine name (uname's machine field) is the query;
// tests replace it.

/// Gives the kernel's machine name ("x86_64", "i686", "aarch64", ...), or an empty text when it is
/// unknown.
using TMachineQuery = std::function<QString()>;

/// The kernel's machine name from uname(2); empty when uname fails.
QString NativeMachine();

/// Whether machine names a 64-bit architecture of the kernel's list; unknown names and the empty
/// text answer no.
bool IsMachine64Bit(const QString& machine);

/// Whether the machine's native architecture is 64-bit, asked through query (NativeMachine when
/// query is empty). No when the answer is unknown, so the 32-bit installer is the fallback.
bool IsWindows64(const TMachineQuery& query = {});

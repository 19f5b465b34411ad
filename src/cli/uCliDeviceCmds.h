#pragma once

#include <span>

#include "uCliOptions.h"

/// The device commands: ports, info, download, set-clock, configure, offsets, clear,
/// restore-defaults and set-mfr-password.
///
/// Each one that talks to the logger runs a communication session with a terminal view, so the
/// retry rule, the checks and the decoders are those of the program. Exit codes: 0 success,
/// 1 the logger did not answer, refused, vanished or no bridge, 2 usage, 3 a file.
std::span<const TCliCommand> DeviceCommands();

#pragma once

#include "uSessionPlatform.h"

/// Adds the emulated loggers ("emu:..." names, see uEmuBridges.h) to a session's platform: such a
/// name is present and opened in-process, every other name goes to the hooks platform had. A
/// program that offers virtual bridges calls this on the platform it hands to its session.
void UseEmulatedBridges(TSessionPlatform& platform);

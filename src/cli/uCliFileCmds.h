#pragma once

#include <span>

#include "uCliEnv.h"

/// The commands that work on history files: export and stats.
std::span<const TCliCommand> FileCommands();

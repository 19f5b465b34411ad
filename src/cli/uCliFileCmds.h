#pragma once

#include <span>

#include "uCliOptions.h"

/// The commands that work on history files: export and stats.
std::span<const TCliCommand> FileCommands();

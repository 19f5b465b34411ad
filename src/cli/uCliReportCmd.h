#pragma once

#include <span>

#include "uCliOptions.h"

/// The trip report command: `report`.
std::span<const TCliCommand> ReportCommands();

/// Whether a command line asks for something that draws (a report's PDF), for which the tool
/// needs a (display-less) GUI application.
bool CommandLineDraws(int argc, char** argv);

#pragma once

#include <string>

/// The program's entry sequence after the application object exists: the look, the data module,
/// the main window, the message loop. Returns the exit code (1 when the start failed).
int RunApplication(const std::string& exePath);

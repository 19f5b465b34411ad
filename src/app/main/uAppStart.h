#pragma once

#include <QStringList>
#include <functional>
#include <string>

struct TSessionPlatform;

/// The program's entry sequence after the application object exists: the look, the data module,
/// the main window, the history files given (opened once the window is shown), the message loop.
/// SIGTERM, SIGHUP and SIGINT end the run as the end of the desktop session does: without the exit
/// question, the settings written. Returns the exit code (1 when the start failed).
/// platform, when given, adjusts the session's platform hooks (the program's virtual bridges).
int RunApplication(const std::string& exePath, const QStringList& files = {},
                   std::function<void(TSessionPlatform&)> platform = {});

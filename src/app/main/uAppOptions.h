#pragma once

#include <QString>
#include <QStringList>

/// What the command line of lgr47abc asks for.
struct TAppArgs {
  bool Help = false;     ///< --help / -h: print the help and end
  bool Version = false;  ///< --version: print the version and the folders in use, and end
  QStringList Files;     ///< history files to open once the window is shown
  QStringList Unknown;   ///< options the program does not know (reported, then ignored)
};

/// Reads the arguments (the program's name first, as QCoreApplication::arguments gives them):
/// every word that is no option names a history file; "--" ends the options.
TAppArgs ParseAppArguments(const QStringList& args);

/// The text of `lgr47abc --help`, which is also the source of its manual page.
QString AppHelpText();

/// The text of `lgr47abc --version`: the version, then the folders of the running program.
QString AppVersionText(const std::string& exePath);

#pragma once

#include <string>

class TLangIniObj;

/// Exit codes of the tool.
enum TCliExit : int {
  ceOk = 0,       ///< success
  ceNothing = 1,  ///< nothing to do (no record to export); device commands: the logger failed
  ceUsage = 2,    ///< wrong arguments
  ceFile = 3,     ///< a file that cannot be read or written, or is damaged; an output that exists
};

/// What every command gets from the tool's start-up, global options applied.
struct TCliEnv {
  std::string ExePath;                ///< path of the running program
  std::string SettingsDir;            ///< folder holding sys.ini and lang/
  int LangCode = 2052;                ///< language code in effect
  const TLangIniObj* Lang = nullptr;  ///< the language table of LangCode (never null while a command runs)
  char DecimalSeparator = '.';        ///< the user's decimal separator
  std::string AutoSaveDir;            ///< where downloads are saved on their own (empty: not at all)
  std::string ProgramVersion;         ///< "lgr47 1.2.3", for the audit log
};

#pragma once

#include <QStringList>
#include <span>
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
};

/// One command of the tool: its name, its usage line and what runs it.
struct TCliCommand {
  const char* Name;   ///< first argument that selects the command
  const char* Usage;  ///< usage line, without the program name
  /// Runs the command with the arguments after its name; returns the exit code.
  int (*Run)(const QStringList& args, const TCliEnv& env);
};

/// Writes UTF-8 text and a line end to standard error.
void WriteErrLine(const std::string& text);

/// Writes UTF-8 text as it is to standard output.
void WriteOut(const std::string& text);

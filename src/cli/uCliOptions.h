#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <span>
#include <string>
#include <vector>

#include "uCliEnv.h"

/// The command line of lgr47, read by one QCommandLineParser: options may stand before or after
/// the command's name, an option's value is the next argument whatever it looks like
/// ("--t-low -10"), and every command has its help (`lgr47 info --help`, `lgr47 help info`).

/// One option: its names, the name of its value and a line of help.
struct TCliOption {
  QStringList Names;    ///< names without dashes, a one-letter name first ({"o", "output"})
  QString ValueName;    ///< the value as the help names it ("FILE"); empty for a flag
  QString Description;  ///< what the option does, for the help
};

class TCliArgs;

/// One command of the tool: its name, how it is called, its options and what runs it.
struct TCliCommand {
  const char* Name;                 ///< the argument that selects the command
  std::vector<const char*> Forms;   ///< its usage lines, each after "lgr47 "; "\n" continues a line
  const char* Summary;              ///< what it does, one sentence for the help
  std::vector<TCliOption> Options;  ///< its own options (the global ones come on top)
  const char* Argument = nullptr;   ///< the one argument it takes besides options ("FILE.log"), or null
  const char* ArgumentHelp = "";    ///< what that argument is
  /// Runs the command with the command line read; returns the exit code.
  int (*Run)(const TCliArgs& args, const TCliEnv& env) = nullptr;
};

/// The options every command takes: --settings-dir, --lang, --help, --version.
std::span<const TCliOption> GlobalOptions();

/// The command line read with the global options and those of one command.
class TCliArgs {
 public:
  /// Reads args (the program first) knowing the options of command (null: only the global ones);
  /// returns what is wrong with them in words, or an empty text.
  QString Parse(const QStringList& args, const TCliCommand* command);

  /// Whether the option of that name was given (false for an option the command has not).
  bool Has(const QString& name) const { return FKnown.contains(name) && FParser.isSet(name); }
  /// Value of the option of that name (the last one given), or empty.
  QString Value(const QString& name) const { return FParser.value(name); }
  /// The arguments that are no options, without the command's name (nor "help").
  const QStringList& Arguments() const { return FArguments; }

 private:
  QCommandLineParser FParser;
  QStringList FArguments;
  QStringList FKnown;  // the names of the options the command line may hold
};

/// The words of the line: the arguments that are neither options nor options' values, knowing the
/// options of every command. The first names the command (or is "help").
QStringList CommandWordsOf(const QStringList& args, std::span<const TCliCommand* const> commands);

/// The usage lines of a command, the first after the prefix first ("Usage: lgr47 "), the others
/// after next.
QString CommandUsage(const TCliCommand& command, const QString& first, const QString& next);

/// The help of one command: its usage, what it does, its options and the global ones.
QString CommandHelp(const TCliCommand& command);

/// Writes a usage error ("lgr47: COMMAND: why") and where to find help; returns ceUsage.
int UsageError(const QString& command, const QString& why);

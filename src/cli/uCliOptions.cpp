#include "uCliOptions.h"

#include "uCliOutput.h"

namespace {

const TCliOption kGlobalOptions[] = {
    {{"settings-dir"},
     "DIR",
     "Folder holding sys.ini, mfr.ini and lang/ (default: SystemIni beside a portable program, ~/.config/lgr47 for an "
     "installed one; --version shows it)."},
    {{"lang"}, "CODE", "Language code 2052, 1028 or 1033 (default: LangCode of sys.ini)."},
    {{"h", "help"}, "", "Shows the help of the tool or of the command, then ends."},
    {{"version"}, "", "Shows the tool's version and the folders in use, then ends."},
};

// Options given as "-name" count as "--name" (single-letter ones are "-o" either way); an
// option's value is the next argument even when it starts with "-".
void Prepare(QCommandLineParser& parser) {
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
}

// Adds the options whose names are not in known yet (commands share --port, --json, ...; Qt
// would warn about a second option of a name).
void AddOptions(QCommandLineParser& parser, std::span<const TCliOption> options, QStringList& known) {
  for (const TCliOption& o : options) {
    if (known.contains(o.Names.first())) continue;
    known += o.Names;
    parser.addOption(QCommandLineOption(o.Names, o.Description, o.ValueName));
  }
}

// The options of command (none when null), then the global ones; their names in known.
void AddOptionsOf(QCommandLineParser& parser, const TCliCommand* command, QStringList& known) {
  if (command != nullptr) AddOptions(parser, command->Options, known);
  AddOptions(parser, GlobalOptions(), known);
}

// The unknown option as it was written ("--colour", "-x"), from its name without dashes.
QString AsGiven(const QStringList& args, const QString& name) {
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == QLatin1String("--")) break;
    if (!a.startsWith('-')) continue;
    const QString written = a.section('=', 0, 0);
    QString bare = written;
    while (bare.startsWith('-')) bare.remove(0, 1);
    if (bare == name) return written;
  }
  return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

}  // namespace

std::span<const TCliOption> GlobalOptions() {
  return kGlobalOptions;
}

QString TCliArgs::Parse(const QStringList& args, const TCliCommand* command) {
  Prepare(FParser);
  FKnown.clear();
  AddOptionsOf(FParser, command, FKnown);
  const bool ok = FParser.parse(args);
  FArguments = FParser.positionalArguments();
  if (!FArguments.isEmpty() && FArguments.first() == QLatin1String("help")) FArguments.removeFirst();
  if (!FArguments.isEmpty() && command != nullptr && FArguments.first() == QLatin1String(command->Name))
    FArguments.removeFirst();
  if (ok) return {};
  const QStringList unknown = FParser.unknownOptionNames();
  if (!unknown.isEmpty()) return QStringLiteral("unknown option ") + AsGiven(args, unknown.first());
  // A value missing at the end ("--t-high" last) or given to a flag ("--json=1").
  return FParser.errorText();
}

QStringList CommandWordsOf(const QStringList& args, std::span<const TCliCommand* const> commands) {
  QCommandLineParser parser;
  Prepare(parser);
  QStringList known;
  for (const TCliCommand* c : commands) AddOptions(parser, c->Options, known);
  AddOptions(parser, GlobalOptions(), known);
  // Errors are the chosen command's to report; what matters here is which word names it.
  parser.parse(args);
  return parser.positionalArguments();
}

QString CommandUsage(const TCliCommand& command, const QString& first, const QString& next) {
  QString text;
  for (const char* form : command.Forms) {
    const QString prefix = text.isEmpty() ? first : next;
    // Continuation lines start under the first option, after the command's name.
    const QString indent(prefix.size() + QString::fromUtf8(command.Name).size() + 1, ' ');
    text += prefix + QString::fromUtf8(form).replace('\n', '\n' + indent) + '\n';
  }
  return text;
}

QString CommandHelp(const TCliCommand& command) {
  QCommandLineParser parser;
  Prepare(parser);
  parser.setApplicationDescription(QString::fromUtf8(command.Summary));
  QStringList known;
  AddOptionsOf(parser, &command, known);
  if (command.Argument != nullptr)
    parser.addPositionalArgument(QString::fromUtf8(command.Argument), QString::fromUtf8(command.ArgumentHelp));
  // Qt's first line names the program by the path it was started with and lists no command; the
  // command's own usage lines take its place.
  const QString qtHelp = parser.helpText();
  return CommandUsage(command, QStringLiteral("Usage: lgr47 "), QStringLiteral("       lgr47 ")) +
         qtHelp.mid(qtHelp.indexOf('\n') + 1);
}

int UsageError(const QString& command, const QString& why) {
  WriteError(command.isEmpty() ? why : command + QStringLiteral(": ") + why);
  WriteErrLine(command.isEmpty() ? QStringLiteral("Try 'lgr47 --help'.")
                                 : QStringLiteral("Try 'lgr47 %1 --help'.").arg(command));
  return ceUsage;
}

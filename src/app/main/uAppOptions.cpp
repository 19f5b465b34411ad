/*
 * Parses the command line with QCommandLineParser, which knows only -h/--help and --version. It
 * also builds the help and version texts that main prints before any window exists.
 * ParseAppArguments calls parse rather than process, so unknown options are collected instead of
 * ending the program. Every word that is not an option becomes a file. AppVersionText reads the
 * executable's four-part version and adds one line per folder from FolderReport.
 */
#include "uAppOptions.h"

#include <QCommandLineParser>

#include "uAppFolders.h"
#include "uProgramFile.h"

namespace {

void AddOptions(QCommandLineParser& parser) {
  // In this mode a single dash word such as -version is read as the long option; -h still matches
  // the short name.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // The descriptions are empty: the help printed is AppHelpText, not the parser's own.
  parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QString()));
  parser.addOption(QCommandLineOption(QStringLiteral("version"), QString()));
}

}  // namespace

TAppArgs ParseAppArguments(const QStringList& args) {
  QCommandLineParser parser;
  AddOptions(parser);
  // The false that parse returns on an unknown option is ignored; unknownOptionNames still lists
  // such options, and the first word is taken as the program's name.
  parser.parse(args);
  TAppArgs a;
  a.Help = parser.isSet(QStringLiteral("help"));
  a.Version = parser.isSet(QStringLiteral("version"));
  a.Files = parser.positionalArguments();
  a.Unknown = parser.unknownOptionNames();
  return a;
}

QString AppHelpText() {
  return QStringLiteral(
      "Usage: lgr47abc [OPTION]... [FILE]...\n"
      "The LGR47 companion's windows: connect to an LGR47 data logger over its USB bridge, set it\n"
      "up, download its records, and show, query, print and export them as charts and lists.\n"
      "\n"
      "Each FILE is a history file (*.log) to open in the file list, as the Open command opens it;\n"
      "a file that cannot be read is reported the same way.\n"
      "\n"
      "  -h, --help     show this help, then end\n"
      "      --version  show the version and the folders in use, then end\n"
      "\n"
      "Qt's own options (-platform, -style, -display, ...) are accepted too.\n"
      "\n"
      "The program's file name decides its mode: lgr47abc is the ordinary program, any other name\n"
      "the manufacturer's (with fast calibration), LGR47ABC_Factory the factory's.\n"
      "\n"
      "Folders: an installed program keeps the user's settings (sys.ini, mfr.ini, lang/para.ini,\n"
      "own language files in lang/) in $XDG_CONFIG_HOME/lgr47 (default ~/.config/lgr47), reads the\n"
      "shipped language files and the manual from share/lgr47 beside its bin/ folder, and starts\n"
      "its file dialogs in the documents folder. A program whose SystemIni folder beside it can be\n"
      "written (the build tree, an unpacked folder) keeps everything beside itself.\n");
}

QString AppVersionText(const std::string& exePath) {
  const TFileVersion v = GetFileVersion(exePath);
  QString s = QStringLiteral("lgr47abc %1.%2.%3.%4\n").arg(v.Major).arg(v.Minor).arg(v.Release).arg(v.Build);
  for (const auto& [name, folder] : FolderReport(AppFoldersOfProcess(exePath)))
    s += QStringLiteral("%1: %2\n").arg(QString::fromStdString(name), QString::fromStdString(folder));
  return s;
}

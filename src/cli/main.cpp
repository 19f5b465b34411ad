// lgr47: the command-line tool of the LGR47 companion.
//
// Global options (anywhere on the line): --settings-dir DIR, --lang CODE, --help, --version.
// Settings, language files and the manual are found by the folder rule of the core
// (`AppFoldersFor`), the same as the windows'; --version shows the folders in use.
// Commands come from tables: the file commands (export, stats) and the device commands; each
// names its options, which may stand before or after the command's name.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uAppFolders.h"
#include "uAutoSave.h"
#include "uCliDeviceCmds.h"
#include "uCliEnv.h"
#include "uCliEvidenceCmds.h"
#include "uCliFileCmds.h"
#include "uCliOptions.h"
#include "uCliOutput.h"
#include "uCliReportCmd.h"
#include "uLangIniObj.h"
#include "uProgramFile.h"
#include "uPubShareInfo.h"
#include "uRegionalFormat.h"

namespace {

// Every command the tool knows; a new family of commands adds its table here.
std::vector<const TCliCommand*> Commands() {
  std::vector<const TCliCommand*> all;
  for (const auto& table : {FileCommands(), ReportCommands(), EvidenceCommands(), DeviceCommands()})
    for (const TCliCommand& c : table) all.push_back(&c);
  return all;
}

const TCliCommand* FindCommand(const QString& name) {
  for (const TCliCommand* c : Commands())
    if (name == QLatin1String(c->Name)) return c;
  return nullptr;
}

QString UsageText() {
  QString s = QStringLiteral(
      "Usage: lgr47 [--settings-dir DIR] [--lang CODE] COMMAND [ARGS]\n"
      "\n"
      "Commands:\n");
  // A blank line after each command keeps its usage lines together in the man page, which
  // help2man writes from this text.
  for (const TCliCommand* c : Commands())
    s += CommandUsage(*c, QStringLiteral("  lgr47 "), QStringLiteral("  lgr47 ")) + QStringLiteral("\n");
  s += QStringLiteral(
      "Options may stand before or after the command. 'lgr47 COMMAND --help' or 'lgr47 help COMMAND'\n"
      "shows the options of a command.\n"
      "\n"
      "Global options:\n");
  for (const TCliOption& o : GlobalOptions()) {
    QString names;
    for (const QString& n : o.Names) names += (names.isEmpty() ? "" : ", ") + QString(n.size() == 1 ? "-" : "--") + n;
    if (!o.ValueName.isEmpty()) names += ' ' + o.ValueName;
    s += QStringLiteral("  %1  %2\n").arg(names, -18).arg(o.Description);
  }
  s += QStringLiteral(
      "\n"
      "Exit codes: 0 success, 1 nothing to export, or the logger did not answer, refused, vanished or\n"
      "no bridge was found, 2 usage error, 3 a file that cannot be read or written (a damaged history\n"
      "file, an output file that already exists).\n");
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // A report's PDF is drawn with Qt's painter and fonts, which need a GUI application; the tool
  // never shows a window, so it draws on the offscreen platform, display or not.
  std::unique_ptr<QCoreApplication> application;
  if (CommandLineDraws(argc, argv)) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application = std::make_unique<QGuiApplication>(argc, argv);
  } else {
    application = std::make_unique<QCoreApplication>(argc, argv);
  }
  QCoreApplication& app = *application;
  // Qt sets the C locale from the environment; numbers are formatted with the separator taken
  // from QLocale instead, so printf-style calls must keep the point.
  std::setlocale(LC_NUMERIC, "C");

  const QStringList args = app.arguments();
  // The command is found first, knowing every command's options, so that the options may stand
  // on either side of it ("lgr47 --port X info" and "lgr47 info --port X").
  const QStringList words = CommandWordsOf(args, Commands());
  // "lgr47 help info": the word after "help" names the command whose help is wanted.
  const bool helpCommand = words.value(0) == QLatin1String("help");
  const QString name = words.value(helpCommand ? 1 : 0);
  const TCliCommand* command = FindCommand(name);
  if (!name.isEmpty() && command == nullptr) return UsageError({}, QStringLiteral("unknown command ") + name);
  TCliArgs line;
  const QString why = line.Parse(args, command);
  // Help is given whatever else is wrong on the line: it is what one asks for when lost.
  if (helpCommand || line.Has(QStringLiteral("help"))) {
    WriteOut(command != nullptr ? CommandHelp(*command) : UsageText());
    return ceOk;
  }
  if (!why.isEmpty()) return UsageError(command != nullptr ? QString::fromUtf8(command->Name) : QString(), why);

  std::optional<int> langCode;
  if (line.Has(QStringLiteral("lang"))) {
    bool ok = false;
    const QString value = line.Value(QStringLiteral("lang"));
    const int code = value.toInt(&ok);
    if (!ok || code <= 0)
      return UsageError({}, QStringLiteral("--lang needs a language code such as 2052, 1028 or 1033: ") + value);
    langCode = code;
  }
  const QString settingsDir = line.Value(QStringLiteral("settings-dir"));
  if (line.Has(QStringLiteral("settings-dir")) && settingsDir.isEmpty())
    return UsageError({}, QStringLiteral("--settings-dir needs a folder"));
  if (line.Has(QStringLiteral("version"))) {
    const TFileVersion v = GetFileVersion(ExecutablePath());
    std::string text = "lgr47 " + std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." +
                       std::to_string(v.Release) + "." + std::to_string(v.Build) + "\n";
    // The folders in use, by the same rule as the windows (a settings folder given counts).
    TAppFolders folders = AppFoldersOfProcess(ExecutablePath());
    if (!settingsDir.isEmpty()) folders.SettingsDir = settingsDir.toStdString();
    for (const auto& [what, folder] : FolderReport(folders)) text += what + ": " + folder + "\n";
    WriteOut(text);
    return ceOk;
  }
  if (command == nullptr) {
    WriteText(stderr, UsageText().toUtf8().toStdString());
    return ceUsage;
  }
  if (command->Argument == nullptr && !line.Arguments().isEmpty())
    return UsageError(QString::fromUtf8(command->Name),
                      QStringLiteral("unknown argument \"%1\"").arg(line.Arguments().first()));

  TCliEnv env;
  env.ExePath = ExecutablePath();
  TPubShareInfo share(env.ExePath);
  if (!settingsDir.isEmpty()) {
    // A mistyped folder would silently run with empty texts.
    const std::string dir = settingsDir.toStdString();
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
      WriteError("--settings-dir: not a folder: " + dir);
      return ceUsage;
    }
    share.SettingsDir = dir;
    share.SettingsFile = dir + "/sys.ini";
    share.Load();
  }
  // Without a settings file yet, the texts speak the desktop's language, as the windows do.
  share.FollowDesktopLanguage(QLocale::system().name().toStdString());
  env.SettingsDir = share.SettingsDir;
  env.LangCode = langCode.value_or(share.LangCode);
  env.DecimalSeparator = DecimalSeparatorOf(QLocale::system().decimalPoint().toStdString());
  {
    env.ProgramVersion = ProgramNameAndVersion(env.ExePath);
    const TAutoSaveSettings autoSave = LoadAutoSaveSettings(env.SettingsDir);
    if (autoSave.Enabled)
      env.AutoSaveDir = autoSave.Folder.empty() ? AppFoldersOfProcess(env.ExePath).AutoSaveDir : autoSave.Folder;
  }

  TLangIniObj lang;
  lang.BuildFileName(env.SettingsDir, env.LangCode, env.ExePath);
  // The user's language file first, then the shipped one (an installed tool).
  lang.FileName = share.LangFile(env.LangCode);
  try {
    lang.Load();
  } catch (const std::exception& e) {
    WriteError(e.what());
    return ceFile;
  }
  env.Lang = &lang;
  return command->Run(line, env);
}

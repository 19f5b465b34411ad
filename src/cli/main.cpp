// lgr47: the command-line tool of the LGR47 companion.
//
// Global options (anywhere on the line): --settings-dir DIR, --lang CODE, --help, --version.
// Commands come from dispatch tables: the file commands (export, stats) and the device commands.

#include <QCoreApplication>
#include <QLocale>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "uCliDeviceCmds.h"
#include "uCliEnv.h"
#include "uCliFileCmds.h"
#include "uLangIniObj.h"
#include "uPubShareInfo.h"
#include "uSysFunc.h"

void WriteErrLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void WriteOut(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

namespace {

// Every table of commands the tool knows; a new family of commands adds its table here.
std::vector<std::span<const TCliCommand>> CommandTables() {
  return {FileCommands(), DeviceCommands()};
}

std::string UsageText() {
  std::string s =
      "Usage: lgr47 [--settings-dir DIR] [--lang CODE] COMMAND [ARGS]\n"
      "\n"
      "Commands:\n";
  for (const auto& table : CommandTables())
    for (const TCliCommand& c : table) s += std::string("  lgr47 ") + c.Usage + "\n";
  s += "\n"
       "Global options:\n"
       "  --settings-dir DIR  folder holding sys.ini and lang/ (default: SystemIni beside the program)\n"
       "  --lang CODE         language code 2052, 1028 or 1033 (default: LangCode of sys.ini)\n"
       "\n"
       "Exit codes: 0 success, 1 nothing to export, or the logger did not answer, refused, vanished or\n"
       "no bridge was found, 2 usage error, 3 a file that cannot be read or written (a damaged history\n"
       "file, an output file that already exists).\n";
  return s;
}

struct TGlobalOptions {
  std::string SettingsDir;
  std::optional<int> LangCode;
  bool Help = false;
  bool Version = false;
};

// Takes the global options out of args; returns a usage message, or empty.
std::string TakeGlobalOptions(QStringList& args, TGlobalOptions& g) {
  QStringList rest;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString a = args[i];
    QString name = a, value;
    bool hasValue = false;
    if (a.startsWith("--") && a.contains('=')) {
      name = a.section('=', 0, 0);
      value = a.section('=', 1);
      hasValue = true;
    }
    if (name == "--settings-dir" || name == "--lang") {
      if (!hasValue) {
        if (i + 1 >= args.size()) return name.toStdString() + " needs a value";
        value = args[++i];
      }
      if (name == "--settings-dir") {
        if (value.isEmpty()) return "--settings-dir needs a folder";
        g.SettingsDir = value.toStdString();
      } else {
        bool ok = false;
        const int code = value.toInt(&ok);
        if (!ok || code <= 0) return "--lang needs a language code such as 2052, 1028 or 1033: " + value.toStdString();
        g.LangCode = code;
      }
    } else if (a == "--help" || a == "-h") {
      g.Help = true;
    } else if (a == "--version") {
      g.Version = true;
    } else {
      rest << a;
    }
  }
  args = rest;
  return {};
}

char DecimalSeparatorOfLocale() {
  const QString dp = QLocale::system().decimalPoint();
  // Separators outside ASCII would not survive every code page; they fall back to the point.
  if (dp.size() == 1 && dp[0].unicode() > 0x20 && dp[0].unicode() < 0x7F) return static_cast<char>(dp[0].unicode());
  return '.';
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Qt sets the C locale from the environment; numbers are formatted with the separator taken
  // from QLocale instead, so printf-style calls must keep the point.
  std::setlocale(LC_NUMERIC, "C");

  QStringList args = app.arguments();
  args.removeFirst();
  TGlobalOptions g;
  if (const std::string why = TakeGlobalOptions(args, g); !why.empty()) {
    WriteErrLine("lgr47: " + why);
    WriteErrLine("Try 'lgr47 --help'.");
    return ceUsage;
  }
  if (g.Version) {
    const TFileVersion v = GetFileVersion(ExecutablePath());
    WriteOut("lgr47 " + std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Release) +
             "." + std::to_string(v.Build) + "\n");
    return ceOk;
  }
  if (g.Help || (!args.isEmpty() && args.first() == "help")) {
    WriteOut(UsageText());
    return ceOk;
  }
  if (args.isEmpty()) {
    WriteErrLine(UsageText());
    return ceUsage;
  }

  const QString command = args.takeFirst();
  const TCliCommand* found = nullptr;
  for (const auto& table : CommandTables())
    for (const TCliCommand& c : table)
      if (command == c.Name) found = &c;
  if (!found) {
    WriteErrLine("lgr47: unknown command " + command.toStdString());
    WriteErrLine("Try 'lgr47 --help'.");
    return ceUsage;
  }

  TCliEnv env;
  env.ExePath = ExecutablePath();
  TPubShareInfo share(env.ExePath);
  if (!g.SettingsDir.empty()) {
    // A mistyped folder would silently run with empty texts.
    std::error_code ec;
    if (!std::filesystem::is_directory(g.SettingsDir, ec)) {
      WriteErrLine("lgr47: --settings-dir: not a folder: " + g.SettingsDir);
      return ceUsage;
    }
    share.SettingsDir = g.SettingsDir;
    share.SettingsFile = g.SettingsDir + "/sys.ini";
    share.Load();
  }
  env.SettingsDir = share.SettingsDir;
  env.LangCode = g.LangCode.value_or(share.LangCode);
  env.DecimalSeparator = DecimalSeparatorOfLocale();

  TLangIniObj lang;
  lang.BuildFileName(env.SettingsDir, env.LangCode, env.ExePath);
  try {
    lang.Load();
  } catch (const std::exception& e) {
    WriteErrLine(std::string("lgr47: ") + e.what());
    return ceFile;
  }
  env.Lang = &lang;
  return found->Run(args, env);
}

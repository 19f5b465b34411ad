#pragma once

// The fixture of the end-to-end tests: a folder with its own settings (language texts that show
// their keys, so the tests see which message the tool chose), an emulator, and lgr47 runs.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "E2eHarness.h"

namespace e2e {

/// Message keys whose texts the tests look for; each reads "<key>" (DownLoadCount keeps its %d).
inline const char* const kMessageKeys[] = {
    "devNotExist", "CmdOk",        "CmdFail",    "deleteQry",        "restoryfact",       "SynChroTime",
    "offSetOk",    "DeleteDataOk", "CmdRestart", "DownLoadDataOk",   "DownLoadStartHint", "logIntervalHint",
    "delayHint",   "tempRang",     "humiRang",   "offSetValueError", "logFileError"};

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FSettings = FDir.Path() / "SystemIni";
    WriteFile(FSettings / "sys.ini", "[sys]\nLangCode=1033\nInterFaceCode=2\n");
    std::string lang = "[message]\nDownLoadCount=<DownLoadCount> %d\nAnalysis=<Analysis> %s\n";
    for (const char* key : kMessageKeys) lang += std::string(key) + "=<" + key + ">\n";
    WriteFile(FSettings / "lang" / "1033.ini", lang);
    // Downloads are saved on their own into the test's folder, never beside the program.
    WriteFile(FSettings / "report.ini", "[autosave]\nFolder=" + (FDir.Path() / "auto").string() + "\n");
  }

  /// Starts an emulator with these options (replacing one started before).
  std::string StartEmu(const std::vector<std::string>& options) {
    FEmu.reset();
    FEmu = std::make_unique<TEmulator>(FDir.Path(), options, "emu" + std::to_string(++FEmuCount));
    return FEmu->Port();
  }

  /// Runs lgr47 with the test's settings folder; input goes to its stdin.
  TRunResult Tool(const std::vector<std::string>& args, const std::string& input = {},
                  const std::map<std::string, std::string>& env = {{"LGR47_BRIDGES", ""}},
                  std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    std::vector<std::string> argv{BinPath("lgr47")};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--settings-dir", FSettings.string()});
    TProcess p(argv, FDir.Path(), "lgr47-" + std::to_string(++FRunCount), input, env);
    return p.Wait(limit);
  }

  /// Runs a device command against the emulator started last.
  TRunResult Device(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.end(), {"--port", FEmu->Port()});
    return Tool(args, input);
  }

  /// The object `info --json` or `offsets --json` prints; fails the test when the run fails.
  QJsonObject Json(const std::vector<std::string>& args) {
    const TRunResult r = Device(args);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.Out), &err);
    EXPECT_TRUE(doc.isObject()) << r.Out;
    return doc.object();
  }

  TTempDir FDir;
  fs::path FSettings;
  std::unique_ptr<TEmulator> FEmu;
  int FEmuCount = 0, FRunCount = 0;
};

/// Number of text lines of s.
inline std::size_t LineCount(const std::string& s) {
  std::size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

}  // namespace e2e

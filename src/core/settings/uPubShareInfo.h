#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "uAppFolders.h"

class TIniFile;

/// Manufacturer mode and factory flag of the running program, decided from its file name.
struct TProgramMode {
  bool MfrMode = false;      ///< manufacturer mode
  bool FactoryMode = false;  ///< factory flag (program named LGR47ABC_Factory)
};

/// The one rule for both flags (the GUI and the command-line tool call it with the program's
/// path or file name; folders before the last "/" or "\" are ignored):
/// - the file name with a trailing ".exe" removed (any case) equal to "LGR47ABC" without regard
///   to case means ordinary use; any other name means manufacturer mode;
/// - the factory flag holds exactly for "LGR47ABC_Factory" or "LGR47ABC_Factory.exe", case as
///   given (it implies manufacturer mode).
TProgramMode ProgramModeOf(std::string_view exePathOrName);

/// Language code of a desktop locale name: zh_CN and zh_SG give 2052, zh_TW, zh_HK and zh_MO give
/// 1028, anything else 1033 ("zh_CN.UTF-8" and "zh-Hans-CN" forms accepted).
int32_t LangCodeOfLocale(std::string_view localeName);

/// The application-wide settings and state object.
///
/// The folders come from the one folder rule (`AppFoldersFor`): portable, `SettingsDir` is
/// `ExeDir` + "SystemIni" and `HelpDir` `ExeDir` + "Help/"; installed, `SettingsDir` is the user's
/// $XDG_CONFIG_HOME/lgr47 and `HelpDir` the shipped share/lgr47/Help/. `SettingsFile` is
/// `SettingsDir` + "/sys.ini"; `ExeDir` ends with "/". The settings file is written by `Save`, which the owner calls at
/// the end of the run (the destructor writes nothing, so that a failed write can be shown to the user).
class TPubShareInfo {
 public:
  static constexpr int32_t DefaultLangCode = 2052;
  static constexpr int32_t DefaultInterFaceCode = 2;

  std::string ExeName;                           ///< full path of the running executable
  std::string ExeDir;                            ///< folder of the executable, ending with "/"
  std::string SettingsDir;                       ///< the user's settings folder (see the folder rule)
  std::string SettingsFile;                      ///< SettingsDir + "/sys.ini"
  int32_t LangCode = DefaultLangCode;            ///< language in effect for this run
  int32_t NewLangCode = DefaultLangCode;         ///< language from the next start on
  int32_t InterFaceCode = DefaultInterFaceCode;  ///< 0 classic, 1 flat, 2 XP, 3 Office
  std::string HelpDir;                           ///< folder of the manuals, ending with "/"
  int32_t Model = 2;                             ///< 0 model A, 1 model B, 2 model C
  std::string DevicePassword;                    ///< empty; nothing assigns it
  bool MfrMode = false;                          ///< manufacturer mode, set by the main window when shown
  bool SettingsFileFound = false;                ///< whether `SettingsFile` existed when it was read
  bool LangCodeFound = false;                    ///< whether it held "LangCode" as a number
  TAppFolders Folders;                           ///< every folder in use, by the folder rule

  /// Creation with the running program's path (`ExecutablePath()` of uSysFunc); reads sys.ini.
  TPubShareInfo();
  /// Creation with the executable's path given (the Qt layer or tests); reads sys.ini.
  explicit TPubShareInfo(const std::string& exePath);
  /// Creation with the executable's path and the environment the folder rule reads (tests).
  TPubShareInfo(const std::string& exePath, const TFolderEnv& env);

  /// The language file of a code: `SettingsDir`'s lang/ folder first, then the shipped one.
  std::string LangFile(int32_t langCode) const;

  /// Opens `SettingsFile` (a missing or unreadable file reads as empty) and calls `ReadIni`.
  void Load();
  /// "LangCode" (default 2052) into `LangCode` and `NewLangCode`; "InterFaceCode" (default 2).
  void ReadIni(const TIniFile& ini);
  /// Opens `SettingsFile`, calls `WriteIni` and writes the file, creating `SettingsDir` when it
  /// is missing (installed: readable by its owner only); other sections, keys and comments of the file are kept.
  /// Returns false with a description in *error when the folder or the file cannot be written; a settings file that
  /// exists but cannot be read is not overwritten (its other contents would be lost).
  bool Save(std::string* error = nullptr) const;
  /// "LangCode" := `NewLangCode`; "InterFaceCode" := `InterFaceCode` (section "sys").
  void WriteIni(TIniFile& ini) const;

  /// On a first start (no settings file yet) takes the language of the desktop's locale name
  /// (`LangCodeOfLocale`), which the settings file keeps from the end of this run on; so does a
  /// settings file without "LangCode" or with a value that is not a number. A number in the
  /// settings file always wins.
  void FollowDesktopLanguage(std::string_view localeName);

  /// Sets `MfrMode` from `ExeName` by `ProgramModeOf` and returns the whole decision.
  TProgramMode DecideProgramMode();

 private:
  void SetPaths(const std::string& exePath, const TFolderEnv& env);
};

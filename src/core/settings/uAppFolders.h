#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// The two ways the programs are laid out on disk.
enum class TLayoutKind {
  Portable,   ///< everything beside the program (the build tree, an unpacked folder)
  Installed,  ///< programs in bin/, shipped files in share/lgr47/, the user's files in the home folder
};

/// What the folder rule reads from the environment; `FromProcess` takes the running program's.
struct TFolderEnv {
  std::string Home;           ///< $HOME
  std::string XdgConfigHome;  ///< $XDG_CONFIG_HOME (empty when unset)
  std::string XdgDataHome;    ///< $XDG_DATA_HOME (empty when unset)
  /// The documents folder named by $XDG_CONFIG_HOME/user-dirs.dirs (empty when it names none).
  std::string DocumentsDir;
  /// Whether a folder can be written by this process (`FolderWritable` unless replaced; tests
  /// replace it, since root may write any folder).
  std::function<bool(const std::string& dir)> Writable;

  /// The running program's environment, the documents folder read from user-dirs.dirs.
  static TFolderEnv FromProcess();
};

/// Every folder and file the programs use, decided by one rule (`AppFoldersFor`).
///
/// Folder paths carry no "/" at the end, except `ExeDir` and `HelpDir`, which end with one.
struct TAppFolders {
  TLayoutKind Kind = TLayoutKind::Portable;
  std::string ExeDir;       ///< folder of the program, ending with "/"
  std::string SettingsDir;  ///< the user's settings: sys.ini, mfr.ini, lang/ (own language files, para.ini)
  /// Language files and para.ini defaults shipped with the program; empty when the user's
  /// lang/ folder is the only one (portable).
  std::string ShippedLangDir;
  std::string HelpDir;    ///< the manuals (Manual.PDF, 2052/Manual.PDF), ending with "/"
  std::string DataDir;    ///< where the history file dialogs (open, save) start
  std::string ExportDir;  ///< where the export dialogs start
  /// Where downloads are saved on their own, one folder per logger: "data/auto" beside the
  /// program (portable), "<documents>/LGR47" (installed).
  std::string AutoSaveDir;

  /// SettingsDir + "/sys.ini".
  std::string SysIniFile() const;
  /// SettingsDir + "/lang/para.ini", the calibration standards the user saves.
  std::string ParaFile() const;
  /// The shipped para.ini whose values hold until the user saves his own; empty when none is shipped.
  std::string ParaDefaultsFile() const;
  /// The language file of a code: the user's lang/ folder first, then the shipped one; the user's
  /// path when neither exists (a missing language file leaves every text empty).
  std::string LangFile(int32_t langCode) const;
  /// Whether the settings folder is made with owner-only access when a save creates it.
  bool PrivateSettingsDir() const { return Kind == TLayoutKind::Installed; }
};

/// The one rule, for the windows and the command-line tool alike, from the program's path:
/// - `SystemIni/` beside the program exists and can be written: portable, everything beside the
///   program (`SystemIni/`, `Help/`; history files in `data/` when it exists, else in $HOME, and
///   exports in the program's folder);
/// - `SystemIni/` exists but cannot be written (a read-only medium): installed, with that folder's
///   lang/ as the shipped files and `Help/` beside the program;
/// - no `SystemIni/`, but `../share/lgr47/` beside the program's `bin/`: installed, shipped files
///   and manuals from there;
/// - neither: portable (a program folder that has never saved; the first save makes `SystemIni/`).
/// Installed, the user's settings live in $XDG_CONFIG_HOME/lgr47 ($HOME/.config/lgr47 when unset or
/// not absolute) and the dialogs start in the user's documents folder (user-dirs.dirs, else
/// $HOME/Documents when it exists, else $HOME), where a spreadsheet user finds an exported file.
TAppFolders AppFoldersFor(const std::string& exePath, const TFolderEnv& env);

/// Whether dir is a folder this process may create files in (access(2) with W_OK and X_OK).
bool FolderWritable(const std::string& dir);

/// The rule for the running program in the running environment.
TAppFolders AppFoldersOfProcess(const std::string& exePath);

/// "portable" or "installed".
std::string_view LayoutName(TLayoutKind kind);

/// The documents folder of a user-dirs.dirs text: the value of XDG_DOCUMENTS_DIR when it is
/// "$HOME/..." or an absolute path (other forms are not expanded); empty otherwise.
std::string DocumentsDirOfUserDirs(std::string_view userDirsText, const std::string& home);

/// Lines "name: folder" naming every folder in use, for `lgr47 --version` and `lgr47abc --version`.
std::vector<std::pair<std::string, std::string>> FolderReport(const TAppFolders& folders);

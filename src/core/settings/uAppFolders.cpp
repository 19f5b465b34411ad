/*
 * Decides where the programs find their settings, language files, manuals and data folders, from
 * the program's path and the environment. TFolderEnv::FromProcess reads HOME, the XDG variables
 * and the documents folder named in user-dirs.dirs; AppFoldersFor applies the layout rule to that
 * environment and fills a TAppFolders, whose methods derive file paths from SettingsDir and
 * ShippedLangDir. FolderReport lists the folders in use as name and path pairs. Reading the
 * environment is kept apart from the rule, so the rule can run on a made-up environment with a
 * replaced writability test.
 */
#include "uAppFolders.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "uFileAccess.h"

namespace fs = std::filesystem;

namespace {

// Joined to the program's folder: from a bin/ folder it leads to the sibling share folder once
// tidied.
constexpr std::string_view kShareSuffix = "../share/lgr47";

// An empty path is never a folder here; file-system errors read as false through the error code
// rather than an exception.
bool IsDir(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

// An unset variable reads as empty text, the same as one set but empty.
std::string EnvText(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// An XDG base folder: the variable when it holds an absolute path (freedesktop.org's base
// directory rules ignore relative ones), else $HOME/fallback.
std::string XdgBase(const std::string& value, const std::string& home, const char* fallback) {
  // Example: XDG_CONFIG_HOME "cfg" is relative, so with home "/home/u" the folder is
  // "/home/u/.config".
  if (!value.empty() && value.front() == '/') return value;
  return home + "/" + fallback;
}

// "a/b/../c" as "a/c", without asking the file system (the program's folder may be a link).
std::string Tidy(const fs::path& p) {
  // Trailing slashes are dropped except the root "/" itself: "/opt/app/bin/../share/x/" becomes
  // "/opt/app/share/x".
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

bool FolderWritable(const std::string& dir) {
  // Needs both write and search permission on the folder, as access(2) checks them for the real
  // user.
  return IsDir(dir) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

TFolderEnv TFolderEnv::FromProcess() {
  TFolderEnv env;
  env.Home = EnvText("HOME");
  env.XdgConfigHome = EnvText("XDG_CONFIG_HOME");
  env.XdgDataHome = EnvText("XDG_DATA_HOME");
  // user-dirs.dirs is looked for under the same XDG fallback as the settings folder.
  const std::string userDirs = XdgBase(env.XdgConfigHome, env.Home, ".config") + "/user-dirs.dirs";
  try {
    std::error_code ec;
    // Only a regular file is read; an exception while reading leaves DocumentsDir empty.
    if (fs::is_regular_file(userDirs, ec)) {
      const std::vector<uint8_t> bytes = ReadFileBytes(userDirs, 64 * 1024);
      env.DocumentsDir =
          DocumentsDirOfUserDirs(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), env.Home);
    }
  } catch (const std::exception&) {
    // An unreadable user-dirs.dirs names no documents folder.
  }
  return env;
}

// Reads every line, so the last usable XDG_DOCUMENTS_DIR line wins. Leading spaces and tabs and
// trailing spaces, tabs and CR are trimmed, so CRLF files read too.
std::string DocumentsDirOfUserDirs(std::string_view text, const std::string& home) {
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
  std::string found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (!line.starts_with(kKey)) continue;
    std::string_view value = line.substr(kKey.size());
    // The file's form: a quoted value starting with "$HOME/" or "/", no other expansion.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    // A value holding a quote, backslash or backquote is skipped rather than unescaped.
    if (value.find_first_of("\"\\`") != std::string_view::npos) continue;
    if (value.starts_with("$HOME/") && !home.empty()) {
      // substr(5) keeps the slash: "$HOME/Docs" with home "/home/u" gives "/home/u/Docs".
      found = home + std::string(value.substr(5));
    } else if (value == "$HOME" && !home.empty()) {
      found.clear();  // the home folder itself means "no documents folder"
    } else if (value.starts_with("/")) {
      found = std::string(value);
    }
  }
  // A found path is tidied, so "$HOME/a/../Docs/" ends as the home folder plus "/Docs".
  return found.empty() ? std::string() : Tidy(found);
}

TAppFolders AppFoldersFor(const std::string& exePath, const TFolderEnv& env) {
  TAppFolders f;
  const fs::path exe(exePath);
  // A bare program name has no parent, leaving ExeDir empty; the paths below then become relative
  // ("SystemIni") and no share folder is looked for.
  f.ExeDir = exe.has_parent_path() ? exe.parent_path().string() : std::string();
  if (!f.ExeDir.empty() && f.ExeDir.back() != '/') f.ExeDir += '/';
  const std::string systemIni = f.ExeDir + "SystemIni";
  const std::string share = f.ExeDir.empty() ? std::string() : Tidy(fs::path(f.ExeDir) / kShareSuffix);
  // A Writable set in env replaces FolderWritable.
  const auto writable = env.Writable ? env.Writable : FolderWritable;

  const bool hasSystemIni = IsDir(systemIni);
  // Portable when SystemIni exists and can be written, or when neither SystemIni nor the share
  // folder exists; every other case is installed.
  if ((hasSystemIni && writable(systemIni)) || (!hasSystemIni && !IsDir(share))) {
    f.Kind = TLayoutKind::Portable;
    f.SettingsDir = systemIni;
    f.HelpDir = f.ExeDir + "Help/";
    const std::string data = f.ExeDir + "data";
    f.DataDir = IsDir(data) ? data : env.Home;
    f.ExportDir = f.ExeDir.empty() ? env.Home : Tidy(f.ExeDir);
    // Without a program folder the relative data/auto is not used, and auto-saves go under $HOME
    // instead.
    f.AutoSaveDir = f.ExeDir.empty() ? env.Home + "/LGR47" : data + "/auto";
    return f;
  }

  f.Kind = TLayoutKind::Installed;
  f.SettingsDir = XdgBase(env.XdgConfigHome, env.Home, ".config") + "/lgr47";
  if (hasSystemIni) {
    f.ShippedLangDir = systemIni + "/lang";
    f.HelpDir = f.ExeDir + "Help/";
  } else {
    f.ShippedLangDir = share + "/lang";
    f.HelpDir = share + "/Help/";
  }
  std::string documents = env.DocumentsDir;
  // Falls back from the user-dirs.dirs folder to $HOME/Documents, then to $HOME itself.
  if (!IsDir(documents)) documents = env.Home + "/Documents";
  if (!IsDir(documents)) documents = env.Home;
  f.DataDir = f.ExportDir = documents;
  f.AutoSaveDir = documents + "/LGR47";
  return f;
}

TAppFolders AppFoldersOfProcess(const std::string& exePath) {
  return AppFoldersFor(exePath, TFolderEnv::FromProcess());
}

std::string_view LayoutName(TLayoutKind kind) {
  return kind == TLayoutKind::Portable ? "portable" : "installed";
}

std::string TAppFolders::SysIniFile() const {
  return SettingsDir + "/sys.ini";
}

std::string TAppFolders::ParaFile() const {
  return SettingsDir + "/lang/para.ini";
}

std::string TAppFolders::ParaDefaultsFile() const {
  return ShippedLangDir.empty() ? std::string() : ShippedLangDir + "/para.ini";
}

std::string TAppFolders::LangFile(int32_t langCode) const {
  const std::string name = "/" + std::to_string(langCode) + ".ini";
  const std::string own = SettingsDir + "/lang" + name;
  if (ShippedLangDir.empty()) return own;
  std::error_code ec;
  // The user's copy is preferred when it exists; an error while checking counts as missing.
  if (fs::exists(own, ec)) return own;
  const std::string shipped = ShippedLangDir + name;
  return fs::exists(shipped, ec) ? shipped : own;
}

// ExeDir and HelpDir are tidied to drop their trailing '/', so every listed folder is written the
// same way; the shipped language line appears only when there is such a folder.
std::vector<std::pair<std::string, std::string>> FolderReport(const TAppFolders& f) {
  std::vector<std::pair<std::string, std::string>> lines{
      {"layout", std::string(LayoutName(f.Kind))},
      {"programs", Tidy(f.ExeDir)},
      {"settings", f.SettingsDir},
  };
  if (!f.ShippedLangDir.empty()) lines.emplace_back("shipped language files", f.ShippedLangDir);
  lines.emplace_back("manual", Tidy(f.HelpDir));
  lines.emplace_back("history files", f.DataDir);
  lines.emplace_back("auto-saved downloads", f.AutoSaveDir);
  lines.emplace_back("exports", f.ExportDir);
  return lines;
}

/*
 * Holds the run's folders, language and interface settings, read from and written back to section
 * "sys" of the settings ini file. Construction sets the paths and defaults and runs Load;
 * FollowDesktopLanguage and DecideProgramMode then adjust the language and manufacturer mode, and
 * Save writes NewLangCode and InterFaceCode at the end.
 */
#include "uPubShareInfo.h"

#include <filesystem>
#include <system_error>

#include "uIniFile.h"
#include "uAsciiText.h"
#include "uProgramFile.h"

namespace {

constexpr std::string_view kSection = "sys";
constexpr std::string_view kLangCodeKey = "LangCode";
constexpr std::string_view kInterFaceKey = "InterFaceCode";

}  // namespace

TProgramMode ProgramModeOf(std::string_view exePathOrName) {
  std::string_view name = exePathOrName;
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string_view stem = name;
  // Example: "/opt/lgr47abc.EXE" gives the name "lgr47abc.EXE" and the stem "lgr47abc", so MfrMode
  // is false; "LGR47ABC_Factory.exe" gives the stem "LGR47ABC_Factory", so both flags are set.
  if (stem.size() >= 4 && SameTextAscii(stem.substr(stem.size() - 4), ".exe")) stem.remove_suffix(4);
  TProgramMode mode;
  mode.MfrMode = !SameTextAscii(stem, "LGR47ABC");
  // Unlike the stem test, this compares the full name, with its case as given.
  mode.FactoryMode = name == "LGR47ABC_Factory" || name == "LGR47ABC_Factory.exe";
  return mode;
}

TPubShareInfo::TPubShareInfo() : TPubShareInfo(ExecutablePath()) {}

TPubShareInfo::TPubShareInfo(const std::string& exePath) : TPubShareInfo(exePath, TFolderEnv::FromProcess()) {}

TPubShareInfo::TPubShareInfo(const std::string& exePath, const TFolderEnv& env) {
  SetPaths(exePath, env);
  LangCode = DefaultLangCode;
  InterFaceCode = DefaultInterFaceCode;
  Model = 2;
  Load();
  // Load does not touch MfrMode; it stays false until DecideProgramMode.
  MfrMode = false;
}

void TPubShareInfo::SetPaths(const std::string& exePath, const TFolderEnv& env) {
  ExeName = exePath;
  Folders = AppFoldersFor(exePath, env);
  ExeDir = Folders.ExeDir;
  SettingsDir = Folders.SettingsDir;
  SettingsFile = Folders.SysIniFile();
  HelpDir = Folders.HelpDir;
}

std::string TPubShareInfo::LangFile(int32_t langCode) const {
  TAppFolders f = Folders;
  // SettingsDir may be reassigned after SetPaths, so the copy takes the member rather than
  // Folders.SettingsDir.
  f.SettingsDir = SettingsDir;  // a settings folder given on the command line counts
  return f.LangFile(langCode);
}

void TPubShareInfo::Load() {
  std::error_code ec;
  // An error from exists counts as not found.
  SettingsFileFound = std::filesystem::exists(SettingsFile, ec);
  const TIniFile ini(SettingsFile);
  ReadIni(ini);
}

void TPubShareInfo::FollowDesktopLanguage(std::string_view localeName) {
  // Only a file that exists and holds a numeric LangCode keeps its language.
  if (SettingsFileFound && LangCodeFound) return;
  LangCode = NewLangCode = LangCodeOfLocale(localeName);
}

int32_t LangCodeOfLocale(std::string_view localeName) {
  // "zh_CN", "zh_CN.UTF-8", "zh-Hans-CN": the language and the country decide.
  std::string name(localeName.substr(0, localeName.find('.')));
  for (char& c : name)
    if (c == '-') c = '_';
  auto is = [&](std::string_view country) {
    return name.size() >= 5 && name.compare(0, 3, "zh_") == 0 && name.compare(name.size() - 2, 2, country) == 0;
  };
  if (is("CN") || is("SG")) return 2052;
  if (is("TW") || is("HK") || is("MO")) return 1028;
  return 1033;
}

void TPubShareInfo::ReadIni(const TIniFile& ini) {
  const std::optional<int> lang = ini.ReadIntegerIf(kSection, kLangCodeKey);
  LangCodeFound = lang.has_value();
  LangCode = lang.value_or(DefaultLangCode);
  InterFaceCode = ini.ReadInteger(kSection, kInterFaceKey, DefaultInterFaceCode);
  // NewLangCode starts equal to LangCode, so Save writes the same language back unless NewLangCode
  // is changed.
  NewLangCode = LangCode;
}

void TPubShareInfo::WriteIni(TIniFile& ini) const {
  ini.WriteInteger(kSection, kLangCodeKey, NewLangCode);
  ini.WriteInteger(kSection, kInterFaceKey, InterFaceCode);
}

bool TPubShareInfo::Save(std::string* error) const {
  std::error_code ec;
  if (!SettingsDir.empty() && !std::filesystem::is_directory(SettingsDir, ec)) {
    std::filesystem::create_directories(SettingsDir, ec);
    if (!ec && Folders.PrivateSettingsDir())
      std::filesystem::permissions(SettingsDir, std::filesystem::perms::owner_all, ec);
    if (ec) {
      if (error) *error = "cannot create the settings folder " + SettingsDir + ": " + ec.message();
      return false;
    }
  }
  TIniFile ini(SettingsFile);
  // A file that exists but did not load is not overwritten, since its other sections would be
  // lost.
  if (!ini.Loaded() && std::filesystem::exists(SettingsFile, ec)) {
    if (error) *error = "cannot read the settings file " + SettingsFile + "; it was left unchanged";
    return false;
  }
  WriteIni(ini);
  return ini.UpdateFile(error);
}

TProgramMode TPubShareInfo::DecideProgramMode() {
  const TProgramMode mode = ProgramModeOf(ExeName);
  MfrMode = mode.MfrMode;
  return mode;
}

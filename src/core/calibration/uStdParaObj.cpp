/*
 * Keeps the fast-calibration reference values and pass limits in an INI file. The constructors fix
 * the file path and load it. Load picks the user's file or the shipped defaults, ReadIni and
 * WriteIni map each field to a key of one section, and Save writes back through TIniFile. Group
 * moments go through DateTimeToText and TextToDateTime as text, and numbers use the decimal
 * separator in FRegional.
 */
#include "uStdParaObj.h"

#include <filesystem>
#include <system_error>

#include "uAppFolders.h"
#include "uDateTime.h"
#include "uIniFile.h"

namespace {

std::string GroupKey(const char* prefix, int group) {
  // Groups are indexed from 0 but keyed from 1: GroupKey("FStdTG", 5) gives "FStdTG6".
  return prefix + std::to_string(group + 1);
}

double NowDateTime() {
  // EncodeDateTime fails only for impossible civil times, which the clock never gives.
  return EncodeDateTime(LocalNow()).value_or(0.0);
}

}  // namespace

TStdParaObj::TStdParaObj(std::string settingsDir, TRegionalFormat regional)
    : FSettingsDir(std::move(settingsDir)), FRegional(std::move(regional)) {
  // This constructor leaves DefaultsFile empty and CreateFolderOnSave off, so Load reads only
  // FileName and Save needs the lang folder to exist.
  BuildFileName();
  Load();
}

TStdParaObj::TStdParaObj(const TAppFolders& folders, TRegionalFormat regional)
    : FSettingsDir(folders.SettingsDir), FRegional(std::move(regional)) {
  FileName = folders.ParaFile();
  DefaultsFile = folders.ParaDefaultsFile();
  // Only the installed layout creates the folder on save, so its first save turns the shipped
  // defaults into the user's own file.
  CreateFolderOnSave = folders.Kind == TLayoutKind::Installed;
  Load();
}

void TStdParaObj::BuildFileName() {
  FileName = (std::filesystem::path(FSettingsDir) / "lang" / "para.ini").string();
}

void TStdParaObj::Load() {
  std::error_code ec;
  // The error_code overloads report failure as false instead of throwing, so an unreadable path
  // counts as missing. The second check covers an empty or missing DefaultsFile.
  const std::string& file = std::filesystem::is_regular_file(FileName, ec) ? FileName : DefaultsFile;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return;
  const TIniFile ini(file);
  ReadIni(&ini);
}

std::string TStdParaObj::DateTimeToText(double dateTime) {
  const TCivilTime t = DecodeDateTime(dateTime);
  std::string text = FormatDateTime(dateTime);
  // "yyyy-MM-dd"; a time that is not valid has no text to cut.
  if (!text.empty() && t.Hour == 0 && t.Minute == 0 && t.Second == 0 && t.MSec == 0) text.resize(10);
  return text;
}

std::optional<double> TStdParaObj::TextToDateTime(const std::string& text) const {
  const int year = LocalNow().Year;
  // The fixed ISO form is tried first, so a text that fits both forms reads as ISO whatever the
  // regional pattern says.
  if (auto dt = ParseShortDateTime(text, "yyyy-MM-dd", year)) return dt;
  return ParseShortDateTime(text, FRegional.ShortDateFormat, year);
}

void TStdParaObj::ReadIni(const TIniFile* ini) {
  if (!ini) return;
  // Every group whose moment is missing or does not parse gets this same value.
  const double now = NowDateTime();  // one moment for every missing time
  for (int g = 0; g < GroupCount; ++g) {
    const std::string text = ini->ReadString(Section, GroupKey("FstdTimeG", g), "");
    FStdTime[g] = TextToDateTime(text).value_or(now);
  }
  const char sep = FRegional.DecimalSeparator;
  for (int g = 0; g < GroupCount; ++g) {
    // A missing standard value reads as 0, while the limits below have their own defaults.
    FStdValues[g].FStdT = ini->ReadFloat(Section, GroupKey("FStdTG", g), 0, sep);
    FStdValues[g].FStdRh = ini->ReadFloat(Section, GroupKey("FStdRhG", g), 0, sep);
    FStdValues[g].FStdHpa = ini->ReadFloat(Section, GroupKey("FStdhpaG", g), 0, sep);
  }
  // Key spellings differ in case ("maxRH", "minhpc"); WriteIni uses the same spellings, so a file
  // written by Save reads back.
  MinT = ini->ReadFloat(Section, "mint", -0.4, sep);
  MaxT = ini->ReadFloat(Section, "maxt", 0.4, sep);
  MinRh = ini->ReadFloat(Section, "minrh", -2.4, sep);
  MaxRh = ini->ReadFloat(Section, "maxRH", 2.4, sep);
  MinHpa = ini->ReadFloat(Section, "minhpc", -2.4, sep);
  MaxHpa = ini->ReadFloat(Section, "maxHpc", 2.4, sep);
}

void TStdParaObj::WriteIni(TIniFile* ini) const {
  if (!ini) return;
  for (int g = 0; g < GroupCount; ++g) ini->WriteString(Section, GroupKey("FstdTimeG", g), DateTimeToText(FStdTime[g]));
  const char sep = FRegional.DecimalSeparator;
  for (int g = 0; g < GroupCount; ++g) {
    ini->WriteFloat(Section, GroupKey("FStdTG", g), FStdValues[g].FStdT, sep);
    ini->WriteFloat(Section, GroupKey("FStdRhG", g), FStdValues[g].FStdRh, sep);
    ini->WriteFloat(Section, GroupKey("FStdhpaG", g), FStdValues[g].FStdHpa, sep);
  }
  ini->WriteFloat(Section, "mint", MinT, sep);
  ini->WriteFloat(Section, "maxt", MaxT, sep);
  ini->WriteFloat(Section, "minrh", MinRh, sep);
  ini->WriteFloat(Section, "maxRH", MaxRh, sep);
  ini->WriteFloat(Section, "minhpc", MinHpa, sep);
  ini->WriteFloat(Section, "maxHpc", MaxHpa, sep);
}

bool TStdParaObj::Save(std::string* error) const {
  std::error_code ec;
  if (CreateFolderOnSave) {
    const std::filesystem::path folder = std::filesystem::path(FileName).parent_path();
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      if (error) *error = "Cannot create the folder " + folder.string() + ": " + ec.message();
      return false;
    }
  }
  TIniFile ini(FileName);
  // A missing file fails to load but is fine, since it is created on write. An existing file that
  // cannot be read stops the save here.
  if (!ini.Loaded() && std::filesystem::exists(FileName, ec)) {
    // Writing now would replace the other content of a file that could not be read.
    if (error) *error = "Cannot read " + FileName;
    return false;
  }
  WriteIni(&ini);
  std::string writeError;
  if (ini.UpdateFile(&writeError)) return true;
  // UpdateFile's own message is preferred; a generic one naming the file is used only when it
  // gives none.
  if (error) *error = writeError.empty() ? "Cannot write " + FileName : writeError;
  return false;
}

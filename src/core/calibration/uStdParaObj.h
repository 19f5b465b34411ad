#pragma once

#include <array>
#include <optional>
#include <string>

#include "uRegionalFormat.h"

class TIniFile;
struct TAppFolders;

/// Standard temperature (°C), humidity (%RH) and pressure (hPa) of one calibration group.
struct TStdGroupValues {
  double FStdT = 0;
  double FStdRh = 0;
  double FStdHpa = 0;
};

/// The reference values and pass limits of fast calibration, kept in SystemIni/lang/para.ini.
///
/// Numbers are written and read with the caller's decimal separator. Group moments are
/// written as "yyyy-MM-dd HH:mm:ss" ("yyyy-MM-dd" at midnight), which keeps the century on
/// every system, and read from that form or from the caller's short date form (the form older
/// files use). A value that does not convert counts as missing and takes its default.
class TStdParaObj {
 public:
  /// Number of calibration groups.
  static constexpr int GroupCount = 6;
  /// Section of para.ini.
  static constexpr const char* Section = "para";

  std::string FileName;                                ///< full path of para.ini
  std::string DefaultsFile;                            ///< shipped para.ini read while FileName is missing
  bool CreateFolderOnSave = false;                     ///< whether Save makes FileName's folder
  std::array<double, GroupCount> FStdTime{};           ///< moment of each group (date-time double)
  std::array<TStdGroupValues, GroupCount> FStdValues;  ///< standard values, group by group
  double MinT = -0.4;                                  ///< lower pass limit of the temperature deviation
  double MaxT = 0.4;                                   ///< upper pass limit of the temperature deviation
  double MinRh = -2.4;                                 ///< lower pass limit of the humidity deviation
  double MaxRh = 2.4;                                  ///< upper pass limit of the humidity deviation
  double MinHpa = -2.4;                                ///< lower pass limit of the pressure deviation
  double MaxHpa = 2.4;                                 ///< upper pass limit of the pressure deviation

  /// Defaults, then BuildFileName and Load from the settings folder (the "SystemIni" folder).
  explicit TStdParaObj(std::string settingsDir, TRegionalFormat regional = {});
  /// Defaults, then Load from the files of the folder rule: the user's para.ini, else the shipped
  /// defaults (installed), which the first save turns into the user's own file.
  explicit TStdParaObj(const TAppFolders& folders, TRegionalFormat regional = {});

  /// Composes FileName: the settings folder + "/lang/para.ini".
  void BuildFileName();
  /// Reads FileName when it exists, else DefaultsFile when it exists; otherwise changes nothing.
  void Load();
  /// Reads every key into its field, with the defaults for missing or unreadable values
  /// (missing group moments become the moment of reading). Nothing happens for nullptr.
  void ReadIni(const TIniFile* ini);
  /// Writes every field under its key. Nothing happens for nullptr.
  void WriteIni(TIniFile* ini) const;
  /// Writes every field into FileName, keeping the file's other content. Returns false and
  /// sets *error (when given) when the file cannot be written, e.g. when the lang folder is
  /// missing and CreateFolderOnSave is off; the fields keep their values.
  bool Save(std::string* error = nullptr) const;

  /// The regional conventions used for reading and writing.
  const TRegionalFormat& Regional() const { return FRegional; }

  /// Text of a group moment as it is written: "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd" at midnight.
  static std::string DateTimeToText(double dateTime);
  /// Group moment of a text in either written form; nullopt when it does not convert.
  std::optional<double> TextToDateTime(const std::string& text) const;

 private:
  std::string FSettingsDir;
  TRegionalFormat FRegional;
};

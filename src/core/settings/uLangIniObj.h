#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "uSafeFormat.h"

class TIniFile;
class TPubShareInfo;
struct TFileVersion;

/// Whether code is one of the three languages the program speaks: 1028, 1033, 2052.
bool IsKnownLangCode(int code);

/// Default of the message keys that have no text of their own.
inline constexpr const char* kHintMessageNotExist = "Hint message not exist";

// Every language key, section by section: X(section, key, default).
#define LGR47_LANG_KEYS(X)                                              \
  X(sys, KQBrand, "R7052")                                              \
  X(sys, KQCopyright, "")                                               \
  X(sys, KQComments, "")                                                \
  X(sys, HelpHint, "For Help ! Press Key F1")                           \
  X(sys, SoftCaption, "R7052 Analyzer Soft")                            \
  X(act, actOpen, "Open")                                               \
  X(act, actOpenHint, "Open history data")                              \
  X(act, actSave, "Save")                                               \
  X(act, actSaveHint, "Save")                                           \
  X(act, actPrint, "Print")                                             \
  X(act, actPrtView, "PrintView")                                       \
  X(act, actExPort, "Export")                                           \
  X(act, actExPortHint, "Export Data to File")                          \
  X(act, actExpBMP, "BMP")                                              \
  X(act, actExpBMPHint, "Export Data to BMP")                           \
  X(act, actConn, "Connected")                                          \
  X(act, actDisConn, "DisConnected")                                    \
  X(act, actSetup, "Setup")                                             \
  X(act, actSetupHint, "Set Device parameter")                          \
  X(act, actDownLoad, "DownLoad")                                       \
  X(act, actDownLoadHint, "DownLoad Device Records")                    \
  X(act, actDelete, "Delete")                                           \
  X(act, actDeletehint, "Delete Device Records")                        \
  X(act, actFileList, "FileList")                                       \
  X(act, actDataList, "DataList")                                       \
  X(act, actQuery, "Query")                                             \
  X(act, actAbout, "About")                                             \
  X(act, actHelp, "Help")                                               \
  X(act, actQuit, "Quit")                                               \
  X(act, actOrigianl, "Origianl")                                       \
  X(act, actPrintSetup, "PrintSetup")                                   \
  X(act, actRestoryFact, "Restory Factory")                             \
  X(menu, mFile, "File(&F)")                                            \
  X(menu, mExPort, "Export data as File")                               \
  X(menu, mExpBmp, "Save picture as Bmp")                               \
  X(menu, mComm, "Communication(&C)")                                   \
  X(menu, mView, "View(&V)")                                            \
  X(menu, mAbout, "About(&A)")                                          \
  X(menu, mOrigina, "Origina Image")                                    \
  X(menu, mLang, "Language Setting")                                    \
  X(menu, mInterFace, "InterFace")                                      \
  X(menu, mClass_tyle, "Class_tyle")                                    \
  X(menu, mFlat_Style, "Flat_Style")                                    \
  X(menu, mXp_Style, "Xp_Style")                                        \
  X(menu, mOffice_Style, "Office_Style")                                \
  X(device, btnRead, "Read Info")                                       \
  X(device, bthWrite, "Write Parame")                                   \
  X(device, btnTime, "Sync Time")                                       \
  X(device, btnDefault, "Default")                                      \
  X(device, btnSendPws, "Change PassWord")                              \
  X(device, lblUserName, "User Name")                                   \
  X(device, lblproductType, "Device Type")                              \
  X(device, lblproductModel, "Device Model")                            \
  X(device, lblIDSerial, "ID Serial")                                   \
  X(device, lblLogInterval, "Log Interval")                             \
  X(device, lblLogCount, "Log Count")                                   \
  X(device, lblFlashTime, "Flash Time")                                 \
  X(device, lblDevicePws, "Device PassWord")                            \
  X(device, lblDevicePws2, "repetition Device PassWord")                \
  X(device, lblDeviceOldPws, "Original password")                       \
  X(device, lblStartModel, "StartModel")                                \
  X(device, lblDelayTime, "DelayTimer")                                 \
  X(device, lblRecModel, "Record Model")                                \
  X(device, lblCH1offset, "Ch1 OffSet")                                 \
  X(device, lblCH2offset, "Ch2 Offset")                                 \
  X(device, lblCH3offset, "Ch3 Offset")                                 \
  X(device, lblCH1high, "Ch1 Height")                                   \
  X(device, lblCH1low, "Ch1 Low")                                       \
  X(device, lblCH2High, "Ch2 Height")                                   \
  X(device, lblCH2low, "Ch2 Low")                                       \
  X(device, lblCurDateStr, "Device DateTime")                           \
  X(device, lblCurT, "Current temperature")                             \
  X(device, lblCurH, "Current humidity")                                \
  X(device, lblCurP, "Current atmospheric")                             \
  X(device, lblStartDate, "Start DateTime")                             \
  X(device, lblEndDate, "End DateTime")                                 \
  X(message, StartError, kHintMessageNotExist)                          \
  X(message, PwsError, kHintMessageNotExist)                            \
  X(message, devNotExist, kHintMessageNotExist)                         \
  X(message, CmdOk, kHintMessageNotExist)                               \
  X(message, CmdFail, kHintMessageNotExist)                             \
  X(message, deleteQry, kHintMessageNotExist)                           \
  X(message, restoryfact, kHintMessageNotExist)                         \
  X(message, DeviceNameHint, kHintMessageNotExist)                      \
  X(message, offSetHint, kHintMessageNotExist)                          \
  X(message, logIntervalHint, kHintMessageNotExist)                     \
  X(message, pwsHint, kHintMessageNotExist)                             \
  X(message, offSetValueError, kHintMessageNotExist)                    \
  X(message, SynChroTime, "Synchronization DateTime is Success")        \
  X(message, ChangePwsCmd, "Change PassWord is Success")                \
  X(message, offSetOk, "Off Seting is Success")                         \
  X(message, DeleteDataOk, "Delete Data is Success")                    \
  X(message, CmdRestart, "Command Data is ReStart")                     \
  X(message, DownLoadDataOk, "DownLoad Data is Success")                \
  X(message, Analysis, "Current Analysis data,please wait...")          \
  X(message, DownLoadStartHint, "Prepare Download data,please wait...") \
  X(message, DownLoadCount, "Current Download data,receive %d byte")    \
  X(message, ChartCap, "%s Analysis report")                            \
  X(message, ChartSubTitleA, "Total logs:%s, Begin:%s , End: %s")       \
  X(message, ChartSubTitleB, "Temperature(\u2103)")                     \
  X(message, ChartSubTitleC, "Humidity(RH)")                            \
  X(message, ChartSubTitleD, "Dew Point(DP)")                           \
  X(message, ChartSubTitleE, "Pressure(Mpa)")                           \
  X(message, ChartSubTitleF, "Temperature(\u2109)")                     \
  X(message, logFileError, "Log File is Error,Unable to load")          \
  X(message, loadingFile, "Loading File...")                            \
  X(message, upChartdb, "UpData Chart:%s RecordCount")                  \
  X(message, clearChartDB, "Clear Chart database...")                   \
  X(message, maxValue, "MaxValue: %6.1f")                               \
  X(message, minValue, "MinValue: %6.1f")                               \
  X(message, avgValue, "AverageValue: %6.1f")                           \
  X(message, tempRang, "")                                              \
  X(message, humiRang, "")                                              \
  X(message, delayHint, "")                                             \
  X(gridCap, Datecol, "DATE")                                           \
  X(gridCap, Ccol, "\u2103")                                            \
  X(gridCap, RHcol, "%RH")                                              \
  X(gridCap, mpacol, "MPA")                                             \
  X(gridCap, DPcol, "DP")                                               \
  X(gridCap, Fcol, "\u2109")

/// Raised by `Load` when the language file exists but cannot be read (the main
/// window shows `StartError` and closes).
class TLangFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The language string table: one text field per key, named after the key.
///
/// All fields are empty until `ReadIni` runs. `Load` reads the file only when it exists, so a
/// language (1028, 1033, 2052) without its file leaves every text, `VersionText` and the caption
/// empty; in an existing file a missing key takes its default. A code that is none of the three
/// and has no file takes the defaults of every key, the design texts (`DesignTexts`). Texts can also be looked up
/// generically by section and key (`Text`), which is how the session and the command-line tool ask for them.
class TLangIniObj {
 public:
  /// One key of the table: its section, its name, its default and its field.
  struct TKeyInfo {
    const char* Section;
    const char* Key;
    const char* Default;
    std::string TLangIniObj::*Field;
  };

  std::string FileName;      ///< the language file read (the user's lang/ folder first, then the shipped one)
  bool DesignTexts = false;  ///< the texts are the defaults of an unknown code without a file
  std::string VersionText;   ///< "major.minor.release.build" of the running program

#define LGR47_LANG_FIELD(section, key, def) std::string key;
  LGR47_LANG_KEYS(LGR47_LANG_FIELD)
#undef LGR47_LANG_FIELD

  /// Every language key, section by section.
  static std::span<const TKeyInfo> Keys();
  /// The key of section and key (both without regard to case), or nullptr.
  static const TKeyInfo* FindKey(std::string_view section, std::string_view key);
  /// The sections of a language file: sys, act, menu, device, message, gridCap.
  static std::span<const char* const> Sections();

  /// An empty table without a file (every text empty).
  TLangIniObj();
  /// Creation: `BuildFileName` from the settings object, then `Load`.
  explicit TLangIniObj(const TPubShareInfo& share);

  /// `FileName` from `LangCode` of the settings object (`TPubShareInfo::LangFile`: the user's
  /// lang/ folder first, then the shipped one); the version is taken from its `ExeName`.
  void BuildFileName(const TPubShareInfo& share);
  /// `FileName` from a settings folder and a language code; the version from exePath.
  void BuildFileName(const std::string& settingsDir, int langCode, const std::string& exePath = {});

  /// Reads `FileName` when it exists (returns true), otherwise changes nothing (returns false).
  /// Throws TLangFileError when the file exists but cannot be read or is larger than
  /// `TIniFile::kMaxFileBytes`. Besides UTF-8 and UTF-16
  /// with mark, a file that is not UTF-8 is read in the code page of its language code (a
  /// language file of the original Windows program: 2052 CP936, 1028 CP950, others CP1252).
  bool Load();
  /// Reads the texts from the bytes of a language file, in the encodings `Load` accepts and the
  /// code page of the language code given to `BuildFileName`. Throws TLangFileError when the
  /// bytes are not an ini file.
  void ReadBytes(std::string_view bytes);
  /// Reads every key (missing keys take their default) and computes `VersionText` from the
  /// program's file version; `SoftCaption` becomes the value read + "(" + VersionText + ")".
  void ReadIni(const TIniFile& ini);
  /// `ReadIni` with the version given.
  void ReadIni(const TIniFile& ini, const TFileVersion& version);

  /// The text of section and key (without regard to case); empty for an unknown key.
  const std::string& Text(std::string_view section, std::string_view key) const;
  /// The text of a key in whatever section holds it (every key is unique across sections).
  const std::string& Text(std::string_view key) const;
  /// The text of section and key with its placeholders filled by `SafeFormat`.
  std::string Format(std::string_view section, std::string_view key, const std::vector<TFmtArg>& args,
                     char decimalSeparator = '.') const;

 private:
  std::string FExeName;
  int FLangCode = 0;
};

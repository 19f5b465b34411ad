#pragma once

#include <QString>
#include <optional>
#include <string>

#include "uAuditLog.h"
#include "uAutoSave.h"
#include "uQtText.h"
#include "uRegionalFormat.h"
#include "uSeal.h"
#include "uTripReport.h"
#include "uViewSettings.h"

class TLangIniObj;
class TPubShareInfo;
class TStdParaObj;
struct TSessionMessage;

/// What the windows share: the settings, the language texts, the calibration standards and the
/// regional format. The main window builds it once and hands it to every window it makes; it
/// outlives them all. Nothing else holds these objects for the windows.
class TAppServices {
 public:
  /// Services over objects the main window owns (not owned here).
  TAppServices(TPubShareInfo& share, const TLangIniObj& lang, TStdParaObj& stdPara, TRegionalFormat regional);

  /// The shared settings (language, style, model, modes, folders).
  TPubShareInfo& Share() const { return FShare; }
  /// The language table.
  const TLangIniObj& Lang() const { return FLang; }
  /// The calibration standards.
  TStdParaObj& StdPara() const { return FStdPara; }
  /// The regional format in effect.
  const TRegionalFormat& Regional() const { return FRegional; }
  /// The decimal separator of every number the windows show or read.
  char DecimalSeparator() const { return FRegional.DecimalSeparator; }
  /// The language code in effect.
  int LangCode() const;
  /// The model in effect (the last one a logger reported or a file held).
  int Model() const;
  /// Whether the program runs in manufacturer mode.
  bool MfrMode() const;
  /// Text of the language table's "message" section by key (empty when the table has none).
  QString Message(const char* key) const;
  /// The text of a session message in the language in effect (empty for nothing to show).
  QString SessionText(const TSessionMessage& message) const;
  /// The built-in text of the language in effect; empty for other codes.
  QString BuiltinText(const char* tw1028, const char* en1033, const char* cn2052) const;
  /// BuiltinText, with the English text for a language without built-in texts.
  QString Text(const char* tw1028, const char* en1033, const char* cn2052) const;

  /// The user's report defaults (report.ini of the settings folder, read at the start).
  const TReportDefaults& ReportDefaults() const { return FReportDefaults; }
  /// Keeps new report defaults and writes them to report.ini; false and *error when not written.
  bool SaveReportDefaults(const TReportDefaults& defaults, std::string* error = nullptr) const;
  /// The report settings of a record set: its own, else the defaults with the logger's limits.
  TReportSettings ReportSettingsFor(const TAnalyRec& rec) const;

  /// The installation's seal key, made on first use (unless make is false); null (and *error)
  /// when it can neither be read nor made, so files are then written unsealed.
  const TSealKey* SealKey(QString* error = nullptr, bool make = true) const;
  /// Appends a line to the installation's audit log; false and *error when it cannot be written.
  bool Audit(const TAuditEntry& entry, std::string* error = nullptr) const;
  /// Appends a line for an action on a record set (save, export, print, report) of a logger.
  bool AuditAction(const std::string& action, const std::string& detail, const TAnalyRec* rec) const;
  /// The installation's audit log.
  const TAuditLog& AuditLog() const { return FAudit; }
  /// The folder downloads are saved in on their own; empty when the user switched it off.
  std::string AutoSaveRoot() const;

  /// The chart window's view choices, the recent files and the window's size (read at the start).
  const TViewSettings& View() const { return FView; }
  /// Keeps new view choices and writes them to the settings file at once.
  void SetView(const TViewSettings& view) const;

 private:
  TPubShareInfo& FShare;
  const TLangIniObj& FLang;
  TStdParaObj& FStdPara;
  TRegionalFormat FRegional;
  // The defaults change through SaveReportDefaults while the windows hold the services as const:
  // they are the user's setting, not part of what the windows share as an object.
  mutable TReportDefaults FReportDefaults;
  TAuditLog FAudit;
  // Made on the first save that needs it: a run that saves nothing leaves no key behind.
  mutable std::optional<TSealKey> FSealKey;
  mutable QString FSealKeyError;
  // Changed by the windows as the user chooses, like the report defaults.
  mutable TViewSettings FView;
};

/// The regional format of the desktop's locale (decimal separator by DecimalSeparatorOf).
TRegionalFormat SystemRegionalFormat();

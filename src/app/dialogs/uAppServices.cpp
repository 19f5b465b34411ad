/*
 * Implements the services the windows share. Most calls pass through to the shared settings, the
 * language table or files in the settings folder. The object also holds the mutable state that
 * windows change through a const reference: report defaults, view settings, and the seal key with
 * its error. Report defaults, the audit log and view settings are read once at construction.
 * SetView and SaveReportDefaults update the copy in memory before writing the file, so a failed
 * write still changes the current run. SealKey stops trying once it has a key or has recorded an
 * error.
 */
#include "uAppServices.h"

#include <QLocale>
#include <filesystem>

#include "uCaptions.h"
#include "uFinishDownload.h"
#include "uInstallationKey.h"
#include "uLangIniObj.h"
#include "uMessageHint.h"
#include "uProgramFile.h"
#include "uPubShareInfo.h"
#include "uSessionTexts.h"

TAppServices::TAppServices(TPubShareInfo& share, const TLangIniObj& lang, TStdParaObj& stdPara,
                           TRegionalFormat regional)
    : FShare(share),
      FLang(lang),
      FStdPara(stdPara),
      FRegional(std::move(regional)),
      FReportDefaults(LoadReportDefaults(share.SettingsDir)),
      FAudit(TAuditLog::FileIn(share.SettingsDir), ProgramNameAndVersion(share.ExeName)),
      FView(LoadViewSettings(share.SettingsFile)) {
  // An existing key signs the trail's head from the first line of the run on (none is made here).
  SealKey(nullptr, false);
}

void TAppServices::SetView(const TViewSettings& view) const {
  FView = view;
  // A settings file that cannot be written keeps the choice for this run only.
  ::SaveViewSettings(FShare.SettingsFile, view);
}

const TSealKey* TAppServices::SealKey(QString* error, bool make) const {
  // Without a key in hand and with make false, a missing key file returns null at once and records
  // no error, so a later call with make true can still create the key.
  if (!make && !FSealKey) {
    std::error_code ec;
    if (!std::filesystem::exists(SealKeyFile(FShare.SettingsDir), ec)) return nullptr;
  }
  // A recorded error stops further attempts for the run, and later calls report that same error.
  if (!FSealKey && FSealKeyError.isEmpty()) {
    TInstallationKey own = UseInstallationKey(FShare.SettingsDir, &FAudit);
    FSealKey = std::move(own.Key);
    if (!FSealKey) FSealKeyError = QString::fromStdString(own.Error);
    // A key made in place of one whose file was gone is said at once, as the trail records it.
    if (!own.Replaced.empty())
      ::ShowMessageHint(Text("新的封存金鑰取代了金鑰 ", "A new seal key replaces the key ", "新的封存密钥取代了密钥 ") +
                            QString::fromStdString(own.Replaced) +
                            Text(",其文檔已不在;這已記入稽核記錄。", ", whose file was gone; this is in the audit log.",
                                 ",其文件已不在;这已记入审计记录。"),
                        false);
  }
  // The error is only written when there is no key, so a caller's string is left untouched on
  // success.
  if (!FSealKey && error != nullptr) *error = FSealKeyError;
  return FSealKey ? &*FSealKey : nullptr;
}

bool TAppServices::Audit(const TAuditEntry& entry, std::string* error) const {
  return FAudit.Append(entry, error);
}

bool TAppServices::AuditAction(const std::string& action, const std::string& detail, const TAnalyRec* rec) const {
  return AuditSetAction(FAudit, action, detail, rec != nullptr ? rec->Trip : std::nullopt);
}

std::string TAppServices::AutoSaveRoot() const {
  const TAutoSaveSettings s = LoadAutoSaveSettings(FShare.SettingsDir);
  if (!s.Enabled) return {};
  // An empty folder in the autosave settings means the shared default autosave folder.
  return s.Folder.empty() ? FShare.Folders.AutoSaveDir : s.Folder;
}

QString TAppServices::Text(const char* tw1028, const char* en1033, const char* cn2052) const {
  const QString t = BuiltinText(tw1028, en1033, cn2052);
  // A language code without built-in texts gets the English text here; for example, 1041 gives
  // en1033, where BuiltinText would give an empty string.
  return t.isEmpty() ? QString::fromUtf8(en1033) : t;
}

bool TAppServices::SaveReportDefaults(const TReportDefaults& defaults, std::string* error) const {
  FReportDefaults = defaults;
  return ::SaveReportDefaults(FShare.SettingsDir, defaults, error);
}

TReportSettings TAppServices::ReportSettingsFor(const TAnalyRec& rec) const {
  return ReportSettingsOf(rec, FReportDefaults.Settings);
}

int TAppServices::LangCode() const {
  return FShare.LangCode;
}

int TAppServices::Model() const {
  return FShare.Model;
}

bool TAppServices::MfrMode() const {
  return FShare.MfrMode;
}

QString TAppServices::Message(const char* key) const {
  return Q(FLang.Text("message", key));
}

QString TAppServices::SessionText(const TSessionMessage& message) const {
  return SessionMessageText(message, FShare.LangCode,
                            [this](const QString& key) { return Q(FLang.Text("message", key.toStdString())); });
}

QString TAppServices::BuiltinText(const char* tw1028, const char* en1033, const char* cn2052) const {
  return QString::fromUtf8(LangChoiceOf(FShare.LangCode, tw1028, en1033, cn2052));
}

TRegionalFormat SystemRegionalFormat() {
  TRegionalFormat regional;
  regional.DecimalSeparator = DecimalSeparatorOf(QLocale::system().decimalPoint().toStdString());
  return regional;
}

#pragma once

#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

#include "uComSession.h"
#include "uSessionView.h"

/// A view that records what the session shows, as short event lines ("msg:CmdFail", "ask:deleteQry").
///
/// Language texts are their keys (with a placeholder for the two formatted ones), so tests read
/// the events directly. It also plays the setup dialog and the calibration window, attached to the
/// session while "open"; the setup dialog's buttons call the session as the real dialog does.
/// With NestedMs set, every question and message runs a real nested event loop for that long, as
/// a window's modal message box does, so the session's timers and replies run inside it.
class TFakeView : public TSessionView, public TSetupForm, public TCalibForm {
 public:
  TComSession* Session = nullptr;                  ///< for the setup dialog's buttons
  QStringList Events;                              ///< everything shown or reported, in order
  int Lang = 1033;                                 ///< language code
  int Answer = 1;                                  ///< answer to every question (1 OK, 2 Cancel)
  std::optional<QString> Choice;                   ///< answer to the port choice (nullopt = Cancel)
  int NestedMs = 0;                                ///< nested event loop in each question (0: none)
  std::function<void()> DuringQuestion;            ///< runs inside every question and message
  QString UserName = QStringLiteral("LOGGER");     ///< the setup dialog's edtUserName
  QString ProductModel = QStringLiteral("R7052");  ///< the setup dialog's edtProductModel
  QString NewPassword = QStringLiteral("123456");  ///< the setup dialog's edtPWsA
  int CurrentModel = -1;                           ///< current model of the shared settings
  int RecordCount = -1;                            ///< Count of the last record set handed over
  bool Busy = false;                               ///< busy cursor

  /// Number of events equal to e.
  int Count(const QString& e) const { return static_cast<int>(Events.count(e)); }
  /// Number of events starting with prefix.
  int CountPrefix(const QString& prefix) const {
    int n = 0;
    for (const QString& e : Events) n += e.startsWith(prefix) ? 1 : 0;
    return n;
  }
  /// Index of the first event equal to e, -1 when absent.
  int IndexOf(const QString& e) const { return static_cast<int>(Events.indexOf(e)); }
  /// Last event starting with prefix (empty when none).
  QString Last(const QString& prefix) const {
    for (qsizetype i = Events.size() - 1; i >= 0; --i)
      if (Events[i].startsWith(prefix)) return Events[i];
    return {};
  }

  /// Opens (attaches) or closes (detaches) the setup dialog.
  void OpenSetup(bool open) {
    if (open)
      Session->AttachSetupForm(this);
    else
      Session->DetachSetupForm(this);
  }
  /// Opens (attaches) or closes (detaches) the calibration window.
  void OpenCalib(bool open) {
    if (open)
      Session->AttachCalibForm(this);
    else
      Session->DetachCalibForm(this);
  }
  /// Runs a nested event loop when NestedMs is set.
  void Nest() const {
    if (NestedMs <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(NestedMs, &loop, &QEventLoop::quit);
    loop.exec();
  }

  int LangCode() const override { return Lang; }
  QString LangText(const QString& key) const override {
    if (key == QLatin1String("DownLoadCount")) return QStringLiteral("DownLoadCount %d");
    if (key == QLatin1String("Analysis")) return QStringLiteral("Analysis %s");
    return key;
  }
  int ShowMessageHint(const QString& text, bool withCancel) override {
    Events << (withCancel ? QStringLiteral("ask:") : QStringLiteral("msg:")) + text;
    if (DuringQuestion) DuringQuestion();
    Nest();
    return withCancel ? Answer : 1;
  }
  void ShowStatusHint(const QString& text) override { Events << QStringLiteral("status:") + text; }
  void ShowProgressHint(const QString& text, int position) override {
    Events << QStringLiteral("hint:%1:%2").arg(text).arg(position);
  }
  void CloseProgressHint() override { Events << QStringLiteral("close-hint"); }
  void SetBusy(bool on) override { Busy = on; }

  std::optional<QString> ChoosePort(const QStringList& ports) override {
    Events << QStringLiteral("choose:") + ports.join(QLatin1Char(','));
    Nest();
    return Choice;
  }
  void PortOpened(const QString& portName) override { Events << QStringLiteral("opened:") + portName; }
  void PortClosed() override { Events << QStringLiteral("closed"); }

  void UpdateActions(bool connected, bool connectAllowed) override {
    Events << QStringLiteral("actions:%1,%2").arg(int(connected)).arg(int(connectAllowed));
  }
  void SuspendActions(bool suspended) override { Events << QStringLiteral("suspend:%1").arg(int(suspended)); }
  void SetCurrentModel(int model) override { CurrentModel = model; }

  void ShowDeviceInfo(const TDeviceInfo&) override { Events << QStringLiteral("setup-info"); }
  void ShowOffsets(const TDeviceOffsets&) override { Events << QStringLiteral("setup-offsets"); }
  void ShowMfrOffsets(const TDeviceOffsets&) override { Events << QStringLiteral("calib-offsets"); }
  QString NewPasswordText() const override { return NewPassword; }
  QString UserNameText() const override { return UserName; }
  void CopyModelToUserName() override { UserName = ProductModel; }
  void PressButton(TSetupButton button) override {
    switch (button) {
      case TSetupButton::Read:
        Session->DoReadInfo();
        break;
      case TSetupButton::WriteInfo:
        Session->DoWriteInfo(UserName.toStdString(), "300", 0, 0, "0", "40", "-10", "80", "20");
        break;
      case TSetupButton::WriteTime:
        Session->DoSyncTime();
        break;
      case TSetupButton::Restore:
        Session->DoRestoreFactory();
        break;
    }
  }
  void CloseForm() override {
    if (Session->SetupForm() == this) Events << QStringLiteral("setup-closed");
    OpenSetup(false);
  }

  TDecodeContext DecodeContext() override {
    TDecodeContext ctx;
    ctx.Model = CurrentModel;
    ctx.ShortText = [](const std::string& text, std::size_t maxBytes) { return text.substr(0, maxBytes); };
    ctx.ProgressSetup = [](int32_t) {};
    ctx.BusyCursor = [](bool) {};
    return ctx;
  }
  void ShowRecordSet(TAnalyRec& rec) override {
    RecordCount = static_cast<int>(rec.Count);
    Events << QStringLiteral("records:%1").arg(rec.Count);
    CloseProgressHint();
  }
};

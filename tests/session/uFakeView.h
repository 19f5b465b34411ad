#pragma once

#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>

#include "uComSession.h"
#include "uSessionTexts.h"
#include "uSetupFields.h"

/// A front end of the session that records what it would show, as short event lines
/// ("msg:CmdFail", "ask:deleteQry"), from the session's signals.
///
/// Language texts are their keys (with a placeholder for the two formatted ones), so tests read
/// the events directly. It also plays the setup dialog and the calibration window while "open",
/// and asks its questions before it calls the session, as the windows do. With NestedMs set,
/// every question and message runs a real nested event loop for that long, as a window's modal
/// message box does, so the session's timers and replies run inside it.
class TFakeView {
 public:
  TComSession* Session = nullptr;                  ///< the session listened to
  QStringList Events;                              ///< everything shown or reported, in order
  int Lang = 1033;                                 ///< language code
  int Answer = 1;                                  ///< answer to every question (1 OK, 2 Cancel)
  std::optional<QString> Choice;                   ///< answer to the port choice (nullopt = Cancel)
  int NestedMs = 0;                                ///< nested event loop in each question (0: none)
  std::function<void()> DuringQuestion;            ///< runs inside every question and message
  QString UserName = QStringLiteral("LOGGER");     ///< the setup dialog's edtUserName
  QString NewPassword = QStringLiteral("123456");  ///< the setup dialog's edtPWsA
  int CurrentModel = -1;                           ///< current model of the shared settings
  int RecordCount = -1;                            ///< Count of the last record set handed over
  bool Busy = false;                               ///< busy cursor
  bool SetupOpen = false;                          ///< whether the setup dialog is open
  bool CalibOpen = false;                          ///< whether the calibration window is open
  bool Suspended = false;                          ///< whether the actions wait for a download
  std::pair<bool, bool> Actions{false, true};      ///< the device actions: connected, connect allowed
  TDownloadProgress LastProgress;                  ///< the last step of a download reported

  /// Listens to session.
  void Listen(TComSession& session) {
    Session = &session;
    TComSession* s = &session;
    QObject::connect(s, &TComSession::PortOpened, s, [this](const QString& p) { Events << "opened:" + p; });
    QObject::connect(s, &TComSession::PortClosed, s, [this] { Events << QStringLiteral("closed"); });
    // The device actions and the hint window as the main window keeps them, recorded on change.
    QObject::connect(s, &TComSession::DeviceInfoRead, s, [this] { ShowActions(true, true); });
    QObject::connect(s, &TComSession::LinkStateChanged, s, [this](TLinkState state) {
      if (state != TLinkState::Connected) ShowActions(false, state != TLinkState::Removed);
    });
    QObject::connect(s, &TComSession::WaitingChanged, s, [this](bool on) { Busy = on; });
    QObject::connect(s, &TComSession::ModelChanged, s, [this](int model) { CurrentModel = model; });
    QObject::connect(s, &TComSession::DownloadProgressed, s, [this](const TDownloadProgress& p) {
      LastProgress = p;
      if (Suspended != DownloadHoldsActions(p.Stage)) {
        Suspended = !Suspended;
        Events << QStringLiteral("suspend:%1").arg(int(Suspended));
      }
      for (const TSessionHint& h : DownloadHints(p)) OnHint(h);
    });
    QObject::connect(s, &TComSession::Notice, s, [this](const TSessionMessage& m) { Show(m); });
    QObject::connect(s, &TComSession::PortChoiceNeeded, s, [this](const QStringList& ports) {
      Events << QStringLiteral("choose:") + ports.join(QLatin1Char(','));
      Nest();
      if (Choice)
        Session->ConnectTo(*Choice);
      else
        Session->CancelPortChoice();
    });
    QObject::connect(s, &TComSession::DeviceInfoRead, s, [this](const TDeviceInfo&) {
      if (SetupOpen) Events << QStringLiteral("setup-info");
    });
    QObject::connect(s, &TComSession::OffsetsRead, s, [this](const TDeviceOffsets&) {
      if (SetupOpen) Events << QStringLiteral("setup-offsets");
      if (CalibOpen) Events << QStringLiteral("calib-offsets");
    });
    QObject::connect(s, &TComSession::RecordSetReady, s, [this](int records) {
      RecordCount = records;
      Events << QStringLiteral("records:%1").arg(RecordCount);
    });
    QObject::connect(s, &TComSession::RequestFinished, s,
                     [this](TRequestKind, bool, const TSessionMessage& m) { Show(m); });
    QObject::connect(s, &TComSession::ResetChainFinished, s, [this](const TSessionMessage& m) { Show(m); });
    QObject::connect(s, &TComSession::SetupEnded, s, [this] {
      if (SetupOpen) Events << QStringLiteral("setup-closed");
      OpenSetup(false);
    });
  }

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

  /// Opens or closes the setup dialog.
  void OpenSetup(bool open) {
    SetupOpen = open;
    if (open)
      Session->BeginSetup();
    else
      Session->EndSetup();
  }
  /// Opens or closes the calibration window.
  void OpenCalib(bool open) { CalibOpen = open; }

  // The front end's actions that ask first, as the windows have them

  /// The delete action: the hot-plug check, the question, then the delete request.
  void DeleteExecute() {
    if (!Session->CheckPort()) return;
    if (Ask(QStringLiteral("deleteQry")) == 1) Session->DoDeleteData();
  }
  /// The restore action: the question (when a restore is possible now), then the request.
  bool RestoreFactory() {
    if (!Session->CanRestoreFactory()) return false;
    if (Ask(QStringLiteral("restoryfact")) != 1) return false;
    return Session->DoRestoreFactory();
  }
  /// The factory reset button: the restore question, then the chain; false when the button could
  /// not start anything (not connected, no setup dialog).
  bool FactoryReset() {
    if (!Session->CanFactoryReset()) return false;
    if (Ask(QStringLiteral("restoryfact")) == 1) Session->DoFactoryReset();
    return true;
  }
  /// The setup dialog's Write Info button with the dialog's user name.
  bool WriteInfo() {
    TSetupFields f;
    f.UserName = UserName.toStdString();
    f.LogInterval = "300";
    f.StartMode = 0;
    f.DelayTimer = "0";
    f.Ch1High = "40";
    f.Ch1Low = "-10";
    f.Ch2High = "80";
    f.Ch2Low = "20";
    if (const std::string key = CheckSetupFields(f); !key.empty()) {
      Events << QStringLiteral("msg:") + QString::fromStdString(key);
      return false;
    }
    return Session->DoWriteInfo(f);
  }
  /// The setup dialog's password button with the dialog's new password.
  bool Password() { return Session->DoPassword(NewPassword.toStdString()); }

 public:
  QString Text(const TSessionMessage& m) const {
    return SessionMessageText(m, Lang, [](const QString& key) {
      if (key == QLatin1String("DownLoadCount")) return QStringLiteral("DownLoadCount %d");
      if (key == QLatin1String("Analysis")) return QStringLiteral("Analysis %s");
      return key;
    });
  }
  void ShowActions(bool connected, bool allowed) {
    if (Actions == std::pair(connected, allowed)) return;
    Actions = {connected, allowed};
    Events << QStringLiteral("actions:%1,%2").arg(int(connected)).arg(int(allowed));
  }
  void Nest() const {
    if (NestedMs <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(NestedMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  void Show(const TSessionMessage& m) {
    const QString text = Text(m);
    if (text.isEmpty()) return;
    Events << (m.WithCancel ? QStringLiteral("ask:") : QStringLiteral("msg:")) + text;
    if (DuringQuestion) DuringQuestion();
    Nest();
  }
  int Ask(const QString& key) {
    Events << QStringLiteral("ask:") + key;
    if (DuringQuestion) DuringQuestion();
    Nest();
    return Answer;
  }
  void OnHint(const TSessionHint& h) {
    switch (h.Kind) {
      case TSessionHint::TKind::Progress:
        Events << QStringLiteral("hint:%1:%2").arg(Text(h.Text)).arg(h.Maximum);
        break;
      case TSessionHint::TKind::Status:
        Events << QStringLiteral("status:") + Text(h.Text);
        break;
      case TSessionHint::TKind::Close:
        Events << QStringLiteral("close-hint");
        break;
    }
  }
};

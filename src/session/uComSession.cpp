#include "uComSession.h"

#include <QSerialPort>

#include "uEmuBridges.h"
#include "uPortWatch.h"
#include "uSafeFormat.h"
#include "uSessionTexts.h"

namespace {

// Reset chain timers tmr2 .. tmr7 by their index in FStepTimers.
enum : int { kTmr2, kTmr3, kTmr4, kTmr5, kTmr6, kTmr7 };

// Errors after which the port handle is useless: the device is gone or reads fail for good.
bool IsFatal(QSerialPort::SerialPortError e) {
  return e == QSerialPort::ResourceError || e == QSerialPort::DeviceNotFoundError ||
         e == QSerialPort::PermissionError || e == QSerialPort::ReadError;
}

// Bytes of a download reply's header (AB CD, 16-bit length, command, 16-bit count, status), of one
// record and of its checksum; the count travels as 16 bits.
constexpr qint64 kDownloadHeaderBytes = 8;
constexpr qint64 kRecordBytes = 12;
constexpr qint64 kDownloadChecksumBytes = 2;
constexpr qint64 kMaxRecords = 65535;
// Every other reply is one frame: AB CD, a length byte counting the rest.
constexpr qint64 kMaxFrameBytes = 3 + 255;
constexpr qint64 kLineBytesPerSecond = 11520;

}  // namespace

qint64 MaxReplyBytes(int cmdType) {
  if (cmdType == ctDownload) return kDownloadHeaderBytes + kRecordBytes * kMaxRecords + kDownloadChecksumBytes;
  return kMaxFrameBytes;
}

qint64 LineTimeMs(qint64 bytes) {
  return (bytes * 1000 + kLineBytesPerSecond - 1) / kLineBytesPerSecond;
}

TSessionPlatform TSessionPlatform::System() {
  TSessionPlatform p;
  p.ListBridges = [] { return ::ListBridges(SystemBridgeSources()); };
  p.PortPresent = [](const QString& name) {
    return IsEmulatedPortName(name) ? IsEmulatedPortPresent(name) : ::IsPortPresent(name);
  };
  p.OpenPort = [](const QString& name, QString* error) -> std::unique_ptr<QIODevice> {
    if (IsEmulatedPortName(name)) return OpenEmulatedPort(name, error);
    return OpenLoggerPort(name, error);
  };
  p.AccessDenied = [](const QString& name) { return !IsEmulatedPortName(name) && PortAccessDenied(name); };
  return p;
}

TComSession::TComSession(TComPortCmd& cmd, TSessionView& view, int silenceMs, int stepMs, QObject* parent)
    : QObject(parent), FCmd(cmd), FView(view), FPlatform(TSessionPlatform::System()) {
  FReplyTimer.setSingleShot(true);
  // A coarse timer may fire up to 5 % early or late; the end of a reply is decided by this
  // timer alone, so it runs on the precise clock.
  FReplyTimer.setTimerType(Qt::PreciseTimer);
  FReplyTimer.setInterval(silenceMs);
  connect(&FReplyTimer, &QTimer::timeout, this, &TComSession::OnReplyTimer);
  FDeadlineTimer.setSingleShot(true);
  connect(&FDeadlineTimer, &QTimer::timeout, this, &TComSession::OnReplyDeadline);
  for (int i = 0; i < static_cast<int>(FStepTimers.size()); ++i) {
    FStepTimers[i].setInterval(stepMs);
    connect(&FStepTimers[i], &QTimer::timeout, this, [this, i] { OnStepTimer(i); });
  }
  FAdapter.OnError = [this] { OnPortError(); };
}

TComSession::~TComSession() {
  FReplyTimer.stop();
  FDeadlineTimer.stop();
  for (QTimer& t : FStepTimers) t.stop();
  FWatch.reset();
  if (FPort) {
    FPort->disconnect(this);
    FPort->close();
  }
  FPort.reset();
  FRetired.clear();
  if (FCmd.Port == &FAdapter) FCmd.Port = nullptr;
}

void TComSession::SetPlatform(TSessionPlatform platform) {
  FPlatform = std::move(platform);
}

qint64 TComSession::ReplyDeadlineMs(int cmdType) const {
  const qint64 line = LineTimeMs(MaxReplyBytes(cmdType));
  // A long reply may come slower than the line allows (the logger reads its memory as it sends).
  const qint64 slack = cmdType == ctDownload ? line / 2 : 0;
  return FReplyTimer.interval() + line + slack + FReplyMarginMs;
}

// ---------------------------------------------------------------------------------------------
// Texts

QString TComSession::Text(const char* key, const char* fallback) const {
  QString t = FView.LangText(QString::fromLatin1(key));
  if (t.isEmpty()) t = QString::fromUtf8(*fallback ? fallback : key);
  return t;
}

void TComSession::Message(const QString& text) {
  FView.ShowMessageHint(text, false);
}

bool TComSession::Notify(const QString& text) {
  // The message may run a nested event loop, in which replies are handled and requests sent;
  // what the caller meant to do after it applies only when no newer request started meanwhile.
  const quint64 serial = FSendSerial;
  Message(text);
  return serial == FSendSerial;
}

static QString Format(const QString& pattern, TFmtArg arg) {
  return QString::fromStdString(SafeFormat(pattern.toStdString(), {std::move(arg)}));
}

// ---------------------------------------------------------------------------------------------
// Port

bool TComSession::IsPortOpen() const {
  return FPort && FPort->isOpen();
}

bool TComSession::IsPortPresent() const {
  return !FPortName.isEmpty() && FPlatform.PortPresent && FPlatform.PortPresent(FPortName);
}

void TComSession::ShowHotPlugError() {
  const QString text = HotPlugErrorText(FView.LangCode());
  if (!text.isEmpty()) FView.ShowMessageHint(text, false);
}

void TComSession::ConnExecute() {
  FRxBuffer.clear();
  if (IsPortOpen()) ClosePort();
  const std::vector<TBridgeInfo> bridges = FPlatform.ListBridges ? FPlatform.ListBridges() : std::vector<TBridgeInfo>{};
  FDeviceCount = static_cast<int>(bridges.size());
  if (FDeviceCount == 0) {
    FView.ShowMessageHint(Text("devNotExist"), true);
    return;
  }
  if (FDeviceCount == 1) {
    FPortName = bridges.front().PortPath;
    OpenPort();
    return;
  }
  QStringList ports;
  for (const TBridgeInfo& b : bridges) ports << b.PortPath;
  FPortName = ports.back();
  if (const std::optional<QString> chosen = FView.ChoosePort(ports)) {
    FPortName = *chosen;
    OpenPort();
  } else {
    FPortName.clear();
  }
}

bool TComSession::OpenPort() {
  if (!IsPortPresent()) {
    ShowHotPlugError();
    FView.ProcessPendingEvents();
    return false;
  }
  if (!IsPortOpen()) {
    QString error;
    std::unique_ptr<QIODevice> device = FPlatform.OpenPort ? FPlatform.OpenPort(FPortName, &error) : nullptr;
    if (!device) {
      // The reason (permission, busy, missing) tells the user what to do about it.
      QString text = OpenPortErrorText();
      if (!error.isEmpty()) text += QStringLiteral("\n%1: %2").arg(FPortName, error);
      // Lacking permission is the usual case on a new machine; the user is told how to get it.
      if (FPlatform.AccessDenied && FPlatform.AccessDenied(FPortName))
        text += QStringLiteral("\n") + PortAccessText(FView.LangCode());
      Message(text);
      FView.ProcessPendingEvents();
      return false;
    }
    AttachPort(std::move(device));
    FView.PortOpened(FPortName);
  }
  FCmd.Port = &FAdapter;
  DoConnect();
  SetLinkState(FConnected ? TLinkState::Connected : TLinkState::Connecting);
  FView.ProcessPendingEvents();
  return true;
}

void TComSession::AttachPort(std::unique_ptr<QIODevice> device) {
  FPort = std::move(device);
  FAdapter.SetDevice(FPort.get());
  connect(FPort.get(), &QIODevice::readyRead, this, &TComSession::OnReadyRead);
  // An in-process device signals a hang-up by ending its read channel.
  connect(FPort.get(), &QIODevice::readChannelFinished, this, &TComSession::OnPortGone);
  if (auto* serial = qobject_cast<QSerialPort*>(FPort.get())) {
    connect(serial, &QSerialPort::errorOccurred, this, [this, serial](QSerialPort::SerialPortError e) {
      // A pseudo-terminal has no modem lines; refusing to change them is no port failure.
      if (e == QSerialPort::NoError || e == QSerialPort::UnsupportedOperationError) return;
      if (IsFatal(e)) {
        OnPortGone();
      } else {
        serial->clearError();
        OnPortError();
      }
    });
  }
  FWatch =
      std::make_unique<TPortWatch>(FPortName, FPlatform.PortPresent, FPlatform.PresencePollMs, FPlatform.WatchUdev);
  connect(FWatch.get(), &TPortWatch::Gone, this, &TComSession::OnPortGone);
}

void TComSession::Retire(QObject* object) {
  FRetired.emplace_back(object);
  if (FRetired.size() == 1)
    QMetaObject::invokeMethod(
        this, [this] { FRetired.clear(); }, Qt::QueuedConnection);
}

void TComSession::ClosePort() {
  if (!FPort) return;
  // The watch and the port may be what is reporting right now, so both are deleted later.
  if (FWatch) {
    FWatch->disconnect(this);
    Retire(FWatch.release());
  }
  FPort->disconnect(this);
  FPort->close();
  FAdapter.SetDevice(nullptr);
  Retire(FPort.release());
  FDeadlineTimer.stop();
  FView.PortClosed();
  SetLinkState(FRemoved ? TLinkState::Removed : TLinkState::Idle);
}

void TComSession::OnPortError() {
  FView.SetBusy(false);
  if (FSending) {
    // The sending operation starts the reply timer itself, so the exchange ends with a failed
    // check. Clearing the counter here would grant a fresh retry on every failing write and
    // retry for ever; the retry rule then allows one retry at most.
    return;
  }
  const bool pending = FReplyTimer.isActive();
  FReplyTimer.stop();
  FSendCount = 0;
  // Nothing will answer the exchange that was waiting: let whoever waits for it know.
  if (pending) emit RequestFinished(FCmd.CmdType, false);
}

void TComSession::OnPortGone() {
  if (!FPort) return;
  // Close the dead handle first: a vanished device keeps reporting read errors otherwise.
  const bool wasConnected = FConnected;
  FReplyTimer.stop();
  FView.SetBusy(false);
  if (FCmd.CmdType == ctDownload) {
    FView.CloseProgressHint();
    FView.SuspendActions(false);
  }
  if (wasConnected) FRemoved = true;
  ClosePort();
  if (wasConnected) {
    // The link is gone before the message is shown: what runs while it is open sees it so.
    FConnected = false;
    FReplyTimer.stop();
    const QString text = RemovalText(FView.LangCode());
    if (!text.isEmpty()) FView.ShowMessageHint(text, true);
    UpdateActions();
  }
  emit PortLost();
}

void TComSession::SetLinkState(TLinkState state) {
  if (state == FLinkState) return;
  FLinkState = state;
  emit LinkStateChanged(state);
}

void TComSession::UpdateActions() {
  FView.UpdateActions(FConnected, !FRemoved);
}

bool TComSession::PortCheck(bool silent) {
  if (IsPortPresent()) return true;
  if (!silent) ShowHotPlugError();
  return false;
}

// ---------------------------------------------------------------------------------------------
// Sending

void TComSession::BeginSend() {
  FRxBuffer.clear();
  FDiscarding = false;
  FSending = true;
  ++FSendSerial;
}

void TComSession::EndSend() {
  FSending = false;
  FReplyTimer.start();
  FDeadlineTimer.start(static_cast<int>(ReplyDeadlineMs(FCmd.CmdType)));
  ++FSendCount;
}

bool TComSession::DoConnect() {
  BeginSend();
  FCmd.SendConnect();
  EndSend();
  return true;
}

bool TComSession::DoReadInfo() {
  if (!FConnected || !PortCheck(false)) return false;
  FView.SetBusy(true);
  FReplyTimer.stop();
  BeginSend();
  FCmd.SendReadInfo();
  EndSend();
  return true;
}

bool TComSession::DoDisconnect() {
  if (!PortCheck(true) || !FCmdIdle) return false;
  BeginSend();
  FCmd.SendDisconnect();
  EndSend();
  return true;
}

bool TComSession::DoSyncTime() {
  if (!FConnected || !PortCheck(false)) return false;
  FView.SetBusy(true);
  BeginSend();
  FCmd.SendSyncTime();
  EndSend();
  FCmdIdle = false;
  return true;
}

bool TComSession::DoWriteInfo(const std::string& userName, const std::string& logInterval, int recordMode,
                              int startMode, const std::string& delay, const std::string& ch1High,
                              const std::string& ch1Low, const std::string& ch2High, const std::string& ch2Low) {
  if (!FConnected || !PortCheck(false)) return false;
  FView.SetBusy(true);
  BeginSend();
  FCmd.SendWriteInfo(userName, logInterval, recordMode, startMode, delay, ch1High, ch1Low, ch2High, ch2Low);
  EndSend();
  return true;
}

bool TComSession::DoPassword() {
  if (!FConnected || !PortCheck(true) || FSetupForm == nullptr) return false;
  FView.SetBusy(true);
  BeginSend();
  FCmd.SendPassword(FSetupForm->NewPasswordText().toStdString());
  EndSend();
  return true;
}

bool TComSession::DoReadOffset() {
  if (!FConnected || !PortCheck(false)) return false;
  FView.SetBusy(true);
  BeginSend();
  FCmd.SendReadOffset();
  EndSend();
  return true;
}

bool TComSession::DoWriteUserOffset(double t, double h, double p) {
  if (!FConnected || !PortCheck(false)) return false;
  FView.SetBusy(true);
  BeginSend();
  FCmd.SendWriteUserOffset(t, h, p);
  EndSend();
  return true;
}

bool TComSession::DoWriteMfrOffset(double t, double h, double p) {
  if (!FConnected || !FCmdIdle || !PortCheck(false)) return false;
  FView.SetBusy(true);
  BeginSend();
  FCmd.SendWriteMfrOffset(t, h, p);
  EndSend();
  return true;
}

bool TComSession::DoDeleteData() {
  if (!FConnected || !PortCheck(true)) return false;
  BeginSend();
  FCmd.SendDeleteData();
  EndSend();
  return true;
}

bool TComSession::DoDownload() {
  if (!FConnected || !PortCheck(false)) return false;
  FView.SetBusy(true);
  FRxTotal = 0;
  BeginSend();
  FCmd.SendDownload();
  EndSend();
  return true;
}

bool TComSession::DoRestoreFactory() {
  if (!FConnected || !FCmdIdle || !PortCheck(false)) return false;
  if (FView.ShowMessageHint(Text("restoryfact"), true) != 1) return false;
  // The question's event loop may have seen the logger go away or another request start.
  if (!FConnected || !FCmdIdle || !PortCheck(false)) return false;
  FView.SetBusy(true);
  BeginSend();
  FCmd.SendRestoreFactory();
  EndSend();
  return true;
}

bool TComSession::DoFactoryReset() {
  if (!FConnected || !FCmdIdle || !PortCheck(false)) return false;
  if (!IsSetupOpen()) return false;
  // The cursor stays busy until the first step's request is answered (or sends nothing).
  FView.SetBusy(true);
  FShowResult = false;
  FStepDone = false;
  FStepTimers[kTmr2].start();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Actions

void TComSession::DisConnExecute() {
  if (!IsPortPresent()) {
    ShowHotPlugError();
    return;
  }
  if (FConnected || IsPortOpen()) DoDisconnect();
}

void TComSession::DownLoadExecute() {
  if (!IsPortPresent()) {
    ShowHotPlugError();
    return;
  }
  // Without a connection nothing would be sent, and suspended actions would never come back.
  if (!FConnected) return;
  FView.ProcessPendingEvents();
  FView.SetCurrentModel(FCmd.Model);
  DoDownload();
  FView.ShowProgressHint(Text("DownLoadStartHint", "Prepare Download data,please wait..."), -1);
  FView.SuspendActions(true);
}

void TComSession::DeleteExecute() {
  if (!IsPortPresent()) {
    ShowHotPlugError();
    return;
  }
  FView.SetBusy(true);
  // Refused after the question (the link went away meanwhile) or declined: nothing to wait for.
  if (FView.ShowMessageHint(Text("deleteQry"), true) != 1 || !DoDeleteData()) FView.SetBusy(false);
}

void TComSession::RestoryFactExecute() {
  DoRestoreFactory();
}

// ---------------------------------------------------------------------------------------------
// Receiving and dispatching

void TComSession::OnReadyRead() {
  if (!FPort) return;
  const QByteArray chunk = FPort->readAll();
  // The rest of an abandoned reply is read and dropped, so a flooding device is not collected.
  if (FDiscarding) return;
  FReplyTimer.stop();
  if (FRxBuffer.size() + chunk.size() > MaxReplyBytes(FCmd.CmdType)) {
    AbandonReply(ReplyTooLongText(FView.LangCode()));
    return;
  }
  FRxBuffer.append(chunk);
  if (FCmd.CmdType == ctDownload) {
    FRxTotal += chunk.size();
    FView.ShowStatusHint(
        Format(Text("DownLoadCount", "Current Download data,receive %d byte"), static_cast<long long>(FRxTotal)));
  }
  FReplyTimer.start();
}

void TComSession::OnReplyTimer() {
  FReplyTimer.stop();
  FDeadlineTimer.stop();
  FView.SetBusy(false);
  FCmdIdle = true;
  Dispatch();
}

void TComSession::OnReplyDeadline() {
  // Only a reply still being collected is late; one already handled is not.
  if (!FReplyTimer.isActive() || FDiscarding) return;
  AbandonReply(ReplyTooSlowText(FView.LangCode()));
}

void TComSession::AbandonReply(const QString& text) {
  const int type = FCmd.CmdType;
  FReplyTimer.stop();
  FDeadlineTimer.stop();
  FRxBuffer.clear();
  FRxBuffer.squeeze();
  FDiscarding = true;
  FSendCount = 0;
  FCmdIdle = true;
  FView.SetBusy(false);
  if (type == ctDownload) {
    FView.CloseProgressHint();
    FView.SuspendActions(false);
  }
  Message(text);
  emit RequestFinished(type, false);
}

void TComSession::ReportFailure() {
  FSendCount = 0;
  Message(Text("CmdFail"));
}

void TComSession::Dispatch() {
  const int type = FCmd.CmdType;
  // Replies meant for the setup dialog are dropped silently once it is closed.
  if ((type == ctSyncTime || type == ctPassword || type == ctWriteInfo) && !IsSetupOpen()) return;
  FCmd.ReplyText.assign(FRxBuffer.cbegin(), FRxBuffer.cend());
  const bool retry = FSendCount < 2;

  // Every message below may run a nested event loop. State is changed before a message is shown,
  // and what follows a message is done only when no newer request started meanwhile (Notify).
  switch (type) {
    case ctConnect:
      if (FCmd.DecodeConnectReply()) {
        FRxBuffer.clear();
        FConnected = true;
        SetLinkState(TLinkState::Connected);
        DoReadInfo();
        FStepDone = true;
        emit RequestFinished(type, true);
      } else if (retry) {
        DoConnect();
      } else {
        ReportFailure();
        emit RequestFinished(type, false);
      }
      return;

    case ctReadInfo:
      if (FCmd.DecodeInfoReply()) {
        UpdateActions();
        FView.SetCurrentModel(FCmd.Model);
        if (FSetupForm != nullptr) FSetupForm->ShowDeviceInfo(FCmd.Info());
        FStepDone = true;
        emit RequestFinished(type, true);
      } else if (retry) {
        DoReadInfo();
      } else {
        FView.SetBusy(false);
        ReportFailure();
        emit RequestFinished(type, false);
      }
      FView.SetBusy(false);  // once more after the handling, retries included
      return;

    case ctSyncTime:
      FView.SetBusy(false);
      if (FCmd.DecodeAck()) {
        FStepDone = true;
        if (FShowResult) Message(Text("SynChroTime"));
        emit RequestFinished(type, true);
      } else if (retry) {
        DoSyncTime();
      } else {
        ReportFailure();
        emit RequestFinished(type, false);
      }
      FView.SetBusy(false);  // once more after the handling, retries included
      return;

    case ctPassword:
      FView.SetBusy(false);
      if (FCmd.DecodeAck()) {
        FCmd.Password = FSetupForm->NewPasswordText().toStdString();
        FStepDone = true;
        Message(Text("ChangePwsCmd"));
        emit RequestFinished(type, true);
      } else if (retry) {
        DoPassword();
      } else {
        ReportFailure();
        emit RequestFinished(type, false);
      }
      FView.SetBusy(false);  // once more after the handling, retries included
      return;

    case ctReadOffset:
      FView.SetBusy(false);
      if (FCmd.DecodeOffsetReply()) {
        const TDeviceOffsets offsets = FCmd.Offsets();
        if (FSetupForm != nullptr) FSetupForm->ShowOffsets(offsets);
        if (FCalibForm != nullptr) FCalibForm->ShowMfrOffsets(offsets);
        FStepDone = true;
        emit RequestFinished(type, true);
      } else if (retry) {
        DoReadOffset();
      } else {
        ReportFailure();
        emit RequestFinished(type, false);
      }
      FView.SetBusy(false);  // once more after the handling, retries included
      return;

    case ctWriteUserOffset:
    case ctWriteMfrOffset:
      FView.SetBusy(false);
      // A refused offset write is final: repeating it would be refused again.
      if (FCmd.DecodeAck()) {
        FStepDone = true;
        if (FShowResult) Message(Text("offSetOk"));
        emit RequestFinished(type, true);
      } else {
        FCmdIdle = true;
        Message(Text("CmdFail"));
        emit RequestFinished(type, false);
      }
      FView.SetBusy(false);  // once more after the handling, retries included
      return;

    case ctDeleteData:
      if (FCmd.DecodeAck()) {
        FStepDone = true;
        if (FShowResult) Message(Text("DeleteDataOk"));
        emit RequestFinished(type, true);
      } else if (retry) {
        DoDeleteData();
      } else {
        ReportFailure();
        emit RequestFinished(type, false);
      }
      return;

    case ctDownload:
      if (FCmd.CheckDownloadReply()) {
        CompleteDownload();
        emit RequestFinished(type, true);
      } else if (retry) {
        FView.ShowProgressHint(Text("CmdRestart"), -1);
        DoDownload();
      } else {
        FSendCount = 0;
        if (Notify(Text("CmdFail"))) {
          FView.CloseProgressHint();
          FView.SuspendActions(false);
        }
        emit RequestFinished(type, false);
      }
      return;

    case ctRestoreFactory:
      if (FCmd.DecodeAck()) {
        FStepDone = true;
        FConnected = false;
        UpdateActions();
        const bool current = !FShowResult || Notify(Text("CmdOk"));
        emit RequestFinished(type, true);
        if (!current) return;
        if (!FFactoryMode) {
          ClosePort();
          if (FSetupForm != nullptr) FSetupForm->CloseForm();
          ConnExecute();
        } else {
          SetLinkState(TLinkState::Connecting);
        }
      } else if (retry) {
        DoRestoreFactory();
      } else {
        FCmdIdle = true;
        ReportFailure();
        emit RequestFinished(type, false);
      }
      return;

    case ctWriteInfo:
      if (FCmd.DecodeAck()) {
        FStepDone = true;
        // Read before the message: the dialog may be closed while the message is open.
        FCmd.UserName = FSetupForm->UserNameText().toStdString();
        if (FShowResult) Message(Text("CmdOk"));
        emit RequestFinished(type, true);
      } else if (retry) {
        FSetupForm->PressButton(TSetupButton::WriteInfo);
      } else {
        ReportFailure();
        emit RequestFinished(type, false);
      }
      return;

    case ctDisconnect:
      if (FCmd.DecodeAck()) {
        FConnected = false;
        UpdateActions();
        ClosePort();
        emit RequestFinished(type, true);
      } else if (retry) {
        DoDisconnect();
      } else {
        FCmdIdle = true;
        ReportFailure();
        emit RequestFinished(type, false);
      }
      return;

    default:
      // No request sent yet: the bytes stay in the buffer until the next send empties it.
      return;
  }
}

void TComSession::CompleteDownload() {
  FView.SuspendActions(false);
  FView.ShowProgressHint(Text("DownLoadDataOk"), -1);
  if (FCmd.RecordCount == 0) {
    FView.CloseProgressHint();
    FView.SetBusy(false);
    Message(Format(Text("Analysis"), std::string("0")));
    return;
  }
  FView.ShowProgressHint(Format(Text("Analysis"), std::to_string(FCmd.RecordCount)), -1);
  FView.ProcessPendingEvents();
  // Pending events may have started another request; the reply in hand is still this one.
  FCmd.DecodeRecords(FView.DecodeContext());
  FView.ShowRecordSet(FCmd.AnalyRec);
}

// ---------------------------------------------------------------------------------------------
// Factory reset chain

bool TComSession::ResetChainActive() const {
  for (const QTimer& t : FStepTimers)
    if (t.isActive()) return true;
  return false;
}

void TComSession::OnStepTimer(int index) {
  QTimer& self = FStepTimers[index];
  if (index == kTmr2) {
    self.stop();
    const quint64 serial = FSendSerial;
    if (FSetupForm != nullptr) FSetupForm->PressButton(TSetupButton::Restore);
    // Declined or refused: nothing was sent, so no reply will switch the busy cursor off.
    if (serial == FSendSerial) FView.SetBusy(false);
    FStepTimers[kTmr3].start();
    return;
  }
  // A step runs only after the previous step's reply was accepted.
  if (!FStepDone) return;
  FStepDone = false;
  // Each step looks at the dialog as it is now: a step's own messages may have closed it.
  switch (index) {
    case kTmr3:
      DoDeleteData();
      self.stop();
      FStepTimers[kTmr4].start();
      break;
    case kTmr4:
      if (FSetupForm == nullptr) break;
      FSetupForm->PressButton(TSetupButton::Read);
      self.stop();
      FStepTimers[kTmr5].start();
      break;
    case kTmr5:
      if (FSetupForm == nullptr) break;
      FSetupForm->CopyModelToUserName();
      FSetupForm->PressButton(TSetupButton::WriteInfo);
      self.stop();
      FStepTimers[kTmr6].start();
      break;
    case kTmr6:
      if (FSetupForm == nullptr) break;
      FSetupForm->PressButton(TSetupButton::WriteTime);
      FStepTimers[kTmr7].start();
      self.stop();
      break;
    case kTmr7:
      if (FSetupForm == nullptr) break;
      FSetupForm->PressButton(TSetupButton::Read);
      self.stop();
      FShowResult = true;
      Message(Text("CmdOk"));
      emit ResetChainFinished();
      break;
    default:
      break;
  }
}

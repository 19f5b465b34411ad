#include "uComSession.h"

#include <QSerialPort>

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

}  // namespace

TSessionPlatform TSessionPlatform::System() {
  TSessionPlatform p;
  p.ListBridges = [] { return ::ListBridges(SystemBridgeSources()); };
  p.PortPresent = [](const QString& name) { return ::IsPortPresent(name); };
  p.OpenPort = [](const QString& name, QString* error) -> std::unique_ptr<QIODevice> {
    return OpenLoggerPort(name, error);
  };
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
  for (int i = 0; i < static_cast<int>(FStepTimers.size()); ++i) {
    FStepTimers[i].setInterval(stepMs);
    connect(&FStepTimers[i], &QTimer::timeout, this, [this, i] { OnStepTimer(i); });
  }
  FAdapter.OnError = [this] { OnPortError(); };
}

TComSession::~TComSession() {
  FReplyTimer.stop();
  for (QTimer& t : FStepTimers) t.stop();
  FWatch.reset();
  if (FPort) {
    FPort->disconnect(this);
    FPort->close();
  }
  if (FCmd.Port == &FAdapter) FCmd.Port = nullptr;
}

void TComSession::SetPlatform(TSessionPlatform platform) {
  FPlatform = std::move(platform);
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
      Message(OpenPortErrorText());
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

void TComSession::ClosePort() {
  if (!FPort) return;
  // The watch and the port may be what is reporting right now, so both are deleted later.
  if (FWatch) {
    FWatch->disconnect(this);
    FWatch.release()->deleteLater();
  }
  FPort->disconnect(this);
  FPort->close();
  FAdapter.SetDevice(nullptr);
  FPort.release()->deleteLater();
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
    const QString text = RemovalText(FView.LangCode());
    if (!text.isEmpty()) FView.ShowMessageHint(text, true);
    FConnected = false;
    UpdateActions();
    FReplyTimer.stop();
  }
  emit PortLost();
}

void TComSession::SetLinkState(TLinkState state) {
  if (state == FLinkState) return;
  FLinkState = state;
  FView.LinkStateChanged(state);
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
  FSending = true;
}

void TComSession::EndSend() {
  FSending = false;
  FReplyTimer.start();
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
  if (!FConnected || !PortCheck(true)) return false;
  FView.SetBusy(true);
  BeginSend();
  FCmd.SendPassword(FView.SetupPasswordText().toStdString());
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
  FView.SetBusy(true);
  BeginSend();
  FCmd.SendRestoreFactory();
  EndSend();
  return true;
}

bool TComSession::DoFactoryReset() {
  if (!FConnected || !FCmdIdle || !PortCheck(false)) return false;
  FView.SetBusy(true);
  if (!FView.IsSetupOpen()) return false;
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
  if (FView.ShowMessageHint(Text("deleteQry"), true) == 1) {
    DoDeleteData();
  } else {
    FView.SetBusy(false);
  }
}

void TComSession::RestoryFactExecute() {
  DoRestoreFactory();
}

// ---------------------------------------------------------------------------------------------
// Receiving and dispatching

void TComSession::OnReadyRead() {
  if (!FPort) return;
  FReplyTimer.stop();
  const QByteArray chunk = FPort->readAll();
  FRxBuffer.append(chunk);
  if (FCmd.CmdType == ctDownload) {
    FRxTotal += static_cast<int>(chunk.size());
    FView.ShowStatusHint(
        Format(Text("DownLoadCount", "Current Download data,receive %d byte"), static_cast<long long>(FRxTotal)));
  }
  FReplyTimer.start();
}

void TComSession::OnReplyTimer() {
  FReplyTimer.stop();
  FView.SetBusy(false);
  FCmdIdle = true;
  Dispatch();
}

void TComSession::ReportFailure() {
  FSendCount = 0;
  Message(Text("CmdFail"));
}

void TComSession::Dispatch() {
  const int type = FCmd.CmdType;
  // Replies meant for the setup dialog are dropped silently once it is closed.
  if ((type == ctSyncTime || type == ctPassword || type == ctWriteInfo) && !FView.IsSetupOpen()) return;
  FCmd.ReplyText.assign(FRxBuffer.cbegin(), FRxBuffer.cend());
  const bool retry = FSendCount < 2;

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
        if (FView.IsSetupOpen()) FView.ShowDeviceInfo(FCmd);
        FStepDone = true;
        FView.SetBusy(false);
        emit RequestFinished(type, true);
      } else if (retry) {
        DoReadInfo();
        FView.SetBusy(false);
      } else {
        ReportFailure();
        FView.SetBusy(false);
        emit RequestFinished(type, false);
      }
      return;

    case ctSyncTime:
      if (FCmd.DecodeAck()) {
        if (FShowResult) Message(Text("SynChroTime"));
        FStepDone = true;
        emit RequestFinished(type, true);
      } else if (retry) {
        DoSyncTime();
      } else {
        ReportFailure();
        emit RequestFinished(type, false);
      }
      FView.SetBusy(false);
      return;

    case ctPassword:
      if (FCmd.DecodeAck()) {
        FCmd.Password = FView.SetupPasswordText().toStdString();
        Message(Text("ChangePwsCmd"));
        FStepDone = true;
        emit RequestFinished(type, true);
      } else if (retry) {
        DoPassword();
      } else {
        ReportFailure();
        emit RequestFinished(type, false);
      }
      FView.SetBusy(false);
      return;

    case ctReadOffset:
      if (FCmd.DecodeOffsetReply()) {
        if (FView.IsSetupOpen()) FView.FillSetupOffsets(FCmd);
        if (FView.IsCalibOpen()) FView.FillCalibOffsets(FCmd);
        FStepDone = true;
        emit RequestFinished(type, true);
      } else if (retry) {
        DoReadOffset();
      } else {
        ReportFailure();
        emit RequestFinished(type, false);
      }
      FView.SetBusy(false);
      return;

    case ctWriteUserOffset:
    case ctWriteMfrOffset:
      // A refused offset write is final: repeating it would be refused again.
      if (FCmd.DecodeAck()) {
        if (FShowResult) Message(Text("offSetOk"));
        FStepDone = true;
        emit RequestFinished(type, true);
      } else {
        Message(Text("CmdFail"));
        FCmdIdle = true;
        emit RequestFinished(type, false);
      }
      FView.SetBusy(false);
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
        ReportFailure();
        FView.CloseProgressHint();
        FView.SuspendActions(false);
        emit RequestFinished(type, false);
      }
      return;

    case ctRestoreFactory:
      if (FCmd.DecodeAck()) {
        FStepDone = true;
        FConnected = false;
        UpdateActions();
        if (FShowResult) Message(Text("CmdOk"));
        emit RequestFinished(type, true);
        if (!FFactoryMode) {
          ClosePort();
          FView.CloseSetupDialog();
          ConnExecute();
        } else {
          SetLinkState(TLinkState::Connecting);
        }
      } else if (retry) {
        DoRestoreFactory();
      } else {
        ReportFailure();
        FCmdIdle = true;
        emit RequestFinished(type, false);
      }
      return;

    case ctWriteInfo:
      if (FCmd.DecodeAck()) {
        FStepDone = true;
        if (FShowResult) Message(Text("CmdOk"));
        FCmd.UserName = FView.SetupUserNameText().toStdString();
        emit RequestFinished(type, true);
      } else if (retry) {
        FView.PressSetupButton(TSetupButton::WriteInfo);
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
        ReportFailure();
        FCmdIdle = true;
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
    if (FView.IsSetupOpen()) FView.PressSetupButton(TSetupButton::Restore);
    FStepTimers[kTmr3].start();
    return;
  }
  // A step runs only after the previous step's reply was accepted.
  if (!FStepDone) return;
  FStepDone = false;
  const bool setupOpen = FView.IsSetupOpen();
  switch (index) {
    case kTmr3:
      DoDeleteData();
      self.stop();
      FStepTimers[kTmr4].start();
      break;
    case kTmr4:
      if (!setupOpen) break;
      FView.PressSetupButton(TSetupButton::Read);
      self.stop();
      FStepTimers[kTmr5].start();
      break;
    case kTmr5:
      if (!setupOpen) break;
      FView.CopyModelToUserName();
      FView.PressSetupButton(TSetupButton::WriteInfo);
      self.stop();
      FStepTimers[kTmr6].start();
      break;
    case kTmr6:
      if (!setupOpen) break;
      FView.PressSetupButton(TSetupButton::WriteTime);
      FStepTimers[kTmr7].start();
      self.stop();
      break;
    case kTmr7:
      if (!setupOpen) break;
      FView.PressSetupButton(TSetupButton::Read);
      self.stop();
      Message(Text("CmdOk"));
      FShowResult = true;
      emit ResetChainFinished();
      break;
    default:
      break;
  }
}

#include "uComSession.h"

#include <QDateTime>
#include <QSerialPort>
#include <array>

#include "uDateTime.h"
#include "uPortWatch.h"
#include "uSafeFormat.h"
#include "uSessionTexts.h"

namespace {

// The computer's local date-time now (0 when the clock cannot be told).
double NowOrUnknown() {
  return EncodeDateTime(LocalNow()).value_or(0);
}

// An audit line of a change to the logger.
TAuditEntry ChangeEntry(std::string action, std::vector<TAuditChange> changes = {}, std::string detail = {}) {
  TAuditEntry e;
  e.Action = std::move(action);
  e.Changes = std::move(changes);
  e.Detail = std::move(detail);
  return e;
}

// The parameters a write changes, as the last information reply gave them and as they are sent.
std::vector<TAuditChange> ParameterChanges(const TDeviceInfo& before, const TWriteInfoValues& after) {
  const TWriteInfoValues old = WriteInfoValuesOf(SetupFieldsOf(before));
  const std::pair<const char*, std::pair<std::string, std::string>> fields[] = {
      {"user-name", {old.UserName, after.UserName}},
      {"interval", {old.LogInterval, after.LogInterval}},
      {"record-mode", {std::to_string(old.RecordMode), std::to_string(after.RecordMode)}},
      {"start-mode", {std::to_string(old.StartMode), std::to_string(after.StartMode)}},
      {"delay", {old.DelayTimer, after.DelayTimer}},
      {"ch1-high", {old.Ch1High, after.Ch1High}},
      {"ch1-low", {old.Ch1Low, after.Ch1Low}},
      {"ch2-high", {old.Ch2High, after.Ch2High}},
      {"ch2-low", {old.Ch2Low, after.Ch2Low}},
  };
  std::vector<TAuditChange> changes;
  for (const auto& [name, values] : fields)
    if (values.first != values.second) changes.push_back({name, values.first, values.second});
  return changes;
}

// The three offsets as the last read gave them and as they are written, in tenths' precision.
std::vector<TAuditChange> OffsetChanges(const TChannelOffsets& before, const TChannelOffsets& after) {
  const std::pair<const char*, double TChannelOffsets::*> channels[] = {{"temperature-offset", &TChannelOffsets::T},
                                                                        {"humidity-offset", &TChannelOffsets::H},
                                                                        {"pressure-offset", &TChannelOffsets::P}};
  std::vector<TAuditChange> changes;
  for (const auto& [name, value] : channels)
    changes.push_back({name, QString::number(before.*value, 'f', 1).toStdString(),
                       QString::number(after.*value, 'f', 1).toStdString()});
  return changes;
}

// Steps of the factory reset chain, in order.
enum : int { kStepRestore, kStepDelete, kStepRead, kStepWriteInfo, kStepSyncTime, kStepLastRead };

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

qint64 MaxReplyBytes(TRequestKind kind) {
  if (kind == TRequestKind::Download) return kDownloadHeaderBytes + kRecordBytes * kMaxRecords + kDownloadChecksumBytes;
  return kMaxFrameBytes;
}

qint64 LineTimeMs(qint64 bytes) {
  return (bytes * 1000 + kLineBytesPerSecond - 1) / kLineBytesPerSecond;
}

TComSession::TComSession(TComPortCmd& cmd, int silenceMs, int stepMs, QObject* parent)
    : QObject(parent), FCmd(cmd), FPlatform(TSessionPlatform::System()) {
  FReplyTimer.setSingleShot(true);
  // A coarse timer may fire up to 5 % early or late; the end of a reply is decided by this
  // timer alone, so it runs on the precise clock.
  FReplyTimer.setTimerType(Qt::PreciseTimer);
  FReplyTimer.setInterval(silenceMs);
  connect(&FReplyTimer, &QTimer::timeout, this, &TComSession::OnReplyTimer);
  FDeadlineTimer.setSingleShot(true);
  connect(&FDeadlineTimer, &QTimer::timeout, this, &TComSession::OnReplyDeadline);
  FChainTimer.setInterval(stepMs);
  connect(&FChainTimer, &QTimer::timeout, this, &TComSession::OnChainStep);
  FAdapter.OnError = [this] { OnPortError(); };
}

TComSession::~TComSession() {
  FReplyTimer.stop();
  FDeadlineTimer.stop();
  FChainTimer.stop();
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

qint64 TComSession::ReplyDeadlineMs(TRequestKind kind) const {
  const qint64 line = LineTimeMs(MaxReplyBytes(kind));
  // A long reply may come slower than the line allows (the logger reads its memory as it sends).
  const qint64 slack = kind == TRequestKind::Download ? line / 2 : 0;
  return FReplyTimer.interval() + line + slack + FReplyMarginMs;
}

void TComSession::BeginSetup() {
  FSetupOpen = true;
  FCmdIdle = true;
}

void TComSession::EndSetup() {
  FSetupOpen = false;
  // The chain works on the dialog's behalf: without the dialog it has nothing to finish.
  StopChain();
}

void TComSession::ConnectAndReadOffsets() {
  FReadOffsetsOnConnect = true;
  ConnExecute();
  if (!IsPortOpen()) FReadOffsetsOnConnect = false;
}

TSessionMessage TComSession::Result(const char* key) const {
  return FShowResult ? TSessionMessage::Table(key) : TSessionMessage();
}

void TComSession::SetBusy(bool busy) {
  Post([this, busy] { emit WaitingChanged(busy); });
}

void TComSession::Progress(TDownloadProgress::TStage stage, int records) {
  TDownloadProgress p;
  p.Stage = stage;
  p.Bytes = FRxTotal;
  p.ExpectedBytes = FRxExpected;
  p.Records = records;
  p.ExpectedRecords = FExpectedRecords;
  Post([this, p] { emit DownloadProgressed(p); });
}

// ---------------------------------------------------------------------------------------------
// Port

bool TComSession::IsPortOpen() const {
  return FPort && FPort->isOpen();
}

bool TComSession::IsPortPresent() const {
  return !FPortName.isEmpty() && FPlatform.PortPresent && FPlatform.PortPresent(FPortName);
}

bool TComSession::CheckPort() {
  return PortCheck(false);
}

void TComSession::ConnExecute() {
  FRxBuffer.clear();
  if (IsPortOpen()) ClosePort();
  const std::vector<TBridgeInfo> bridges = FPlatform.ListBridges ? FPlatform.ListBridges() : std::vector<TBridgeInfo>{};
  FDeviceCount = static_cast<int>(bridges.size());
  if (FDeviceCount == 0) {
    TSessionMessage none = TSessionMessage::Table("devNotExist");
    none.WithCancel = true;
    Post([this, none] { emit Notice(none); });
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
  Post([this, ports] { emit PortChoiceNeeded(ports); });
}

void TComSession::ConnectTo(const QString& portName) {
  FPortName = portName;
  OpenPort();
}

bool TComSession::OpenPort() {
  if (!IsPortPresent()) {
    Post([this] { emit Notice(TSessionMessage::BuiltIn(TSessionText::HotPlug)); });
    return false;
  }
  if (!IsPortOpen()) {
    QString error;
    std::unique_ptr<QIODevice> device = FPlatform.OpenPort ? FPlatform.OpenPort(FPortName, &error) : nullptr;
    if (!device) {
      // The reason (permission, busy, missing) tells the user what to do about it; lacking the
      // permission is the usual case on a new machine, and the user is told how to get it.
      const bool denied = FPlatform.AccessDenied && FPlatform.AccessDenied(FPortName);
      const TSessionMessage failed = TSessionMessage::BuiltIn(
          TSessionText::OpenPortError, {FPortName.toStdString(), error.toStdString(), static_cast<long long>(denied)});
      Post([this, failed] { emit Notice(failed); });
      return false;
    }
    AttachPort(std::move(device));
    Post([this, port = FPortName] { emit PortOpened(port); });
  }
  FCmd.Port = &FAdapter;
  DoConnect();
  SetLinkState(FConnected ? TLinkState::Connected : TLinkState::Connecting);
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
  // Whatever is plugged in next is another logger until it says otherwise.
  FSnapshot = TLoggerSnapshot{};
  Post([this] { emit PortClosed(); });
  SetLinkState(FRemoved ? TLinkState::Removed : TLinkState::Idle);
}

void TComSession::OnPortError() {
  SetBusy(false);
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
  if (pending) Finish(LastRequest(), false);
}

void TComSession::OnPortGone() {
  if (!FPort) return;
  // Close the dead handle first: a vanished device keeps reporting read errors otherwise.
  const bool wasConnected = FConnected;
  const bool downloading = FReplyTimer.isActive() && LastRequest() == TRequestKind::Download;
  FReplyTimer.stop();
  SetBusy(false);
  if (downloading) Progress(TDownloadProgress::TStage::Failed);
  if (wasConnected) FRemoved = true;
  // The link is gone before anyone hears of it.
  FConnected = false;
  ClosePort();
  if (wasConnected) {
    TSessionMessage removal = TSessionMessage::BuiltIn(TSessionText::Removal);
    removal.WithCancel = true;
    Post([this, removal] { emit Notice(removal); });
  }
  Post([this] { emit PortLost(); });
}

void TComSession::SetLinkState(TLinkState state) {
  if (state == FLinkState) return;
  FLinkState = state;
  Post([this, state] { emit LinkStateChanged(state); });
}

bool TComSession::PortCheck(bool silent) {
  if (IsPortPresent()) return true;
  if (!silent) Post([this] { emit Notice(TSessionMessage::BuiltIn(TSessionText::HotPlug)); });
  return false;
}

// ---------------------------------------------------------------------------------------------
// Sending

bool TComSession::Send(const std::function<void()>& send, bool busy) {
  if (busy) SetBusy(true);
  FReplyTimer.stop();
  FRxBuffer.clear();
  FDiscarding = false;
  FSending = true;
  send();
  FSending = false;
  FReplyTimer.start();
  FDeadlineTimer.start(static_cast<int>(ReplyDeadlineMs(LastRequest())));
  ++FSendCount;
  return true;
}

bool TComSession::DoConnect() {
  return Send([this] { FCmd.SendConnect(); }, false);
}

bool TComSession::DoReadInfo() {
  if (!FConnected || !PortCheck(false)) return false;
  return Send([this] { FCmd.SendReadInfo(); }, true);
}

bool TComSession::DoDisconnect() {
  if (!PortCheck(true) || !FCmdIdle) return false;
  return Send([this] { FCmd.SendDisconnect(); }, false);
}

bool TComSession::DoSyncTime() {
  if (!FConnected || !PortCheck(false)) return false;
  if (!AuditRequest(
          TRequestKind::SyncTime,
          ChangeEntry("set-clock",
                      {{"clock", FCmd.Info.DeviceTime,
                        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString()}})))
    return false;
  Send([this] { FCmd.SendSyncTime(); }, true);
  FCmdIdle = false;
  return true;
}

bool TComSession::DoWriteInfo(const TSetupFields& fields) {
  if (!FConnected || !PortCheck(false)) return false;
  if (!CheckSetupFields(fields).empty()) return false;
  const TWriteInfoValues v = WriteInfoValuesOf(fields);
  if (!AuditRequest(TRequestKind::WriteParameters, ChangeEntry("write-parameters", ParameterChanges(FCmd.Info, v))))
    return false;
  FLastWriteInfo = fields;
  return Send(
      [this, &v] {
        FCmd.SendWriteInfo(v.UserName, v.LogInterval, v.RecordMode, v.StartMode, v.DelayTimer, v.Ch1High, v.Ch1Low,
                           v.Ch2High, v.Ch2Low);
      },
      true);
}

bool TComSession::DoPassword(const std::string& newPassword) {
  if (!FConnected || !PortCheck(true) || !FSetupOpen) return false;
  // The password itself is a secret: the trail says that it changed, never what it is.
  if (!AuditRequest(TRequestKind::Password, ChangeEntry("change-password", {}, "the password is not recorded")))
    return false;
  FLastPassword = newPassword;
  return Send([this] { FCmd.SendPassword(FLastPassword); }, true);
}

bool TComSession::DoReadOffset() {
  if (!FConnected || !PortCheck(false)) return false;
  return Send([this] { FCmd.SendReadOffset(); }, true);
}

bool TComSession::DoWriteUserOffset(const TChannelOffsets& offsets) {
  if (!FConnected || !PortCheck(false)) return false;
  const TDeviceOffsets& o = FCmd.Offsets;
  if (!AuditRequest(
          TRequestKind::WriteUserOffsets,
          ChangeEntry("write-user-offsets", OffsetChanges({o.UserTOffset, o.UserHOffset, o.UserPOffset}, offsets))))
    return false;
  return Send([&] { FCmd.SendWriteUserOffset(offsets.T, offsets.H, offsets.P); }, true);
}

bool TComSession::DoWriteMfrOffset(const TChannelOffsets& offsets) {
  if (!FConnected || !FCmdIdle || !PortCheck(false)) return false;
  const TDeviceOffsets& o = FCmd.Offsets;
  if (!AuditRequest(TRequestKind::WriteMfrOffsets,
                    ChangeEntry("write-manufacturer-offsets",
                                OffsetChanges({o.MfrTOffset, o.MfrHOffset, o.MfrPOffset}, offsets))))
    return false;
  return Send([&] { FCmd.SendWriteMfrOffset(offsets.T, offsets.H, offsets.P); }, true);
}

bool TComSession::DoDeleteData() {
  if (!FConnected || !PortCheck(true)) return false;
  if (!AuditRequest(TRequestKind::DeleteRecords,
                    ChangeEntry("delete-records", {},
                                "records on the logger at the last read: " + std::to_string(FCmd.Info.LogCount))))
    return false;
  return Send([this] { FCmd.SendDeleteData(); }, true);
}

bool TComSession::DoDownload() {
  if (!FConnected || !PortCheck(false)) return false;
  FRxTotal = 0;
  FRxExpected = 0;
  FExpectedRecords = FSnapshot.InfoReadAt > 0 ? FSnapshot.Info.LogCount : -1;
  return Send([this] { FCmd.SendDownload(); }, true);
}

bool TComSession::CanRestoreFactory() {
  return FConnected && FCmdIdle && PortCheck(false);
}

bool TComSession::DoRestoreFactory() {
  if (!CanRestoreFactory()) return false;
  if (!AuditRequest(TRequestKind::RestoreDefaults, ChangeEntry("restore-defaults"))) return false;
  return Send([this] { FCmd.SendRestoreFactory(); }, true);
}

bool TComSession::CanFactoryReset() {
  return CanRestoreFactory() && FSetupOpen;
}

bool TComSession::DoFactoryReset() {
  if (!CanFactoryReset()) return false;
  // The chain's own requests are recorded one by one as they go out; this line says why.
  if (!AuditRequest(TRequestKind::None,
                    ChangeEntry("factory-reset", {}, "the chain of restore, delete, name and clock starts")))
    return false;
  // The cursor stays busy until the first step's request is answered (or sends nothing).
  SetBusy(true);
  FShowResult = false;
  FStepDone = false;
  FChainStep = kStepRestore;
  FChainTimer.start();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Actions

void TComSession::DisConnExecute() {
  if (!CheckPort()) return;
  if (FConnected || IsPortOpen()) DoDisconnect();
}

void TComSession::DownLoadExecute() {
  if (!CheckPort()) return;
  // Without a connection nothing would be sent, and suspended actions would never come back.
  if (!FConnected) return;
  Post([this, model = FCmd.Info.Model] { emit ModelChanged(model); });
  if (DoDownload()) Progress(TDownloadProgress::TStage::Requested);
}

TAnalyRec TComSession::TakeRecordSet() {
  TAnalyRec rec = std::move(FCmd.AnalyRec);
  FCmd.AnalyRec = TAnalyRec();
  return rec;
}

// ---------------------------------------------------------------------------------------------
// Receiving and dispatching

void TComSession::OnReadyRead() {
  if (!FPort) return;
  const QByteArray chunk = FPort->readAll();
  // The rest of an abandoned reply is read and dropped, so a flooding device is not collected.
  if (FDiscarding) return;
  FReplyTimer.stop();
  if (FRxBuffer.size() + chunk.size() > MaxReplyBytes(LastRequest())) {
    AbandonReply(TSessionMessage::BuiltIn(TSessionText::ReplyTooLong));
    return;
  }
  FRxBuffer.append(chunk);
  if (LastRequest() == TRequestKind::Download) {
    FRxTotal += chunk.size();
    // The header announces the length of what follows it (records and checksum).
    if (FRxExpected == 0 && FRxBuffer.size() >= 8 && static_cast<uint8_t>(FRxBuffer[0]) == 0xAB &&
        static_cast<uint8_t>(FRxBuffer[1]) == 0xCD) {
      quint32 announced = 0;
      for (int i = 7; i >= 4; --i) announced = (announced << 8) | static_cast<uint8_t>(FRxBuffer[i]);
      FRxExpected = 8 + static_cast<qint64>(announced);
      FExpectedRecords = static_cast<int>(announced / 12);
    }
    Progress(TDownloadProgress::TStage::Receiving);
  }
  FReplyTimer.start();
}

void TComSession::OnReplyTimer() {
  FReplyTimer.stop();
  FDeadlineTimer.stop();
  SetBusy(false);
  FCmdIdle = true;
  Dispatch();
}

void TComSession::OnReplyDeadline() {
  // Only a reply still being collected is late; one already handled is not.
  if (!FReplyTimer.isActive() || FDiscarding) return;
  AbandonReply(TSessionMessage::BuiltIn(TSessionText::ReplyTooSlow));
}

void TComSession::AbandonReply(const TSessionMessage& message) {
  const TRequestKind kind = LastRequest();
  FReplyTimer.stop();
  FDeadlineTimer.stop();
  FRxBuffer.clear();
  FRxBuffer.squeeze();
  FDiscarding = true;
  FSendCount = 0;
  FCmdIdle = true;
  SetBusy(false);
  if (kind == TRequestKind::Download) Progress(TDownloadProgress::TStage::Failed);
  Finish(kind, false, message);
}

void TComSession::Finish(TRequestKind kind, bool ok, const TSessionMessage& message) {
  AuditResult(kind, ok, message);
  Post([this, kind, ok, message] { emit RequestFinished(kind, ok, message); });
}

// ---------------------------------------------------------------------------------------------
// Audit trail

bool TComSession::AuditRequest(TRequestKind kind, TAuditEntry entry) {
  if (!FAudit) return true;
  entry.Phase = "request";
  if (entry.Result.empty()) entry.Result = "sent";
  entry.Serial = FCmd.Info.IdSerial;
  entry.Model = FCmd.Info.Model;
  std::string error;
  if (!FAudit(entry, &error)) {
    // A change that cannot be recorded is not made: the trail must not have holes.
    StopChain();
    const TSessionMessage refused = TSessionMessage::BuiltIn(TSessionText::AuditRefused, {TFmtArg(error)});
    Post([this, refused] { emit Notice(refused); });
    return false;
  }
  if (kind != TRequestKind::None) FAuditPending.emplace(kind, std::move(entry));
  return true;
}

void TComSession::AuditResult(TRequestKind kind, bool ok, const TSessionMessage& message) {
  if (!FAuditPending || FAuditPending->first != kind) return;
  TAuditEntry entry = std::move(FAuditPending->second);
  FAuditPending.reset();
  entry.Phase = "result";
  entry.Result = ok ? "ok" : "failed";
  entry.Detail = ok || message.Key.isEmpty() ? std::string() : message.Key.toStdString();
  // The change has happened (or not) on the logger by now; a line that cannot be written here
  // shows again at the next change, which is then refused.
  FAudit(entry, nullptr);
}

const TComSession::TReplyRule* TComSession::RuleOf(TRequestKind kind) {
  using K = TRequestKind;
  using S = TComSession;
  using C = TComPortCmd;
  // Kind, decoder, for the setup conversation only, retried once, waiting ends after the handling,
  // on acceptance, the repeat, on refusal.
  static const TReplyRule kRules[] = {
      {K::Connect, &C::DecodeConnectReply, false, true, false, &S::AcceptConnect, &S::RepeatConnect, nullptr},
      {K::ReadInfo, &C::DecodeInfoReply, false, true, true, &S::AcceptReadInfo, &S::RepeatReadInfo,
       &S::RefusedReadInfo},
      {K::SyncTime, &C::DecodeAck, true, true, true, &S::AcceptSyncTime, &S::RepeatSyncTime, nullptr},
      {K::Password, &C::DecodeAck, true, true, true, &S::AcceptPassword, &S::RepeatPassword, nullptr},
      {K::ReadOffsets, &C::DecodeOffsetReply, false, true, true, &S::AcceptReadOffsets, &S::RepeatReadOffsets, nullptr},
      // A refused offset write is final: repeating it would be refused again.
      {K::WriteUserOffsets, &C::DecodeAck, false, false, true, &S::AcceptOffsetWrite, nullptr, nullptr},
      {K::WriteMfrOffsets, &C::DecodeAck, false, false, true, &S::AcceptOffsetWrite, nullptr, nullptr},
      {K::DeleteRecords, &C::DecodeAck, false, true, false, &S::AcceptDelete, &S::RepeatDelete, nullptr},
      {K::Download, &C::CheckDownloadReply, false, true, false, &S::AcceptDownload, &S::RepeatDownload, nullptr},
      {K::RestoreDefaults, &C::DecodeAck, false, true, false, &S::AcceptRestore, &S::RepeatRestore,
       &S::RefusedEndsExchange},
      {K::WriteParameters, &C::DecodeAck, true, true, false, &S::AcceptWriteParameters, &S::RepeatWriteParameters,
       nullptr},
      {K::Disconnect, &C::DecodeAck, false, true, false, &S::AcceptDisconnect, &S::RepeatDisconnect,
       &S::RefusedEndsExchange},
  };
  for (const TReplyRule& r : kRules)
    if (r.Kind == kind) return &r;
  return nullptr;
}

void TComSession::Dispatch() {
  const TReplyRule* rule = RuleOf(LastRequest());
  // No request sent yet: the bytes stay in the buffer until the next send empties it.
  if (rule == nullptr) return;
  // Replies meant for the setup conversation are dropped silently once it has ended.
  if (rule->SetupOnly && !FSetupOpen) return;
  FCmd.ReplyText.assign(FRxBuffer.cbegin(), FRxBuffer.cend());
  if ((FCmd.*(rule->Decode))()) {
    (this->*(rule->Accept))();
  } else if (rule->Repeat != nullptr && FSendCount < 2) {
    // A repeat whose preconditions fail sends nothing and reports nothing, as a first send would.
    (this->*(rule->Repeat))();
  } else {
    Refuse(*rule);
  }
  // Once more after the handling, retries included.
  if (rule->BusyOff) SetBusy(false);
}

void TComSession::Refuse(const TReplyRule& rule) {
  // A final refusal (an offset write) leaves the retry counter as it is; the others clear it.
  if (rule.Repeat == nullptr)
    FCmdIdle = true;
  else
    FSendCount = 0;
  if (rule.Refused != nullptr) (this->*(rule.Refused))();
  Finish(rule.Kind, false, TSessionMessage::Table("CmdFail"));
  if (rule.Kind == TRequestKind::Download) Progress(TDownloadProgress::TStage::Failed);
}

void TComSession::RepeatDownload() {
  Progress(TDownloadProgress::TStage::Retrying);
  DoDownload();
}

void TComSession::AcceptConnect() {
  FRxBuffer.clear();
  FConnected = true;
  SetLinkState(TLinkState::Connected);
  DoReadInfo();
  FStepDone = true;
  Finish(TRequestKind::Connect, true);
}

void TComSession::AcceptReadInfo() {
  FSnapshot.Info = FCmd.Info;
  FSnapshot.InfoReadAt = FSnapshot.ClockReadAt = NowOrUnknown();
  FSnapshot.Emulated = FPlatform.IsEmulated && FPlatform.IsEmulated(FPortName);
  FStepDone = true;
  Post([this, info = FCmd.Info] {
    emit ModelChanged(info.Model);
    emit DeviceInfoRead(info);
  });
  Finish(TRequestKind::ReadInfo, true);
  if (std::exchange(FReadOffsetsOnConnect, false)) DoReadOffset();
}

void TComSession::AcceptSyncTime() {
  FCmd.ApplyAcceptedWrite();
  FSnapshot.Info.DeviceTime = FCmd.Info.DeviceTime;
  // The logger's clock was the time sent at the moment it was sent.
  FSnapshot.ClockReadAt = ParseDateTime(FCmd.Info.DeviceTime).value_or(0);
  FSnapshot.ChangedAt = NowOrUnknown();
  FStepDone = true;
  Finish(TRequestKind::SyncTime, true, Result("SynChroTime"));
}

void TComSession::AcceptPassword() {
  FCmd.Password = FLastPassword;
  FStepDone = true;
  Finish(TRequestKind::Password, true, TSessionMessage::Table("ChangePwsCmd"));
}

void TComSession::AcceptReadOffsets() {
  FSnapshot.Offsets = FCmd.Offsets;
  FSnapshot.OffsetsReadAt = NowOrUnknown();
  FStepDone = true;
  Post([this, offsets = FCmd.Offsets] { emit OffsetsRead(offsets); });
  Finish(TRequestKind::ReadOffsets, true);
}

void TComSession::AcceptOffsetWrite() {
  FCmd.ApplyAcceptedWrite();
  // Known offsets follow the write; unread ones stay unknown (a channel left empty keeps an
  // offset nobody read).
  if (FSnapshot.Offsets) FSnapshot.Offsets = FCmd.Offsets;
  FSnapshot.ChangedAt = NowOrUnknown();
  FStepDone = true;
  Finish(LastRequest(), true, Result("offSetOk"));
}

void TComSession::AcceptDelete() {
  FCmd.ApplyAcceptedWrite();
  FSnapshot.Info.LogCount = FCmd.Info.LogCount;
  FSnapshot.ChangedAt = NowOrUnknown();
  FStepDone = true;
  Finish(TRequestKind::DeleteRecords, true, Result("DeleteDataOk"));
}

void TComSession::AcceptRestore() {
  // Every value the logger held is its default now: nothing known stays true until read again.
  FSnapshot = TLoggerSnapshot{};
  FStepDone = true;
  FConnected = false;
  Finish(TRequestKind::RestoreDefaults, true, Result("CmdOk"));
  if (!FFactoryMode) {
    ClosePort();
    Post([this] { emit SetupEnded(); });
    ConnExecute();
  } else {
    SetLinkState(TLinkState::Connecting);
  }
}

void TComSession::AcceptWriteParameters() {
  FStepDone = true;
  FCmd.ApplyAcceptedWrite();
  // The name as the dialog's field holds it.
  FCmd.Info.UserName = FLastWriteInfo.UserName;
  FSnapshot.Info = FCmd.Info;
  FSnapshot.ChangedAt = NowOrUnknown();
  Finish(TRequestKind::WriteParameters, true, Result("CmdOk"));
}

void TComSession::AcceptDisconnect() {
  FConnected = false;
  ClosePort();
  Finish(TRequestKind::Disconnect, true);
}

void TComSession::AcceptDownload() {
  const int records = FCmd.RecordCount;
  Progress(TDownloadProgress::TStage::Received, records);
  if (records == 0) {
    Progress(TDownloadProgress::TStage::Finished);
    SetBusy(false);
    Finish(TRequestKind::Download, true, TSessionMessage::Table("Analysis", {std::string("0")}));
    return;
  }
  TDecodeContext ctx;
  ctx.Model = FCmd.Info.Model;
  ctx.ShortText = FShortText;
  ctx.BusyCursor = [this](bool on) { SetBusy(on); };
  FCmd.DecodeRecords(ctx);
  Post([this, records] { emit RecordSetReady(records); });
  Progress(TDownloadProgress::TStage::Finished, records);
  Finish(TRequestKind::Download, true);
}

// ---------------------------------------------------------------------------------------------
// Factory reset chain

void TComSession::StopChain() {
  if (!FChainTimer.isActive()) return;
  FChainTimer.stop();
  // Success messages were held back for the chain only.
  FShowResult = true;
}

void TComSession::OnChainStep() {
  if (FChainStep == kStepRestore) {
    // The user was asked before the chain started.
    if (!DoRestoreFactory()) {
      // Nothing was sent, so no reply will switch the busy cursor off or advance the chain.
      SetBusy(false);
      StopChain();
      return;
    }
    ++FChainStep;
    return;
  }
  // A step runs only after the previous step's reply was accepted.
  if (!FStepDone) return;
  FStepDone = false;
  switch (FChainStep) {
    case kStepDelete:
      DoDeleteData();
      break;
    case kStepRead:
      DoReadInfo();
      break;
    case kStepWriteInfo: {
      // The parameters as read, with the product model as the logger's name.
      TSetupFields fields = SetupFieldsOf(FCmd.Info);
      if (const auto model = ProductModelText(FCmd.Info.Model)) fields.UserName = *model;
      if (const std::string key = CheckSetupFields(fields); !key.empty())
        Post([this, key] { emit Notice(TSessionMessage::Table(key.c_str())); });
      else
        DoWriteInfo(fields);
      break;
    }
    case kStepSyncTime:
      DoSyncTime();
      break;
    case kStepLastRead:
      DoReadInfo();
      FChainTimer.stop();
      FShowResult = true;
      Post([this] { emit ResetChainFinished(TSessionMessage::Table("CmdOk")); });
      return;
    default:
      StopChain();
      return;
  }
  ++FChainStep;
}

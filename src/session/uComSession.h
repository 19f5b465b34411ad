#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "uAuditLog.h"
#include "uComPortBasic.h"
#include "uLoggerSnapshot.h"
#include "uSerialPortAdapter.h"
#include "uSessionPlatform.h"
#include "uSessionTexts.h"
#include "uSetupFields.h"

class TPortWatch;

/// States of the link with the logger as the user sees them.
enum class TLinkState {
  Idle,        ///< no port open (start, after disconnect or a factory restore)
  Connecting,  ///< port open, connect request sent, no accepted connect reply yet
  Connected,   ///< the logger answered the connect request
  Removed,     ///< the logger's port went away while connected; connecting again is disabled
};

/// Longest reply the logger can send to a request of this type, in bytes: the download's header,
/// 65,535 records and its checksum; for every other request the longest frame a length byte allows.
qint64 MaxReplyBytes(int cmdType);

/// Time a reply of the longest length takes on the line, in milliseconds (11,520 bytes a second).
qint64 LineTimeMs(qint64 bytes);

/// The communication session with one logger: one request at a time, replies ended by silence,
/// the retry rule, the download, the factory reset chain and the link state.
///
/// The session takes commands and reports what happened through its signals; it never opens a
/// window, asks a question or runs an event loop. The front ends (main window, setup dialog,
/// calibration window, `lgr47`) ask their questions before they call, and show the messages the
/// signals carry. A signal is emitted once the session's state is final for that step, so a slot
/// may run a modal window (and with it replies and timers) without confusing the session.
///
/// All work happens on the thread of the event loop: the port's readyRead and the timers drive it.
class TComSession : public QObject {
  Q_OBJECT

 public:
  /// Session over cmd (not owned); silenceMs ends a reply, stepMs paces the reset chain.
  explicit TComSession(TComPortCmd& cmd, int silenceMs = 800, int stepMs = 1000, QObject* parent = nullptr);
  ~TComSession() override;

  // Set-up

  /// Replaces the platform hooks (discovery, presence check, port opening).
  void SetPlatform(TSessionPlatform platform);
  /// Sets the time a reply may take beyond its longest length on the line (default 5000 ms; for
  /// the download also half its line time), after which the request is abandoned.
  void SetReplyMargin(int marginMs) { FReplyMarginMs = marginMs; }
  /// The deadline of a request of this type from its send, in milliseconds.
  qint64 ReplyDeadlineMs(int cmdType) const;
  /// Sets how a downloaded set's device name is cut to its short form (the code page of the
  /// language in effect); without it the name is cut as UTF-8.
  void SetShortText(std::function<std::string(const std::string&, std::size_t)> cut) { FShortText = std::move(cut); }
  /// Begins a setup conversation (the setup dialog opens, or lgr47 changes the logger's
  /// parameters or clock): the clock, password and parameter replies are handled only during one,
  /// and no clock-setting request is outstanding when it begins.
  void BeginSetup();
  /// Ends the setup conversation: its replies still on the way are dropped, the reset chain stops.
  void EndSetup();
  /// Whether a setup conversation is going on.
  bool InSetup() const { return FSetupOpen; }
  /// Writes one audit line; false with the reason in *error when it could not be written.
  using TAuditWriter = std::function<bool(const TAuditEntry& entry, std::string* error)>;
  /// Sets where the changes to a logger are recorded. With a writer, every request that changes
  /// the logger is recorded before it is sent (and refused with the AuditRefused notice when the
  /// line cannot be written), and its outcome once its reply was handled.
  void SetAudit(TAuditWriter writer) { FAudit = std::move(writer); }

  // Connecting

  /// Connects, and reads the current values and offsets once the logger's information is read
  /// (the setup dialog's Connect button).
  void ConnectAndReadOffsets();
  /// The connect action: lists the bridges; none gives the devNotExist notice, one is opened,
  /// several are offered through PortChoiceNeeded (answered by ConnectTo or CancelPortChoice).
  void ConnExecute();
  /// Opens the chosen port and sends the connect request.
  void ConnectTo(const QString& portName);
  /// The port choice was cancelled: no port is chosen.
  void CancelPortChoice() { FPortName.clear(); }
  /// Opens PortName if needed and sends the connect request; false when it could not.
  bool OpenPort();
  /// Closes the port if it is open.
  void ClosePort();
  /// Whether PortName is present.
  bool IsPortPresent() const;
  /// Whether PortName is present; reports the hot-plug notice when it is not.
  bool CheckPort();

  // Actions of the main window (the delete and restore actions ask first: the front end asks
  // "deleteQry" or "restoryfact", then calls DoDeleteData or DoRestoreFactory)

  /// The disconnect action.
  void DisConnExecute();
  /// The download action: sends the download request and reports progress until the set is ready.
  void DownLoadExecute();
  /// Whether a restore may be asked for now (connected, idle, port present; the hot-plug notice
  /// when the port is gone).
  bool CanRestoreFactory();
  /// Whether the factory reset chain may be asked for now (as CanRestoreFactory, setup dialog open).
  bool CanFactoryReset();

  // Sending operations. Each checks its preconditions and does nothing when they fail; the result
  // tells whether a request went out (for DoFactoryReset: whether the chain started).

  /// Sends the connect request.
  bool DoConnect();
  /// Reads the device information.
  bool DoReadInfo();
  /// Ends the session with the logger.
  bool DoDisconnect();
  /// Sets the logger's clock to the computer's time.
  bool DoSyncTime();
  /// Writes the recording parameters and thresholds; nothing is sent when the Write Info checks
  /// fail (the front end shows their message). A retry sends the same values again.
  bool DoWriteInfo(const TSetupFields& fields);
  /// Changes the device password (only while the setup dialog is open).
  bool DoPassword(const std::string& newPassword);
  /// Reads the current values and offsets.
  bool DoReadOffset();
  /// Writes the user offsets.
  bool DoWriteUserOffset(const TChannelOffsets& offsets);
  /// Writes the manufacturer offsets.
  bool DoWriteMfrOffset(const TChannelOffsets& offsets);
  /// Clears the logger's memory.
  bool DoDeleteData();
  /// Requests every logged record.
  bool DoDownload();
  /// Restores the logger's defaults (the front end asked the user before).
  bool DoRestoreFactory();
  /// Starts the factory reset chain (the front end asked "restoryfact" before): restore, delete,
  /// read, write the product model as the name, set the clock, read; one step each stepMs once
  /// the previous step's reply was accepted.
  bool DoFactoryReset();

  // Results

  /// Takes the record set announced by RecordSetReady over (it is the command object's until then).
  TAnalyRec TakeRecordSet();
  /// What is known of the connected logger now: read replies and acknowledged writes are in it
  /// before their success is reported (empty while no logger answered).
  const TLoggerSnapshot& Snapshot() const { return FSnapshot; }

  // State

  /// The type of the last request sent (ctNone before any).
  int RequestType() const { return FCmd.CmdType; }
  /// Whether the logger answered the connect request.
  bool Connected() const { return FConnected; }
  /// Stores the connection flag.
  void SetConnected(bool value) { FConnected = value; }
  /// False only from a clock-setting request until the next reply handling.
  bool CmdIdle() const { return FCmdIdle; }
  /// Retry counter: sends since it was last cleared.
  int SendCount() const { return FSendCount; }
  /// Bytes received since the last download request.
  qint64 RxTotal() const { return FRxTotal; }
  /// Bytes of the current reply.
  const QByteArray& RxBuffer() const { return FRxBuffer; }
  /// Number of bridges found at the last connect.
  int DeviceCount() const { return FDeviceCount; }
  /// Port in use or chosen; empty when the choice was cancelled.
  const QString& PortName() const { return FPortName; }
  /// Whether a port is open.
  bool IsPortOpen() const;
  /// Set when a reply was handled successfully; consumed by the reset chain.
  bool StepDone() const { return FStepDone; }
  /// Whether success messages of single commands are reported.
  bool ShowResult() const { return FShowResult; }
  /// Sets whether success messages of single commands are reported.
  void SetShowResult(bool value) { FShowResult = value; }
  /// Factory mode of the program (a factory restore does not reconnect).
  bool FactoryMode() const { return FFactoryMode; }
  /// Sets factory mode.
  void SetFactoryMode(bool value) { FFactoryMode = value; }
  /// State of the link.
  TLinkState LinkState() const { return FLinkState; }
  /// Whether the reset chain is still running.
  bool ResetChainActive() const { return FChainTimer.isActive(); }
  /// Number of requests sent so far.
  quint64 SendSerial() const { return FSendSerial; }

 signals:
  /// The link changed its state.
  void LinkStateChanged(TLinkState state);
  /// A port was opened (connection caption "Connected", window caption with the port name).
  void PortOpened(const QString& portName);
  /// The port was closed.
  void PortClosed();
  /// The actions for the connection state; connectAllowed is false once the logger was removed.
  void ActionsChanged(bool connected, bool connectAllowed);
  /// Every action is suspended (true, during a download) or back to normal (false).
  void ActionsSuspended(bool suspended);
  /// The busy cursor goes on or off.
  void BusyChanged(bool busy);
  /// The current device model (the one the logger reported).
  void ModelChanged(int model);
  /// The hint window changes: a progress text, the running byte count, or closed.
  void HintChanged(const TSessionHint& hint);
  /// Decoding of records starts: the progress bar runs from 0 to records.
  void DecodeStarted(int records);
  /// A message not tied to a finished request (no bridge, port gone, port not opened).
  void Notice(const TSessionMessage& message);
  /// Several bridges were found: the front end lets the user choose (ConnectTo or CancelPortChoice).
  void PortChoiceNeeded(const QStringList& ports);
  /// A device-information reply was accepted.
  void DeviceInfoRead(const TDeviceInfo& info);
  /// A read-offsets reply was accepted.
  void OffsetsRead(const TDeviceOffsets& offsets);
  /// A downloaded record set is decoded; TakeRecordSet hands it over.
  void RecordSetReady(int records);
  /// A reply was handled for cmdType: accepted (ok) or reported as failed; message is what to show
  /// (empty for nothing). Not emitted for retries.
  void RequestFinished(int cmdType, bool ok, const TSessionMessage& message);
  /// The reset chain finished its last step; message is what to show.
  void ResetChainFinished(const TSessionMessage& message);
  /// A restore outside factory mode ended the setup conversation (the session reconnects).
  void SetupEnded();
  /// The logger's port went away (fatal port error, node vanished, udev remove event); it is closed.
  void PortLost();

 private:
  using TDecoder = bool (TComPortCmd::*)();
  /// How a reply of one request type is handled.
  struct TReplyRule {
    int Type;
    TDecoder Decode;
    bool SetupOnly;  // dropped once the setup dialog is closed
    bool Retry;      // a failed reply is repeated once while the retry counter allows
    bool BusyOff;    // the busy cursor goes off before and after the handling
  };
  static const TReplyRule* RuleOf(int type);

  void OnReadyRead();
  void OnReplyTimer();
  void OnReplyDeadline();
  void AbandonReply(const TSessionMessage& message);
  void OnChainStep();
  void OnPortError();
  void OnPortGone();
  void Dispatch();
  void Accept(int type);
  void Refuse(int type, bool retryRule);
  bool Resend(int type);
  void Finish(int type, bool ok, const TSessionMessage& message = {});
  void Retire(QObject* object);
  bool PortCheck(bool silent);
  bool Send(const std::function<void()>& send, bool busy);
  void CompleteDownload();
  void AttachPort(std::unique_ptr<QIODevice> device);
  void SetLinkState(TLinkState state);
  void SetBusy(bool busy) { emit BusyChanged(busy); }
  void ShowHint(TSessionHint::TKind kind, const TSessionMessage& text = {}, int position = -1);
  void UpdateActions();
  void StopChain();
  TSessionMessage Result(const char* key) const;
  bool AuditRequest(int type, TAuditEntry entry);
  void AuditResult(int type, bool ok, const TSessionMessage& message);

  TComPortCmd& FCmd;
  TSessionPlatform FPlatform;
  TSerialPortAdapter FAdapter;
  std::unique_ptr<QIODevice> FPort;
  std::unique_ptr<TPortWatch> FWatch;
  // A closed port and its watch may be the very objects reporting when they are closed; they are
  // deleted once control is back in the event loop, or by the destructor at the latest.
  std::vector<std::unique_ptr<QObject>> FRetired;
  std::function<std::string(const std::string&, std::size_t)> FShortText;
  QTimer FReplyTimer;     // tmr1: the silence that ends a reply
  QTimer FDeadlineTimer;  // the longest a reply may take from its send
  QTimer FChainTimer;     // the reset chain's step timer
  int FChainStep = 0;     // the reset chain's next step
  QByteArray FRxBuffer;
  QString FPortName;
  TLoggerSnapshot FSnapshot;
  TSetupFields FLastWriteInfo;  // what the last parameter write sent (a retry sends it again)
  std::string FLastPassword;    // what the last password change sent
  TAuditWriter FAudit;
  std::optional<std::pair<int, TAuditEntry>> FAuditPending;  // a recorded change awaiting its reply
  TLinkState FLinkState = TLinkState::Idle;
  bool FSetupOpen = false;
  bool FReadOffsetsOnConnect = false;  // ConnectAndReadOffsets: the offsets follow the information
  bool FConnected = false;
  bool FCmdIdle = false;
  bool FStepDone = false;
  bool FShowResult = true;
  bool FFactoryMode = false;
  bool FRemoved = false;
  bool FSending = false;
  bool FDiscarding = false;  // a reply was abandoned: its further bytes are dropped until the next send
  int FDeviceCount = 0;
  int FSendCount = 0;
  qint64 FRxTotal = 0;
  quint64 FSendSerial = 0;
  int FReplyMarginMs = 5000;
};

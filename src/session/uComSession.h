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
#include "uDownloadProgress.h"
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

/// The requests the session sends to the logger (the values are the protocol's request codes).
enum class TRequestKind : int {
  None = ctNone,                         ///< no request sent yet
  Connect = ctConnect,                   ///< begin a conversation
  ReadInfo = ctReadInfo,                 ///< read the information and configuration
  SyncTime = ctSyncTime,                 ///< set the clock to the computer's time
  Password = ctPassword,                 ///< change the device password
  ReadOffsets = ctReadOffset,            ///< read the current values and offsets
  WriteUserOffsets = ctWriteUserOffset,  ///< write the user offsets
  WriteMfrOffsets = ctWriteMfrOffset,    ///< write the manufacturer offsets
  DeleteRecords = ctDeleteData,          ///< clear the logger's memory
  Download = ctDownload,                 ///< read every logged record
  RestoreDefaults = ctRestoreFactory,    ///< restore the logger's defaults
  WriteParameters = ctWriteInfo,         ///< write the recording parameters and thresholds
  Disconnect = ctDisconnect,             ///< end the conversation
};

/// Longest reply the logger can send to a request of this kind, in bytes: the download's header,
/// 65,535 records and its checksum; for every other request the longest frame a length byte allows.
qint64 MaxReplyBytes(TRequestKind kind);

/// Time a reply of the longest length takes on the line, in milliseconds (11,520 bytes a second).
qint64 LineTimeMs(qint64 bytes);

/// The communication session with one logger: one request at a time, replies ended by silence,
/// the retry rule, the download, the factory reset chain and the link state.
///
/// The session takes commands and reports what happened through its signals; it never opens a
/// window, asks a question or runs an event loop. The front ends (main window, setup dialog,
/// calibration window, `lgr47`) ask their questions before they call, and show the messages the
/// signals carry. Every signal is delivered through the event loop after the call that caused it
/// has returned, in the order of the events, so no listener runs inside the session's own work and
/// a listener may open a modal window (in which replies and timers go on) without confusing it.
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
  /// The deadline of a request of this kind from its send, in milliseconds.
  qint64 ReplyDeadlineMs(TRequestKind kind) const;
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

  /// The kind of the last request sent (None before any).
  TRequestKind LastRequest() const { return static_cast<TRequestKind>(FCmd.CmdType); }
  /// Whether a request is waiting for its reply.
  bool AwaitingReply() const { return FReplyTimer.isActive(); }
  /// Whether the logger answered the connect request.
  bool Connected() const { return FConnected; }
  /// Number of bridges found at the last connect.
  int DeviceCount() const { return FDeviceCount; }
  /// Port in use or chosen; empty when the choice was cancelled.
  const QString& PortName() const { return FPortName; }
  /// Whether a port is open.
  bool IsPortOpen() const;
  /// Whether this is the factory program (a restore of the defaults does not reconnect).
  bool FactoryMode() const { return FFactoryMode; }
  /// Sets whether this is the factory program.
  void SetFactoryMode(bool value) { FFactoryMode = value; }
  /// State of the link.
  TLinkState LinkState() const { return FLinkState; }
  /// Whether the reset chain is still running.
  bool ResetChainActive() const { return FChainTimer.isActive(); }

 signals:
  /// The link changed its state.
  void LinkStateChanged(TLinkState state);
  /// A port was opened.
  void PortOpened(const QString& portName);
  /// The port was closed.
  void PortClosed();
  /// The session began (true) or stopped (false) waiting for the logger: a reply, a decode, or
  /// the reset chain's first step.
  void WaitingChanged(bool waiting);
  /// The model the logger reported.
  void ModelChanged(int model);
  /// A download went a step further.
  void DownloadProgressed(const TDownloadProgress& progress);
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
  /// A reply was handled for a request of this kind: accepted (ok) or reported as failed; message
  /// is what to show (empty for nothing). Not emitted for retries.
  void RequestFinished(TRequestKind kind, bool ok, const TSessionMessage& message);
  /// The reset chain finished its last step; message is what to show.
  void ResetChainFinished(const TSessionMessage& message);
  /// A restore outside factory mode ended the setup conversation (the session reconnects).
  void SetupEnded();
  /// The logger's port went away (fatal port error, node vanished, udev remove event); it is closed.
  void PortLost();

 private:
  using TDecoder = bool (TComPortCmd::*)();
  using THandler = void (TComSession::*)();
  /// How a reply to one kind of request is handled.
  struct TReplyRule {
    TRequestKind Kind;
    TDecoder Decode;
    bool SetupOnly;    // dropped once the setup conversation has ended
    bool Retry;        // a failed reply is repeated once while the retry counter allows
    bool BusyOff;      // waiting ends again after the handling (a retry waits anew)
    THandler Accept;   // what an accepted reply changes and reports
    THandler Repeat;   // sends the request once more; nullptr: a refusal is final
    THandler Refused;  // what a refusal resets before it is reported; nullptr: nothing
  };
  static const TReplyRule* RuleOf(TRequestKind kind);

  void OnReadyRead();
  void OnReplyTimer();
  void OnReplyDeadline();
  void AbandonReply(const TSessionMessage& message);
  void OnChainStep();
  void OnPortError();
  void OnPortGone();
  void Dispatch();
  void Refuse(const TReplyRule& rule);
  void Finish(TRequestKind kind, bool ok, const TSessionMessage& message = {});
  void Retire(QObject* object);
  bool PortCheck(bool silent);
  bool Send(const std::function<void()>& send, bool busy);
  void AttachPort(std::unique_ptr<QIODevice> device);
  void SetLinkState(TLinkState state);
  void SetBusy(bool busy);
  void Progress(TDownloadProgress::TStage stage, int records = 0);
  void StopChain();
  TSessionMessage Result(const char* key) const;
  bool AuditRequest(TRequestKind kind, TAuditEntry entry);
  void AuditResult(TRequestKind kind, bool ok, const TSessionMessage& message);
  /// Delivers a signal once control is back in the event loop (see the class comment).
  template <typename F>
  void Post(F&& emitIt) {
    QMetaObject::invokeMethod(this, std::forward<F>(emitIt), Qt::QueuedConnection);
  }

  // What an accepted reply does, per kind of request.
  void AcceptConnect();
  void AcceptReadInfo();
  void AcceptSyncTime();
  void AcceptPassword();
  void AcceptReadOffsets();
  void AcceptOffsetWrite();
  void AcceptDelete();
  void AcceptDownload();
  void AcceptRestore();
  void AcceptWriteParameters();
  void AcceptDisconnect();
  // Repeats of a request whose reply failed its check.
  void RepeatConnect() { DoConnect(); }
  void RepeatReadInfo() { DoReadInfo(); }
  void RepeatSyncTime() { DoSyncTime(); }
  void RepeatPassword() { DoPassword(FLastPassword); }
  void RepeatReadOffsets() { DoReadOffset(); }
  void RepeatDelete() { DoDeleteData(); }
  void RepeatDownload();
  void RepeatRestore() { DoRestoreFactory(); }
  void RepeatWriteParameters() { DoWriteInfo(FLastWriteInfo); }
  void RepeatDisconnect() { DoDisconnect(); }
  // What a refusal resets before it is reported.
  void RefusedReadInfo() { SetBusy(false); }
  void RefusedEndsExchange() { FCmdIdle = true; }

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
  std::optional<std::pair<TRequestKind, TAuditEntry>> FAuditPending;  // a recorded change awaiting its reply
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
  qint64 FRxTotal = 0;        // bytes of the download's reply so far
  qint64 FRxExpected = 0;     // the download reply's whole length once known
  int FExpectedRecords = -1;  // the records the download's reply announces (or the last read count)
  int FReplyMarginMs = 5000;
};

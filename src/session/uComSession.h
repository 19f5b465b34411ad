#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "uCP210xFunc.h"
#include "uComPortBasic.h"
#include "uSerialPortAdapter.h"
#include "uSessionView.h"

class TPortWatch;

/// Longest reply the logger can send to a request of this type, in bytes: the download's header,
/// 65,535 records and its checksum; for every other request the longest frame a length byte allows.
qint64 MaxReplyBytes(int cmdType);

/// Time a reply of the longest length takes on the line, in milliseconds (11,520 bytes a second).
qint64 LineTimeMs(qint64 bytes);

/// How the session reaches the platform; every part is replaceable so tests can run in-process.
struct TSessionPlatform {
  /// Lists the bridges of this computer (sysfs and LGR47_BRIDGES by default).
  std::function<std::vector<TBridgeInfo>()> ListBridges;
  /// Whether a port is present (device node exists and is a tty by default).
  std::function<bool(const QString& portName)> PortPresent;
  /// Opens a port with the logger's line settings; null plus an error text when it cannot.
  std::function<std::unique_ptr<QIODevice>(const QString& portName, QString* error)> OpenPort;
  /// Whether a port that failed to open exists but this user lacks the permission to use it
  /// (`PortAccessDenied` by default); may be empty (then never).
  std::function<bool(const QString& portName)> AccessDenied;
  /// Whether udev remove events are watched for the open port (off in tests).
  bool WatchUdev = true;
  /// Interval at which the open port's device node is checked for presence, in milliseconds.
  int PresencePollMs = 500;

  /// The real platform: sysfs discovery, tty check, QSerialPort, permission check.
  static TSessionPlatform System();
};

/// The communication session with one logger: one request at a time, replies ended by silence,
/// the retry rule, the download, the factory reset chain and the link state.
///
/// All work happens on the thread of the event loop: the port's readyRead and the timers drive it.
class TComSession : public QObject {
  Q_OBJECT

 public:
  /// Session over cmd (not owned) reporting to view (not owned); silenceMs ends a reply, stepMs paces
  /// the reset chain.
  TComSession(TComPortCmd& cmd, TSessionView& view, int silenceMs = 800, int stepMs = 1000, QObject* parent = nullptr);
  ~TComSession() override;

  /// Replaces the platform hooks (discovery, presence check, port opening).
  void SetPlatform(TSessionPlatform platform);
  /// Sets the time a reply may take beyond its longest length on the line (default 5000 ms; for
  /// the download also half its line time), after which the request is abandoned.
  void SetReplyMargin(int marginMs) { FReplyMarginMs = marginMs; }
  /// The deadline of a request of this type from its send, in milliseconds.
  qint64 ReplyDeadlineMs(int cmdType) const;

  // Open dialogs

  /// Attaches the open setup dialog; replies for it are handled only while one is attached.
  void AttachSetupForm(TSetupForm* form) { FSetupForm = form; }
  /// Detaches the setup dialog if it is the attached one.
  void DetachSetupForm(const TSetupForm* form) {
    if (FSetupForm == form) FSetupForm = nullptr;
  }
  /// The attached setup dialog, or null.
  TSetupForm* SetupForm() const { return FSetupForm; }
  /// Whether a setup dialog is attached (is open).
  bool IsSetupOpen() const { return FSetupForm != nullptr; }
  /// Attaches the open fast calibration window.
  void AttachCalibForm(TCalibForm* form) { FCalibForm = form; }
  /// Detaches the calibration window if it is the attached one.
  void DetachCalibForm(const TCalibForm* form) {
    if (FCalibForm == form) FCalibForm = nullptr;
  }
  /// Whether a calibration window is attached (is open).
  bool IsCalibOpen() const { return FCalibForm != nullptr; }

  // Connecting (the connect action)

  /// The connect action: lists the bridges, lets the user choose among several, opens the port.
  void ConnExecute();
  /// Opens PortName if needed and sends the connect request; false when it could not.
  bool OpenPort();
  /// Closes the port if it is open.
  void ClosePort();
  /// Whether PortName is present.
  bool IsPortPresent() const;
  /// Shows the hot-plug message.
  void ShowHotPlugError();

  // Actions of the main window

  /// The disconnect action.
  void DisConnExecute();
  /// The download action: sends the download request and shows progress until the reply is decoded.
  void DownLoadExecute();
  /// The delete action: asks first, then clears the logger's memory.
  void DeleteExecute();
  /// The restore-factory action.
  void RestoryFactExecute();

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
  /// Writes the recording parameters and thresholds (texts as the setup dialog holds them).
  bool DoWriteInfo(const std::string& userName, const std::string& logInterval, int recordMode, int startMode,
                   const std::string& delay, const std::string& ch1High, const std::string& ch1Low,
                   const std::string& ch2High, const std::string& ch2Low);
  /// Changes the device password to the setup dialog's new password (nothing without the dialog).
  bool DoPassword();
  /// Reads the current values and offsets.
  bool DoReadOffset();
  /// Writes the user offsets.
  bool DoWriteUserOffset(double t, double h, double p);
  /// Writes the manufacturer offsets.
  bool DoWriteMfrOffset(double t, double h, double p);
  /// Clears the logger's memory.
  bool DoDeleteData();
  /// Requests every logged record.
  bool DoDownload();
  /// Restores the logger's defaults after asking the user.
  bool DoRestoreFactory();
  /// Starts the factory reset chain (only while the setup dialog is open).
  bool DoFactoryReset();

  // State

  /// The command object.
  TComPortCmd& Cmd() { return FCmd; }
  /// Whether the logger answered the connect request.
  bool Connected() const { return FConnected; }
  /// Stores the connection flag.
  void SetConnected(bool value) { FConnected = value; }
  /// False only from a clock-setting request until the next reply handling.
  bool CmdIdle() const { return FCmdIdle; }
  /// Sets CmdIdle (the setup action does before it shows the dialog).
  void SetCmdIdle(bool value) { FCmdIdle = value; }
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
  /// Sets the port to open on the next OpenPort.
  void SetPortName(const QString& name) { FPortName = name; }
  /// Whether a port is open.
  bool IsPortOpen() const;
  /// Set when a reply was handled successfully; consumed by the reset chain.
  bool StepDone() const { return FStepDone; }
  /// Whether success messages of single commands are shown.
  bool ShowResult() const { return FShowResult; }
  /// Sets whether success messages of single commands are shown.
  void SetShowResult(bool value) { FShowResult = value; }
  /// Factory mode of the program (a factory restore does not reconnect).
  bool FactoryMode() const { return FFactoryMode; }
  /// Sets factory mode.
  void SetFactoryMode(bool value) { FFactoryMode = value; }
  /// State of the link.
  TLinkState LinkState() const { return FLinkState; }
  /// Whether the reset chain is still running.
  bool ResetChainActive() const;
  /// Number of requests sent so far; a question that changes it has seen a newer request start.
  quint64 SendSerial() const { return FSendSerial; }

 signals:
  /// The link changed its state.
  void LinkStateChanged(TLinkState state);
  /// A reply was handled for cmdType: accepted (ok) or reported as failed; not emitted for retries.
  void RequestFinished(int cmdType, bool ok);
  /// The reset chain finished its last step.
  void ResetChainFinished();
  /// The logger's port went away (fatal port error, node vanished, udev remove event); it is closed.
  void PortLost();

 private:
  void OnReadyRead();
  void OnReplyTimer();
  void OnReplyDeadline();
  void AbandonReply(const QString& text);
  void OnStepTimer(int index);
  void OnPortError();
  void OnPortGone();
  void Dispatch();
  void ReportFailure();
  bool Notify(const QString& text);
  void Retire(QObject* object);
  bool PortCheck(bool silent);
  void BeginSend();
  void EndSend();
  void CompleteDownload();
  void AttachPort(std::unique_ptr<QIODevice> device);
  void SetLinkState(TLinkState state);
  void UpdateActions();
  QString Text(const char* key, const char* fallback = "") const;
  void Message(const QString& text);

  TComPortCmd& FCmd;
  TSessionView& FView;
  TSetupForm* FSetupForm = nullptr;
  TCalibForm* FCalibForm = nullptr;
  TSessionPlatform FPlatform;
  TSerialPortAdapter FAdapter;
  std::unique_ptr<QIODevice> FPort;
  std::unique_ptr<TPortWatch> FWatch;
  // A closed port and its watch may be the very objects reporting when they are closed; they are
  // deleted once control is back in the event loop, or by the destructor at the latest.
  std::vector<std::unique_ptr<QObject>> FRetired;
  QTimer FReplyTimer;                 // tmr1
  QTimer FDeadlineTimer;              // the longest a reply may take from its send
  std::array<QTimer, 6> FStepTimers;  // tmr2 .. tmr7
  QByteArray FRxBuffer;
  QString FPortName;
  TLinkState FLinkState = TLinkState::Idle;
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

#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "uComPortBasic.h"

/// States of the link with the logger as the user sees them.
enum class TLinkState {
  Idle,        ///< no port open (start, after disconnect or a factory restore)
  Connecting,  ///< port open, connect request sent, no accepted connect reply yet
  Connected,   ///< the logger answered the connect request
  Removed,     ///< the logger's port went away while connected; connecting again is disabled
};

/// What the communication session needs of the program's front end; the main window and the
/// terminal implement it.
///
/// The session never touches a widget: it asks questions, shows texts and reports the actions'
/// state only through this interface. Questions and messages may run a nested event loop; the
/// session re-checks its state after each of them.
class TSessionView {
 public:
  virtual ~TSessionView() = default;

  // Texts and messages

  /// Language code in effect (1028, 1033, 2052; any other code suppresses the built-in texts).
  virtual int LangCode() const = 0;
  /// Text of the language table's "message" section by key (empty when the table has none).
  virtual QString LangText(const QString& key) const = 0;
  /// Modal message with OK only or OK and Cancel; returns 1 for OK, 2 for Cancel.
  virtual int ShowMessageHint(const QString& text, bool withCancel) = 0;
  /// Shows a text in the shared non-modal hint window.
  virtual void ShowStatusHint(const QString& text) = 0;
  /// Shows a text in the hint window with a progress bar at position (none when position is -1).
  virtual void ShowProgressHint(const QString& text, int position) = 0;
  /// Closes the shared hint window.
  virtual void CloseProgressHint() = 0;
  /// Switches the busy cursor on or off.
  virtual void SetBusy(bool on) = 0;
  /// Lets pending events (painting) run during long work; the default does nothing.
  virtual void ProcessPendingEvents() {}

  // Port choice and captions

  /// Lets the user pick one of several bridge ports; nullopt when the choice was cancelled.
  virtual std::optional<QString> ChoosePort(const QStringList& ports) = 0;
  /// The port was opened (connection caption "Connected", window caption with the port name).
  virtual void PortOpened(const QString& portName) = 0;
  /// The port was closed (connection caption "DisConn", window caption alone).
  virtual void PortClosed() = 0;

  // Actions and state

  /// Enables the actions for the connection state; connectAllowed is false once the logger was removed.
  virtual void UpdateActions(bool connected, bool connectAllowed) = 0;
  /// Suspends every action (true) during a download, or puts them back to normal (false).
  virtual void SuspendActions(bool suspended) = 0;
  /// Stores the current device model in the shared settings.
  virtual void SetCurrentModel(int model) = 0;

  // Records

  /// Context for decoding downloaded records (short-text cut, progress, busy cursor).
  virtual TDecodeContext DecodeContext() = 0;
  /// Hands a decoded record set over (chart window); the receiver closes the hint window. The set
  /// is the command object's, which the session does not read again: the receiver may take it over.
  virtual void ShowRecordSet(TAnalyRec& rec) = 0;
};

/// Buttons of the setup dialog that the session presses (retry of Write Info, factory reset chain).
enum class TSetupButton {
  Read,       ///< `btnRead`: read the device information
  WriteInfo,  ///< `btnWriteInfo`: validate the parameters and write them
  WriteTime,  ///< `btnWriteTime`: set the logger's clock
  Restore,    ///< `btnRest`: restore the logger's defaults (asks first)
};

/// What the session needs of the open device setup dialog. The dialog attaches itself to the
/// session while it is open (TComSession::AttachSetupForm) and detaches when it closes; replies
/// to the clock, password and parameter writes are dropped while no form is attached.
class TSetupForm {
 public:
  virtual ~TSetupForm() = default;

  /// Fills the form from a device-information reply.
  virtual void ShowDeviceInfo(const TDeviceInfo& info) = 0;
  /// Fills the reading and offset fields from a read-offsets reply.
  virtual void ShowOffsets(const TDeviceOffsets& offsets) = 0;
  /// Text of the new-password field `edtPWsA`.
  virtual QString NewPasswordText() const = 0;
  /// Text of the user name field `edtUserName`.
  virtual QString UserNameText() const = 0;
  /// Copies the product model text into the user name field (factory reset chain).
  virtual void CopyModelToUserName() = 0;
  /// Presses a button of the form (it runs its own checks and calls the session).
  virtual void PressButton(TSetupButton button) = 0;
  /// Closes the form; it detaches itself from the session.
  virtual void CloseForm() = 0;
};

/// What the session needs of the open fast calibration window, attached while it is open.
class TCalibForm {
 public:
  virtual ~TCalibForm() = default;

  /// Fills the manufacturer offset fields from a read-offsets reply.
  virtual void ShowMfrOffsets(const TDeviceOffsets& offsets) = 0;
};

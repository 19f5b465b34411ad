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

/// Buttons of the setup dialog that the factory reset chain presses.
enum class TSetupButton {
  Read,       ///< `btnRead`: read the device information
  WriteInfo,  ///< `btnWriteInfo`: validate the parameters and write them
  WriteTime,  ///< `btnWriteTime`: set the logger's clock
  Restore,    ///< `btnRest`: restore the logger's defaults (asks first)
};

/// What the communication session needs of the user interface; the GUI and the terminal implement it.
///
/// The session never touches a widget: it asks questions, shows texts, reads and fills the open
/// dialogs and reports state changes only through this interface.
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
  /// The link changed its state.
  virtual void LinkStateChanged(TLinkState state) = 0;
  /// Stores the current device model in the shared settings.
  virtual void SetCurrentModel(int model) = 0;

  // Setup dialog and calibration window

  /// Whether the device setup dialog is open; replies to the clock, password and parameter writes
  /// are dropped while it is not, so a view without dialogs answers true while it runs such a command.
  virtual bool IsSetupOpen() const = 0;
  /// Whether the fast calibration window is open.
  virtual bool IsCalibOpen() const = 0;
  /// Fills the open setup dialog from the decoded device information of cmd.
  virtual void ShowDeviceInfo(const TComPortCmd& cmd) = 0;
  /// Fills the open setup dialog's reading and offset fields from the decoded offsets of cmd.
  virtual void FillSetupOffsets(const TComPortCmd& cmd) = 0;
  /// Fills the open calibration window's manufacturer offset fields from cmd.
  virtual void FillCalibOffsets(const TComPortCmd& cmd) = 0;
  /// Text of the setup dialog's new-password field `edtPWsA`.
  virtual QString SetupPasswordText() const = 0;
  /// Text of the setup dialog's user name field `edtUserName`.
  virtual QString SetupUserNameText() const = 0;
  /// Copies the setup dialog's product model text into its user name field.
  virtual void CopyModelToUserName() = 0;
  /// Presses a button of the open setup dialog (it runs its own checks and calls the session).
  virtual void PressSetupButton(TSetupButton button) = 0;
  /// Closes the setup dialog if it is open.
  virtual void CloseSetupDialog() = 0;

  // Records

  /// Context for decoding downloaded records (short-text cut, progress, busy cursor).
  virtual TDecodeContext DecodeContext() = 0;
  /// Hands a decoded record set over (chart window); the receiver closes the hint window.
  virtual void ShowRecordSet(const TAnalyRec& rec) = 0;
};

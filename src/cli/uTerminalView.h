#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <functional>
#include <optional>

#include "uSessionView.h"
#include "uSetupFields.h"

class TComSession;

/// The session's view on a terminal: messages on stderr, questions answered by --yes (or by the
/// user when stdin is a terminal); it also stands in for the setup dialog, held as plain fields.
class TTerminalView : public TSessionView, public TSetupForm {
 public:
  /// How the view talks to the user.
  struct TOptions {
    int LangCode = 1033;                                                    ///< language code in effect
    std::function<QString(const QString&)> Text;                            ///< text of the "message" section by key
    bool AssumeYes = false;                                                 ///< answer every question with OK
    bool Verbose = false;                                                   ///< show port and timing details
    std::function<std::string(const std::string&, std::size_t)> ShortText;  ///< device-name cut
  };

  /// View writing to err and asking on in (a terminal when interactive).
  explicit TTerminalView(TOptions options, FILE* err = stderr, FILE* in = stdin);

  /// The session the setup "buttons" call.
  void SetSession(TComSession* session) { FSession = session; }
  /// Attaches the setup form to the session set with SetSession, or detaches it (some replies are
  /// handled only while a setup form is attached).
  void SetSetupOpen(bool open);
  /// Fields of the setup form.
  TSetupFields& SetupFields() { return FSetup; }
  /// Treats the next message with a Cancel button as a question for the user (others are notices).
  void ExpectQuestion() { FQuestionArmed = true; }
  /// Silences the messages (the goodbye to a logger that already did its work).
  void SetMuted(bool muted) { FMuted = muted; }
  /// Whether the last question was answered with Cancel.
  bool QuestionDeclined() const { return FDeclined; }
  /// Language key of the last failed Write Info check (empty when the checks passed).
  const std::string& LastCheckFailure() const { return FCheckFailure; }
  /// Current device model as the session last stored it.
  int CurrentModel() const { return FModel; }
  /// Called with each record set the session hands over; it may take the set over.
  std::function<void(TAnalyRec&)> OnRecordSet;
  /// Milliseconds since the view was made at which the last received chunk was reported (-1: none).
  qint64 LastChunkMs() const { return FLastChunkMs; }
  /// Milliseconds since the view was made.
  qint64 ElapsedMs() const { return FClock.elapsed(); }

  /// Writes a line of the tool's own on stderr (after any progress line in place).
  void Note(const QString& text);
  /// Writes a line on stderr only in verbose mode, stamped with the elapsed time, its control
  /// characters made visible.
  void Trace(const QString& text);

  int LangCode() const override { return FOptions.LangCode; }
  QString LangText(const QString& key) const override;
  int ShowMessageHint(const QString& text, bool withCancel) override;
  void ShowStatusHint(const QString& text) override;
  void ShowProgressHint(const QString& text, int position) override;
  void CloseProgressHint() override;
  void SetBusy(bool) override {}
  std::optional<QString> ChoosePort(const QStringList& ports) override;
  void PortOpened(const QString& portName) override;
  void PortClosed() override;
  void UpdateActions(bool, bool) override {}
  void SuspendActions(bool) override {}
  void SetCurrentModel(int model) override { FModel = model; }
  TDecodeContext DecodeContext() override;
  void ShowRecordSet(TAnalyRec& rec) override;

  void ShowDeviceInfo(const TDeviceInfo& info) override;
  void ShowOffsets(const TDeviceOffsets&) override {}
  QString NewPasswordText() const override { return {}; }
  QString UserNameText() const override { return QString::fromStdString(FSetup.UserName); }
  void CopyModelToUserName() override;
  void PressButton(TSetupButton button) override;
  void CloseForm() override { SetSetupOpen(false); }

  /// The Write Info button: runs the checks, shows the failed one's message or writes.
  bool WriteInfo();

 private:
  void Write(const QString& text);
  void WriteLine(const QString& text);
  void PrintStatus(const QString& text);
  void EndStatusLine();
  bool AskUser(const QString& question);

  TOptions FOptions;
  FILE* FErr;
  FILE* FIn;
  bool FErrIsTty;
  TComSession* FSession = nullptr;
  TSetupFields FSetup;
  bool FDeclined = false;
  bool FQuestionArmed = false;
  bool FMuted = false;
  std::string FCheckFailure;
  int FModel = 0;
  QElapsedTimer FClock;
  qint64 FLastChunkMs = -1;
  qint64 FLastStatusPrintMs = -1;
  QString FPendingStatus;  // a status text not printed yet (throttled when stderr is no terminal)
  bool FStatusLineOpen = false;
};

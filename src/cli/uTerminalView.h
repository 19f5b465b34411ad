#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <functional>
#include <optional>

#include "uComSession.h"
#include "uSetupFields.h"

/// The session's front end on a terminal: messages on stderr, questions answered by --yes (or by
/// the user when stdin is a terminal); it also stands in for the setup dialog, whose fields it holds.
class TTerminalView {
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

  /// Listens to session's signals and speaks for it; the setup fields follow its information reads.
  void Listen(TComSession& session);
  /// Fields of the setup form.
  TSetupFields& SetupFields() { return FSetup; }
  /// Asks a question of the user (--yes answers it); true for yes.
  bool Ask(const QString& question);
  /// Silences the messages (the goodbye to a logger that already did its work).
  void SetMuted(bool muted) { FMuted = muted; }
  /// Whether the last question was answered with Cancel.
  bool QuestionDeclined() const { return FDeclined; }
  /// Language key of the last failed Write Info check (empty when the checks passed).
  const std::string& LastCheckFailure() const { return FCheckFailure; }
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

  /// The language's text of a message key.
  QString LangText(const QString& key) const;
  /// Shows a message; with Cancel it is still a notice: questions go through Ask.
  void ShowMessage(const QString& text);
  /// The text of a session message in the language in effect.
  QString MessageText(const TSessionMessage& message) const;
  /// Shows a session message in the language in effect.
  void ShowMessage(const TSessionMessage& message);
  /// Shows the running byte count in place (throttled when stderr is no terminal).
  void ShowStatusHint(const QString& text);
  /// Shows a progress text on its own line.
  void ShowProgressHint(const QString& text);
  /// Ends the progress line.
  void CloseProgressHint();
  /// Shows the fields of an information reply.
  void ShowDeviceInfo(const TDeviceInfo& info) { FSetup = SetupFieldsOf(info); }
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
  bool FMuted = false;
  std::string FCheckFailure;
  QElapsedTimer FClock;
  qint64 FLastChunkMs = -1;
  qint64 FLastStatusPrintMs = -1;
  QString FPendingStatus;  // a status text not printed yet (throttled when stderr is no terminal)
  bool FStatusLineOpen = false;
};

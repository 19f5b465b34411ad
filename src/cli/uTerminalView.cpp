/*
 * Shows a communication session's signals as text on an error stream, and answers the session's
 * questions from --yes or from an interactive input stream. It also holds the setup form's fields
 * for Write Info. Ordinary lines go through WriteLine, which first closes any in-place status
 * line. Byte counts go through ShowStatusHint, which throttles redraws and keeps the newest
 * unprinted count until EndStatusLine flushes it.
 */
#include "uTerminalView.h"

#include <unistd.h>

#include <utility>

#include "uCliOutput.h"
#include "uComSession.h"

namespace {

// Progress lines in place are redrawn at most this often when stderr is not a terminal (a log file
// would otherwise get a line per received chunk).
constexpr qint64 kStatusThrottleMs = 500;

// A null stream counts as no terminal; isatty gives 1 only for a terminal descriptor.
bool IsTerminal(FILE* f) {
  return f != nullptr && isatty(fileno(f)) == 1;
}

}  // namespace

TTerminalView::TTerminalView(TOptions options, FILE* err, FILE* in)
    : FOptions(std::move(options)), FErr(err), FIn(in), FErrIsTty(IsTerminal(err)) {
  FClock.start();
}

QString TTerminalView::LangText(const QString& key) const {
  return FOptions.Text ? FOptions.Text(key) : QString();
}

void TTerminalView::Write(const QString& text) {
  WriteText(FErr, text.toUtf8().toStdString());
}

void TTerminalView::WriteLine(const QString& text) {
  EndStatusLine();
  Write(VisibleLines(text) + '\n');
}

void TTerminalView::PrintStatus(const QString& text) {
  // On a terminal the line is redrawn in place; elsewhere each shown count is a line of its own.
  const QString shown = VisibleText(text);
  // After the carriage return, \x1b[K clears the rest of the line, so a shorter count leaves no
  // digits behind from a longer one.
  Write(FErrIsTty ? "\r" + shown + "\x1b[K" : shown + "\n");
  FStatusLineOpen = FErrIsTty;
}

void TTerminalView::EndStatusLine() {
  // The last count before anything else is always shown, throttled or not.
  if (!FPendingStatus.isEmpty()) PrintStatus(std::exchange(FPendingStatus, QString()));
  // The line is left open only on a terminal, so this newline ends it before other output follows.
  if (FStatusLineOpen) {
    Write(QStringLiteral("\n"));
    FStatusLineOpen = false;
  }
}

void TTerminalView::Note(const QString& text) {
  WriteLine(text);
}

void TTerminalView::Trace(const QString& text) {
  if (!FOptions.Verbose) return;
  // Details name ports and loggers in their own words: shown made safe.
  WriteLine(
      QStringLiteral("[%1 s] %2").arg(static_cast<double>(ElapsedMs()) / 1000.0, 0, 'f', 3).arg(VisibleText(text)));
}

bool TTerminalView::AskUser(const QString& question) {
  if (FOptions.AssumeYes) {
    WriteLine(question + QStringLiteral(" (yes: --yes)"));
    return true;
  }
  // With no terminal on the input side nobody can answer, so the question is printed and counted
  // as declined.
  if (!IsTerminal(FIn)) {
    WriteLine(question);
    WriteLine(QStringLiteral("lgr47: not confirmed: give --yes to answer this question with yes."));
    return false;
  }
  EndStatusLine();
  Write(question + QStringLiteral(" [y/N] "));
  char line[64] = {};
  // End of input counts as no. Only "y" or "yes" counts as yes, in any case and with surrounding
  // blanks ignored.
  if (std::fgets(line, sizeof line, FIn) == nullptr) return false;
  const QString answer = QString::fromLocal8Bit(line).trimmed().toLower();
  return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

bool TTerminalView::Ask(const QString& question) {
  // While muted, every question is taken as yes and FDeclined is left as it was.
  if (FMuted) return true;
  const bool ok = AskUser(question);
  FDeclined = !ok;
  return ok;
}

void TTerminalView::ShowMessage(const QString& text) {
  // Notices that carry a Cancel button (no bridge, logger removed) are shown like any other.
  if (FMuted || text.isEmpty()) return;
  WriteLine(text);
}

QString TTerminalView::MessageText(const TSessionMessage& message) const {
  return SessionMessageText(message, FOptions.LangCode, [this](const QString& key) { return LangText(key); });
}

void TTerminalView::ShowMessage(const TSessionMessage& message) {
  ShowMessage(MessageText(message));
}

void TTerminalView::ShowStatusHint(const QString& text) {
  FLastChunkMs = ElapsedMs();
  FPendingStatus = text;
  // Example on a file: counts at 100, 300 and 700 ms print at 100 and 700. The count at 300 waits
  // in FPendingStatus until the count at 700 replaces it, unless EndStatusLine flushes it first. A
  // terminal redraws at most every 50 ms.
  const qint64 spacing = FErrIsTty ? 50 : kStatusThrottleMs;
  if (FLastStatusPrintMs >= 0 && FLastChunkMs - FLastStatusPrintMs < spacing) return;
  FLastStatusPrintMs = FLastChunkMs;
  PrintStatus(std::exchange(FPendingStatus, QString()));
}

void TTerminalView::ShowProgressHint(const QString& text) {
  if (text.isEmpty()) return;
  if (FOptions.Verbose)
    Trace(text);
  else
    WriteLine(text);
}

void TTerminalView::CloseProgressHint() {
  EndStatusLine();
}

void TTerminalView::Listen(TComSession& session) {
  FSession = &session;
  TComSession* s = &session;
  auto text = [this](const TSessionMessage& m) { return MessageText(m); };
  QObject::connect(s, &TComSession::Notice, s, [this](const TSessionMessage& m) { ShowMessage(m); });
  QObject::connect(s, &TComSession::RequestFinished, s,
                   [this](TRequestKind, bool, const TSessionMessage& m) { ShowMessage(m); });
  QObject::connect(s, &TComSession::DownloadProgressed, s, [this, text](const TDownloadProgress& p) {
    for (const TSessionHint& h : DownloadHints(p)) {
      switch (h.Kind) {
        case TSessionHint::TKind::Progress:
          ShowProgressHint(text(h.Text));
          break;
        case TSessionHint::TKind::Status:
          ShowStatusHint(text(h.Text));
          break;
        case TSessionHint::TKind::Close:
          CloseProgressHint();
          break;
      }
    }
  });
  QObject::connect(s, &TComSession::PortChoiceNeeded, s, [this](const QStringList& ports) {
    // Without --port the tool cannot guess which logger is meant: list them and let the user choose.
    WriteLine(QStringLiteral("lgr47: several bridges found; choose one with --port:"));
    for (const QString& p : ports) WriteLine(QStringLiteral("  ") + VisibleText(p));
    // The run is marked declined, as if a question had been answered no, before the session's port
    // choice is cancelled.
    FDeclined = true;
    FSession->CancelPortChoice();
  });
  QObject::connect(s, &TComSession::PortOpened, s,
                   [this](const QString& port) { Trace(QStringLiteral("port %1 opened").arg(port)); });
  QObject::connect(s, &TComSession::PortClosed, s, [this] { Trace(QStringLiteral("port closed")); });
  QObject::connect(s, &TComSession::DeviceInfoRead, s, [this](const TDeviceInfo& info) { ShowDeviceInfo(info); });
  QObject::connect(s, &TComSession::RecordSetReady, s, [this](int) {
    EndStatusLine();
    if (!OnRecordSet) return;
    // TakeRecordSet is called only when a handler exists; without one the set is not taken.
    TAnalyRec rec = FSession->TakeRecordSet();
    OnRecordSet(rec);
  });
  session.SetShortText(FOptions.ShortText);
}

bool TTerminalView::WriteInfo() {
  // The result is stored first, so LastCheckFailure describes this attempt even when no session is
  // attached.
  FCheckFailure = CheckSetupFields(FSetup);
  if (!FCheckFailure.empty()) {
    WriteLine(QStringLiteral("lgr47: ") + LangText(QString::fromStdString(FCheckFailure)));
    return false;
  }
  if (FSession == nullptr) return false;
  FSession->DoWriteInfo(FSetup);
  return true;
}

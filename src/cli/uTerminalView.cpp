#include "uTerminalView.h"

#include <unistd.h>

#include <utility>

#include "uCliOutput.h"
#include "uComSession.h"

namespace {

// Progress lines in place are redrawn at most this often when stderr is not a terminal (a log file
// would otherwise get a line per received chunk).
constexpr qint64 kStatusThrottleMs = 500;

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
  Write(FErrIsTty ? "\r" + shown + "\x1b[K" : shown + "\n");
  FStatusLineOpen = FErrIsTty;
}

void TTerminalView::EndStatusLine() {
  // The last count before anything else is always shown, throttled or not.
  if (!FPendingStatus.isEmpty()) PrintStatus(std::exchange(FPendingStatus, QString()));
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
  if (!IsTerminal(FIn)) {
    WriteLine(question);
    WriteLine(QStringLiteral("lgr47: not confirmed: give --yes to answer this question with yes."));
    return false;
  }
  EndStatusLine();
  Write(question + QStringLiteral(" [y/N] "));
  char line[64] = {};
  if (std::fgets(line, sizeof line, FIn) == nullptr) return false;
  const QString answer = QString::fromLocal8Bit(line).trimmed().toLower();
  return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

int TTerminalView::ShowMessageHint(const QString& text, bool withCancel) {
  if (FMuted) return 1;
  // Some notices carry a Cancel button whose answer nobody reads (no bridge, logger removed);
  // only the questions the command is about to ask are put to the user.
  if (!withCancel || !FQuestionArmed) {
    if (!text.isEmpty()) WriteLine(text);
    return 1;
  }
  FQuestionArmed = false;
  const bool ok = AskUser(text);
  FDeclined = !ok;
  return ok ? 1 : 2;
}

void TTerminalView::ShowStatusHint(const QString& text) {
  FLastChunkMs = ElapsedMs();
  FPendingStatus = text;
  const qint64 spacing = FErrIsTty ? 50 : kStatusThrottleMs;
  if (FLastStatusPrintMs >= 0 && FLastChunkMs - FLastStatusPrintMs < spacing) return;
  FLastStatusPrintMs = FLastChunkMs;
  PrintStatus(std::exchange(FPendingStatus, QString()));
}

void TTerminalView::ShowProgressHint(const QString& text, int) {
  if (text.isEmpty()) return;
  if (FOptions.Verbose)
    Trace(text);
  else
    WriteLine(text);
}

void TTerminalView::CloseProgressHint() {
  EndStatusLine();
}

std::optional<QString> TTerminalView::ChoosePort(const QStringList& ports) {
  // Without --port the tool cannot guess which logger is meant: list them and let the user choose.
  WriteLine(QStringLiteral("lgr47: several bridges found; choose one with --port:"));
  for (const QString& p : ports) WriteLine(QStringLiteral("  ") + VisibleText(p));
  FDeclined = true;
  return std::nullopt;
}

void TTerminalView::PortOpened(const QString& portName) {
  Trace(QStringLiteral("port %1 opened").arg(portName));
}

void TTerminalView::PortClosed() {
  Trace(QStringLiteral("port closed"));
}

void TTerminalView::SetSetupOpen(bool open) {
  if (FSession == nullptr) return;
  if (open)
    FSession->AttachSetupForm(this);
  else
    FSession->DetachSetupForm(this);
}

void TTerminalView::ShowDeviceInfo(const TDeviceInfo& info) {
  FSetup = SetupFieldsOf(info);
}

void TTerminalView::CopyModelToUserName() {
  // The dialog copies its product model field, which an information reply of a known model filled.
  if (auto text = ProductModelText(FModel)) FSetup.UserName = *text;
}

bool TTerminalView::WriteInfo() {
  FCheckFailure = CheckSetupFields(FSetup);
  if (!FCheckFailure.empty()) {
    WriteLine(QStringLiteral("lgr47: ") + LangText(QString::fromStdString(FCheckFailure)));
    return false;
  }
  if (FSession == nullptr) return false;
  auto trimmed = [](const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); };
  FSession->DoWriteInfo(trimmed(FSetup.UserName), trimmed(FSetup.LogInterval), FSetup.RecordMode ? 1 : 0,
                        FSetup.StartMode < 0 ? 0 : FSetup.StartMode, FSetup.DelayTimer, FSetup.Ch1High, FSetup.Ch1Low,
                        FSetup.Ch2High, FSetup.Ch2Low);
  return true;
}

void TTerminalView::PressButton(TSetupButton button) {
  if (FSession == nullptr || FSession->SetupForm() != this) return;
  switch (button) {
    case TSetupButton::Read:
      FSession->DoReadInfo();
      break;
    case TSetupButton::WriteInfo:
      WriteInfo();
      break;
    case TSetupButton::WriteTime:
      FSession->DoSyncTime();
      break;
    case TSetupButton::Restore:
      FSession->DoRestoreFactory();
      break;
  }
}

TDecodeContext TTerminalView::DecodeContext() {
  TDecodeContext ctx;
  ctx.Model = FModel;
  ctx.ShortText = FOptions.ShortText;
  return ctx;
}

void TTerminalView::ShowRecordSet(TAnalyRec& rec) {
  EndStatusLine();
  if (OnRecordSet) OnRecordSet(rec);
}

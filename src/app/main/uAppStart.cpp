#include "uAppStart.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QTimer>
#include <csignal>

#include "uCommandImages.h"
#include "uDM.h"
#include "uMain.h"

namespace {

int gEndPipe[2] = {-1, -1};

void OnEndSignal(int) {
  const char byte = 1;
  // Only async-signal-safe work here; the event loop does the rest.
  [[maybe_unused]] const ssize_t n = ::write(gEndPipe[1], &byte, 1);
}

// The signals that end a session (logout, systemd stopping the session, Ctrl-C in a terminal)
// reach the event loop through a pipe, so the run ends as from the Exit command.
class TEndSignals {
 public:
  explicit TEndSignals(TMainFrm& main) {
    if (::pipe2(gEndPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    FNotifier = new QSocketNotifier(gEndPipe[0], QSocketNotifier::Read, &main);
    QObject::connect(FNotifier, &QSocketNotifier::activated, &main, [&main] {
      char buffer[16];
      while (::read(gEndPipe[0], buffer, sizeof buffer) > 0) {
      }
      main.EndOfSession();
    });
    struct sigaction sa {};
    sa.sa_handler = OnEndSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kSignals) {
      sigaction(sig, &sa, nullptr);
      sigaddset(&set, sig);
    }
    // A starter that blocked them (to send one before the handlers exist) lets them through now.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  }
  ~TEndSignals() {
    for (int sig : kSignals) std::signal(sig, SIG_DFL);
    delete FNotifier;
    for (int& fd : gEndPipe) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }
  TEndSignals(const TEndSignals&) = delete;
  TEndSignals& operator=(const TEndSignals&) = delete;

 private:
  static constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
  QSocketNotifier* FNotifier = nullptr;
};

}  // namespace

int RunApplication(const std::string& exePath, const QStringList& files,
                   std::function<void(TSessionPlatform&)> platform) {
  // One look on every desktop; the four bar styles are drawn over it.
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);
  QApplication::setWindowIcon(ApplicationIcon());
  QApplication::setApplicationName(QStringLiteral("lgr47abc"));
  // The desktop entry's name, so the window is matched with its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("lgr47abc"));
  TDMFrm dm;
  TMainFrm::TOptions options;
  options.ExePath = exePath;
  options.Platform = std::move(platform);
  TMainFrm main(options);
  if (main.StartFailed()) return 1;
  const TEndSignals endSignals(main);
  main.show();
  if (!files.isEmpty()) QTimer::singleShot(0, &main, [&main, files] { main.OpenHistoryFiles(files); });
  return QApplication::exec();
}

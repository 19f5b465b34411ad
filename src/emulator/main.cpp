// lgr47-emu: an LGR47 data logger on a pseudo-terminal, for tests, demos and training.
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "uEmuLogger.h"
#include "uEmuOptions.h"
#include "uEmuPty.h"

namespace {

// Set by the signal handler and polled by pty.Run. A volatile sig_atomic_t is a variable a handler
// may write.
volatile std::sig_atomic_t gStop = 0;

void OnSignal(int) {
  gStop = 1;
}

void InstallHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // Interrupt, terminate and hang-up only raise the stop flag, so the run can return and the pty
  // and logger are destroyed normally.
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  // A write to a pseudo-terminal whose reader has gone would otherwise raise SIGPIPE and end the
  // process. With the signal ignored, the write fails with an error instead.
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
  TEmuOptions options;
  try {
    options = ParseEmuOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "lgr47-emu: " << e.what() << "\nTry lgr47-emu --help.\n";
    // Bad options exit with status 2, while failures after parsing exit with 1.
    return 2;
  }
  if (options.Help) {
    std::cout << EmuHelpText();
    return 0;
  }
  try {
    const int64_t hostNow = LocalSeconds();
    TEmuLogger logger(BuildEmuState(options, hostNow));
    for (const auto& f : options.Faults) logger.AddFault(f);
    logger.SetPace(options.Pace);
    logger.SetLiveLogging(options.Live);
    auto log = [&](const std::string& line) {
      if (!options.Quiet) std::cerr << "lgr47-emu: " << line << std::endl;
    };
    // The logger and the pty share one log function, so the quiet option silences both.
    logger.SetLog(log);
    TEmuPty pty(logger, options.Link);
    pty.SetLog(log);
    pty.SetAnnounce([](const std::string& path) { std::cout << path << std::endl; });
    InstallHandlers();
    pty.Open();
    const TEmuState& s = logger.State();
    // The model number becomes its letter: 0 gives A and 2 gives C.
    log("model " + std::string(1, static_cast<char>('A' + s.Model)) + ", \"" + EmuNameText(s.Name) + "\", " +
        std::to_string(s.Records.size()) + " of " + std::to_string(s.Capacity) + " records, interval " +
        std::to_string(s.LogInterval) + " s" + (options.Link.empty() ? "" : ", link " + options.Link));
    pty.Run(gStop);
  } catch (const std::exception& e) {
    std::cerr << "lgr47-emu: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

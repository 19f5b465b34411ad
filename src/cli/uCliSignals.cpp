/*
 * Blocks the four ending signals for as long as the object exists, and on destruction restores the
 * mask that was in effect before.
 */
#include "uCliSignals.h"

#include <initializer_list>

TDeferSignals::TDeferSignals() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, s);
  sigprocmask(SIG_BLOCK, &ending, &FOld);
}

TDeferSignals::~TDeferSignals() {
  sigprocmask(SIG_SETMASK, &FOld, nullptr);
}

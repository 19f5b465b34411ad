#pragma once

#include <signal.h>

/// Holds back the signals that end the tool (SIGINT, SIGTERM, SIGHUP, SIGQUIT) while it exists.
///
/// A file is written all or nothing through a temporary file beside it; ended in the middle, the
/// tool would leave that temporary file behind. Around a write the signals wait, and take effect
/// (ending the tool as before) as soon as the write is complete or has failed.
class TDeferSignals {
 public:
  /// Blocks the signals.
  TDeferSignals();
  /// Lets them through again; one that came meanwhile is delivered now.
  ~TDeferSignals();
  TDeferSignals(const TDeferSignals&) = delete;
  TDeferSignals& operator=(const TDeferSignals&) = delete;

 private:
  sigset_t FOld;
};

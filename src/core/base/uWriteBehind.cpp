/*
 * Counts the bytes a writer reports and, each time FEvery more have accumulated, sets FRequested
 * under FMutex and wakes a flush thread, starting it on the first request. The thread runs
 * fdatasync outside the lock and keeps only the first error. Finish sets FDone, lets the thread
 * drain a pending request, joins it and returns that error.
 */
#include "uWriteBehind.h"

#include <unistd.h>

#include <cerrno>

// An every of 0 becomes 1, so every Wrote call of at least one byte asks for a flush.
TWriteBehind::TWriteBehind(int fd, std::size_t every) : FFd(fd), FEvery(every == 0 ? 1 : every) {}

TWriteBehind::~TWriteBehind() {
  Finish();
}

void TWriteBehind::Wrote(std::size_t bytes) {
  FSinceRequest += bytes;
  if (FSinceRequest < FEvery) return;
  FSinceRequest = 0;
  {
    std::lock_guard lock(FMutex);
    if (FDone) return;  // after Finish
    FRequested = true;
  }
  if (!FThread.joinable()) {
    FThread = std::thread([this] { Run(); });
    return;
  }
  FChanged.notify_one();
}

int TWriteBehind::Error() {
  std::lock_guard lock(FMutex);
  return FError;
}

int TWriteBehind::Finish() {
  {
    std::lock_guard lock(FMutex);
    FDone = true;
  }
  FChanged.notify_one();
  if (FThread.joinable()) FThread.join();
  return Error();
}

void TWriteBehind::Run() {
  std::unique_lock lock(FMutex);
  for (;;) {
    FChanged.wait(lock, [this] { return FRequested || FDone; });
    if (!FRequested) return;  // finished, and every flush asked for is done
    FRequested = false;
    lock.unlock();
    const int error = ::fdatasync(FFd) == 0 ? 0 : errno;
    lock.lock();
    if (error != 0 && FError == 0) FError = error;
  }
}

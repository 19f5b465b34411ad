#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

/// Flushes a file's written data to disk on a thread of its own while more is being written, so
/// that the flush before a save's rename finds little left.
///
/// Storage that keeps written data in a cache of its own (virtual disks, most drives) moves it to
/// the medium only when flushed, however early the system starts writing it; a long file written
/// and then flushed once waits for all of it at the end. Every `every` bytes written, the thread
/// is asked to flush what has been written so far; a request made while a flush is running is
/// taken up after it, once. The thread starts with the first request, so a short file never has
/// one.
///
/// A flush that fails is kept: the system reports a failed write-back once, to the first flush
/// after it, so the final flush of the same descriptor may no longer see it. The writer must take
/// Error() and Finish() as failures of its save.
class TWriteBehind {
 public:
  /// Bytes between flushes of a long file.
  static constexpr std::size_t kDefaultEvery = std::size_t{4} << 20;

  /// For the open descriptor fd, which must outlive this object.
  explicit TWriteBehind(int fd, std::size_t every = kDefaultEvery);
  /// Ends the thread as Finish does.
  ~TWriteBehind();
  TWriteBehind(const TWriteBehind&) = delete;
  TWriteBehind& operator=(const TWriteBehind&) = delete;

  /// Counts bytes written to the file, asking for a flush each time `every` more have been.
  void Wrote(std::size_t bytes);
  /// The error number of the first flush that failed, 0 while none has.
  int Error();
  /// Waits until every flush asked for is done, ends the thread and returns Error(); Wrote does
  /// nothing after it.
  int Finish();

 private:
  void Run();

  const int FFd;
  const std::size_t FEvery;
  std::size_t FSinceRequest = 0;
  std::mutex FMutex;
  std::condition_variable FChanged;
  bool FRequested = false;
  bool FDone = false;
  int FError = 0;
  std::thread FThread;
};

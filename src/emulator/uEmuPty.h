#pragma once

#include <csignal>
#include <functional>
#include <string>

#include "uEmuLogger.h"

/// Plays an emulated logger on a pseudo-terminal: the host opens the device side as its
/// serial port, the emulator reads requests from the other side and sends the logger's
/// chunks with their timing. The host may close and reopen the port at any time; a hang-up
/// chunk closes the terminal and opens a new one a second later.
class TEmuPty {
 public:
  /// A transport for logger; link, when not empty, is kept pointing at the device side.
  TEmuPty(TEmuLogger& logger, std::string link);
  ~TEmuPty();
  TEmuPty(const TEmuPty&) = delete;
  TEmuPty& operator=(const TEmuPty&) = delete;

  /// Called with the device path each time a terminal is opened.
  void SetAnnounce(std::function<void(const std::string& path)> announce) { FAnnounce = std::move(announce); }
  /// Receives one line per event on the line (host came, host left, hang-up).
  void SetLog(std::function<void(const std::string&)> log) { FLog = std::move(log); }

  /// Opens the terminal in raw mode and makes the link. Throws std::system_error or
  /// std::runtime_error (a link path that exists and is not a symbolic link).
  void Open();
  /// The device side's path ("/dev/pts/N"), empty while closed.
  const std::string& DevicePath() const { return FPath; }
  /// Serves requests until stop becomes non-zero (set it from a signal handler).
  void Run(const volatile std::sig_atomic_t& stop);

 private:
  void Close();
  void MakeLink();
  void RemoveLink();
  void Log(const std::string& line) const;

  TEmuLogger& FLogger;
  std::string FLink;
  std::string FPath;
  int FMaster = -1;
  std::function<void(const std::string&)> FAnnounce;
  std::function<void(const std::string&)> FLog;
};

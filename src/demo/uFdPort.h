#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "uComPortIntf.h"

/// A serial port on a plain file descriptor (raw 115200 8N1), for the command object's
/// builders and for collecting replies the way the program does: a reply is complete when
/// the line has been silent for a while.
class TFdPort : public TComPortIntf {
 public:
  TFdPort() = default;
  ~TFdPort() override;
  TFdPort(const TFdPort&) = delete;
  TFdPort& operator=(const TFdPort&) = delete;

  /// Opens the device raw at 115200 8N1 without flow control; false with Error set on failure.
  bool Open(const std::string& path);
  /// Closes the device (nothing happens when it is not open).
  void Close();

  void Purge(bool receive, bool transmit) override;
  bool WriteByte(uint8_t b) override;

  /// Collects received bytes until the line has been silent for `silence` (counted from the
  /// call, then from each byte). onProgress, when set, gets the running byte count.
  std::vector<uint8_t> ReadReply(std::chrono::milliseconds silence,
                                 const std::function<void(std::size_t)>& onProgress = {});

  /// What went wrong last.
  const std::string& Error() const { return FError; }

 private:
  int FFd = -1;
  std::string FError;
};

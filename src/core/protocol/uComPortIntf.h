#pragma once

#include <cstdint>

/// The few things a request builder needs of a serial port.
class TComPortIntf {
 public:
  virtual ~TComPortIntf() = default;
  /// Discards buffered bytes: received ones, bytes waiting to be sent, or both.
  virtual void Purge(bool receive, bool transmit) = 0;
  /// Writes one byte; false when the port reported an error.
  virtual bool WriteByte(uint8_t b) = 0;
};

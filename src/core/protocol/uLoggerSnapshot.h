#pragma once

#include <optional>

#include "uDeviceValues.h"

/// What is known of the connected logger, and since when: its identity and configuration, its
/// clock, its offsets. The session keeps it true: every reply read and every write the logger
/// acknowledged updates it before success is reported, so a download is stamped with the logger
/// as it is at that moment, never with what was read before a change.
struct TLoggerSnapshot {
  TDeviceInfo Info;        ///< identity and configuration as the logger now holds them
  double InfoReadAt = 0;   ///< local date-time of the last information reply (0: none yet)
  double ClockReadAt = 0;  ///< local date-time at which Info.DeviceTime was the logger's clock (0: unknown)
  /// The offsets as read or as last written; none before they were read or written.
  std::optional<TDeviceOffsets> Offsets;
  double OffsetsReadAt = 0;  ///< local date-time of the last read-offsets reply (0: none yet)
  double ChangedAt = 0;      ///< local date-time of the last acknowledged write (0: none)
  bool Emulated = false;     ///< the logger is emulated inside the program: its readings are made up
};

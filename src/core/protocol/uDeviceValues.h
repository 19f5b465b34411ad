#pragma once

#include <cstdint>
#include <string>

/// The logger's identity and recording parameters as the last device-information reply gave them.
struct TDeviceInfo {
  std::string UserName;  ///< user name (UTF-8), at most 10 characters
  int32_t Model = 0;     ///< 0 = model A, 1 = model B, 2 = model C
  std::string IdSerial;  ///< identification number, 8 hex digits
  int32_t LogInterval = 0;
  int32_t LogCount = 0;
  int32_t LogCapacity = 0;
  int32_t FlashTime = 0;
  int32_t RecordMode = 0;
  int32_t StartMode = 0;
  int32_t DelayTime = 0;
  std::string DeviceTime;  ///< the logger's clock, "yyyy-mm-dd hh:nn:ss"
  int32_t Ch1High = 0, Ch1Low = 0;
  int32_t Ch2High = 0, Ch2Low = 0;
};

/// One offset for each channel, in units (°C, %RH, hPa): what an offset write sends.
struct TChannelOffsets {
  double T = 0, H = 0, P = 0;
  friend bool operator==(const TChannelOffsets&, const TChannelOffsets&) = default;
};

/// The current readings and the six offsets as the last read-offsets reply gave them (in units).
struct TDeviceOffsets {
  double CurTemp = 0, CurHumidity = 0, CurPressure = 0;
  double UserTOffset = 0, UserHOffset = 0, UserPOffset = 0;
  double MfrTOffset = 0, MfrHOffset = 0, MfrPOffset = 0;
};

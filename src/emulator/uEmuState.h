#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "uDateTime.h"

/// Seconds since 1899-12-30 00:00 of a civil time (plain calendar arithmetic, no time zone).
int64_t CivilToSeconds(const TCivilTime& t);

/// Civil time of a count of seconds since 1899-12-30 00:00.
TCivilTime SecondsToCivil(int64_t seconds);

/// The computer's local clock now, in seconds since 1899-12-30 00:00.
int64_t LocalSeconds();

/// One stored record as the logger keeps it: its time stamp and raw readings in tenths.
struct TEmuRecord {
  int64_t Time = 0;       ///< seconds since 1899-12-30 00:00 on the logger's clock
  int16_t Temp = 0;       ///< tenths of a degree Celsius
  uint16_t Humidity = 0;  ///< tenths of %RH (0 on model A)
  uint16_t Pressure = 0;  ///< tenths of hPa (0 on models A and B)

  bool operator==(const TEmuRecord&) const = default;
};

/// Most records the logger can report: its record count travels as 16 bits.
inline constexpr int kEmuMaxCapacity = 65535;

/// Smallest and largest year a record or the logger's clock can hold (year - 2000 in one byte).
inline constexpr int kEmuMinYear = 2000;
inline constexpr int kEmuMaxYear = 2255;

/// Everything an emulated logger remembers while it runs.
struct TEmuState {
  uint8_t Model = 2;  ///< 0 = A, 1 = B, 2 = C
  /// user name bytes as stored: right-aligned, blanks in front, as the host writes them
  std::array<uint8_t, 10> Name{' ', ' ', ' ', 'L', 'G', 'R', '4', '7', '-', 'C'};
  std::array<uint8_t, 4> Serial{0x47, 0x00, 0x00, 0x01};  ///< identification number, shown as 8 hex digits
  uint32_t LogInterval = 300;                             ///< seconds, 1..86400
  uint16_t Capacity = 16000;                              ///< records the memory holds
  uint8_t FlashTime = 5;                                  ///< LED flash setting, only reported
  uint8_t RecordMode = 0;                                 ///< 0 or 1
  uint8_t StartMode = 0;                                  ///< 0 = no delay, 1 = delay
  uint32_t DelayTime = 0;                                 ///< start delay, seconds, 0..604800
  int8_t Ch1High = 40, Ch1Low = -10;                      ///< temperature alarm thresholds, whole degrees Celsius
  uint8_t Ch2High = 80, Ch2Low = 20;                      ///< humidity alarm thresholds, whole %RH
  std::array<int8_t, 3> UserOffset{};                     ///< temperature, humidity, pressure; tenths
  std::array<int8_t, 3> MfrOffset{};                      ///< temperature, humidity, pressure; tenths
  std::array<uint8_t, 6> Password{};                      ///< device password bytes (00 bytes until one is set)
  int64_t ClockOffset = 0;                                ///< logger clock minus the computer's clock, seconds
  uint32_t Seed = 1;                                      ///< varies the noise of the readings curve
  std::vector<TEmuRecord> Records;                        ///< stored records, oldest first
};

/// Name bytes as the host writes them: right-aligned in 10 bytes, blanks in front.
/// Throws std::invalid_argument for more than 10 characters or a character above U+00FF.
std::array<uint8_t, 10> EmuNameBytes(std::string_view utf8Name);

/// Readable form of stored name bytes (00 bytes dropped, blanks trimmed).
std::string EmuNameText(const std::array<uint8_t, 10>& name);

/// The name a logger of the model carries when it leaves the factory ("LGR47-A", "LGR47-B", "LGR47-C").
std::string EmuDefaultName(uint8_t model);

/// Brings the user settings back to their factory values: name, interval, record and start
/// mode, delay, alarm thresholds and user offsets. Records, clock, password, serial number
/// and manufacturer offsets stay as they are.
void RestoreEmuDefaults(TEmuState& state);

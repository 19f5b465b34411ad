#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "uEmuState.h"

/// Readings of the emulated room at a moment: a daily temperature and humidity cycle, a slow
/// pressure swing with its twice-daily tide, and a little noise that depends only on the
/// moment and the seed (so a reading can be asked for again and comes out the same).
/// Channels the model lacks are 0.
TEmuRecord EmuCurveAt(int64_t time, uint8_t model, uint32_t seed);

/// count records on the curve, interval seconds apart, the last one at lastTime.
std::vector<TEmuRecord> GenerateEmuRecords(int count, uint32_t interval, int64_t lastTime, uint8_t model,
                                           uint32_t seed);

/// Reads records from CSV text, one per line: "yyyy-MM-dd HH:mm:ss,temperature[,humidity[,pressure]]"
/// with values in degrees Celsius, %RH and hPa (decimal point, rounded to tenths). Blank lines,
/// lines starting with '#' and a first line that starts with a letter (a header) are skipped;
/// missing channels are 0. Throws std::runtime_error naming "source:line" and the fault of the
/// first bad line; nothing is returned then.
std::vector<TEmuRecord> LoadEmuRecordsCsv(std::istream& in, const std::string& source);

/// The largest record CSV file read (16 MiB): 65,535 records of the longest form take 3 MB, which
/// leaves room for comments and blanks, while a larger file can only be a mistake.
inline constexpr std::size_t kEmuMaxCsvBytes = std::size_t{16} << 20;

/// LoadEmuRecordsCsv on a file. A file that cannot be read, is not a regular file (a named pipe,
/// a device, a folder) or holds more than kEmuMaxCsvBytes throws std::runtime_error as well.
std::vector<TEmuRecord> LoadEmuRecordsCsvFile(const std::string& path);

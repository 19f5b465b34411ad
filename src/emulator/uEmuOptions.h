#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "uEmuFault.h"
#include "uEmuState.h"

/// What the command line of lgr47-emu asks for.
struct TEmuOptions {
  uint8_t Model = 2;                                      ///< --model A|B|C
  std::optional<std::string> Name;                        ///< --name (default: the model's factory name)
  std::array<uint8_t, 4> Serial{0x47, 0x00, 0x00, 0x01};  ///< --serial, 8 hex digits
  uint32_t Interval = 300;                                ///< --interval seconds
  int Records = 288;                                      ///< --records N generated records
  std::optional<int> Capacity;                            ///< --capacity N
  std::string CsvFile;                                    ///< --csv FILE (instead of generated records)
  std::optional<int64_t> Start;   ///< --start "yyyy-MM-dd HH:mm:ss": the logger's clock at start
  uint32_t Seed = 1;              ///< --seed N
  bool Pace = false;              ///< --pace
  bool Live = false;              ///< --live
  bool Quiet = false;             ///< --quiet
  bool Help = false;              ///< --help
  std::vector<TEmuFault> Faults;  ///< --fault SPEC, repeatable
  std::string Link;               ///< --link PATH
};

/// Reads the arguments (without the program name). Throws std::invalid_argument naming the
/// option at fault.
TEmuOptions ParseEmuOptions(const std::vector<std::string>& args);

/// The text of --help.
std::string EmuHelpText();

/// The logger's state at start: records generated or read from the CSV file, clock set from
/// --start (hostNow is the computer's clock in the same seconds). Throws std::runtime_error
/// for a bad CSV file or records that do not fit the capacity.
TEmuState BuildEmuState(const TEmuOptions& options, int64_t hostNow);

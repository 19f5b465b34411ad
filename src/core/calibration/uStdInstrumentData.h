#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Fields of a line of comma-separated text: commas separate fields, double quotes group a field
/// (a doubled quote inside stands for one), and outside quotes blanks and control characters
/// separate fields as well and are dropped around them. A comma at the very end adds an empty field.
std::vector<std::string> SplitCommaText(std::string_view line);

/// One reading of the standard instrument, as its exported text line gives it.
struct TStdReading {
  std::string Time;      ///< field 2: the time of day of the reading
  std::string Temp;      ///< field 3: the temperature, as written
  std::string Humidity;  ///< the first four characters of field 4: the humidity
};

/// The reading of a line; nullopt when the line has fewer than four fields.
std::optional<TStdReading> ParseStdReading(std::string_view line);

/// Seconds since midnight of a time of day "H:mm" or "H:mm:ss" (24-hour clock, blanks around
/// allowed); nullopt when the text is no valid time of day.
std::optional<int> ParseTimeOfDay(std::string_view text);

/// A value as it is kept after saving: printed with one decimal ("%.1f") and read back.
double SavedTenth(double value);

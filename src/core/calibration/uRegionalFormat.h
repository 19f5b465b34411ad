#pragma once

#include <optional>
#include <string>
#include <string_view>

/// The regional number and date conventions in effect; the GUI fills it from the system
/// locale, the core never looks at the locale itself.
struct TRegionalFormat {
  /// Decimal separator of numbers in settings files.
  char DecimalSeparator = '.';
  /// Short date pattern with the letters d, dd, M, MM, y, yy, yyyy (other characters, and
  /// text in single quotes, stand for themselves), e.g. "yyyy/M/d", "dd.MM.yy", "M/d/yyyy".
  std::string ShortDateFormat = "yyyy-MM-dd";
};

/// Date-time double of a date in shortDateFormat, optionally followed by blanks and a 24-hour
/// time "H:mm" or "H:mm:ss". Years of one or two digits are taken within 50 years before and
/// 49 after currentYear. nullopt when the text does not convert wholly or names no real date.
std::optional<double> ParseShortDateTime(std::string_view text, std::string_view shortDateFormat, int currentYear);

/// The one rule for the decimal separator of a locale: its decimal point (UTF-8) when that is a
/// single ASCII character, '.' otherwise (the files and grids take one byte).
char DecimalSeparatorOf(std::string_view decimalPoint);

/*
 * Splits exported text lines of the standard instrument into fields and picks a reading's time,
 * temperature and humidity out of them. It also turns a time of day into seconds and rounds a
 * value the way a saved file keeps it. SplitCommaText feeds ParseStdReading; the other two
 * functions stand alone.
 */
#include "uStdInstrumentData.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

bool IsBlank(char c) {
  // Every byte up to the space counts as blank, control characters included; the unsigned cast
  // keeps bytes of 0x80 and above from counting.
  return static_cast<unsigned char>(c) <= ' ';
}

// Reads one whole number of at most two digits; false when there is none.
bool TwoDigits(std::string_view& s, int& value) {
  std::size_t n = 0;
  value = 0;
  while (n < s.size() && n < 2 && s[n] >= '0' && s[n] <= '9') value = value * 10 + (s[n++] - '0');
  s.remove_prefix(n);
  return n > 0;
}

}  // namespace

std::vector<std::string> SplitCommaText(std::string_view line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  const std::size_t n = line.size();
  auto skipBlanks = [&] {
    while (i < n && IsBlank(line[i])) ++i;
  };
  skipBlanks();
  while (i < n) {
    std::string field;
    if (line[i] == '"') {
      // A quoted field runs to the closing quote; "" inside is one quote.
      ++i;
      while (i < n) {
        if (line[i] == '"') {
          if (i + 1 < n && line[i + 1] == '"') {
            field.push_back('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field.push_back(line[i++]);
      }
    } else {
      const std::size_t start = i;
      while (i < n && !IsBlank(line[i]) && line[i] != ',') ++i;
      // An unquoted field stops at a blank or a comma. In "a,,b" the second comma ends an empty
      // field at once, giving "a", "", "b".
      field.assign(line.substr(start, i - start));
    }
    out.push_back(std::move(field));
    skipBlanks();
    if (i < n && line[i] == ',') {
      // Only a comma that is the last character adds the empty field; in "a, " a blank follows it,
      // so no field is added.
      if (i + 1 == n) out.emplace_back();
      ++i;
      skipBlanks();
    }
  }
  return out;
}

std::optional<TStdReading> ParseStdReading(std::string_view line) {
  const std::vector<std::string> f = SplitCommaText(line);
  if (f.size() < 4) return std::nullopt;
  // Indexes are zero-based, so fields 2 to 4 of the line are used. Humidity is cut to four
  // characters, so "45.67" becomes "45.6", and a shorter text stays whole.
  return TStdReading{f[1], f[2], f[3].substr(0, 4)};
}

std::optional<int> ParseTimeOfDay(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  int h = 0, m = 0, s = 0;
  if (!TwoDigits(text, h) || text.empty() || text.front() != ':') return std::nullopt;
  text.remove_prefix(1);
  // The size check demands two minute digits, so "9:5" fails; "9:555" reads 55 and then fails on
  // the leftover "5".
  if (text.size() < 2 || !TwoDigits(text, m)) return std::nullopt;
  if (!text.empty()) {
    if (text.front() != ':') return std::nullopt;
    text.remove_prefix(1);
    if (text.size() != 2 || !TwoDigits(text, s)) return std::nullopt;
  }
  if (!text.empty() || h > 23 || m > 59 || s > 59) return std::nullopt;
  // Example: "13:05:09" gives 13*3600 + 5*60 + 9 = 47109.
  return h * 3600 + m * 60 + s;
}

double SavedTenth(double value) {
  if (!std::isfinite(value)) return 0;
  char text[64];
  // A value such as 1.26 prints as "1.3" and reads back as 1.3. If from_chars reads nothing, back
  // stays 0.
  std::snprintf(text, sizeof text, "%.1f", value);
  double back = 0;
  std::from_chars(text, text + std::char_traits<char>::length(text), back);
  return back;
}

/*
 * Parses a date, with an optional time after it, by walking a short date pattern one literal or
 * letter run at a time and matching the text against it. The result goes to EncodeDateTime, which
 * rejects impossible dates. Small helpers read bounded digit runs, skip blanks and place short
 * years around the current year. The text position is passed by reference, so each step continues
 * where the previous one stopped. A separate function picks a one-byte decimal separator from a
 * locale's decimal point.
 */
#include "uRegionalFormat.h"

#include "uDateTime.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

/// Reads minDigits..maxDigits decimal digits at text[pos]; false when there are fewer.
bool ReadNumber(std::string_view text, std::size_t& pos, int minDigits, int maxDigits, int& value, int& digits) {
  // Reading stops after maxDigits even when more digits follow and leaves them in the text: "123"
  // read as a day gives 12, with pos at the "3", which the next pattern element must then match.
  value = 0;
  digits = 0;
  while (digits < maxDigits && pos < text.size() && IsDigit(text[pos])) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++digits;
  }
  return digits >= minDigits;
}

void SkipBlanks(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
}

/// The year of a one- or two-digit year: the one in [currentYear - 50, currentYear + 49].
int WindowedYear(int shortYear, int currentYear) {
  // Example with currentYear 2024: threshold 1974, so shortYear 80 gives 1980, which stays;
  // shortYear 5 gives 1905, below the threshold, so it becomes 2005.
  const int threshold = currentYear - 50;
  int year = threshold / 100 * 100 + shortYear;
  if (year < threshold) year += 100;
  return year;
}

}  // namespace

std::optional<double> ParseShortDateTime(std::string_view text, std::string_view shortDateFormat, int currentYear) {
  TCivilTime t;
  bool haveYear = false, haveMonth = false, haveDay = false;
  std::size_t pos = 0;
  SkipBlanks(text, pos);

  for (std::size_t f = 0; f < shortDateFormat.size();) {
    const char c = shortDateFormat[f];
    // "''" right after the opening quote is one quote; otherwise the literal runs to the next
    // single quote. An unclosed quote takes the rest of the pattern, and f then passes its end,
    // which ends the loop.
    if (c == '\'') {
      // Quoted literal; '' inside quotes (or on its own) is one quote.
      std::string literal;
      std::size_t end = f + 1;
      if (end < shortDateFormat.size() && shortDateFormat[end] == '\'') {
        literal.push_back('\'');
      } else {
        for (; end < shortDateFormat.size(); ++end) {
          if (shortDateFormat[end] != '\'') {
            literal.push_back(shortDateFormat[end]);
          } else if (end + 1 < shortDateFormat.size() && shortDateFormat[end + 1] == '\'') {
            literal.push_back('\'');
            ++end;
          } else {
            break;
          }
        }
      }
      if (text.substr(pos, literal.size()) != literal) return std::nullopt;
      pos += literal.size();
      f = end + 1;
      continue;
    }
    // Any other pattern character, such as '/' in "yyyy/M/d", must match exactly one character of
    // the text.
    if (c != 'd' && c != 'M' && c != 'y') {
      if (pos >= text.size() || text[pos] != c) return std::nullopt;
      ++pos;
      ++f;
      continue;
    }
    // A run of equal letters is one element, so "yyyy" reads a single year.
    std::size_t run = 1;
    while (f + run < shortDateFormat.size() && shortDateFormat[f + run] == c) ++run;
    f += run;
    int value = 0, digits = 0;
    if (c == 'y') {
      // The run width only chooses which patterns are allowed; the digit count decides the year.
      // With "dd.MM.yy" and currentYear 2024, "05.03.24" gives 2024 and "05.03.2024" also gives
      // 2024.
      if (run != 1 && run != 2 && run != 4) return std::nullopt;
      if (!ReadNumber(text, pos, 1, 4, value, digits)) return std::nullopt;
      t.Year = digits <= 2 ? WindowedYear(value, currentYear) : value;
      haveYear = true;
    } else {
      // A single M or d still accepts two digits, so "M/d/yyyy" reads "12/31/2024".
      if (run > 2) return std::nullopt;  // day and month names are not numbers
      if (!ReadNumber(text, pos, 1, 2, value, digits)) return std::nullopt;
      (c == 'd' ? t.Day : t.Month) = value;
      (c == 'd' ? haveDay : haveMonth) = true;
    }
  }
  // A letter that appears twice in the pattern is read twice, and the later value wins.
  if (!haveYear || !haveMonth || !haveDay) return std::nullopt;

  SkipBlanks(text, pos);
  // The time is optional, but once text follows, it must be an hour of one or two digits, a colon,
  // exactly two minute digits, optionally a colon and exactly two second digits, and trailing
  // blanks only. Hour and minute ranges are left to EncodeDateTime.
  if (pos < text.size()) {
    int digits = 0;
    if (!ReadNumber(text, pos, 1, 2, t.Hour, digits)) return std::nullopt;
    if (pos >= text.size() || text[pos++] != ':') return std::nullopt;
    if (!ReadNumber(text, pos, 2, 2, t.Minute, digits)) return std::nullopt;
    if (pos < text.size() && text[pos] == ':') {
      ++pos;
      if (!ReadNumber(text, pos, 2, 2, t.Second, digits)) return std::nullopt;
    }
    SkipBlanks(text, pos);
    if (pos < text.size()) return std::nullopt;
  }
  return EncodeDateTime(t);  // nullopt for 31 April, 25:00 and the like
}

char DecimalSeparatorOf(std::string_view decimalPoint) {
  // A multi-byte UTF-8 decimal point has a size other than 1 and falls back to '.'. So do a space,
  // control bytes, DEL and bytes of 0x80 and above, while "," gives ','.
  if (decimalPoint.size() != 1) return '.';
  const auto c = static_cast<unsigned char>(decimalPoint.front());
  return c > 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
}

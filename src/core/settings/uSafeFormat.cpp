/*
 * Expands a printf-style pattern into a string without any C varargs call. SafeFormat walks the
 * pattern and copies plain text. Each placeholder goes to ParseSpec, which fills a TSpec or
 * rejects it. An accepted spec and the next argument, in order, go to FormatArg, which picks
 * FormatInteger, FormatFloat, ShortestText or plain Pad by the argument's variant kind and the
 * conversion letter. Numbers come from std::to_chars, so the C locale never affects them; each '.'
 * is then swapped for the caller's separator.
 */
#include "uSafeFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Caps on parsed width and precision; they bound the padding appended and the to_chars buffer
// FormatFloat allocates (330 + precision).
constexpr int kMaxWidth = 1000;
constexpr int kMaxPrecision = 100;

struct TSpec {
  bool Left = false, Plus = false, Space = false, Zero = false, Alt = false;
  int Width = 0;
  // A '.' followed by no digits gives 0, because readNumber stores 0 when it reads nothing.
  int Precision = -1;  // -1: none
  char Conv = 0;
};

// Number of UTF-8 characters (lead bytes) in s.
std::size_t CharCount(std::string_view s) {
  std::size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// s cut to at most count UTF-8 characters.
std::string_view CutChars(std::string_view s, std::size_t count) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A byte whose top two bits are not 10 starts a character; reaching the (count+1)-th start
    // keeps everything before it. Example: count 2 on "aéb" stops at 'b' (index 3) and returns
    // "aé".
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == count) return s.substr(0, i);
      ++n;
    }
  }
  return s;
}

// Width is counted in UTF-8 characters and filled with spaces only, on the right under '-' and on
// the left otherwise; a body at or over the width is written whole, never cut.
void Pad(std::string& out, std::string_view body, const TSpec& spec) {
  const std::size_t len = CharCount(body);
  const std::size_t width = static_cast<std::size_t>(spec.Width);
  if (len >= width) {
    out += body;
  } else if (spec.Left) {
    out += body;
    out.append(width - len, ' ');
  } else {
    out.append(width - len, ' ');
    out += body;
  }
}

// A number's text (sign included) padded: zeros go between sign/prefix and digits.
void PadNumber(std::string& out, std::string_view sign, std::string_view digits, const TSpec& spec, bool zeroAllowed) {
  // Byte length is enough here because sign and digits are ASCII. Example: sign "-", digits "42",
  // width 6 gives "-00042" under '0' and "   -42" without it.
  const std::size_t len = sign.size() + digits.size();
  const std::size_t width = static_cast<std::size_t>(spec.Width);
  if (len >= width) {
    out += sign;
    out += digits;
  } else if (spec.Left) {
    out += sign;
    out += digits;
    out.append(width - len, ' ');
  } else if (spec.Zero && zeroAllowed) {
    out += sign;
    out.append(width - len, '0');
    out += digits;
  } else {
    out.append(width - len, ' ');
    out += sign;
    out += digits;
  }
}

std::string ShortestText(double v, char sep) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  std::string s = ec == std::errc() ? std::string(buf, p) : std::string("0");
  for (char& c : s)
    if (c == '.') c = sep;
  return s;
}

void FormatInteger(std::string& out, long long value, const TSpec& spec) {
  const bool hex = spec.Conv == 'x' || spec.Conv == 'X';
  std::string sign;
  std::string digits;
  char buf[32];
  if (hex) {
    // Negative values as their two's complement (32 bits when they fit, as with int).
    const unsigned long long u = value < 0 && value >= INT32_MIN
                                     ? static_cast<unsigned long long>(static_cast<uint32_t>(value))
                                     : static_cast<unsigned long long>(value);
    // Example: -1 gives "ffffffff", while a value below INT32_MIN keeps its full 64-bit pattern of
    // 16 hex digits.
    const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, u, 16);
    digits.assign(buf, ec == std::errc() ? p : buf);
    if (spec.Conv == 'X')
      for (char& c : digits)
        if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
    // The prefix sits in the sign slot so zero padding lands after it: 255 as %#06x gives
    // "0x00ff". Zero gets no prefix.
    if (spec.Alt && u != 0) sign = spec.Conv == 'X' ? "0X" : "0x";
  } else {
    const bool neg = value < 0;
    // The magnitude is built as -(value+1)+1 in unsigned arithmetic, so LLONG_MIN never overflows
    // a signed negation.
    const unsigned long long mag =
        neg ? static_cast<unsigned long long>(-(value + 1)) + 1ull : static_cast<unsigned long long>(value);
    const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, mag);
    digits.assign(buf, ec == std::errc() ? p : buf);
    if (neg)
      sign = "-";
    else if (spec.Plus)
      sign = "+";
    else if (spec.Space)
      sign = " ";
  }
  // Precision is a minimum digit count: 5 as %.4d gives "0005". %.0d of 0 gives no digits, leaving
  // only sign and padding.
  if (spec.Precision >= 0) {
    if (spec.Precision == 0 && value == 0) digits.clear();
    if (digits.size() < static_cast<std::size_t>(spec.Precision))
      digits.insert(0, static_cast<std::size_t>(spec.Precision) - digits.size(), '0');
  }
  PadNumber(out, sign, digits, spec, spec.Precision < 0);
}

void FormatFloat(std::string& out, double value, const TSpec& spec, char sep) {
  const char conv = spec.Conv;
  const bool upper = conv == 'F' || conv == 'E' || conv == 'G';
  std::string sign;
  // signbit rather than < 0, so -0.0 prints as "-0.000000" and a nan with its sign bit set keeps
  // its '-'.
  const bool neg = std::signbit(value);
  if (neg)
    sign = "-";
  else if (spec.Plus)
    sign = "+";
  else if (spec.Space)
    sign = " ";
  const double mag = std::fabs(value);
  std::string digits;
  if (std::isnan(mag) || std::isinf(mag)) {
    digits = std::isnan(mag) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
    PadNumber(out, sign, digits, spec, false);
    return;
  }
  // Default precision is 6; for %g a precision of 0 counts as 1 significant digit.
  int prec = spec.Precision < 0 ? 6 : spec.Precision;
  std::chars_format fmt = std::chars_format::fixed;
  if (conv == 'e' || conv == 'E') fmt = std::chars_format::scientific;
  if (conv == 'g' || conv == 'G') {
    fmt = std::chars_format::general;
    if (prec == 0) prec = 1;
  }
  // 330 + prec bytes cover the longest fixed text of a double, whose integer part can reach 309
  // digits, plus the fraction digits.
  std::string buf(static_cast<std::size_t>(330 + prec), '\0');
  const auto [p, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), mag, fmt, prec);
  digits.assign(buf.data(), ec == std::errc() ? p : buf.data());
  // '#' with precision 0 adds the point in fixed form only: %#.0f of 3 gives "3.".
  if (spec.Alt && prec == 0 && fmt == std::chars_format::fixed) digits += '.';
  // to_chars always writes '.', so the separator swap comes afterwards: with ',' 2.5 as %.1f gives
  // "2,5". The exponent letter is upper-cased for E and G.
  for (char& c : digits) {
    if (c == '.')
      c = sep;
    else if (upper && c == 'e')
      c = 'E';
  }
  PadNumber(out, sign, digits, spec, true);
}

bool IsConversion(char c) {
  switch (c) {
    case 's':
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
      return true;
    default:
      return false;
  }
}

// Parses a placeholder starting at pattern[i] == '%'. Returns the index after it, or 0 when
// the text there is not a placeholder this formatter accepts.
std::size_t ParseSpec(std::string_view p, std::size_t i, TSpec& spec) {
  std::size_t j = i + 1;
  const std::size_t n = p.size();
  // Flags may come in any order and repeat; the first other character ends them.
  for (; j < n; ++j) {
    const char c = p[j];
    if (c == '-')
      spec.Left = true;
    else if (c == '+')
      spec.Plus = true;
    else if (c == ' ')
      spec.Space = true;
    else if (c == '0')
      spec.Zero = true;
    else if (c == '#')
      spec.Alt = true;
    else
      break;
  }
  // Reads the decimal digits at j; false when the number passes the limit.
  const auto readNumber = [&](long limit, int& value) {
    long v = 0;
    while (j < n && p[j] >= '0' && p[j] <= '9') {
      v = v * 10 + (p[j] - '0');
      // Checked per digit, so a long run of digits fails before v can overflow; %1001d is rejected
      // and written literally.
      if (v > limit) return false;
      ++j;
    }
    value = static_cast<int>(v);
    return true;
  };
  if (!readNumber(kMaxWidth, spec.Width)) return 0;
  if (j < n && p[j] == '.') {
    ++j;
    if (!readNumber(kMaxPrecision, spec.Precision)) return 0;
  }
  // Length modifiers carry no meaning here: every argument knows its own kind.
  while (j < n &&
         (p[j] == 'h' || p[j] == 'l' || p[j] == 'L' || p[j] == 'z' || p[j] == 'j' || p[j] == 't' || p[j] == 'q'))
    ++j;
  // A '*' width, an unknown letter or the end of the pattern here rejects the whole placeholder.
  if (j >= n || !IsConversion(p[j])) return 0;
  spec.Conv = p[j];
  return j + 1;
}

void FormatArg(std::string& out, const TFmtArg& arg, const TSpec& spec, char sep) {
  const char conv = spec.Conv;
  const bool isFloatConv = conv == 'f' || conv == 'F' || conv == 'e' || conv == 'E' || conv == 'g' || conv == 'G';
  // A text ignores the conversion letter: it is padded, and cut to precision characters only under
  // %s.
  if (const auto* s = std::get_if<std::string>(&arg)) {
    if (conv == 's' && spec.Precision >= 0)
      Pad(out, CutChars(*s, static_cast<std::size_t>(spec.Precision)), spec);
    else
      Pad(out, *s, spec);
  } else if (const auto* i = std::get_if<long long>(&arg)) {
    if (conv == 's') {
      // Only width and '-' carry over, so an integer under %s gets neither sign flag nor zeros.
      TSpec plain;
      plain.Width = spec.Width;
      plain.Left = spec.Left;
      Pad(out, std::to_string(*i), plain);
    } else if (isFloatConv) {
      // The integer becomes a double, so values beyond 2^53 may lose low digits.
      FormatFloat(out, static_cast<double>(*i), spec, sep);
    } else {
      FormatInteger(out, *i, spec);
    }
  } else if (const auto* d = std::get_if<double>(&arg)) {
    if (isFloatConv) {
      FormatFloat(out, *d, spec, sep);
    } else {
      // Precision and the other flags are dropped; only width and '-' apply to the shortest text.
      TSpec plain;
      plain.Width = spec.Width;
      plain.Left = spec.Left;
      Pad(out, ShortestText(*d, sep), plain);
    }
  }
}

}  // namespace

std::string SafeFormat(std::string_view pattern, const std::vector<TFmtArg>& args, char decimalSeparator) {
  std::string out;
  out.reserve(pattern.size() + 16);
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    // "%%" is handled before ParseSpec so it never uses up an argument.
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    TSpec spec;
    const std::size_t end = ParseSpec(pattern, i, spec);
    // Only the '%' is written; the characters after it are then copied as plain text, so "%n"
    // comes out as "%n". Arguments past the last placeholder are never read.
    if (end == 0 || next >= args.size()) {
      out += '%';  // not a placeholder, or nothing left to put there: written as it stands
      ++i;
      continue;
    }
    FormatArg(out, args[next++], spec, decimalSeparator);
    i = end;
  }
  return out;
}

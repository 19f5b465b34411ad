/*
 * Reads a whole text as one signed 64-bit integer under a TIntForm. It trims the form's blanks,
 * takes one allowed sign, and picks decimal or hexadecimal digits, for DecimalOrPrefix by a "$",
 * "0x" or "0X" after the sign. It gathers the magnitude with an overflow check, then maps it to a
 * signed value and checks it against [Min, Max].
 */
#include "uIntText.h"

namespace {

int DecimalDigitValue(char c) {
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

}  // namespace

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

TIntRead ReadIntText(std::string_view text, const TIntForm& form) {
  while (!text.empty() && form.Blanks.find(text.front()) != std::string_view::npos) text.remove_prefix(1);
  while (!text.empty() && form.Blanks.find(text.back()) != std::string_view::npos) text.remove_suffix(1);

  bool negative = false;
  // A sign the form does not allow is left in the text and then fails the digit loop as
  // NotANumber.
  if (!text.empty() && ((text.front() == '+' && form.PlusSign) || (text.front() == '-' && form.MinusSign))) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  bool hex = form.Digits == TIntDigits::Hex;
  if (form.Digits == TIntDigits::DecimalOrPrefix) {
    if (!text.empty() && text.front() == '$') {
      hex = true;
      text.remove_prefix(1);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
      hex = true;
      text.remove_prefix(2);
    }
  }
  // Nothing left after trimming, sign and prefix (as in "", "-" or "0x") gives the default result,
  // NotANumber.
  if (text.empty()) return {};

  // The magnitude is gathered in 64 bits; past that the digits are still checked, so that a long
  // number reads as out of range and a long word as not a number.
  const uint64_t base = hex ? 16 : 10;
  uint64_t magnitude = 0;
  bool overflow = false;
  for (char c : text) {
    const int d = hex ? HexDigitValue(c) : DecimalDigitValue(c);
    if (d < 0) return {};
    // Decimal example: with magnitude 1844674407370955161, a digit 5 still fits and gives
    // UINT64_MAX, while a digit 6 exceeds (UINT64_MAX - 6) / 10 and sets overflow.
    if (magnitude > (UINT64_MAX - static_cast<uint64_t>(d)) / base)
      overflow = true;
    else
      magnitude = magnitude * base + static_cast<uint64_t>(d);
  }
  const TIntRead outOfRange{TIntStatus::OutOfRange, 0};
  if (overflow) return outOfRange;

  int64_t value;
  if (hex && form.Hex32BitPattern) {
    if (magnitude > UINT32_MAX) return outOfRange;
    // The 32 bits are read as two's complement before the sign applies: "$FFFFFFFF" gives -1 and
    // "-$FFFFFFFF" gives 1.
    value = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
    value = negative ? -value : value;
  } else if (negative) {
    if (magnitude > uint64_t{1} << 63) return outOfRange;
    // 2^63 has no positive int64 form, so it maps straight to INT64_MIN instead of being negated.
    value = magnitude == uint64_t{1} << 63 ? INT64_MIN : -static_cast<int64_t>(magnitude);
  } else {
    if (magnitude > static_cast<uint64_t>(INT64_MAX)) return outOfRange;
    value = static_cast<int64_t>(magnitude);
  }
  // The range is checked after the sign; with the default int32 limits, "2147483648" is OutOfRange
  // and "-2147483648" is Ok.
  if (value < form.Min || value > form.Max) return outOfRange;
  return {TIntStatus::Ok, value};
}

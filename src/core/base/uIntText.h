#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

/// Why a text gave no number.
enum class TIntStatus {
  Ok,          ///< the text is a number within the range
  NotANumber,  ///< the text is not written as a whole number at all
  OutOfRange,  ///< a well-written number outside the range (or beyond 64 bits)
};

/// An integer read from text, or why there is none.
struct TIntRead {
  TIntStatus Status = TIntStatus::NotANumber;
  int64_t Value = 0;  ///< the number when Status is Ok, otherwise 0

  bool Ok() const { return Status == TIntStatus::Ok; }
  /// The number, or def when there is none.
  int64_t ValueOr(int64_t def) const { return Ok() ? Value : def; }
};

/// How the digits of an integer text are written.
enum class TIntDigits {
  Decimal,          ///< 0-9
  Hex,              ///< 0-9, a-f, A-F without prefix
  DecimalOrPrefix,  ///< decimal, or hexadecimal after "$", "0x" or "0X" (which follow the sign)
};

/// What an integer text may hold besides its digits, and the range it must fall in.
struct TIntForm {
  int64_t Min = std::numeric_limits<int32_t>::min();
  int64_t Max = std::numeric_limits<int32_t>::max();
  std::string_view Blanks = " \t\r\n\v\f";  ///< characters dropped from both ends first
  bool PlusSign = true;                     ///< a leading "+"
  bool MinusSign = true;                    ///< a leading "-"
  TIntDigits Digits = TIntDigits::Decimal;
  /// Hexadecimal digits name a 32-bit pattern that the sign then applies to: "$FFFFFFFF" is -1 and
  /// more than 32 bits are out of range, as Delphi's StrToInt reads ini values.
  bool Hex32BitPattern = false;
};

/// The whole text read as one integer of the given form.
///
/// Nothing but the blanks around, one optional sign and at least one digit may stand in the text;
/// anything else is NotANumber. A well-written number outside [Min, Max] is OutOfRange, however many
/// digits it has, so callers can tell "too large" from "not a number".
TIntRead ReadIntText(std::string_view text, const TIntForm& form = {});

/// Value of a hexadecimal digit (either case), -1 for any other character.
int HexDigitValue(char c);

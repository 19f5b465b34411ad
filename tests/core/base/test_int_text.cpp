/*
 * Checks ReadIntText, which reads an integer from text under a TIntForm. The form sets the allowed
 * range, the blanks trimmed at either end, which signs may appear and the digit base. Every
 * failure gives a value of 0 with NotANumber or OutOfRange as its status, so a failed read can
 * never pass for a number. Also checks HexDigitValue on its own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "uIntText.h"

namespace {

constexpr TIntStatus kOk = TIntStatus::Ok, kNaN = TIntStatus::NotANumber, kRange = TIntStatus::OutOfRange;

struct Case {
  const char* text;
  TIntStatus status;
  int64_t value;
};

// Compares both the status and the value for each text, so a failure that left a partial or
// wrapped value behind would show.
void Check(const TIntForm& form, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const TIntRead r = ReadIntText(c.text, form);
    EXPECT_EQ(c.status, r.Status);
    EXPECT_EQ(c.value, r.Value);
  }
}

TEST(ReadIntText, DecimalWithin32BitsByDefault) {
  // The default form reads decimal only, within int32, and trims space, tab, CR and LF. A "0x" or
  // "$" prefix is not a number here.
  Check({}, {{"0", kOk, 0},
             {"12", kOk, 12},
             {"  -7 ", kOk, -7},
             {"\t+5\r\n", kOk, 5},
             {"007", kOk, 7},
             {"-0", kOk, 0},
             {"2147483647", kOk, INT32_MAX},
             {"-2147483648", kOk, INT32_MIN},
             {"", kNaN, 0},
             {"   ", kNaN, 0},
             {"-", kNaN, 0},
             {"+-5", kNaN, 0},
             {"1 2", kNaN, 0},
             {"12x", kNaN, 0},
             {"1.5", kNaN, 0},
             {"abc", kNaN, 0},
             {"0x1F", kNaN, 0},
             {"$1F", kNaN, 0}});
}

TEST(ReadIntText, OverflowIsOutOfRangeNotZero) {
  // A delay of 99999999999 must never pass as 0 or as its low 32 bits.
  Check({}, {{"2147483648", kRange, 0},
             {"-2147483649", kRange, 0},
             {"99999999999", kRange, 0},
             {"4294967296", kRange, 0},
             {"9223372036854775808", kRange, 0},
             {"-99999999999999999999999999", kRange, 0},
             // Still not a number when the digits run on into something else.
             {"99999999999999999999999x", kNaN, 0}});
  // Min and Max bound the value itself, so −1 fails as out of range, not as not-a-number, even
  // though it has a sign.
  Check({.Min = 0, .Max = 86400}, {{"86400", kOk, 86400}, {"86401", kRange, 0}, {"-1", kRange, 0}});
  // Even at the full int64 range, text one past INT64_MAX still fails instead of wrapping.
  Check({.Min = INT64_MIN, .Max = INT64_MAX}, {{"9223372036854775807", kOk, INT64_MAX},
                                               {"-9223372036854775808", kOk, INT64_MIN},
                                               {"9223372036854775808", kRange, 0},
                                               {"18446744073709551616", kRange, 0}});
}

TEST(ReadIntText, BlanksAndSignsAsTheCallerAllows) {
  // Blanks lists exactly the characters trimmed, so once it is set to a space, a tab is no longer
  // trimmed.
  Check({.Blanks = " "}, {{" 5 ", kOk, 5}, {"\t5", kNaN, 0}});
  Check({.Blanks = "", .PlusSign = false, .MinusSign = false},
        {{"5", kOk, 5}, {" 5", kNaN, 0}, {"+5", kNaN, 0}, {"-5", kNaN, 0}});
}

TEST(ReadIntText, HexadecimalDigitsAndPrefixes) {
  // Pure Hex takes digits of either case but no prefix.
  Check({.Blanks = "", .Digits = TIntDigits::Hex},
        {{"ff", kOk, 255}, {"1F", kOk, 31}, {"0x1F", kNaN, 0}, {"g", kNaN, 0}});
  // DecimalOrPrefix reads plain decimal, or hex after "$", "0x" or "0X". The sign goes before the
  // prefix, and "$FFFFFFFF" = 4294967295 is out of range for int32.
  Check({.Digits = TIntDigits::DecimalOrPrefix}, {{"$1F", kOk, 31},
                                                  {"0x1f", kOk, 31},
                                                  {"0X1F", kOk, 31},
                                                  {"-$10", kOk, -16},
                                                  {"$", kNaN, 0},
                                                  {"0x", kNaN, 0},
                                                  {"$-1", kNaN, 0},
                                                  {"1F", kNaN, 0},
                                                  {"$FFFFFFFF", kRange, 0}});
  // As ini values are read: the digits are a 32-bit pattern that the sign then applies to.
  Check({.Digits = TIntDigits::DecimalOrPrefix, .Hex32BitPattern = true}, {{"$FFFFFFFF", kOk, -1},
                                                                           {"-$FFFFFFFF", kOk, 1},
                                                                           {"$7FFFFFFF", kOk, INT32_MAX},
                                                                           {"$80000000", kOk, INT32_MIN},
                                                                           {"-$80000000", kRange, 0},
                                                                           {"$100000000", kRange, 0},
                                                                           {"2147483648", kRange, 0}});
}

TEST(ReadIntText, ValueOrGivesTheDefaultForEitherFailure) {
  // ValueOr gives the default both for text that is not a number and for text that is out of
  // range.
  EXPECT_EQ(42, ReadIntText("42").ValueOr(5));
  EXPECT_EQ(5, ReadIntText("x").ValueOr(5));
  EXPECT_EQ(5, ReadIntText("99999999999").ValueOr(5));
}

TEST(HexDigitValue, EitherCaseAndNothingElse) {
  const std::string digits = "0123456789abcdefABCDEF";
  // Each value matches the digit at the same place, so a to f and A to F both give 10 to 15.
  const int values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
  for (std::size_t i = 0; i < digits.size(); ++i) EXPECT_EQ(values[i], HexDigitValue(digits[i])) << digits[i];
  // '/', ':', '@' and '`' sit just outside the digit and letter ranges, so they catch an
  // off-by-one bound.
  for (char c : {'g', 'G', ' ', '/', ':', '@', '`', 'x', '\0'}) EXPECT_EQ(-1, HexDigitValue(c)) << int(c);
}

}  // namespace

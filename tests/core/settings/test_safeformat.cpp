/*
 * Tests SafeFormat, a printf-style formatter that takes its values from a list of TFmtArg and
 * never lets the format text read memory. Placeholders consume arguments in order and print each
 * value as its own type, whatever letter the placeholder uses. Placeholders without an argument,
 * %n, unknown or oversized conversions and a dangling '%' are copied as written. Widths count
 * characters, and the decimal separator is a parameter rather than the locale's. SafeFormatArgs
 * takes the values directly.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstddef>
#include <limits>
#include <string>

#include "uSafeFormat.h"

TEST(SafeFormat, ExpectedConversions) {
  EXPECT_EQ(SafeFormat("Current Download data,receive %d byte", {TFmtArg(1234LL)}),
            "Current Download data,receive 1234 byte");
  EXPECT_EQ(SafeFormat("%s Analysis report", {TFmtArg(std::string("LOGGER01"))}), "LOGGER01 Analysis report");
  EXPECT_EQ(SafeFormat("Total logs:%s, Begin:%s , End: %s",
                       {TFmtArg(std::string("300")), TFmtArg(std::string("2024-05-01 08:30:00")),
                        TFmtArg(std::string("2024-05-02 08:30:00"))}),
            "Total logs:300, Begin:2024-05-01 08:30:00 , End: 2024-05-02 08:30:00");
  // 25.25 is exact in binary, so the tie rounds to even, 25.2, as printf does. -3.96 rounds to
  // -4.0, and 1234567.0 overflows width 6 without being cut.
  EXPECT_EQ(SafeFormat("MaxValue: %6.1f", {TFmtArg(25.25)}), "MaxValue:   25.2");
  EXPECT_EQ(SafeFormat("MaxValue: %6.1f", {TFmtArg(-3.96)}), "MaxValue:   -4.0");
  EXPECT_EQ(SafeFormat("%6.1f", {TFmtArg(1234567.0)}), "1234567.0");
  EXPECT_EQ(SafeFormat("%f", {TFmtArg(1.5)}), "1.500000");
  // %.0f of 2.5 is a tie too and gives 2.
  EXPECT_EQ(SafeFormat("%.0f|%.2e|%g|%G", {TFmtArg(2.5), TFmtArg(1234.5), TFmtArg(0.0001), TFmtArg(1e20)}),
            "2|1.23e+03|0.0001|1E+20");
}

TEST(SafeFormat, FlagsWidthPrecision) {
  EXPECT_EQ(SafeFormat("[%5d]", {TFmtArg(42LL)}), "[   42]");
  EXPECT_EQ(SafeFormat("[%-5d]", {TFmtArg(42LL)}), "[42   ]");
  // Zero padding goes between the sign and the digits: -42 in width 5 becomes -0042.
  EXPECT_EQ(SafeFormat("[%05d]", {TFmtArg(-42LL)}), "[-0042]");
  EXPECT_EQ(SafeFormat("[%+d]", {TFmtArg(42LL)}), "[+42]");
  EXPECT_EQ(SafeFormat("[% d]", {TFmtArg(42LL)}), "[ 42]");
  EXPECT_EQ(SafeFormat("[%.3d]", {TFmtArg(7LL)}), "[007]");
  EXPECT_EQ(SafeFormat("[%x|%X|%#x]", {TFmtArg(255LL), TFmtArg(255LL), TFmtArg(255LL)}), "[ff|FF|0xff]");
  EXPECT_EQ(SafeFormat("[%08.2f]", {TFmtArg(-3.14159)}), "[-0003.14]");
  EXPECT_EQ(SafeFormat("[%-8.2f]", {TFmtArg(3.14159)}), "[3.14    ]");
  EXPECT_EQ(SafeFormat("[%+.1f]", {TFmtArg(0.25)}), "[+0.2]");
  EXPECT_EQ(SafeFormat("[%6s]", {TFmtArg(std::string("ab"))}), "[    ab]");
  EXPECT_EQ(SafeFormat("[%-6s]", {TFmtArg(std::string("ab"))}), "[ab    ]");
  EXPECT_EQ(SafeFormat("[%.2s]", {TFmtArg(std::string("abcdef"))}), "[ab]");
  // The length modifiers l, ll, h and lf are accepted and print these values unchanged.
  EXPECT_EQ(SafeFormat("%ld %lld %hd %lf", {TFmtArg(1LL), TFmtArg(2LL), TFmtArg(3LL), TFmtArg(4.0)}), "1 2 3 4.000000");
  // The most negative 64-bit value prints in full.
  EXPECT_EQ(SafeFormat("%d", {TFmtArg(-9223372036854775807LL - 1)}), "-9223372036854775808");
}

TEST(SafeFormat, WidthsCountCharactersNotBytes) {
  // The two characters take six bytes in UTF-8, but the width counts characters, so two blanks pad
  // to four.
  EXPECT_EQ(SafeFormat("[%4s]", {TFmtArg(std::string("温度"))}), "[  温度]");
  // Precision cuts at a whole character, never inside its bytes.
  EXPECT_EQ(SafeFormat("[%.1s]", {TFmtArg(std::string("温度"))}), "[温]");
}

TEST(SafeFormat, PercentSignsAndLiteralText) {
  EXPECT_EQ(SafeFormat("100%% done", {}), "100% done");
  // "%R" is no conversion, so it stays as text, which keeps units like %RH intact.
  EXPECT_EQ(SafeFormat("%RH", {}), "%RH");
  EXPECT_EQ(SafeFormat("Humidity(%RH) %s", {TFmtArg(std::string("x"))}), "Humidity(%RH) x");
  EXPECT_EQ(SafeFormat("温度(℃) %6.1f", {TFmtArg(21.0)}), "温度(℃)   21.0");
  EXPECT_EQ(SafeFormat("", {TFmtArg(1LL)}), "");
}

TEST(SafeFormat, TextWithoutThePlaceholderOmitsTheValue) {
  EXPECT_EQ(SafeFormat("Current Download data", {TFmtArg(1234LL)}), "Current Download data");
  // Arguments left over after the last placeholder are dropped.
  EXPECT_EQ(SafeFormat("%s only", {TFmtArg(std::string("a")), TFmtArg(std::string("b"))}), "a only");
}

TEST(SafeFormat, HostileTexts) {
  // More placeholders than arguments, and %n: the rest is written as it stands, nothing is read.
  EXPECT_EQ(SafeFormat("%s%s%s%n", {TFmtArg(std::string("A"))}), "A%s%s%n");
  EXPECT_EQ(SafeFormat("%s%s%s%n", {}), "%s%s%s%n");
  EXPECT_EQ(SafeFormat("%n%s", {TFmtArg(std::string("A"))}), "%nA");
  // A number placeholder given a text, a text placeholder given numbers.
  EXPECT_EQ(SafeFormat("receive %d byte", {TFmtArg(std::string("abc"))}), "receive abc byte");
  EXPECT_EQ(SafeFormat("[%5d]", {TFmtArg(std::string("ab"))}), "[   ab]");
  // The text's own '%' characters are printed as they are, never parsed again.
  EXPECT_EQ(SafeFormat("%6.1f", {TFmtArg(std::string("%s%n"))}), "  %s%n");
  EXPECT_EQ(SafeFormat("%s", {TFmtArg(300LL)}), "300");
  // A double under %d keeps its fraction, 2.5, instead of being cut to 2.
  EXPECT_EQ(SafeFormat("%s|%d", {TFmtArg(2.5), TFmtArg(2.5)}), "2.5|2.5");
  EXPECT_EQ(SafeFormat("%6.1f", {TFmtArg(25LL)}), "  25.0");
  // A "%" at the end, lone or after flags and width.
  EXPECT_EQ(SafeFormat("100%", {TFmtArg(1LL)}), "100%");
  EXPECT_EQ(SafeFormat("%", {}), "%");
  EXPECT_EQ(SafeFormat("abc %-08.", {TFmtArg(1LL)}), "abc %-08.");
  // Unknown conversions, star widths, Delphi indexes, absurd widths and precisions.
  EXPECT_EQ(SafeFormat("%p %c %*d %1:s", {TFmtArg(1LL)}), "%p %c %*d %1:s");
  // A width too large to parse leaves its placeholder as text, and the argument goes to the next
  // %d.
  EXPECT_EQ(SafeFormat("%99999999999999999999d|%d", {TFmtArg(5LL)}), "%99999999999999999999d|5");
  EXPECT_EQ(SafeFormat("%.1000f|%f", {TFmtArg(1.0)}), "%.1000f|1.000000");
  const std::string wide = SafeFormat("%1000d", {TFmtArg(1LL)});
  EXPECT_EQ(wide.size(), 1000u);
  // 1e300 needs 301 integer digits, then the point and 100 decimals: 402 characters.
  EXPECT_EQ(SafeFormat("%.100f", {TFmtArg(1e300)}).size(), 301u + 1u + 100u);
  // Not-a-number and infinity.
  EXPECT_EQ(SafeFormat("%6.1f|%f", {TFmtArg(std::numeric_limits<double>::quiet_NaN()),
                                    TFmtArg(-std::numeric_limits<double>::infinity())}),
            "   nan|-inf");
}

TEST(SafeFormat, EveryPrefixOfAHostileTextIsSafe) {
  // Every prefix, cut anywhere inside a placeholder, must give a short result.
  const std::string text = "%-+ 0#12.5lld%%%s%6.1f%n%*d%1:s%";
  for (std::size_t n = 0; n <= text.size(); ++n) {
    const std::string r = SafeFormat(text.substr(0, n), {TFmtArg(std::string("t")), TFmtArg(1LL), TFmtArg(2.5)});
    EXPECT_LE(r.size(), 64u);
  }
}

TEST(SafeFormat, DecimalSeparatorIsTheCallersNotTheLocales) {
  // The current LC_NUMERIC setting is saved so the test can restore it for the later tests.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // may not exist; the result must not depend on it
  EXPECT_EQ(SafeFormat("%6.1f", {TFmtArg(25.25)}), "  25.2");
  EXPECT_EQ(SafeFormat("%6.1f", {TFmtArg(25.25)}, ','), "  25,2");
  // A double under %s uses the caller's separator as well.
  EXPECT_EQ(SafeFormat("%s", {TFmtArg(0.5)}, ','), "0,5");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(SafeFormat, ArgumentsListedDirectly) {
  const std::size_t count = 300;
  EXPECT_EQ(SafeFormatArgs("%d records of %s, max %6.1f", count, "LOGGER", 25.0f), "300 records of LOGGER, max   25.0");
  // A bool goes in as an integer, so true prints 1.
  EXPECT_EQ(SafeFormatArgs("%d", true), "1");
}

TEST(SafeFormat, RandomTextsNeverMisbehave) {
  // Texts made of the characters that matter to a printf parser, with random arguments.
  const std::string alphabet =
      "%%%%sdfiuxXeEgGnpc*:.-+ #0123456789lhLzq\xE6\xB8\xA9"
      "a";
  // A fixed seed makes every run build the same 20000 texts, so a failure can be replayed.
  unsigned state = 12345;
  // A linear congruential step that returns bits 16 to 30 of the state, a value from 0 to 32767.
  auto next = [&]() { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const unsigned len = next() % 24;
    for (unsigned i = 0; i < len; ++i) text += alphabet[next() % alphabet.size()];
    std::vector<TFmtArg> args;
    const unsigned count = next() % 4;
    for (unsigned i = 0; i < count; ++i) {
      switch (next() % 3) {
        case 0:
          args.emplace_back(std::string("t%s%n"));
          break;
        case 1:
          // Integers range from -16000 to 16767.
          args.emplace_back(static_cast<long long>(next()) - 16000);
          break;
        default:
          // Doubles range from -2000 to about 2681.
          args.emplace_back(static_cast<double>(next()) / 7.0 - 2000.0);
          break;
      }
    }
    const std::string out = SafeFormat(text, args);
    // Each placeholder adds at most its width (<= 1000) or its argument's text (< 400 bytes).
    EXPECT_LE(out.size(), text.size() + count * 1500u) << text;
  }
}

/*
 * Tests reading a date, with an optional time, against a region's short date pattern. The day,
 * month and year are read as numbers in the pattern's order, quoted text must match literally, and
 * a two-digit year is placed relative to a given year. A time must be h:mm or h:mm:ss. Month
 * names, impossible dates, a lone hour, one-digit minutes, AM/PM and other trailing text all give
 * no value. DecimalSeparatorOf keeps a single printable ASCII character and otherwise gives a
 * point.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "uDateTime.h"
#include "uRegionalFormat.h"

namespace {

// Gives no value for a date that does not exist, so it also serves as the expected result.
std::optional<double> Dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return EncodeDateTime(TCivilTime{y, mo, d, h, mi, s, 0});
}

TEST(ShortDateTime, Patterns) {
  struct Case {
    const char* format;
    const char* text;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"yyyy/M/d", "2026/12/6", Dt(2026, 12, 6)},
      {"yyyy/M/d", "2026/12/06 7:08:09", Dt(2026, 12, 6, 7, 8, 9)},
      {"y/M/d", "2026/1/2", Dt(2026, 1, 2)},
      {"dd.MM.yyyy", "01.02.2026", Dt(2026, 2, 1)},
      {"dd.MM.yy", "01.02.26", Dt(2026, 2, 1)},
      {"M/d/yy", "12/31/99 23:59", Dt(1999, 12, 31, 23, 59)},
      {"M/d/yy", "1/1/75", Dt(2075, 1, 1)},
      {"M/d/yy", "1/1/77", Dt(1977, 1, 1)},
      {"d MMM yyyy", "1 Jan 2026", std::nullopt},                  // month names are not read
      {"yyyy'年'M'月'd'日'", "2026年12月16日", Dt(2026, 12, 16)},  // quoted text
      {"yyyy/M/d", "2026/13/1", std::nullopt},
      {"yyyy/M/d", "2026/2/29", std::nullopt},
      {"yyyy/M/d", "2024/2/29", Dt(2024, 2, 29)},
      {"yyyy/M/d", "2026/12", std::nullopt},
      {"yyyy/M/d", "2026/12/6 10", std::nullopt},
      {"yyyy/M/d", "2026/12/6 10:5", std::nullopt},
      {"yyyy/M/d", "2026/12/6 10:05:07 PM", std::nullopt},
      {"yyyy/M/d", "2026-12-06", std::nullopt},
      {"yyyy/M/d", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " | " + c.text);
    // With 2026 as the reference year, "75" is read as 2075 and "77" as 1977.
    const auto got = ParseShortDateTime(c.text, c.format, 2026);
    // Asserting on presence first keeps the dereference below from touching an empty optional.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.expected);
    }
  }
}

}  // namespace

TEST(DecimalSeparatorOf, OneAsciiCharacterOrThePoint) {
  const struct {
    const char* Point;
    char Expected;
  } cases[] = {
      {".", '.'},  {",", ','}, {"", '.'},     {"\xD9\xAB", '.'},  // U+066B, the Arabic decimal separator
      {",,", '.'}, {" ", '.'}, {"\x7F", '.'},
  };
  // The empty string, two characters, a blank, DEL and a multi-byte UTF-8 character all fall back
  // to '.'.
  for (const auto& c : cases) EXPECT_EQ(DecimalSeparatorOf(c.Point), c.Expected) << c.Point;
}

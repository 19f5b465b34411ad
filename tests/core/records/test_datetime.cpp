/*
 * Tests conversion between civil times and doubles. The whole part counts days from 1899-12-30 and
 * the fraction is the part of the day passed. It also covers formatting and parsing, and the valid
 * range from 0001-01-01 up to 9999-12-31 23:59:59.999. Values outside that range must read as no
 * time.
 */
#include <gtest/gtest.h>

#include <limits>

#include "uDateTime.h"

TEST(DateTime, KnownDoubles) {
  struct Case {
    TCivilTime t;
    double value;
  };
  // 1900-01-01 is 2 days after day 0; noon adds 0.5 and 18:00 adds 0.75.
  const Case cases[] = {
      {{1899, 12, 30, 0, 0, 0, 0}, 0.0},   {{1900, 1, 1, 0, 0, 0, 0}, 2.0},        {{2000, 1, 1, 12, 0, 0, 0}, 36526.5},
      {{2024, 5, 6, 0, 0, 0, 0}, 45418.0}, {{2024, 2, 29, 18, 0, 0, 0}, 45351.75},
  };
  for (const auto& c : cases) {
    const auto v = EncodeDateTime(c.t);
    ASSERT_TRUE(v.has_value());
    EXPECT_DOUBLE_EQ(*v, c.value);
  }
}

TEST(DateTime, ImpossibleDatesRejected) {
  // Fields left out of the braces are zero, so each entry breaks one rule: month 0 or 13, 29
  // February of a non-leap year, 31 April, day 0, hour 24, minute 60 or second 60.
  const TCivilTime bad[] = {{2024, 0, 1}, {2024, 13, 1},    {2023, 2, 29},       {2024, 4, 31},
                            {2024, 1, 0}, {2024, 1, 1, 24}, {2024, 1, 1, 0, 60}, {2024, 1, 1, 0, 0, 60}};
  for (const auto& t : bad) EXPECT_FALSE(EncodeDateTime(t).has_value()) << t.Month << "/" << t.Day;
}

TEST(DateTime, RoundTripEverySecondOfADay) {
  // This tests every seventh second of a year's last day. The day staying 31 shows that no time
  // rounds over into the next day or year.
  for (int s = 0; s < 86400; s += 7) {
    const TCivilTime t{2031, 12, 31, s / 3600, s / 60 % 60, s % 60, 0};
    const TCivilTime back = DecodeDateTime(*EncodeDateTime(t));
    ASSERT_EQ(back.Hour * 3600 + back.Minute * 60 + back.Second, s);
    ASSERT_EQ(back.Day, 31);
  }
}

TEST(DateTime, FormatAndParse) {
  const double v = *EncodeDateTime({2024, 5, 6, 13, 45, 30, 0});
  EXPECT_EQ(FormatDateTime(v), "2024-05-06 13:45:30");
  EXPECT_EQ(FormatDateTimeCompact(v), "20240506_134530");
  EXPECT_EQ(ParseDateTime("2024-05-06 13:45:30"), v);
  // A date alone parses as midnight. A time without seconds, or with any trailing text, is
  // rejected.
  EXPECT_EQ(ParseDateTime("2024-05-06"), *EncodeDateTime({2024, 5, 6}));
  EXPECT_FALSE(ParseDateTime("2024-13-06 00:00:00").has_value());
  EXPECT_FALSE(ParseDateTime("yesterday").has_value());
  EXPECT_FALSE(ParseDateTime("2024-05-06 13:45").has_value());
  EXPECT_FALSE(ParseDateTime("2024-05-06abc").has_value());
  EXPECT_FALSE(ParseDateTime("2024-05-06 13:45:30 tail").has_value());
  EXPECT_EQ(FormatDateTime(0), "1899-12-30 00:00:00");
}

TEST(DateTime, OutOfRangeTimesAreNeverConverted) {
  // A flipped byte in a history file gives such values; they must read as "no time", not as a
  // date of year 2,030,437,201 (or whatever an overflowing conversion makes of them).
  const double notTimes[] = {1e300,
                             -1e300,
                             9.2e18,
                             -9.2e18,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             *EncodeDateTime({9999, 12, 31}) + 1,  // 10000-01-01
                             *EncodeDateTime({1, 1, 1}) - 1,       // 0000-12-31 23:59:59 and before
                             *EncodeDateTime({9999, 12, 31, 23, 59, 59, 999}) + 0.6 / 86400000.0};  // rounds to 10000
  for (double dt : notTimes) {
    SCOPED_TRACE(dt);
    EXPECT_FALSE(IsValidDateTime(dt));
    EXPECT_EQ("", FormatDateTime(dt));
    EXPECT_EQ("", FormatDateTimeCompact(dt));
    const TCivilTime t = DecodeDateTime(dt);
    // Every invalid value decodes as the zero date, 1899-12-30 00:00.
    EXPECT_EQ(1899, t.Year);
    EXPECT_EQ(0, t.Hour);
  }
  // The ends of the range themselves are times.
  struct Edge {
    TCivilTime t;
    const char* text;
  };
  // Formatting drops milliseconds rather than rounding them, so 23:59:59.999 prints as 23:59:59
  // and not as the next year.
  const Edge edges[] = {{{1, 1, 1, 0, 0, 0, 0}, "0001-01-01 00:00:00"},
                        {{1, 1, 1, 23, 59, 59, 0}, "0001-01-01 23:59:59"},
                        {{9999, 12, 31, 23, 59, 59, 999}, "9999-12-31 23:59:59"}};
  for (const Edge& e : edges) {
    const double dt = *EncodeDateTime(e.t);
    EXPECT_TRUE(IsValidDateTime(dt)) << e.text;
    EXPECT_EQ(e.text, FormatDateTime(dt));
  }
}

// The standard instrument's text lines as fast calibration reads them.
#include <gtest/gtest.h>

#include "uStdInstrumentData.h"

namespace {

using Fields = std::vector<std::string>;

// Fields are split on commas and on blanks outside quotes, and blanks around a field are dropped.
// Inside quotes a doubled quote stands for one quote. An empty or blank-only line gives no fields,
// while a trailing comma adds an empty one.
TEST(StdInstrument, CommaTextRule) {
  struct Case {
    const char* Line;
    Fields Expected;
  };
  const Case cases[] = {
      {"1,10:15:30,23.5,45.67,1013", {"1", "10:15:30", "23.5", "45.67", "1013"}},
      {"  1 , 10:15:30 ,23.5", {"1", "10:15:30", "23.5"}},               // blanks around fields dropped
      {"2024-05-01 10:15:30,23.5", {"2024-05-01", "10:15:30", "23.5"}},  // a blank separates too
      {"\"a, b\",c", {"a, b", "c"}},                                     // quotes group
      {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},                     // doubled quote
      {"a,,b", {"a", "", "b"}},
      {"a,b,", {"a", "b", ""}},  // trailing comma: an empty last field
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommaText(c.Line), c.Expected) << c.Line;
}

TEST(StdInstrument, ReadingNeedsFourFields) {
  // After the leading index come time, temperature and humidity. Humidity keeps only its first
  // four characters, so 45.678 becomes 45.6.
  const auto r = ParseStdReading("7,10:15:30,23.5,45.678,1013.2");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->Time, "10:15:30");
  EXPECT_EQ(r->Temp, "23.5");
  EXPECT_EQ(r->Humidity, "45.6");  // the first four characters
  // Three fields are too few, and "1,2,3,4" is just enough.
  EXPECT_FALSE(ParseStdReading("7,10:15:30,23.5").has_value());
  EXPECT_EQ(ParseStdReading("1,2,3,4")->Humidity, "4");
}

// Hours run 0 to 23 and minutes and seconds 0 to 59, with seconds optional and blanks around the
// text allowed. Minutes need two digits, and fractions or signs are rejected.
TEST(StdInstrument, TimeOfDay) {
  EXPECT_EQ(ParseTimeOfDay("10:15:30"), 10 * 3600 + 15 * 60 + 30);
  EXPECT_EQ(ParseTimeOfDay(" 8:05 "), 8 * 3600 + 5 * 60);
  EXPECT_EQ(ParseTimeOfDay("23:59:59"), 86399);
  for (const char* bad : {"24:00:00", "10:60", "10:15:61", "10", "10:5", "1015", "x", "", "10:15:30.5", "-1:00"})
    EXPECT_FALSE(ParseTimeOfDay(bad).has_value()) << bad;
}

// Rounds to one decimal, so 25.36 gives 25.4 and -0.44 gives -0.4.
TEST(StdInstrument, SavedValuesKeepOneDecimal) {
  EXPECT_DOUBLE_EQ(SavedTenth(0.44), 0.4);
  EXPECT_DOUBLE_EQ(SavedTenth(-0.44), -0.4);
  EXPECT_DOUBLE_EQ(SavedTenth(25.36), 25.4);
  EXPECT_DOUBLE_EQ(SavedTenth(2.4), 2.4);
  EXPECT_DOUBLE_EQ(SavedTenth(0.0), 0.0);
}

}  // namespace

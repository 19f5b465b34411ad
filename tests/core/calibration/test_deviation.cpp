/*
 * Tests the calibration arithmetic. It covers rounding a difference to one decimal, half away from
 * zero and never giving negative zero, and the check whether a value lies one step below an
 * integer. It also covers a group's deviation as standard minus logger, and the inclusive pass
 * limits and offset range. The rounding cases include a hundredfold that lands one step below an
 * integer, which must still round up, next to a true x.x4 difference, which must round down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "uCalibDeviation.h"

namespace {

TEST(RoundOneDecimal, KnownAnswers) {
  struct Case {
    double x;
    double expected;
  };
  const Case cases[] = {
      {0.25, 0.3},
      {-0.25, -0.3},
      {0.249, 0.2},
      {0.05, 0.1},
      {0, 0},
      {1.15, 1.2},          // 1.15 * 100 is the
                            // double just below
                            // 115
      {25.0 - 23.85, 1.1},  // 1.1499999999999986: a real x.x4 case
      {1.249, 1.2},
      {1.25, 1.3},
      {-1.25, -1.3},
      {2.4, 2.4},
      {-0.4, -0.4},
      {0.04, 0},
      {-0.04, 0},
      {5.95, 6.0},
      {-5.96, -6.0},
      {12.349, 12.3},
  };
  // SCOPED_TRACE tags every failure with the input, since several cases share one assertion.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x));
    const double r = RoundOneDecimal(c.x);
    EXPECT_EQ(r, c.expected);
    // Small negatives such as -0.04 must round to +0 rather than -0, so the sign bit is checked
    // along with equality.
    EXPECT_FALSE(std::signbit(r) && r == 0) << "negative zero";
  }
}

// A negative zero passed in must also come back as positive zero.
TEST(RoundOneDecimal, NegativeZeroGivesZero) {
  EXPECT_FALSE(std::signbit(RoundOneDecimal(-0.0)));
}

// The hundredfold value must be the double that (x * 10) * 10 in 64-bit-mantissa precision gives,
// for differences of one-decimal readings as calibration forms them.
TEST(RoundOneDecimal, HundredfoldAsInExtendedPrecision) {
  // The comparison needs a long double with at least a 64-bit mantissa, so the test is skipped on
  // machines that lack one.
  if (std::numeric_limits<long double>::digits < 64) GTEST_SKIP() << "no extended precision here";
  int mismatches = 0;
  for (int a = -400; a <= 1200; a += 7)
    for (int b = -400; b <= 1200; b += 3) {
      // Forms the difference of two one-decimal readings, one of them shifted by a half tenth. a
      // steps by 7 and b by 3 over the range -40.0 to 120.0.
      const double x = a / 10.0 - (b / 10.0 + 0.05);
      // Multiplies by ten twice in long double and narrows the result once. A single pair that
      // differs from the double product x * 100.0 fails the test.
      const auto extended = static_cast<double>(static_cast<long double>(x) * 10.0L * 10.0L);
      if (extended != x * 100.0) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
}

TEST(IsJustBelowInteger, Cases) {
  // Only the very next double below an integer counts. 114.99999999999986 lies several steps below
  // 115, so it is false.
  const double below115 = std::nextafter(115.0, 0.0);
  EXPECT_TRUE(IsJustBelowInteger(below115));
  EXPECT_TRUE(IsJustBelowInteger(std::nextafter(1.0, 0.0)));
  EXPECT_TRUE(IsJustBelowInteger(std::nextafter(2.0, 0.0)));
  EXPECT_FALSE(IsJustBelowInteger(115.0));
  EXPECT_FALSE(IsJustBelowInteger(114.99999999999986));
  EXPECT_FALSE(IsJustBelowInteger(0.4999));
  EXPECT_FALSE(IsJustBelowInteger(1.5));
  // At 2^60 the spacing between doubles exceeds one, so the value is itself an integer.
  EXPECT_FALSE(IsJustBelowInteger(std::ldexp(1.0, 60)));  // an integer, not below one
  EXPECT_FALSE(IsJustBelowInteger(std::numeric_limits<double>::quiet_NaN()));
}

TEST(Deviation, StandardMinusLoggerRounded) {
  const TStdGroupValues standard{25.0, 50.0, 1013.2};
  TAnalyValueRec rec;
  rec.TempC = 23.85;
  rec.Humidity = 52.45;
  rec.Pressure = 1013.2;
  // Each quantity is standard minus logger, so a logger reading below the standard gives a
  // positive deviation: 25.0 - 23.85 gives +1.1.
  const TGroupDeviation d = EvaluateGroup(standard, rec);
  EXPECT_EQ(d.T, 1.1);    // 1.1499999999999986
  EXPECT_EQ(d.Rh, -2.5);  // -2.45 rounds away from zero
  EXPECT_EQ(d.Hpa, 0.0);
}

TEST(Deviation, PassLimitsAreInclusive) {
  // A settings folder that does not exist leaves the default limits: ±0.4 for T and ±2.4 for Rh
  // and hPa.
  const TStdParaObj para(std::string("/nonexistent-lgr47-settings"));  // default limits
  struct Case {
    TGroupDeviation d;
    bool t, rh, hpa;
  };
  // Values equal to a limit pass and one tenth beyond fails. The last case shows that each
  // quantity is judged on its own.
  const Case cases[] = {
      {{-0.4, -2.4, -2.4}, true, true, true}, {{0.4, 2.4, 2.4}, true, true, true},
      {{0.5, 2.5, 2.5}, false, false, false}, {{-0.5, -2.5, -2.5}, false, false, false},
      {{0.0, 2.5, -2.4}, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.d.T) + " " + std::to_string(c.d.Rh) + " " + std::to_string(c.d.Hpa));
    const TGroupJudgement j = JudgeGroup(c.d, para);
    EXPECT_EQ(j.T, c.t);
    EXPECT_EQ(j.Rh, c.rh);
    EXPECT_EQ(j.Hpa, c.hpa);
  }
}

TEST(Deviation, RoundedDeviationAtTheLimitPasses) {
  // 0.4 reached through rounding equals the stored limit 0.4.
  EXPECT_TRUE(DeviationPasses(RoundOneDecimal(25.0 - 24.6), -0.4, 0.4));
  EXPECT_TRUE(DeviationPasses(RoundOneDecimal(24.6 - 25.0), -0.4, 0.4));
  EXPECT_FALSE(DeviationPasses(RoundOneDecimal(0.45), -0.4, 0.4));  // 0.5
}

TEST(Deviation, OffsetRange) {
  // The range ±6.0 includes both ends, and NaN lies outside it.
  for (double v : {-6.0, -5.9, 0.0, 5.9, 6.0}) EXPECT_TRUE(IsOffsetInRange(v)) << v;
  for (double v : {-6.1, 6.1, 10.0, std::nan("")}) EXPECT_FALSE(IsOffsetInRange(v)) << v;
}

}  // namespace

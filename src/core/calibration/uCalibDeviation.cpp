#include "uCalibDeviation.h"

#include <bit>
#include <cmath>
#include <cstdint>

double RoundOneDecimal(double x) {
  if (x == 0 || !std::isfinite(x)) return x;
  // The hundredfold value is formed in extended precision (x87 long double) and only then
  // rounded to a double, as earlier versions of this program did, so results agree digit for
  // digit with the offsets written by earlier calibrations.
  const long double hundredfold = static_cast<long double>(x) * 10.0L * 10.0L;
  const double e = std::fabs(static_cast<double>(hundredfold));
  double n = std::trunc(e);
  if (IsJustBelowInteger(e)) n += 1;
  const double r = std::fmod(n, 10.0);
  n = r >= 5 ? n - r + 10 : n - r;
  if (n == 0) return 0;  // never a "-0.0" on screen
  const double result = n / 100;
  return x < 0 ? -result : result;
}

bool IsJustBelowInteger(double e) {
  if (!(e >= 0.5) || !std::isfinite(e)) return false;
  const auto bits = std::bit_cast<uint64_t>(e);
  const int k = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  constexpr uint64_t fractionMask = (uint64_t{1} << 52) - 1;
  const uint64_t f = bits & fractionMask;
  if (k == -1) return f == fractionMask;  // 1 - 2^-53
  if (k >= 52) return false;              // no bits below the binary point: an integer itself
  const uint64_t below = (uint64_t{1} << (52 - k)) - 1;
  return (f & below) == below;
}

TGroupDeviation EvaluateGroup(const TStdGroupValues& standard, const TAnalyValueRec& record) {
  return {RoundOneDecimal(standard.FStdT - record.TempC), RoundOneDecimal(standard.FStdRh - record.Humidity),
          RoundOneDecimal(standard.FStdHpa - record.Pressure)};
}

bool DeviationPasses(double d, double minLimit, double maxLimit) {
  const double v = d * 10;
  return minLimit * 10 <= v && v <= maxLimit * 10;
}

TGroupJudgement JudgeGroup(const TGroupDeviation& deviation, const TStdParaObj& para) {
  return {DeviationPasses(deviation.T, para.MinT, para.MaxT), DeviationPasses(deviation.Rh, para.MinRh, para.MaxRh),
          DeviationPasses(deviation.Hpa, para.MinHpa, para.MaxHpa)};
}

bool IsOffsetInRange(double offset) {
  const double v = offset * 10;
  return v >= -60 && v <= 60;
}

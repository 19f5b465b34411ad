#include "uCalibDeviation.h"

#include <bit>
#include <cmath>
#include <cstdint>

double RoundOneDecimal(double x) {
  if (x == 0) return 0;
  if (!std::isfinite(x)) return x;
  // Earlier versions formed (x * 10) * 10 in x87 extended precision and rounded that to a
  // double. Both products are exact in a 64-bit mantissa, so this is the exact x * 100
  // rounded once: the same double that one IEEE multiplication gives on any platform.
  const double e = std::fabs(x * 100.0);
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

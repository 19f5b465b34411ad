#include "uUnits.h"

#include <algorithm>
#include <cmath>
#include <limits>

double RoundTo1Decimal(double v) {
  if (!std::isfinite(v)) return v;
  const double y = v * 10.0;
  double r = std::round(y);
  // A value printed as x.x5 rounds up even when its binary form lies just below the
  // half: the number pattern works on the shortest decimal form, not on the binary one.
  const double frac = std::fabs(y - std::trunc(y));
  if (std::fabs(frac - 0.5) < 1e-9 * std::max(1.0, std::fabs(y))) r = y < 0 ? std::floor(y) : std::ceil(y);
  return r / 10.0;
}

double FahrenheitOf(double tempC) {
  return RoundTo1Decimal(tempC * 9 / 5 + 32);
}

double DewPointOf(double tempC, double humidity) {
  if (!(humidity > 0)) return std::numeric_limits<double>::quiet_NaN();  // no logarithm of 0
  const double x = std::log10(humidity) + (7.5 * tempC / (tempC + 237.3) + 0.66077) - 2;
  const double dp = (0.66077 - x) * 237.3 / (x - 8.16077);
  if (!std::isfinite(dp)) return std::numeric_limits<double>::quiet_NaN();
  return RoundTo1Decimal(dp);
}

#pragma once

#include <cmath>

/// The first and the last day of the calendar (0001-01-01 and 9999-12-31) counted from 1899-12-30.
inline constexpr long kFirstCalendarDay = -693593, kLastCalendarDay = 2958465;

/// Whole days since 1899-12-30 and milliseconds of the day of a date-time double, rounded to the
/// millisecond as DecodeDateTime rounds it; false for a value that is not a valid date-time
/// (see IsValidDateTime).
///
/// For writers that format many times: the civil date (CivilDateOfDays) changes only when days
/// does, and the time of day is plain integer arithmetic on ms. Plain double and integer arithmetic
/// instead of trunc and llround: the same results without a call into the maths library, inline.
inline bool SplitDateTime(double dt, long& days, long long& ms) {
  // Also false for infinite and NaN values (every comparison with NaN is false).
  if (!(dt > kFirstCalendarDay - 1.0 && dt < kLastCalendarDay + 1.0)) return false;
  const long whole = static_cast<long>(dt);  // toward zero, exact in this range
  const double part = std::fabs(dt - static_cast<double>(whole)) * 86400000.0;
  ms = static_cast<long long>(part);
  if (part - static_cast<double>(ms) >= 0.5) ++ms;  // halves away from zero, as llround
  days = whole;
  if (ms >= 86400000LL) {  // rounding reached the next day
    ms -= 86400000LL;
    days += dt < 0 ? -1 : 1;
  }
  return days >= kFirstCalendarDay && days <= kLastCalendarDay;
}

/// The civil date of a day counted from 1899-12-30 (negative before it).
void CivilDateOfDays(long days, int& year, int& month, int& day);

/// True for a date-time from 0001-01-02 to 9999-12-30: valid whatever the rounding of its
/// milliseconds (IsValidDateTime decides the first and the last day). Inline for loops over
/// millions of measurements.
inline bool IsSurelyValidDateTime(double dt) {
  return dt >= kFirstCalendarDay + 1.0 && dt <= kLastCalendarDay - 1.0;
}

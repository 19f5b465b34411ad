#pragma once

/// Whole days since 1899-12-30 and milliseconds of the day of a date-time double, rounded to the
/// millisecond as DecodeDateTime rounds it; false for a value that is not a valid date-time
/// (see IsValidDateTime).
///
/// For writers that format many times: the civil date (CivilDateOfDays) changes only when days
/// does, and the time of day is plain integer arithmetic on ms.
bool SplitDateTime(double dt, long& days, long long& ms);

/// The civil date of a day counted from 1899-12-30 (negative before it).
void CivilDateOfDays(long days, int& year, int& month, int& day);

/// True for a date-time from 0001-01-02 to 9999-12-30: valid whatever the rounding of its
/// milliseconds (IsValidDateTime decides the first and the last day). Inline for loops over
/// millions of measurements.
inline bool IsSurelyValidDateTime(double dt) {
  return dt >= -693592.0 && dt <= 2958464.0;
}

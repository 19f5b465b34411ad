#pragma once

#include <optional>
#include <string>

/// A civil date and time, as the logger and the user see it (no time zone).
struct TCivilTime {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Minute = 0, Second = 0, MSec = 0;
};

/// True for a real calendar date with a valid time of day.
bool IsValidCivilTime(const TCivilTime& t);

/// Date-time double (days since 1899-12-30) of a civil time; nullopt when impossible.
std::optional<double> EncodeDateTime(const TCivilTime& t);

/// True when dt names a moment from 0001-01-01 00:00:00 to 9999-12-31 23:59:59.999 (rounded to
/// the millisecond); false for infinite, NaN and out-of-range values such as a damaged file holds.
bool IsValidDateTime(double dt);

/// Civil time of a date-time double (rounded to the millisecond); 1899-12-30 00:00 (the zero
/// time) for a value that is not a valid date-time, which is never converted.
TCivilTime DecodeDateTime(double dt);

/// "yyyy-MM-dd HH:mm:ss" of a date-time double; empty for one that is not valid (shown as no value).
std::string FormatDateTime(double dt);

/// "yyyyMMdd_hhmmss" of a date-time double (record-set names); empty for one that is not valid.
std::string FormatDateTimeCompact(double dt);

/// Reads "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd" (time 00:00:00); nullopt when it does not convert.
std::optional<double> ParseDateTime(const std::string& text);

/// The computer's local clock now, as a civil time.
TCivilTime LocalNow();

/// Days from 1899-12-30 to the given date (negative before it).
long DaysFromEpoch(int year, int month, int day);

#include "uDateTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "uDateTimeParts.h"

namespace {

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr long DaysFromCivil(long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

void CivilFromDays(long z, int& y, int& m, int& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long yy = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// Compile-time, so that date-times encoded while globals are being set up are right too.
constexpr long kEpochOffset = DaysFromCivil(1899, 12, 30);  // 1899-12-30 in days since 1970
constexpr long kFirstDay = DaysFromCivil(1, 1, 1) - kEpochOffset;
constexpr long kLastDay = DaysFromCivil(9999, 12, 31) - kEpochOffset;
static_assert(kFirstDay == kFirstCalendarDay && kLastDay == kLastCalendarDay);

}  // namespace

void CivilDateOfDays(long days, int& year, int& month, int& day) {
  CivilFromDays(days + kEpochOffset, year, month, day);
}

long DaysFromEpoch(int year, int month, int day) {
  return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochOffset;
}

bool IsValidCivilTime(const TCivilTime& t) {
  if (t.Year < 1 || t.Year > 9999 || t.Month < 1 || t.Month > 12) return false;
  if (t.Day < 1 || t.Day > DaysInMonth(t.Year, t.Month)) return false;
  return t.Hour >= 0 && t.Hour < 24 && t.Minute >= 0 && t.Minute < 60 && t.Second >= 0 && t.Second < 60 &&
         t.MSec >= 0 && t.MSec < 1000;
}

std::optional<double> EncodeDateTime(const TCivilTime& t) {
  if (!IsValidCivilTime(t)) return std::nullopt;
  // The time of day is computed in milliseconds and divided once, so that the same
  // civil time always gives the same double.
  const double time = (t.Hour * 3600000.0 + t.Minute * 60000.0 + t.Second * 1000.0 + t.MSec) / 86400000.0;
  const double date = static_cast<double>(DaysFromEpoch(t.Year, t.Month, t.Day));
  // Before 1899-12-30 the fraction counts away from zero, as usual for these doubles.
  return date < 0 ? date - time : date + time;
}

bool IsValidDateTime(double dt) {
  // A whole day inside the range stays inside whatever the rounding of its milliseconds: only
  // the first and the last day need the split.
  if (IsSurelyValidDateTime(dt)) return true;
  long days;
  long long ms;
  return SplitDateTime(dt, days, ms);
}

TCivilTime DecodeDateTime(double dt) {
  TCivilTime t;
  long days;
  long long ms;
  if (!SplitDateTime(dt, days, ms)) return t;
  CivilFromDays(days + kEpochOffset, t.Year, t.Month, t.Day);
  t.Hour = static_cast<int>(ms / 3600000);
  t.Minute = static_cast<int>(ms / 60000 % 60);
  t.Second = static_cast<int>(ms / 1000 % 60);
  t.MSec = static_cast<int>(ms % 1000);
  return t;
}

std::string FormatDateTime(double dt) {
  if (!IsValidDateTime(dt)) return {};
  const TCivilTime t = DecodeDateTime(dt);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
  return buf;
}

std::string FormatDateTimeCompact(double dt) {
  if (!IsValidDateTime(dt)) return {};
  const TCivilTime t = DecodeDateTime(dt);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d_%02d%02d%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
  return buf;
}

std::optional<double> ParseDateTime(const std::string& text) {
  TCivilTime t;
  int used = -1;
  // Either the date alone or date and time; anything left over means the text is not a time.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &t.Year, &t.Month, &t.Day, &t.Hour, &t.Minute, &t.Second,
                  &used) == 6 &&
      used == static_cast<int>(text.size()))
    return EncodeDateTime(t);
  t = TCivilTime{};
  used = -1;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &t.Year, &t.Month, &t.Day, &used) == 3 &&
      used == static_cast<int>(text.size())) {
    t.Hour = t.Minute = t.Second = 0;
    return EncodeDateTime(t);
  }
  return std::nullopt;
}

TCivilTime LocalNow() {
  std::timespec ts{};
  std::timespec_get(&ts, TIME_UTC);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  TCivilTime t;
  t.Year = tm.tm_year + 1900;
  t.Month = tm.tm_mon + 1;
  t.Day = tm.tm_mday;
  t.Hour = tm.tm_hour;
  t.Minute = tm.tm_min;
  t.Second = tm.tm_sec;
  t.MSec = static_cast<int>(ts.tv_nsec / 1000000);
  return t;
}

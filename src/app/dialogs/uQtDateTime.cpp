/*
 * Converts between QDateTime and the program's date-time doubles in local time, through the
 * civil-time encoder and decoder.
 */
#include "uQtDateTime.h"

#include "uDateTime.h"

double DateTimeOf(const QDateTime& t) {
  if (!t.isValid()) return 0;
  const QDate d = t.date();
  const QTime c = t.time();
  return EncodeDateTime({d.year(), d.month(), d.day(), c.hour(), c.minute(), c.second(), c.msec()}).value_or(0);
}

QDateTime QDateTimeOf(double dateTime) {
  const TCivilTime c = DecodeDateTime(dateTime);
  // No time spec is passed, so the result is in local time.
  return QDateTime(QDate(c.Year, c.Month, c.Day), QTime(c.Hour, c.Minute, c.Second, c.MSec));
}

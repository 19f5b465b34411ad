#pragma once

#include <QDateTime>

/// Date-time double (days since 1899-12-30, local civil time) of a date and time; the zero moment
/// for an invalid one.
double DateTimeOf(const QDateTime& t);

/// Local date and time of a date-time double (milliseconds kept).
QDateTime QDateTimeOf(double dateTime);

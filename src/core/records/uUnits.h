#pragma once

/// Value rounded to one decimal the way the "#0.0" number pattern rounds it (halves away from zero).
double RoundTo1Decimal(double v);

/// Fahrenheit of a Celsius temperature, rounded to one decimal.
double FahrenheitOf(double tempC);

/// Dew point (degrees Celsius) of a temperature and a relative humidity, rounded to one decimal;
/// NaN when the humidity is not above 0 (it has no value then).
double DewPointOf(double tempC, double humidity);

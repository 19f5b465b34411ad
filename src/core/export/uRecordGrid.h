#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "uAnalyRec.h"

class TLangIniObj;

/// Number of columns of the record grid.
inline constexpr std::size_t kGridColumns = 7;

/// One row of the record grid: number, time, °C, %RH, pressure, dew point, °F.
using TGridRow = std::array<std::string, kGridColumns>;

/// A measured value as "#0.0": at least one integer digit, exactly one decimal, halves rounded
/// away from zero; a value without a number gives an empty text.
std::string FormatValue(double value, char decimalSeparator = '.');

/// Most bytes PutValue writes: every digit of the largest double, sign, separator and decimal.
inline constexpr std::size_t kMaxValueChars = 320;

/// Below this size the tenths of a value and their rounding are exact in doubles and 64-bit
/// integers (value × 10 and its tenths stay far under 2^50).
inline constexpr double kPlainTenthsLimit = 1e13;

/// The tenths "#0.0" shows for |value| < kPlainTenthsLimit: value × 10 rounded half away from zero,
/// a product within 1e-9 (relative beyond 1) of a half rounded away from zero as well, because the
/// decimal form printed as x.x5 is a half even when its binary form lies just below it. This is
/// RoundTo1Decimal step by step, with a conversion in place of trunc and round.
inline long long PlainTenths(double value) {
  const double y = value * 10.0;
  const long long whole = static_cast<long long>(y);  // toward zero
  const double frac = std::fabs(y - static_cast<double>(whole));
  if (frac == 0) return whole;
  const double nearHalf = 1e-9 * std::max(1.0, std::fabs(y));
  if (frac >= 0.5 || std::fabs(frac - 0.5) < nearHalf) return y < 0 ? whole - 1 : whole + 1;
  return whole;
}

/// Tenths written as "#0.0" at out; returns the end.
inline char* PutTenths(char* out, long long tenths, char decimalSeparator) {
  const unsigned long long mag = static_cast<unsigned long long>(tenths < 0 ? -tenths : tenths);
  if (tenths < 0) *out++ = '-';
  // The whole part's digits from its last one backwards, then the separator and the decimal.
  unsigned long long whole = mag / 10;
  int digits = 1;
  for (unsigned long long w = whole; w >= 10; w /= 10) ++digits;
  char* p = out + digits;
  do {
    *--p = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  out += digits;
  *out++ = decimalSeparator;
  *out++ = static_cast<char>('0' + mag % 10);
  return out;
}

/// PutValue of a value of kPlainTenthsLimit or more, infinite or without a number.
char* PutValueBeyondPlainTenths(char* out, double value, char decimalSeparator);

/// FormatValue's text written at out, which has room for kMaxValueChars bytes; returns its end.
///
/// Tenths are worked out with plain double and integer arithmetic, giving the same digits as the
/// rounding of the decimal form (RoundTo1Decimal) without a call into the maths library; inline,
/// as the exports write five values a row.
inline char* PutValue(char* out, double value, char decimalSeparator) {
  if (std::fabs(value) < kPlainTenthsLimit)  // every measurement; false for NaN
    return PutTenths(out, PlainTenths(value), decimalSeparator);
  return PutValueBeyondPlainTenths(out, value, decimalSeparator);
}

/// Writes date-time doubles as "yyyy-MM-dd hh:mm:ss" (rounded to the millisecond as
/// DecodeDateTime rounds), working the civil date out only when the day changes: consecutive
/// measurements mostly share their day.
class TGridTimeWriter {
 public:
  /// The 19 characters of dt at out, or nothing for a time that is not valid; returns the end.
  char* Put(char* out, double dt);

 private:
  long FDay = LONG_MIN;  ///< the day FDate shows
  char FDate[10] = {};   ///< "yyyy-MM-dd" of FDay
};

/// Header row of the record grid: the number column by language code ("序号", "序號", "  NO.",
/// empty for other codes), the others from the language table's grid captions.
TGridRow GridHeaderOf(const TLangIniObj& lang, int langCode);

/// The texts of the record grid over the records on display, produced row by row on demand.
///
/// With N records shown the grid has N + 2 rows: the header, one row per shown record in the
/// order of Values ("  " + its number counted from 1, "yyyy-MM-dd hh:mm:ss" or empty for a time
/// that is not valid, five values with pressure before dew point), and an empty spare row. The grid refers to values
/// and positions; both must outlive it.
class TRecordGridTexts {
 public:
  /// A grid over values[positions[k]] for the shown records k.
  TRecordGridTexts(const std::vector<TAnalyValueRec>& values, std::span<const uint32_t> positions, TGridRow header,
                   char decimalSeparator = '.');

  /// N + 2.
  std::size_t RowCount() const { return FPositions.size() + 2; }
  /// Always 7.
  std::size_t ColCount() const { return kGridColumns; }
  /// Number of record rows (N).
  std::size_t RecordRows() const { return FPositions.size(); }
  /// The texts of one row (0 is the header; N + 1 and beyond are empty).
  TGridRow Row(std::size_t row) const;
  /// Row into an existing row, reusing its texts' storage (for writers that go through every row).
  void RowInto(std::size_t row, TGridRow& out) const;
  /// The text of one cell.
  std::string Cell(std::size_t row, std::size_t col) const;

  /// The measurements the grid refers to.
  const std::vector<TAnalyValueRec>& Values() const { return FValues; }
  /// The position in Values of each record row (row k + 1 shows Values()[Positions()[k]]).
  std::span<const uint32_t> Positions() const { return FPositions; }
  /// Row 0.
  const TGridRow& Header() const { return FHeader; }
  /// The decimal separator of the values.
  char DecimalSeparator() const { return FDecimalSeparator; }

 private:
  const std::vector<TAnalyValueRec>& FValues;
  std::span<const uint32_t> FPositions;
  TGridRow FHeader;
  char FDecimalSeparator;
};

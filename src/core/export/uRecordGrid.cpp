/*
 * Turns measurement records into the seven texts of each grid row: the row number, a "yyyy-MM-dd
 * hh:mm:ss" time and five values as "#0.0". TRecordGridTexts finds a row's record through its
 * positions and fills the row's strings from stack buffers written by TGridTimeWriter and
 * FormatValueInto.
 */
#include "uRecordGrid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "uDateTimeParts.h"
#include "uLangIniObj.h"
#include "uUnits.h"

namespace {

// Writes exactly count digits, last one first, padding with zeros: year 987 with count 4 gives
// "0987".
void PutDigits(char* out, long long value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// Two digits of a number from 0 to 99 from a table: times write three of them a row.
void PutTwoDigits(char* out, long long value) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839404142434445464748495"
      "05152535455565758596061626364656667686970717273747576777879808182838485868788899091929394959697989"
      "9";
  out[0] = kPairs[2 * value];
  out[1] = kPairs[2 * value + 1];
}

}  // namespace

char* PutValueBeyondPlainTenths(char* out, double value, char decimalSeparator) {
  // Only NaN differs from itself; it writes nothing, so its text is empty.
  if (value != value) return out;
  if (std::isinf(value)) {
    const std::string_view text = value < 0 ? "-INF" : "INF";
    return std::copy(text.begin(), text.end(), out);
  }
  if (std::fabs(value) >= 1e15) {  // beyond exact tenths in 64 bits
    // to_chars with one fixed decimal always ends in '.' and that decimal, so end[-2] is the point
    // the separator replaces: 1e15 gives "1000000000000000.0".
    char* const end = std::to_chars(out, out + kMaxValueChars, value, std::chars_format::fixed, 1).ptr;
    end[-2] = decimalSeparator;
    return end;
  }
  return PutTenths(out, std::llround(RoundTo1Decimal(value) * 10.0), decimalSeparator);
}

char* TGridTimeWriter::Put(char* out, double dt) {
  long day;
  long long ms;
  if (!SplitDateTime(dt, day, ms)) return out;
  // FDay starts at LONG_MIN, so the first call always fills FDate; later calls reuse it while the
  // day stays the same.
  if (day != FDay) {
    int year, month, dayOfMonth;
    CivilDateOfDays(day, year, month, dayOfMonth);
    PutDigits(FDate, year, 4);
    FDate[4] = '-';
    PutDigits(FDate + 5, month, 2);
    FDate[7] = '-';
    PutDigits(FDate + 8, dayOfMonth, 2);
    FDay = day;
  }
  std::copy(FDate, FDate + 10, out);
  out[10] = ' ';
  // For ms = 45296789 the seconds are 45296, giving hours 12, minutes 754 % 60 = 34 and seconds
  // 56: "12:34:56".
  const long long seconds = ms / 1000;
  PutTwoDigits(out + 11, seconds / 3600);
  out[13] = ':';
  PutTwoDigits(out + 14, seconds / 60 % 60);
  out[16] = ':';
  PutTwoDigits(out + 17, seconds % 60);
  return out + 19;
}

namespace {

void FormatValueInto(double value, char decimalSeparator, std::string& s) {
  char buf[kMaxValueChars];
  s.assign(buf, PutValue(buf, value, decimalSeparator));
}

}  // namespace

std::string FormatValue(double value, char decimalSeparator) {
  std::string s;
  FormatValueInto(value, decimalSeparator, s);
  return s;
}

TGridRow GridHeaderOf(const TLangIniObj& lang, int langCode) {
  std::string number;
  if (langCode == 2052)
    number = "序号";
  else if (langCode == 1028)
    number = "序號";
  else
    number = "  NO.";  // English for every other code
  return {number, lang.Datecol, lang.Ccol, lang.RHcol, lang.mpacol, lang.DPcol, lang.Fcol};
}

TRecordGridTexts::TRecordGridTexts(const std::vector<TAnalyValueRec>& values, std::span<const uint32_t> positions,
                                   TGridRow header, char decimalSeparator)
    : FValues(values), FPositions(positions), FHeader(std::move(header)), FDecimalSeparator(decimalSeparator) {}

TGridRow TRecordGridTexts::Row(std::size_t row) const {
  TGridRow out;
  RowInto(row, out);
  return out;
}

void TRecordGridTexts::RowInto(std::size_t row, TGridRow& out) const {
  if (row == 0) {
    out = FHeader;
    return;
  }
  // Row N + 1, the spare row, and any row beyond it get every cell emptied.
  if (row > FPositions.size()) {
    for (auto& cell : out) cell.clear();
    return;
  }
  const TAnalyValueRec& r = FValues[FPositions[row - 1]];
  // Two spaces lead the number and to_chars writes row after them: row 12 gives "  12".
  char buf[24] = {' ', ' '};
  out[0].assign(buf, std::to_chars(buf + 2, buf + sizeof buf, row).ptr);
  char time[19];
  // For an invalid time Put returns time itself, so the cell becomes empty.
  out[1].assign(time, TGridTimeWriter().Put(time, r.DateTime));
  FormatValueInto(r.TempC, FDecimalSeparator, out[2]);
  FormatValueInto(r.Humidity, FDecimalSeparator, out[3]);
  FormatValueInto(r.Pressure, FDecimalSeparator, out[4]);
  FormatValueInto(r.DewPoint, FDecimalSeparator, out[5]);
  FormatValueInto(r.TempF, FDecimalSeparator, out[6]);
}

std::string TRecordGridTexts::Cell(std::size_t row, std::size_t col) const {
  // Columns past the seventh give an empty text; otherwise the whole row is formatted for one
  // cell.
  if (col >= kGridColumns) return {};
  return Row(row)[col];
}

#include "uRecordGrid.h"

#include <charconv>
#include <cmath>

#include "uComPortBasic.h"
#include "uDateTime.h"
#include "uLangIniObj.h"

namespace {

void PutDigits(char* out, int value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// "yyyy-MM-dd hh:mm:ss" written digit by digit into a reused text: the export formats millions.
// A time that is not valid is shown like a value without a number: an empty cell.
void FormatGridTime(double dt, std::string& s) {
  if (!IsValidDateTime(dt)) {
    s.clear();
    return;
  }
  const TCivilTime t = DecodeDateTime(dt);
  s.assign(19, ' ');
  PutDigits(&s[0], t.Year, 4);
  s[4] = '-';
  PutDigits(&s[5], t.Month, 2);
  s[7] = '-';
  PutDigits(&s[8], t.Day, 2);
  PutDigits(&s[11], t.Hour, 2);
  s[13] = ':';
  PutDigits(&s[14], t.Minute, 2);
  s[16] = ':';
  PutDigits(&s[17], t.Second, 2);
}

void FormatValueInto(double value, char decimalSeparator, std::string& s) {
  s.clear();
  if (std::isnan(value)) return;
  if (std::isinf(value)) {
    s = value < 0 ? "-INF" : "INF";
    return;
  }
  char buf[400];
  if (std::fabs(value) >= 1e15) {  // beyond exact tenths in 64 bits
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    s.assign(buf, res.ptr);
    s[s.size() - 2] = decimalSeparator;
    return;
  }
  const long long tenths = std::llround(RoundTo1Decimal(value) * 10.0);
  const unsigned long long mag = static_cast<unsigned long long>(tenths < 0 ? -tenths : tenths);
  char* p = buf;
  if (tenths < 0) *p++ = '-';
  p = std::to_chars(p, buf + sizeof buf, mag / 10).ptr;
  *p++ = decimalSeparator;
  *p++ = static_cast<char>('0' + mag % 10);
  s.assign(buf, p);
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
  else if (langCode == 1033)
    number = "  NO.";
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
  if (row > FPositions.size()) {
    for (auto& cell : out) cell.clear();
    return;
  }
  const TAnalyValueRec& r = FValues[FPositions[row - 1]];
  char buf[24] = {' ', ' '};
  out[0].assign(buf, std::to_chars(buf + 2, buf + sizeof buf, row).ptr);
  FormatGridTime(r.DateTime, out[1]);
  FormatValueInto(r.TempC, FDecimalSeparator, out[2]);
  FormatValueInto(r.Humidity, FDecimalSeparator, out[3]);
  FormatValueInto(r.Pressure, FDecimalSeparator, out[4]);
  FormatValueInto(r.DewPoint, FDecimalSeparator, out[5]);
  FormatValueInto(r.TempF, FDecimalSeparator, out[6]);
}

std::string TRecordGridTexts::Cell(std::size_t row, std::size_t col) const {
  if (col >= kGridColumns) return {};
  return Row(row)[col];
}

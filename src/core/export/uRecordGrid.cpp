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

// "yyyy-MM-dd hh:mm:ss" written digit by digit: the export formats millions of these.
std::string FormatGridTime(double dt) {
  const TCivilTime t = DecodeDateTime(dt);
  if (t.Year < 0 || t.Year > 9999) return FormatDateTime(dt);
  std::string s(19, ' ');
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
  return s;
}

}  // namespace

std::string FormatValue(double value, char decimalSeparator) {
  if (std::isnan(value)) return {};
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buf[64];
  if (std::fabs(value) >= 1e15) {  // beyond exact tenths in 64 bits
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    std::string s(buf, res.ptr);
    s[s.size() - 2] = decimalSeparator;
    return s;
  }
  const long long tenths = std::llround(RoundTo1Decimal(value) * 10.0);
  const unsigned long long mag = static_cast<unsigned long long>(tenths < 0 ? -tenths : tenths);
  std::string s;
  if (tenths < 0) s += '-';
  const auto res = std::to_chars(buf, buf + sizeof buf, mag / 10);
  s.append(buf, res.ptr);
  s += decimalSeparator;
  s += static_cast<char>('0' + mag % 10);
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
  if (row == 0) return FHeader;
  if (row > FPositions.size()) return {};
  const TAnalyValueRec& r = FValues[FPositions[row - 1]];
  return {"  " + std::to_string(row),
          FormatGridTime(r.DateTime),
          FormatValue(r.TempC, FDecimalSeparator),
          FormatValue(r.Humidity, FDecimalSeparator),
          FormatValue(r.Pressure, FDecimalSeparator),
          FormatValue(r.DewPoint, FDecimalSeparator),
          FormatValue(r.TempF, FDecimalSeparator)};
}

std::string TRecordGridTexts::Cell(std::size_t row, std::size_t col) const {
  if (col >= kGridColumns) return {};
  return Row(row)[col];
}

/*
 * Builds a chart's title, summary line and padded statistics rows from a record set's figures and
 * the language texts. Each of the five quantities gets a row of four fields. Each field is cut or
 * padded to a fixed width in code points, and each row is appended to the subtitle.
 */
#include "uChartTitles.h"

#include "uDateTime.h"
#include "uLangIniObj.h"
#include "uSafeFormat.h"
#include "uUtf8.h"

namespace {

std::string TimeOrEmpty(double dt, bool zero) {
  return zero ? std::string() : FormatDateTime(dt);
}

}  // namespace

// Width counts code points, not bytes. With n = 3, "héllo" becomes "hél" and "ab" becomes "ab ".
std::string PadRightCut(std::string_view text, int n) {
  const std::u32string cps = Utf8ToCodePoints(text);
  const std::size_t w = n < 0 ? 0 : static_cast<std::size_t>(n);
  if (cps.size() > w) return CodePointsToUtf8(std::u32string_view(cps).substr(0, w));
  return std::string(text) + std::string(w - cps.size(), ' ');
}

TChartTitles UpdateTitles(const TAnalyRec& rec, const std::string& currentName, const TLangIniObj& lang, int langCode,
                          char decimalSeparator, const TNoValueStats& noValue) {
  TChartTitles out;
  out.Title = SafeFormat(lang.ChartCap, {rec.DeviceName}, decimalSeparator) + "(" + currentName + ")";

  // If either end lies in the year 1899, both times are left empty, not just that one.
  const bool zero = DecodeDateTime(rec.FirstTime).Year == 1899 || DecodeDateTime(rec.LastTime).Year == 1899;
  out.Summary = SafeFormat(
      lang.ChartSubTitleA,
      {std::to_string(rec.Count), TimeOrEmpty(rec.FirstTime, zero), TimeOrEmpty(rec.LastTime, zero)}, decimalSeparator);
  out.Subtitle = out.Summary;

  int w = 0, v = 0;
  if (langCode == 1028 || langCode == 2052) {
    w = 20;
    v = 15;
  } else {
    // English widths for every other code: a width of nothing would blank the rows.
    w = 30;
    v = 20;
  }
  struct TLine {
    const std::string* Name;
    int First;  // index of the quantity's maximum in Stats
  };
  const TLine lines[] = {{&lang.ChartSubTitleB, sqTemp},
                         {&lang.ChartSubTitleC, sqHumidity},
                         {&lang.ChartSubTitleE, sqPressure},
                         {&lang.ChartSubTitleD, sqDewPoint},
                         {&lang.ChartSubTitleF, sqTempF}};
  for (const TLine& l : lines) {
    // A text in place of the number fills the placeholder's width with the empty value.
    const auto value = [&](int i) { return noValue.Of(l.First) ? TFmtArg(std::string()) : TFmtArg(rec.Stats[i]); };
    // l.First + 1 and l.First + 2 address the minimum and the average, which follow the quantity's
    // maximum in Stats.
    const std::array<std::string, 4> row = {
        PadRightCut(*l.Name, w), PadRightCut(SafeFormat(lang.maxValue, {value(l.First)}, decimalSeparator), v),
        PadRightCut(SafeFormat(lang.minValue, {value(l.First + 1)}, decimalSeparator), v),
        PadRightCut(SafeFormat(lang.avgValue, {value(l.First + 2)}, decimalSeparator), v)};
    // Each row starts a new line with CRLF, so the subtitle has six lines: the summary plus one
    // per quantity.
    out.Subtitle += "\r\n";
    for (const std::string& field : row) out.Subtitle += field;
    out.Rows.push_back(row);
  }
  return out;
}

#include "uChartSeries.h"

#include "uDateTime.h"
#include "uRecordGrid.h"

TSeriesStates SeriesStatesForModel(int model, const TSeriesStates& current) {
  switch (model) {
    case 0:
      return {true, false, false, false, true};
    case 1:
      return {true, true, true, false, true};
    default:
      return current;
  }
}

bool AllSeriesChecked(const TSeriesStates& checked) {
  for (bool c : checked)
    if (!c) return false;
  return true;
}

TCursorReadout CursorReadout(const TAnalyValueRec& r, double shownTime, const TSeriesStates& on,
                             const TSeriesStates& checked, char decimalSeparator) {
  static const char* const kUnits[kSeriesCount] = {"°C", "%RH  ", "Dp  ", "hPa ", "°F"};
  std::array<std::string, kSeriesCount> texts;
  for (int s = 0; s < kSeriesCount; ++s)
    if (on[s]) texts[s] = FormatValue(SeriesValue(r, s), decimalSeparator) + kUnits[s];
  TCursorReadout out;
  out.Date = FormatDateTime(shownTime);
  // The status bar and the tip both follow the tool bar's order: pressure before dew point.
  for (int s : {csTempC, csHumidity, csPressure, csDewPoint, csTempF}) {
    out.Data += texts[s];
    if (checked[s]) out.TipLines.push_back(texts[s]);
  }
  return out;
}

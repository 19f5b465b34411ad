#include "uShownRecords.h"

void TShownRecords::Clear() {
  Positions.clear();
  ShownTimes.clear();
  TenthsTempC.clear();
  TenthsHumidity.clear();
  TenthsPressure.clear();
  TenthsDewPoint.clear();
  TenthsTempF.clear();
}

void TShownRecords::Fill(const std::vector<TAnalyValueRec>& values, const TTimeFilter& filter) {
  Clear();
  const std::size_t n = values.size();
  if (!filter.FilterActive) {
    Positions.resize(n);
    for (std::size_t i = 0; i < n; ++i) Positions[i] = static_cast<uint32_t>(i);
    return;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (filter.Passes(values[i].DateTime)) Positions.push_back(static_cast<uint32_t>(i));
}

void TShownRecords::FillChartArrays(const std::vector<TAnalyValueRec>& values) {
  const std::size_t n = Positions.size();
  ShownTimes.resize(n);
  TenthsTempC.resize(n);
  TenthsHumidity.resize(n);
  TenthsPressure.resize(n);
  TenthsDewPoint.resize(n);
  TenthsTempF.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    const TAnalyValueRec& r = values[Positions[k]];
    ShownTimes[k] = r.DateTime;
    TenthsTempC[k] = TenthsOf(r.TempC);
    TenthsHumidity[k] = TenthsOf(r.Humidity);
    TenthsPressure[k] = TenthsOf(r.Pressure);
    TenthsDewPoint[k] = TenthsOf(r.DewPoint);
    TenthsTempF[k] = TenthsOf(r.TempF);
  }
}

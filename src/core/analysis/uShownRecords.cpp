#include "uShownRecords.h"

#include <cmath>

int32_t TenthsOf(double value) {
  if (std::isnan(value)) return kNoTenths;
  const double t = std::trunc(value * 10.0);
  // kNoTenths stays reserved for "no value".
  if (t <= static_cast<double>(kNoTenths)) return kNoTenths + 1;
  if (t >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(t);
}

void TShownRecords::Clear() {
  Positions.clear();
  ShownTimes.clear();
  TenthsTempC.clear();
  TenthsHumidity.clear();
  TenthsPressure.clear();
  TenthsDewPoint.clear();
  TenthsTempF.clear();
}

void TShownRecords::AddRecord(const std::vector<TAnalyValueRec>& values, std::size_t i) {
  const TAnalyValueRec& r = values[i];
  Positions.push_back(static_cast<uint32_t>(i));
  ShownTimes.push_back(r.DateTime);
  TenthsTempC.push_back(TenthsOf(r.TempC));
  TenthsHumidity.push_back(TenthsOf(r.Humidity));
  TenthsPressure.push_back(TenthsOf(r.Pressure));
  TenthsDewPoint.push_back(TenthsOf(r.DewPoint));
  TenthsTempF.push_back(TenthsOf(r.TempF));
}

void TShownRecords::Fill(const std::vector<TAnalyValueRec>& values, const TTimeFilter& filter) {
  Clear();
  if (!filter.FilterActive) {
    const std::size_t n = values.size();
    Positions.reserve(n);
    ShownTimes.reserve(n);
    for (auto* a : {&TenthsTempC, &TenthsHumidity, &TenthsPressure, &TenthsDewPoint, &TenthsTempF}) a->reserve(n);
  }
  for (std::size_t i = 0; i < values.size(); ++i)
    if (filter.Passes(values[i].DateTime)) AddRecord(values, i);
}

/*
 * Fills Positions with the indices of the records that pass a time filter, or with every index
 * when the filter is off.
 */
#include "uShownRecords.h"

void TShownRecords::Clear() {
  Positions.clear();
}

void TShownRecords::Fill(const std::vector<TAnalyValueRec>& values, const TTimeFilter& filter) {
  Clear();
  const std::size_t n = values.size();
  if (!filter.FilterActive) {
    Positions.resize(n);
    for (std::size_t i = 0; i < n; ++i) Positions[i] = static_cast<uint32_t>(i);
    return;
  }
  // Indices stay in ascending order.
  for (std::size_t i = 0; i < n; ++i)
    if (filter.Passes(values[i].DateTime)) Positions.push_back(static_cast<uint32_t>(i));
}

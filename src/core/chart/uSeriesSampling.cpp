#include "uSeriesSampling.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "uValuePair.h"

namespace {

// One series' points of the current pixel column and the line built so far.
class TLineBuilder {
 public:
  explicit TLineBuilder(TSampledLine& line) : FLine(line) {}

  // One record; order is its position (the records come in ascending order).
  void Add(TLinePoint p, std::size_t order) {
    if (!HasValue(p.Y)) {
      Flush();
      EndRun();
      return;
    }
    if (FCount == 0) {
      FFirst = FMin = FMax = FLast = p;
      FFirstAt = FMinAt = FMaxAt = FLastAt = order;
      FCount = 1;
      return;
    }
    FLast = p;
    FLastAt = order;
    ++FCount;
    if (p.Y < FMin.Y) {
      FMin = p;
      FMinAt = order;
    } else if (p.Y > FMax.Y) {
      FMax = p;
      FMaxAt = order;
    }
  }

  // count records without a gap, summarised: as Add for each of them.
  void AddSummary(TLinePoint first, TLinePoint min, TLinePoint max, TLinePoint last, std::size_t firstAt,
                  std::size_t minAt, std::size_t maxAt, std::size_t lastAt, std::size_t count) {
    if (FCount == 0) {
      FFirst = first;
      FFirstAt = firstAt;
      FMin = min;
      FMinAt = minAt;
      FMax = max;
      FMaxAt = maxAt;
    } else {
      if (min.Y < FMin.Y) {
        FMin = min;
        FMinAt = minAt;
      }
      if (max.Y > FMax.Y) {
        FMax = max;
        FMaxAt = maxAt;
      }
    }
    FLast = last;
    FLastAt = lastAt;
    FCount += count;
  }

  // Writes the column's points: first, minimum and maximum in their order, last.
  void Flush() {
    if (FCount == 0) return;
    std::vector<TLinePoint>& p = FLine.Points;
    p.push_back(FFirst);
    if (FCount > 1) {
      const bool minInside = FMinAt != FFirstAt && FMinAt != FLastAt;
      const bool maxInside = FMaxAt != FFirstAt && FMaxAt != FLastAt;
      if (minInside && maxInside) {
        p.push_back(FMinAt < FMaxAt ? FMin : FMax);
        p.push_back(FMinAt < FMaxAt ? FMax : FMin);
      } else if (minInside) {
        p.push_back(FMin);
      } else if (maxInside) {
        p.push_back(FMax);
      }
      p.push_back(FLast);
    }
    FCount = 0;
  }

  void EndRun() {
    const std::size_t n = FLine.Points.size();
    if (n > 0 && (FLine.RunEnds.empty() || FLine.RunEnds.back() != n)) FLine.RunEnds.push_back(n);
  }

 private:
  TSampledLine& FLine;
  std::size_t FCount = 0;
  TLinePoint FFirst, FMin, FMax, FLast;
  std::size_t FFirstAt = 0, FMinAt = 0, FMaxAt = 0, FLastAt = 0;
};

// Pixels beyond this distance are off any screen; the bound keeps floor() well defined.
constexpr double kFarPixel = 1e9;

}  // namespace

void TSampledLine::Clear() {
  Points.clear();
  RunEnds.clear();
}

void TSeriesSampler::Clear() {
  FValues = {};
  FPositions = {};
  FSummarised = 0;
  for (auto& b : FBlocks) b.clear();
}

void TSeriesSampler::Reset(std::span<const TAnalyValueRec> values, std::span<const uint32_t> positions) {
  Begin(values, positions);
  SummariseBlocks(0, Blocks());
  CompleteSummary();
}

void TSeriesSampler::Begin(std::span<const TAnalyValueRec> values, std::span<const uint32_t> positions) {
  FValues = values;
  // Positions past the end of values (there are none in a consistent view) are not drawn.
  const auto valid = std::lower_bound(positions.begin(), positions.end(),
                                      static_cast<uint32_t>(std::min<std::size_t>(values.size(), UINT32_MAX)));
  FPositions = positions.first(static_cast<std::size_t>(valid - positions.begin()));
  FSummarised = 0;
  const std::size_t blocks = FPositions.size() / kBlock;  // a partial block at the end is read record by record
  for (auto& b : FBlocks) b.resize(blocks);
}

void TSeriesSampler::CompleteSummary() {
  FSummarised = Blocks();
}

void TSeriesSampler::SummariseBlocks(std::size_t first, std::size_t end) {
  static_assert(kSeriesCount == 5 && kSeriesField[csTempC] == &TAnalyValueRec::TempC &&
                    kSeriesField[csHumidity] == &TAnalyValueRec::Humidity &&
                    kSeriesField[csDewPoint] == &TAnalyValueRec::DewPoint &&
                    kSeriesField[csPressure] == &TAnalyValueRec::Pressure &&
                    kSeriesField[csTempF] == &TAnalyValueRec::TempF,
                "the extremes below are sought field by field in the series' order");
  static_assert(offsetof(TAnalyValueRec, Humidity) == offsetof(TAnalyValueRec, TempC) + sizeof(double) &&
                    offsetof(TAnalyValueRec, DewPoint) == offsetof(TAnalyValueRec, Pressure) + sizeof(double),
                "the pairs below are neighbouring fields");
  const std::span<const TAnalyValueRec> values = FValues;
  end = std::min(end, Blocks());
  for (std::size_t b = first; b < end; ++b) {
    const uint32_t* pos = FPositions.data() + b * kBlock;
    // The extremes of the five quantities and the first record holding each, record by record in
    // running values of their own: no branch (the noise of real values defeats the prediction of
    // "a new extreme?"). Neighbouring fields go in pairs, one instruction for two quantities; a
    // record's place in the block rides along as a double. A value without a number turns the
    // running sum into one without a number too.
    const TAnalyValueRec& r0 = values[pos[0]];
    TValuePair minCH = ValuePairAt(&r0.TempC), maxCH = minCH, minPD = ValuePairAt(&r0.Pressure), maxPD = minPD;
    TValuePair minAtCH{}, maxAtCH{}, minAtPD{}, maxAtPD{};
    double minF = r0.TempF, maxF = minF, minAtF = 0, maxAtF = 0;
    TValuePair gapsPairs = (minCH - minCH) + (minPD - minPD);
    double gapsF = minF - minF;
    for (std::size_t i = 1; i < kBlock; ++i) {
      const TAnalyValueRec& r = values[pos[i]];
      const TValuePair ch = ValuePairAt(&r.TempC), pd = ValuePairAt(&r.Pressure);
      const double at = static_cast<double>(i);
      const TValuePair atPair{at, at};
      // Strictly beyond: of equal extremes the first is kept.
      minAtCH = ch < minCH ? atPair : minAtCH;
      minCH = ch < minCH ? ch : minCH;
      maxAtCH = ch > maxCH ? atPair : maxAtCH;
      maxCH = ch > maxCH ? ch : maxCH;
      minAtPD = pd < minPD ? atPair : minAtPD;
      minPD = pd < minPD ? pd : minPD;
      maxAtPD = pd > maxPD ? atPair : maxAtPD;
      maxPD = pd > maxPD ? pd : maxPD;
      minAtF = r.TempF < minF ? at : minAtF;
      minF = r.TempF < minF ? r.TempF : minF;
      maxAtF = r.TempF > maxF ? at : maxAtF;
      maxF = r.TempF > maxF ? r.TempF : maxF;
      gapsPairs += (ch - ch) + (pd - pd);
      gapsF += r.TempF - r.TempF;
    }
    const double gaps = gapsPairs[0] + gapsPairs[1] + gapsF;
    // In the series' order: °C, %RH, dew point, hPa, °F.
    const std::array<double, kSeriesCount> min{minCH[0], minCH[1], minPD[1], minPD[0], minF};
    const std::array<double, kSeriesCount> max{maxCH[0], maxCH[1], maxPD[1], maxPD[0], maxF};
    const std::array<double, kSeriesCount> minAt{minAtCH[0], minAtCH[1], minAtPD[1], minAtPD[0], minAtF};
    const std::array<double, kSeriesCount> maxAt{maxAtCH[0], maxAtCH[1], maxAtPD[1], maxAtPD[0], maxAtF};
    for (std::size_t s = 0; s < kSeriesCount; ++s) {
      const double TAnalyValueRec::*field = kSeriesField[s];
      TBlock& bl = FBlocks[s][b];
      bl.First = values[pos[0]].*field;
      bl.FirstPos = pos[0];
      bl.Last = values[pos[kBlock - 1]].*field;
      bl.LastPos = pos[kBlock - 1];
      bl.Gap = false;
      if (!HasValue(gaps))
        for (std::size_t i = 0; i < kBlock && !bl.Gap; ++i) bl.Gap = !HasValue(values[pos[i]].*field);
      if (bl.Gap) continue;  // read record by record: its extremes are not used
      bl.Min = min[s];
      bl.Max = max[s];
      bl.MinPos = pos[static_cast<std::size_t>(minAt[s])];
      bl.MaxPos = pos[static_cast<std::size_t>(maxAt[s])];
    }
  }
}

void TSeriesSampler::Sample(double keyLo, double keyHi, TKeyPixels map, int series, TSampledLine& out) const {
  out.Clear();
  if (FPositions.empty() || !(keyLo <= keyHi) || series < 0 || series >= kSeriesCount) return;
  const std::span<const uint32_t> positions = FPositions;
  const std::span<const TAnalyValueRec> values = FValues;
  const double TAnalyValueRec::*field = kSeriesField[series];
  const std::vector<TBlock>& blocks = FBlocks[static_cast<std::size_t>(series)];

  auto lo = std::lower_bound(positions.begin(), positions.end(), keyLo,
                             [](uint32_t p, double key) { return static_cast<double>(p) < key; });
  auto hi = std::upper_bound(positions.begin(), positions.end(), keyHi,
                             [](double key, uint32_t p) { return key < static_cast<double>(p); });
  if (lo != positions.begin()) --lo;
  if (hi != positions.end()) ++hi;
  const std::size_t kLo = static_cast<std::size_t>(lo - positions.begin());
  const std::size_t kHi = static_cast<std::size_t>(hi - positions.begin());

  auto pixel = [&map](uint32_t pos) { return std::clamp(map(static_cast<double>(pos)), -kFarPixel, kFarPixel); };
  TLineBuilder line(out);
  double column = std::nan("");  // the column of the group being built
  auto enter = [&](double x) {
    const double c = std::floor(x);
    if (c != column) {
      line.Flush();
      column = c;
    }
  };
  for (std::size_t k = kLo; k < kHi;) {
    const std::size_t b = k / kBlock;
    if (k % kBlock == 0 && k + kBlock <= kHi && b < FSummarised && !blocks[b].Gap) {
      const TBlock& bl = blocks[b];
      const double first = pixel(bl.FirstPos), last = pixel(bl.LastPos);
      if (std::fabs(last - first) < 1.0) {
        enter(first);
        line.AddSummary({first, bl.First}, {pixel(bl.MinPos), bl.Min}, {pixel(bl.MaxPos), bl.Max}, {last, bl.Last},
                        bl.FirstPos, bl.MinPos, bl.MaxPos, bl.LastPos, kBlock);
        k += kBlock;
        continue;
      }
    }
    const uint32_t pos = positions[k];
    const double x = pixel(pos);
    enter(x);
    line.Add({x, values[pos].*field}, pos);
    ++k;
  }
  line.Flush();
  line.EndRun();
}

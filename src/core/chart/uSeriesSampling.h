#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "uAnalyRec.h"
#include "uChartSeries.h"

/// A point of a drawn line: X in pixels of the chart, Y in the quantity's own unit.
struct TLinePoint {
  double X = 0;
  double Y = 0;
};

/// One series' line as it is drawn: runs of connected points.
struct TSampledLine {
  std::vector<TLinePoint> Points;
  std::vector<std::size_t> RunEnds;  ///< one past the last point of each run, ascending

  /// Empties the line, keeping its storage.
  void Clear();
};

/// Linear map of a key (a position in Values) to a horizontal pixel.
struct TKeyPixels {
  double Scale = 1;   ///< pixels per key
  double Offset = 0;  ///< pixel of key 0

  /// Pixel of a key.
  double operator()(double key) const { return key * Scale + Offset; }
};

/// Reduces the shown records to the points worth drawing.
///
/// The key of a shown record is its position in the values. For a view (a key range on a pixel
/// map) the records whose key lies in the range take part, and the nearest one outside on each
/// side, so that the lines run out of the view. Consecutive records that fall on one pixel column
/// become at most four points, in their order: the group's first, its minimum and maximum, and its
/// last. A line so covers every value's spread while its length depends on the chart's width, not
/// on the number of records. A value without a number (a dew point without humidity) ends a run:
/// a gap.
///
/// Reset summarises the records once in blocks of kBlock (first, extremes, last, whether a value
/// is missing). A block narrower than a pixel is taken whole into the group of its first record's
/// column, so a view of a million records reads some 16,000 summaries instead of the records; a
/// group may then reach less than a pixel into the next column, which no eye can tell. Wider
/// blocks, blocks with a gap and the view's ends are read record by record, exactly.
class TSeriesSampler {
 public:
  /// Records per block of the summary.
  static constexpr std::size_t kBlock = 64;

  /// Summarises values[positions[k]]; both must stay alive and unchanged until the next Reset or Clear.
  void Reset(std::span<const TAnalyValueRec> values, std::span<const uint32_t> positions);
  /// Reset in steps, while the values are still arriving: Begin, SummariseBlocks over every block
  /// (in any order, on any threads), then CompleteSummary.
  void Begin(std::span<const TAnalyValueRec> values, std::span<const uint32_t> positions);
  /// Number of blocks of the summary: the whole blocks of the positions given to Begin.
  std::size_t Blocks() const { return FBlocks[0].size(); }
  /// Summarises the blocks first .. end - 1 (the values at their positions have arrived). Calls on
  /// blocks that do not overlap may run at the same time.
  void SummariseBlocks(std::size_t first, std::size_t end);
  /// Every block is summarised: Sample takes them from here on (until then it reads every record).
  void CompleteSummary();
  /// Whether the summary is complete (as after Reset).
  bool Summarised() const { return FSummarised == Blocks(); }
  /// The values summarised.
  std::span<const TAnalyValueRec> Values() const { return FValues; }
  /// The positions summarised.
  std::span<const uint32_t> Positions() const { return FPositions; }
  /// No records.
  void Clear();
  /// The line of one series (TChartSeries) for the keys keyLo..keyHi on the pixels of map.
  void Sample(double keyLo, double keyHi, TKeyPixels map, int series, TSampledLine& out) const;

 private:
  // One quantity over one block: first and last value, the extremes, and the records' positions.
  struct TBlock {
    double First = 0, Min = 0, Max = 0, Last = 0;
    uint32_t FirstPos = 0, MinPos = 0, MaxPos = 0, LastPos = 0;
    bool Gap = false;  // a value without a number: the block is read record by record
  };

  std::span<const TAnalyValueRec> FValues;
  std::span<const uint32_t> FPositions;
  std::size_t FSummarised = 0;  // blocks Sample takes: all of them or none
  std::array<std::vector<TBlock>, kSeriesCount> FBlocks;
};

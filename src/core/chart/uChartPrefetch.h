#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "uRecordSetAnalysis.h"
#include "uSeriesSampling.h"
#include "uValuesArrival.h"

/// The chart's summary and statistics of a record set shown whole, worked out on a second core
/// while the set is being read.
///
/// A watcher of the measurements' arrival (TValuesArrival): Begin starts a worker that follows
/// them piece by piece, while each piece is still in the processor's cache: the position of every
/// record (no query), the sampler's blocks and the statistics. Take lends the worker a hand with
/// the pieces it has not reached, then hands the work over; the destructor waits for the worker.
class TChartPrefetch final : public TValuesArrival {
 public:
  /// What the worker made of the measurements: every record shown, summarised and counted.
  struct TResult {
    std::vector<uint32_t> Positions;  ///< 0 .. count - 1
    TSeriesSampler Summary;           ///< summarised over the block of Positions, which moves with the vector
    TShownStats Stats;                ///< StatsOfShown of every record
  };

  /// Nothing begun.
  TChartPrefetch() = default;
  /// Waits for the worker.
  ~TChartPrefetch() override;
  TChartPrefetch(const TChartPrefetch&) = delete;
  TChartPrefetch& operator=(const TChartPrefetch&) = delete;

  /// Starts the worker on count measurements at values.
  void Begin(const TAnalyValueRec* values, std::size_t count) override;
  /// Lets the worker go on to values[0, arrived).
  void Arrived(std::size_t arrived) override;
  /// Stops the worker and waits for it.
  void Abandon() override;

  /// The work on values when it covers them (begun on their block, every one arrived, not
  /// abandoned or taken yet): the pieces the worker has not reached are done here, meanwhile;
  /// nullopt otherwise.
  std::optional<TResult> Take(std::span<const TAnalyValueRec> values);

 private:
  // Records per piece of work: whole blocks of the summary, about 800 KB of measurements.
  static constexpr std::size_t kPiece = 256 * TSeriesSampler::kBlock;
  static constexpr std::size_t kAbandoned = SIZE_MAX;

  void Work();
  bool Prepare();
  void DoPiece(std::size_t piece);
  void Stop();

  const TAnalyValueRec* FValues = nullptr;
  std::size_t FCount = 0;
  std::size_t FPieces = 0;
  std::atomic<std::size_t> FArrived{0};    // measurements arrived, or kAbandoned
  std::atomic<std::size_t> FNextPiece{0};  // the next piece not yet taken by the worker or by Take
  std::atomic<int> FPrepared{0};           // 1: the worker made the positions and the pieces' room; -1: it failed
  std::thread FWorker;
  TResult FResult;
  std::vector<TShownStatsWalk> FPieceStats;  // each piece's statistics, merged in order at the end
};

/*
 * Works out chart positions, sampler block summaries and per-piece statistics on a worker thread
 * that trails the arrival of measurements. Begin resets the state and launches Work. Arrived
 * publishes how many measurements have been read and wakes the worker. Take, on the caller's
 * thread, claims the remaining pieces through the shared FNextPiece counter, joins the worker and
 * merges the per-piece statistics in order. FPrepared tells whether the worker's setup succeeded,
 * and kAbandoned in FArrived tells the worker to quit. Stop ends any running worker before the
 * state is reused.
 */
#include "uChartPrefetch.h"

#include <algorithm>
#include <exception>
#include <numeric>
#include <utility>

TChartPrefetch::~TChartPrefetch() {
  Stop();
}

void TChartPrefetch::Begin(const TAnalyValueRec* values, std::size_t count) {
  Stop();
  FValues = values;
  FCount = count;
  // Ceiling division: count = kPiece + 1 gives 2 pieces.
  FPieces = (count + kPiece - 1) / kPiece;
  FResult = {};
  FPieceStats.clear();
  FArrived.store(0, std::memory_order_relaxed);
  FNextPiece.store(0, std::memory_order_relaxed);
  FPrepared.store(0, std::memory_order_relaxed);
  // An empty set has nothing to work out; a set whose positions do not fit 32 bits cannot be shown.
  if (count == 0 || count > UINT32_MAX) return;
  FWorker = std::thread([this] { Work(); });
}

void TChartPrefetch::Arrived(std::size_t arrived) {
  // The release store pairs with the worker's acquire load, so measurements written before this
  // call are visible to it.
  FArrived.store(arrived, std::memory_order_release);
  FArrived.notify_all();
}

void TChartPrefetch::Abandon() {
  if (!FWorker.joinable()) return;
  FArrived.store(kAbandoned, std::memory_order_release);
  FArrived.notify_all();
  FWorker.join();
  FValues = nullptr;
}

void TChartPrefetch::Stop() {
  if (!FWorker.joinable()) return;
  // Every measurement arrived: the worker finishes on its own. Otherwise it is told to stop.
  if (FArrived.load(std::memory_order_relaxed) != FCount) {
    Abandon();
    return;
  }
  FWorker.join();
}

std::optional<TChartPrefetch::TResult> TChartPrefetch::Take(std::span<const TAnalyValueRec> values) {
  // The span must be the very block and size given to Begin, with every measurement arrived;
  // otherwise the worker is ended and nothing is returned.
  if (!FWorker.joinable() || values.data() != FValues || values.size() != FCount ||
      FArrived.load(std::memory_order_acquire) != FCount) {
    Stop();
    return std::nullopt;
  }
  // Blocks until the worker has stored 1 or -1.
  FPrepared.wait(0, std::memory_order_acquire);
  if (FPrepared.load(std::memory_order_acquire) > 0)
    for (std::size_t p = FNextPiece.fetch_add(1); p < FPieces; p = FNextPiece.fetch_add(1)) DoPiece(p);
  FWorker.join();
  if (FPrepared.load(std::memory_order_relaxed) < 0) return std::nullopt;
  TShownStatsWalk stats;
  // Pieces are merged in index order, so the result does not depend on which thread did which
  // piece.
  for (const TShownStatsWalk& piece : FPieceStats) stats.Merge(piece);
  FResult.Stats = stats.Result();
  FResult.Summary.CompleteSummary();
  FValues = nullptr;  // taken
  return std::move(FResult);
}

bool TChartPrefetch::Prepare() {
  try {
    std::vector<uint32_t>& positions = FResult.Positions;
    positions.resize(FCount);
    std::iota(positions.begin(), positions.end(), uint32_t{0});
    FResult.Summary.Begin(std::span<const TAnalyValueRec>(FValues, FCount), positions);
    FPieceStats.resize(FPieces);
    return true;
  } catch (const std::exception&) {
    return false;  // out of memory: the chart works the set out itself
  }
}

void TChartPrefetch::Work() {
  const bool prepared = Prepare();
  FPrepared.store(prepared ? 1 : -1, std::memory_order_release);
  FPrepared.notify_all();
  if (!prepared) return;
  for (std::size_t p = FNextPiece.fetch_add(1); p < FPieces; p = FNextPiece.fetch_add(1)) {
    const std::size_t end = std::min(FCount, (p + 1) * kPiece);
    for (;;) {
      const std::size_t arrived = FArrived.load(std::memory_order_acquire);
      if (arrived == kAbandoned) return;
      // The worker waits until the whole piece has arrived, up to its end.
      if (arrived >= end) break;
      // wait returns once FArrived differs from arrived; the loop reloads it and checks again.
      FArrived.wait(arrived, std::memory_order_acquire);
    }
    DoPiece(p);
  }
}

void TChartPrefetch::DoPiece(std::size_t piece) {
  const std::size_t first = piece * kPiece, end = std::min(FCount, first + kPiece);
  // kPiece is a whole number of blocks, so each piece covers its own range of blocks and its own
  // FPieceStats entry, and concurrent pieces never write to the same one.
  FResult.Summary.SummariseBlocks(first / TSeriesSampler::kBlock, end / TSeriesSampler::kBlock);
  FPieceStats[piece].Add(std::span<const TAnalyValueRec>(FValues, FCount),
                         std::span<const uint32_t>(FResult.Positions).subspan(first, end - first));
}

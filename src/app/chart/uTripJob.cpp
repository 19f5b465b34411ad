#include "uTripJob.h"

#include <exception>

TTripJob::TTripJob(QObject* parent) : QObject(parent) {}

TTripJob::~TTripJob() {
  Cancel();
}

void TTripJob::Start(std::span<const TAnalyValueRec> values, std::span<const uint32_t> positions,
                     const TReportSettings& settings, TChannels channels, std::optional<double> intervalSeconds) {
  Cancel();
  const uint64_t generation = ++FGeneration;
  FResult = std::async(std::launch::async, [=, this]() -> std::optional<TTripAnalysis> {
    std::optional<TTripAnalysis> result;
    try {
      result = AnalyzeTrip(values, positions, settings, channels, intervalSeconds);
    } catch (const std::exception&) {
      // Out of memory: the set is shown without its trip summary.
    }
    // Delivered on this object's thread; a later Start, Cancel or Finish makes it stale, and a
    // destroyed object never sees it.
    QMetaObject::invokeMethod(
        this, [this, generation] { Deliver(generation); }, Qt::QueuedConnection);
    return result;
  });
}

void TTripJob::Cancel() {
  if (FResult.valid()) FResult.wait();
  FResult = {};
  ++FGeneration;
}

std::optional<TTripAnalysis> TTripJob::Finish() {
  if (!FResult.valid()) return std::nullopt;
  std::optional<TTripAnalysis> result = FResult.get();
  ++FGeneration;
  return result;
}

void TTripJob::Deliver(uint64_t generation) {
  if (generation != FGeneration || !FResult.valid()) return;
  std::optional<TTripAnalysis> result = FResult.get();
  emit Finished(result);
}

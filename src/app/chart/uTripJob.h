#pragma once

#include <QObject>
#include <cstdint>
#include <future>
#include <optional>
#include <span>

#include "uTripAnalysis.h"

/// The trip analysis of a large set on a worker thread, so that its chart is drawn without waiting
/// for it.
///
/// The caller keeps the values and the positions it started with unchanged until the analysis has
/// been delivered, cancelled or finished: Cancel before either changes.
class TTripJob : public QObject {
  Q_OBJECT

 public:
  /// An idle job.
  explicit TTripJob(QObject* parent = nullptr);
  /// Waits for a running analysis; its result is never delivered.
  ~TTripJob() override;

  /// Starts the analysis of values at positions (see AnalyzeTrip); a running one is cancelled first.
  void Start(std::span<const TAnalyValueRec> values, std::span<const uint32_t> positions,
             const TReportSettings& settings, TChannels channels, std::optional<double> intervalSeconds);
  /// Waits for a running analysis and drops it: Finished is not emitted for it.
  void Cancel();
  /// Waits for a running analysis and returns it instead of emitting Finished; nullopt when none
  /// runs or it failed.
  std::optional<TTripAnalysis> Finish();
  /// Whether an analysis was started and has been neither delivered nor cancelled.
  bool Pending() const { return FResult.valid(); }

 signals:
  /// The analysis started last is done (on the thread of this object); nullopt when it failed.
  void Finished(const std::optional<TTripAnalysis>& analysis);

 private:
  void Deliver(uint64_t generation);

  std::future<std::optional<TTripAnalysis>> FResult;
  uint64_t FGeneration = 0;  // the analysis whose delivery is awaited
};

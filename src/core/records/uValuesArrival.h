#pragma once

#include <cstddef>

#include "uAnalyRec.h"

/// Follows the measurements of a record set while they are read, so that work on them can begin
/// before the last of them has arrived (the chart's summary on a second core while a large file
/// is read).
///
/// The reader calls Begin once the block of measurements exists, Arrived as they come, in order,
/// and Abandon when the read fails, before the block is freed. After a read that succeeds the
/// block belongs to the record set read; the watcher's owner keeps that set alive (or waits for
/// the watcher) while the watcher may still read it.
class TValuesArrival {
 public:
  virtual ~TValuesArrival() = default;

  /// The set's count measurements will be at values; none has arrived yet.
  virtual void Begin(const TAnalyValueRec* values, std::size_t count) = 0;
  /// values[0, arrived) have arrived and no longer change.
  virtual void Arrived(std::size_t arrived) = 0;
  /// The read failed and the block is about to be freed: returns once nothing reads it any more.
  /// Harmless before Begin and when called twice.
  virtual void Abandon() = 0;
};

/// Abandons a watcher when it goes out of scope unless Keep was called: declared after the record
/// whose block the watcher reads, it runs before that record is freed on any way out.
class TArrivalGuard {
 public:
  /// Guards arrival (nullptr: nothing to guard).
  explicit TArrivalGuard(TValuesArrival* arrival) : FArrival(arrival) {}
  TArrivalGuard(const TArrivalGuard&) = delete;
  TArrivalGuard& operator=(const TArrivalGuard&) = delete;
  /// Abandons the watcher unless kept.
  ~TArrivalGuard() {
    if (FArrival != nullptr && !FKept) FArrival->Abandon();
  }
  /// The read succeeded: the block lives on in the record set read.
  void Keep() { FKept = true; }

 private:
  TValuesArrival* FArrival;
  bool FKept = false;
};

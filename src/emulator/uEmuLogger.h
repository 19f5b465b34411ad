#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "uEmuFault.h"
#include "uEmuState.h"

/// A piece of the logger's output: wait Delay, send Bytes, then drop the line if HangUp.
struct TEmuChunk {
  std::chrono::microseconds Delay{0};  ///< counted from the end of the previous chunk (or from the request)
  std::vector<uint8_t> Bytes;
  bool HangUp = false;  ///< the line goes down after these bytes (like pulling the cable)
};

/// Bytes per second of the logger's 115200-baud line (10 bits per byte).
inline constexpr int kEmuLineBytesPerSecond = 11520;

/// The emulated logger: its state and request engine, with no I/O and no timers of its own.
///
/// A transport feeds it the bytes the host sent (in any pieces) and plays the chunks it
/// returns with their delays. Requests are framed AB CD, length, command, payload, CRC-16/MODBUS;
/// bytes before AB CD and frames with a wrong CRC are skipped. Every request of the command set
/// is answered as the logger answers it, and writes change the state; a write with a value the
/// logger does not accept, or a request of the wrong size, gets an acknowledgement with status 1
/// and changes nothing; an unknown command gets no reply. Not thread-safe: one transport drives it.
class TEmuLogger {
 public:
  /// The computer's clock in seconds since 1899-12-30 00:00; the logger's clock runs with it.
  using THostClock = std::function<int64_t()>;

  /// A logger with the given state; hostClock drives its running clock.
  explicit TEmuLogger(TEmuState state, THostClock hostClock = LocalSeconds);

  /// Adds a fault rule; when several match a request, the first one added wins.
  void AddFault(const TEmuFault& fault);
  /// Sends replies at the real line's speed (kEmuLineBytesPerSecond) instead of at once.
  void SetPace(bool on) { FPace = on; }
  /// Keeps logging: a new record at each interval of the logger's clock while memory lasts.
  void SetLiveLogging(bool on);
  /// Receives one line per request handled (for a terminal log); none when unset.
  void SetLog(std::function<void(const std::string&)> log) { FLog = std::move(log); }

  /// Takes received bytes and returns what the logger sends in answer (possibly nothing).
  std::vector<TEmuChunk> Feed(std::span<const uint8_t> bytes);
  /// True while the received bytes hold the start of a request that is not complete yet.
  bool HasPartialRequest() const { return !FInput.empty(); }
  /// Forgets an incomplete request (the line went quiet, or the host closed the port).
  void DropPartialRequest() { FInput.clear(); }

  /// The logger's state as it is now.
  const TEmuState& State() const { return FState; }
  /// The logger's clock now, in seconds since 1899-12-30 00:00.
  int64_t DeviceNow() const { return FHostClock() + FState.ClockOffset; }
  /// Number of complete requests received so far.
  int RequestCount() const { return FRequests; }

 private:
  struct TRule {
    TEmuFault Fault;
    int Hits = 0;
  };

  std::vector<uint8_t> Execute(uint8_t cmd, std::span<const uint8_t> payload);
  std::vector<uint8_t> ConnectReply() const;
  std::vector<uint8_t> InfoReply() const;
  std::vector<uint8_t> OffsetReply() const;
  std::vector<uint8_t> DownloadReply() const;
  bool WriteInfo(std::span<const uint8_t> p);
  bool SetClock(std::span<const uint8_t> p);
  bool ChangePassword(std::span<const uint8_t> p);
  bool WriteOffsets(std::span<const uint8_t> p, std::array<int8_t, 3>& target);
  TEmuRecord Reading(int64_t time) const;
  void CatchUpLogging();
  const TEmuFault* MatchFault(uint8_t cmd);
  std::vector<TEmuChunk> Shape(std::vector<uint8_t> reply, const TEmuFault* fault) const;
  std::vector<TEmuChunk> Paced(std::vector<TEmuChunk> chunks) const;
  std::vector<uint8_t> Noise(std::size_t count, bool frameStarts) const;
  void Log(const std::string& line) const;

  TEmuState FState;
  THostClock FHostClock;
  std::vector<TRule> FRules;
  std::vector<uint8_t> FInput;
  std::function<void(const std::string&)> FLog;
  bool FPace = false;
  bool FLive = false;
  int64_t FNextLog = 0;
  int FRequests = 0;
};

#pragma once

#include <cstdint>
#include <vector>

#include "uComPortBasic.h"
#include "uEmuLogger.h"
#include "uEmuState.h"

/// The host side of an exchange with the in-process logger: the core's command object
/// writing into a buffer that is then fed to the logger.
class TEmuHost : public TComPortIntf {
 public:
  explicit TEmuHost(TEmuLogger& logger) : FLogger(logger) { Cmd.Port = this; }

  void Purge(bool, bool) override {}
  bool WriteByte(uint8_t b) override {
    FSent.push_back(b);
    return true;
  }

  /// Feeds what the last builder wrote to the logger; returns the logger's chunks.
  std::vector<TEmuChunk> Deliver() {
    std::vector<uint8_t> sent;
    sent.swap(FSent);
    return FLogger.Feed(sent);
  }

  /// Feeds the request and puts the whole answer into the command object's reply.
  void Exchange() { Cmd.ReplyText = Joined(Deliver()); }

  /// All bytes of a list of chunks, in order.
  static std::vector<uint8_t> Joined(const std::vector<TEmuChunk>& chunks) {
    std::vector<uint8_t> out;
    for (const auto& c : chunks) out.insert(out.end(), c.Bytes.begin(), c.Bytes.end());
    return out;
  }

  TComPortCmd Cmd;

 private:
  TEmuLogger& FLogger;
  std::vector<uint8_t> FSent;
};

/// 2024-05-06 13:45:30 in the emulator's seconds.
inline int64_t EmuTestNow() {
  return CivilToSeconds({2024, 5, 6, 13, 45, 30, 0});
}

/// A model C logger with a few records and distinct settings, its clock at EmuTestNow().
inline TEmuState EmuTestState(uint8_t model = 2, int records = 5) {
  TEmuState s;
  s.Model = model;
  s.Name = EmuNameBytes("LAB-1");
  s.Serial = {0x12, 0x34, 0x56, 0x78};
  s.LogInterval = 60;
  s.Capacity = 16000;
  s.FlashTime = 3;
  s.Ch1High = 35;
  s.Ch1Low = -5;
  s.Ch2High = 90;
  s.Ch2Low = 10;
  for (int i = 0; i < records; ++i)
    s.Records.push_back({EmuTestNow() - (records - i) * 60, static_cast<int16_t>(-200 + 97 * i),
                         static_cast<uint16_t>(model >= 1 ? 600 + i : 0),
                         static_cast<uint16_t>(model >= 2 ? 10132 - i : 0)});
  return s;
}

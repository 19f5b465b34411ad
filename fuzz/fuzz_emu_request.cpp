// The emulator's request parser on any bytes, fed in pieces: every answer is a well-formed reply
// (a frame with its CRC, or a download with its checksum), at most one per request, and whatever
// the requests write leaves the logger in a state the logger can hold.
#include "uComPortBasic.h"
#include "uEmuLogger.h"
#include "uEmuRecords.h"
#include "uFuzzCheck.h"
#include "uLittleEndian.h"
#include "uSysFunc.h"

namespace {

constexpr int64_t kClock = 45000LL * 86400;  // a fixed moment in 2023

void CheckReply(const std::vector<uint8_t>& r) {
  FUZZ_CHECK(r.size() >= 7 && r[0] == 0xAB && r[1] == 0xCD, "a reply without its header");
  if (r[3] == ccDownload && r.size() != static_cast<std::size_t>(r[2]) + 3) {
    TComPortCmd host;
    host.ReplyText = r;
    FUZZ_CHECK(host.CheckDownloadReply(), "a download reply the host refuses");
    return;
  }
  FUZZ_CHECK(r.size() == static_cast<std::size_t>(r[2]) + 3, "a frame whose length byte disagrees with its size");
  FUZZ_CHECK(Crc16Modbus(r.data(), r.size() - 2) == ReadU16LE(r, r.size() - 2), "a frame with a wrong CRC");
}

void CheckState(const TEmuState& s) {
  FUZZ_CHECK(s.Records.size() <= s.Capacity, "more records than the memory holds");
  FUZZ_CHECK(s.LogInterval >= 1 && s.LogInterval <= 86400, "interval out of range");
  FUZZ_CHECK(s.RecordMode <= 1 && s.StartMode <= 1 && s.DelayTime <= 604800, "mode or delay out of range");
  FUZZ_CHECK(s.Ch1High <= 80 && s.Ch1Low >= -40 && s.Ch1Low < s.Ch1High, "temperature alarms out of range");
  FUZZ_CHECK(s.Ch2High <= 100 && s.Ch2Low < s.Ch2High, "humidity alarms out of range");
  for (int8_t v : s.UserOffset) FUZZ_CHECK(v >= -60 && v <= 60, "user offset out of range");
  for (int8_t v : s.MfrOffset) FUZZ_CHECK(v >= -60 && v <= 60, "manufacturer offset out of range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  TEmuState state;
  state.Model = data[0] % 3;
  state.Capacity = 300;
  state.Records = GenerateEmuRecords(data[0] % 16, 60, kClock, state.Model, 1);
  int64_t now = kClock;
  TEmuLogger logger(state, [&now] { return now; });
  logger.SetLiveLogging((data[0] & 0x40) != 0);

  // The first byte also sets the size of the pieces the bytes arrive in.
  const std::size_t piece = 1 + (data[0] >> 4);
  std::size_t replies = 0;
  for (std::size_t at = 1; at < size; at += piece) {
    const std::size_t n = std::min(piece, size - at);
    for (const TEmuChunk& c : logger.Feed({data + at, n})) {
      FUZZ_CHECK(c.Delay.count() == 0 && !c.HangUp, "a delay or hang-up without a fault");
      CheckReply(c.Bytes);
      ++replies;
    }
    now += 61;  // the clock runs while requests come in
    CheckState(logger.State());
  }
  FUZZ_CHECK(replies <= static_cast<std::size_t>(logger.RequestCount()), "more replies than requests");
  FUZZ_CHECK(static_cast<std::size_t>(logger.RequestCount()) <= size / 6, "more requests than the bytes hold");
  return 0;
}

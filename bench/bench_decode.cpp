// Decoding a full logger memory (65,535 records) from the received bytes to a filled
// record set, against copying the same bytes once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "uComPortBasic.h"

namespace {

// Lays out a reply as BM_DecodeDownload reads it: four fixed bytes, a four-byte length, twelve
// bytes per record, then a two-byte sum of every earlier byte.
std::vector<uint8_t> MakeReply(int records) {
  std::vector<uint8_t> r{0xAB, 0xCD, 0x00, 0x19};
  // The length counts 12 bytes per record plus 2. For 65,535 records it is 786,422, well inside 32
  // bits.
  const uint32_t n = static_cast<uint32_t>(records) * 12 + 2;
  // The length is stored little-endian, lowest byte first: 786,422 is 0x000BFFF6, pushed as F6 FF
  // 0B 00.
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<uint8_t>(n >> (8 * i)));
  for (int i = 0; i < records; ++i) {
    const int minutes = i;  // one record a minute from 2024-01-01
    // The index i counts minutes. For the last record, i = 65,534, this gives day 45, hour 12 and
    // minute 14, so the next two bytes are 2 and 18 and every field fits a byte.
    const int day = minutes / 1440, h = minutes / 60 % 24, m = minutes % 60;
    // t swings between 120 and 280 and hum runs from 550 to 749, so both need two bytes, low byte
    // first.
    const int t = static_cast<int>(200 + 80 * std::sin(minutes / 229.0));
    const int hum = 550 + (minutes % 200);
    const uint8_t rec[] = {24,
                           static_cast<uint8_t>(1 + day / 28),
                           static_cast<uint8_t>(1 + day % 28),
                           static_cast<uint8_t>(h),
                           static_cast<uint8_t>(m),
                           0,
                           static_cast<uint8_t>(t & 0xFF),
                           static_cast<uint8_t>(t >> 8),
                           static_cast<uint8_t>(hum & 0xFF),
                           static_cast<uint8_t>(hum >> 8),
                           0x94,
                           0x27};
    for (uint8_t b : rec) r.push_back(b);
  }
  // A 32-bit sum cannot overflow here (about 786,430 bytes of at most 255 each); only its low 16
  // bits are appended, low byte first.
  uint32_t sum = 0;
  for (uint8_t b : r) sum += b;
  r.push_back(static_cast<uint8_t>(sum & 0xFF));
  r.push_back(static_cast<uint8_t>(sum >> 8));
  return r;
}

// The reply is built on the first call and reused, so the 65,535-record reply is made once, before
// the timed loop that reads it.
const std::vector<uint8_t>& Reply() {
  static const std::vector<uint8_t> reply = MakeReply(65535);
  return reply;
}

using Clock = std::chrono::steady_clock;

double MillisSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Median time of copying the reply's bytes once into a fresh buffer, in the same run.
double MemcpyMedianMs(const std::vector<uint8_t>& received) {
  std::vector<double> times;
  // An odd sample count, 51, puts the median at index 25. The buffer's allocation falls inside
  // each sample, as the decode's copy into ReplyText does.
  for (int i = 0; i < 51; ++i) {
    const auto t0 = Clock::now();
    std::vector<uint8_t> copy(received.size());
    std::memcpy(copy.data(), received.data(), received.size());
    benchmark::DoNotOptimize(copy.data());
    times.push_back(MillisSince(t0));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void BM_DecodeDownload(benchmark::State& state) {
  const auto& received = Reply();
  TComPortCmd cmd;
  cmd.Info.UserName = "BENCH";
  TDecodeContext ctx;
  ctx.Model = 2;
  std::vector<double> times;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    // The copy into ReplyText is inside the timed span, so the ratio below compares decoding plus
    // one copy against one copy.
    cmd.ReplyText = received;  // the completed receive buffer becomes the reply
    if (!cmd.CheckDownloadReply()) state.SkipWithError("check failed");
    cmd.DecodeRecords(ctx);
    benchmark::DoNotOptimize(cmd.AnalyRec.Values.data());
    times.push_back(MillisSince(t0));
  }
  std::sort(times.begin(), times.end());
  // Measured right after this repetition's decodes, so both figures share the machine's state of
  // the moment; the ratio uses the decodes' median iteration.
  const double memcpyMs = MemcpyMedianMs(received);
  state.counters["memcpy_ms"] = memcpyMs;
  state.counters["ratio_to_memcpy"] = times[times.size() / 2] / memcpyMs;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(received.size()));
  state.counters["records"] = cmd.AnalyRec.Count;
}
BENCHMARK(BM_DecodeDownload)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

// The buffer is allocated once, outside the loop; ClobberMemory keeps the copies from being
// dropped as unused.
void BM_MemcpyBaseline(benchmark::State& state) {
  const auto& received = Reply();
  std::vector<uint8_t> copy(received.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), received.data(), received.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(received.size()));
}
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

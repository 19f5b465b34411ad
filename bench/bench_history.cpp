// Writing and reading a history file of 1,000,000 measurements, against plain file I/O of the
// same number of bytes in the same run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "uFileStore.h"
#include "uHistoryFile.h"

namespace {

constexpr std::size_t kCount = 1000000;

// Built once on first use: temperature repeats every 100 measurements from 20.0 to 29.9, and the
// other quantities stay fixed.
const TAnalyRec& BigRecord() {
  static const TAnalyRec rec = [] {
    TAnalyRec r;
    r.Values.resize(kCount);
    for (std::size_t i = 0; i < kCount; ++i)
      r.Values[i] = {45356.0 + static_cast<double>(i) / 1440.0,
                     20.0 + static_cast<double>(i % 100) / 10.0,
                     50.0,
                     1013.2,
                     9.3,
                     68.0};
    r.Model = 2;
    r.Count = static_cast<int32_t>(kCount);
    r.DeviceName = "BENCH";
    r.FileName = "bench.log";
    return r;
  }();
  return rec;
}

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("lgr47_bench_") + name)).string();
}

// 48 bytes per measurement plus 196, which is 48,000,196 bytes for the million. Every benchmark
// here reports bytes/s from this figure, so their rates compare directly.
const std::size_t kBytes = 196 + 48 * kCount;

void BM_HistoryWrite(benchmark::State& state) {
  const TAnalyRec& rec = BigRecord();
  const std::string path = TempPath("history.log");
  for (auto _ : state) {
    // Removed first, so every save creates the file rather than replacing one.
    std::filesystem::remove(path);
    SaveHistoryFile(path, rec, 1033);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void BM_HistoryRead(benchmark::State& state) {
  const std::string path = TempPath("history_read.log");
  std::filesystem::remove(path);
  // Written once before the loop, so only the loads are timed.
  SaveHistoryFile(path, BigRecord(), 1033);
  for (auto _ : state) {
    TAnalyRec r;
    if (!LoadHistoryFile(path, r, 1033) || r.Values.size() != kCount) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(r.Values.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

// Plain file I/O: the same number of bytes with stdio, without and with a flush to disk (the
// history save flushes before it renames).
void BM_PlainWrite(benchmark::State& state) {
  // Argument 0 skips fsync and argument 1 calls it.
  const bool sync = state.range(0) != 0;
  const std::vector<char> bytes(kBytes, 'x');
  const std::string path = TempPath("plain.bin");
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // fflush moves stdio's buffer into the kernel first; fsync on the descriptor alone would leave
    // those bytes out.
    std::fflush(f);
    if (sync) ::fsync(fileno(f));
    std::fclose(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void BM_PlainRead(benchmark::State& state) {
  const std::string path = TempPath("plain_read.bin");
  {
    // The file is made once in its own scope, so this buffer is freed before the timing starts.
    const std::vector<char> bytes(kBytes, 'x');
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  for (auto _ : state) {
    // A fresh buffer each iteration, as BM_HistoryRead fills a new TAnalyRec each time.
    std::vector<char> bytes(kBytes);
    FILE* f = std::fopen(path.c_str(), "rb");
    const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    if (n != kBytes) state.SkipWithError("short read");
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

// The seal of a 1,000,000-measurement file as a save makes it (the record's bytes hashed by runs,
// the block's content, an Ed25519 signature), against a plain SHA-256 of the file's bytes held in
// memory (OpenSSL's SHA-256, the fastest plain one at hand), in the same run.
void BM_Seal1M(benchmark::State& state) {
  const TAnalyRec& rec = BigRecord();
  const std::string dir = TempPath("seal_settings");
  // The key is loaded from, or created in, a temp directory; the benchmark is skipped when neither
  // works.
  const std::optional<TSealKey> key = LoadOrCreateSealKey(dir);
  if (!key) {
    state.SkipWithError("no key");
    return;
  }
  for (auto _ : state) {
    // A full seal each iteration; touching the signature keeps the work from being optimized away.
    const TTripInfo trip = SealedTrip(rec, 1033, *key);
    benchmark::DoNotOptimize(trip.Seal->Signature.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void BM_PlainSha256_1M(benchmark::State& state) {
  const std::string path = TempPath("sha_plain.log");
  std::filesystem::remove(path);
  SaveHistoryFile(path, BigRecord(), 1033);
  // The file, as the history save wrote it, is read into memory once, so only the hash is timed.
  std::string bytes(std::filesystem::file_size(path), '\0');
  FILE* f = std::fopen(path.c_str(), "rb");
  const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  if (n != bytes.size()) {
    state.SkipWithError("setup failed");
    return;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  for (auto _ : state) {
    // One-shot SHA-256 into a buffer sized for the largest digest OpenSSL offers; only 32 of its
    // bytes are used.
    EVP_Digest(bytes.data(), bytes.size(), digest, nullptr, EVP_sha256(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

// Opening a sealed file (its seal checked against the bytes read again) against opening the same
// records unsealed.
void BM_HistoryReadSealed(benchmark::State& state) {
  const bool sealed = state.range(0) != 0;
  // Each argument uses a separate file, so the sealed and unsealed runs never read each other's
  // output.
  const std::string path = TempPath(sealed ? "history_sealed.log" : "history_unsealed.log");
  std::filesystem::remove(path);
  const std::optional<TSealKey> key = LoadOrCreateSealKey(TempPath("seal_settings"));
  // Without a key the sealed run saves unsealed, and the seal-state check below then skips it.
  SaveHistoryFile(path, BigRecord(), 1033, sealed && key ? &*key : nullptr);
  for (auto _ : state) {
    TAnalyRec r;
    THistoryFileExtra extra;
    // The seal state must match the argument, so the sealed figure includes a checked seal and the
    // unsealed one does not.
    if (!LoadHistoryFile(path, r, 1033, &extra) || r.Values.size() != kCount ||
        (extra.Seal.State == TSealState::Sealed) != sealed)
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(r.Values.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

}  // namespace

// Each history operation is registered next to its plain counterpart, with five repetitions each,
// reported as aggregates only.
BENCHMARK(BM_Seal1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainSha256_1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_HistoryReadSealed)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_HistoryWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainWrite)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_HistoryRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();

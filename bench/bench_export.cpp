// Exporting 1,000,000 shown records as CSV (and as fixed-width text), with the output's bytes/s,
// and the CSV formatting alone (chunks handed to a sink that drops them), in nanoseconds a row.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "uGridExport.h"
#include "uIniFile.h"
#include "uLangIniObj.h"
#include "uProgramFile.h"
#include "uRecordGrid.h"

namespace {

constexpr std::size_t kCount = 1000000;

// Holds the values, an identity list of positions (every record shown, in order) and a language
// object, shared by all three benchmarks.
struct TBenchData {
  std::vector<TAnalyValueRec> Values;
  std::vector<uint32_t> Positions;
  TLangIniObj Lang;
};

const TBenchData& Data() {
  // Built once on first use, inside the first benchmark's setup and not its timing.
  static const TBenchData data = [] {
    TBenchData d;
    d.Values.resize(kCount);
    d.Positions.resize(kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
      // Temperature cycles every 300 rows from 10.0 to 39.9 (i = 299 gives 20 + 29.9 - 10); the
      // last field is its Fahrenheit value, 50 at t = 10.
      const double t = 20.0 + static_cast<double>(i % 300) / 10.0 - 10.0;
      d.Values[i] = {45356.0 + static_cast<double>(i) / 1440.0, t, 45.6, 1013.2, 9.3, t * 9 / 5 + 32};
      d.Positions[i] = static_cast<uint32_t>(i);
    }
    TIniFile ini;
    ini.LoadFromBytes("[gridCap]\n");
    d.Lang.ReadIni(ini, TFileVersion{});
    return d;
  }();
  return data;
}

void BM_ExportCsv(benchmark::State& state) {
  const TBenchData& d = Data();
  const TRecordGridTexts grid(d.Values, d.Positions, GridHeaderOf(d.Lang, 1033));
  const std::string path = (std::filesystem::temp_directory_path() / "lgr47_bench_export.csv").string();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The previous output is removed first, so each export writes to a path with no file, whatever
    // KeepExisting does with an existing one.
    std::filesystem::remove(path);
    ExportGrid(path, grid, TExportType::Csv, 1033, TSaveMode::KeepExisting);
    bytes = std::filesystem::file_size(path);
  }
  // Throughput counts the last export's file size once per iteration.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["output_bytes"] = static_cast<double>(bytes);
}

void BM_FormatCsvOnly(benchmark::State& state) {
  const TBenchData& d = Data();
  const TRecordGridTexts grid(d.Values, d.Positions, GridHeaderOf(d.Lang, 1033));
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    // The sink only adds up chunk sizes and drops the chunks, so no file I/O enters the figure;
    // bytes starts at zero each iteration.
    TChunkedOutput out(kExportChunkSize, [&bytes](std::string_view chunk) { bytes += chunk.size(); });
    WriteGridCsv(grid, 1033, out);
    // Called before bytes is read, so output still buffered in out reaches the sink and is
    // counted.
    out.Flush();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  // An inverted rate of rows per second, so the counter reports time per row.
  state.counters["ns_per_row"] = benchmark::Counter(static_cast<double>(state.iterations() * kCount),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ExportText(benchmark::State& state) {
  const TBenchData& d = Data();
  const TRecordGridTexts grid(d.Values, d.Positions, GridHeaderOf(d.Lang, 1033));
  const std::string path = (std::filesystem::temp_directory_path() / "lgr47_bench_export.txt").string();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::filesystem::remove(path);
    ExportGrid(path, grid, TExportType::Text, 1033, TSaveMode::KeepExisting);
    bytes = std::filesystem::file_size(path);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["output_bytes"] = static_cast<double>(bytes);
}

}  // namespace

// Wall time, so time spent waiting on the file system counts.
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_FormatCsvOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();

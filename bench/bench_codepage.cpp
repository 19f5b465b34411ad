// Code-page conversion of texts the code page lacks (a language text exported in another
// language's code page): the time per character must not grow with the text's length.

#include <benchmark/benchmark.h>

#include <string>

#include "uCodePage.h"

namespace {

// n Chinese characters, which CP1252 lacks: each becomes "?".
std::string Lacking(std::size_t n, bool distinct) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t cp = distinct ? U'\u4E00' + static_cast<char32_t>(i % 20000) : U'\u8BB0';
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

void BM_LackingCharacters(benchmark::State& state) {
  const std::string text = Lacking(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(Utf8ToCodePage(text, 1033));
  state.SetComplexityN(state.range(0));
  // Seconds per character: the same at every length when the conversion is linear.
  state.counters["per_char"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PlainText(benchmark::State& state) {
  std::string text(static_cast<std::size_t>(state.range(0)), 'a');
  for (std::size_t i = 0; i < text.size(); i += 7) text[i] = ',';
  for (auto _ : state) benchmark::DoNotOptimize(Utf8ToCodePage(text, 1033));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_LackingCharacters)
    ->ArgsProduct({{1000, 10000, 100000, 350000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_PlainText)->Arg(10000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

#pragma once

// What the fuzz targets need besides the code under test: a check that ends the run with a
// finding, and a way to take an input apart into pieces.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

/// Ends the run as a finding (libFuzzer keeps the input) when cond is false.
#define FUZZ_CHECK(cond, what)                                                          \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      std::fprintf(stderr, "fuzz check failed at %s:%d: %s (%s)\n", __FILE__, __LINE__, \
                   static_cast<const char*>(what), #cond);                              \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)

/// The input as text.
inline std::string_view FuzzText(const uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

/// The input's lines (split at "\n", which is not kept); a text without one is one line.
inline std::vector<std::string_view> FuzzLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

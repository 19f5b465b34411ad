#pragma once

// The bytes an export writes, in memory: the export's own writers into a string instead of a
// file, so that tests compare whole outputs.

#include <string>
#include <string_view>

#include "uGridExport.h"

/// What write (WriteGridCsv or WriteGridText) puts out for grid, in chunks of chunkSize.
template <typename TWriter>
std::string GridBytes(TWriter write, const TRecordGridTexts& grid, int langCode, std::size_t chunkSize,
                      const TExportThreads& threads) {
  std::string bytes;
  TChunkedOutput out(chunkSize, [&bytes](std::string_view chunk) { bytes += chunk; });
  write(grid, langCode, out, threads);
  out.Flush();
  return bytes;
}

/// Every grid row as CSV, as ExportGrid writes it.
inline std::string GridToCsv(const TRecordGridTexts& grid, int langCode, std::size_t chunkSize = kExportChunkSize,
                             const TExportThreads& threads = {}) {
  return GridBytes(WriteGridCsv, grid, langCode, chunkSize, threads);
}

/// Every grid row as fixed-width text, as ExportGrid writes it.
inline std::string GridToText(const TRecordGridTexts& grid, int langCode, std::size_t chunkSize = kExportChunkSize,
                              const TExportThreads& threads = {}) {
  return GridBytes(WriteGridText, grid, langCode, chunkSize, threads);
}

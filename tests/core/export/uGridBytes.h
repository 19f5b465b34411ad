#pragma once

// The bytes an export writes, in memory: the export's own writers into a string instead of a
// file, so that tests compare whole outputs.

#include <string>
#include <string_view>

#include "uGridExport.h"

/// Every grid row as CSV, as ExportGrid writes it (WriteGridCsv in chunks of chunkSize).
inline std::string GridToCsv(const TRecordGridTexts& grid, int langCode, std::size_t chunkSize = kExportChunkSize,
                             const TExportThreads& threads = {}) {
  std::string bytes;
  TChunkedOutput out(chunkSize, [&bytes](std::string_view chunk) { bytes += chunk; });
  WriteGridCsv(grid, langCode, out, threads);
  out.Flush();
  return bytes;
}

/// Every grid row as fixed-width text, as ExportGrid writes it (WriteGridText in chunks of chunkSize).
inline std::string GridToText(const TRecordGridTexts& grid, int langCode, std::size_t chunkSize = kExportChunkSize,
                              const TExportThreads& threads = {}) {
  std::string bytes;
  TChunkedOutput out(chunkSize, [&bytes](std::string_view chunk) { bytes += chunk; });
  WriteGridText(grid, langCode, out, threads);
  out.Flush();
  return bytes;
}

#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uFileStore.h"
#include "uOrderedBlocks.h"
#include "uRecordGrid.h"

/// The two export file types.
enum class TExportType {
  Csv,   ///< comma-separated values
  Text,  ///< fixed-width columns
};

/// The record grid as CSV for today's spreadsheets: UTF-8 with a byte-order mark, cells separated
/// by listSeparator (';' where the decimal separator is ',', else ','), times in ISO 8601
/// ("yyyy-MM-ddTHH:mm:ss"; empty when unknown), values with the grid's decimal separator, CR LF.
std::string GridToUtf8Csv(const TRecordGridTexts& grid, char listSeparator);

/// The list separator that goes with a decimal separator: ';' beside ',', else ','.
inline char ListSeparatorOf(char decimalSeparator) {
  return decimalSeparator == ',' ? ';' : ',';
}

/// The export type of a file name by its extension (".csv" or ".txt", any case); none for others.
std::optional<TExportType> ExportTypeOfName(std::string_view fileName);

/// The chosen file name, blanks around it removed, with "." + extension appended unless its last
/// three characters already are the extension (any case): "X.log" gives "X.log.csv", "report.TXT"
/// stays as it is for "txt".
std::string NameWithExtension(std::string_view chosen, std::string_view extension);

/// Text followed by blanks up to width characters; a text of width characters or more is kept whole.
std::string PadRight(std::string_view text, int width);

/// A CSV cell: enclosed in double quotes, inner quotes doubled, when it holds a double quote, a
/// comma or a character with a code from 1 to 32; otherwise as it is.
std::string CsvCell(std::string_view cell);

/// Bytes of the export writers' chunks: large enough that each write moves a lot, small beside the
/// measurements (a million of them are 48 MB).
inline constexpr std::size_t kExportChunkSize = std::size_t{1} << 20;

/// Bytes gathered in a buffer of fixed size and handed on to a sink, a full chunk at a time and
/// the rest at Flush, so that an export never holds more of its output than one chunk.
class TChunkedOutput {
 public:
  /// Takes a chunk of bytes; an exception from it ends the writing.
  using TSink = std::function<void(std::string_view chunk)>;

  /// An empty output of chunks of chunkSize bytes (at least 1).
  TChunkedOutput(std::size_t chunkSize, TSink sink);
  /// Adds bytes; every chunk that fills is handed to the sink, whatever the bytes' boundaries.
  void Append(std::string_view bytes) {
    if (bytes.size() <= FBuffer.size() - FUsed) {
      std::copy(bytes.begin(), bytes.end(), FBuffer.data() + FUsed);
      FUsed += bytes.size();
    } else {
      AppendSplit(bytes);
    }
  }
  /// Where n bytes can be written straight into the chunk, or nullptr when it has less room left.
  char* Room(std::size_t n) { return FBuffer.size() - FUsed >= n ? FBuffer.data() + FUsed : nullptr; }
  /// Takes the bytes written from Room's answer up to end; a chunk that is full goes to the sink.
  void Commit(const char* end) {
    FUsed = static_cast<std::size_t>(end - FBuffer.data());
    if (FUsed == FBuffer.size()) Flush();
  }
  /// Hands the bytes gathered so far to the sink (none when there are none).
  void Flush();

 private:
  void AppendSplit(std::string_view bytes);

  std::vector<char> FBuffer;
  std::size_t FUsed = 0;
  TSink FSink;
};

/// How the record rows of an export are formatted: in blocks of BlockRows rows on Workers threads
/// beside the writing one when there are two blocks or more, otherwise on the calling thread. The
/// bytes are the same either way.
struct TExportThreads {
  std::size_t BlockRows = 8192;                     ///< about half a megabyte of CSV
  unsigned Workers = BlockWorkersForThisMachine();  ///< 0: all on the calling thread
};

/// Most bytes of one record row of either export: the number and the time with their quotes, five
/// values of at most kMaxValueChars each, quoted with a doubled separator or padded, separators
/// and CR LF. A chunk with this much room left takes the next row in place.
inline constexpr std::size_t kMaxRecordRowBytes = 64 + 5 * (kMaxValueChars + 8);

/// Writes every grid row, header and spare row included, as CSV lines ended by CR LF, in the code
/// page of the language code, without byte-order mark, into out (not flushed).
///
/// The record rows are formatted straight into bytes; a cell is quoted, and a line converted to
/// the code page, only when it needs it, with the same result as the cell rule of CsvCell.
void WriteGridCsv(const TRecordGridTexts& grid, int langCode, TChunkedOutput& out, const TExportThreads& threads = {});

/// Writes every grid row as fixed-width text (columns 10, 25, 10, 10, 10, 10, 10 characters, never
/// cut) ended by CR LF, in the code page of the language code, into out (not flushed).
void WriteGridText(const TRecordGridTexts& grid, int langCode, TChunkedOutput& out, const TExportThreads& threads = {});

/// Writes the grid as a file of the given type, all or nothing (see SaveFileAtomicFd): the rows go
/// into the temporary file a chunk of chunkSize bytes at a time, and a failed write leaves nothing.
void ExportGrid(const std::string& path, const TRecordGridTexts& grid, TExportType type, int langCode, TSaveMode mode,
                std::size_t chunkSize = kExportChunkSize, const TExportThreads& threads = {});

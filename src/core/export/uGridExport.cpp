#include "uGridExport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <utility>

#include "uAsciiText.h"
#include "uCodePage.h"
#include "uDateTime.h"
#include "uOrderedBlocks.h"
#include "uUtf8.h"
#include "uWriteBehind.h"

namespace {

// ASCII is the same in every code page in use: only text beyond it goes through the conversion.
bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

const int kTextWidths[kGridColumns] = {10, 25, 10, 10, 10, 10, 10};

}  // namespace

std::optional<TExportType> ExportTypeOfName(std::string_view fileName) {
  if (fileName.size() < 4) return std::nullopt;
  const std::string_view ext = fileName.substr(fileName.size() - 4);
  if (SameTextAscii(ext, ".csv")) return TExportType::Csv;
  if (SameTextAscii(ext, ".txt")) return TExportType::Text;
  return std::nullopt;
}

std::string NameWithExtension(std::string_view chosen, std::string_view extension) {
  while (!chosen.empty() && (chosen.front() == ' ' || chosen.front() == '\t')) chosen.remove_prefix(1);
  while (!chosen.empty() && (chosen.back() == ' ' || chosen.back() == '\t')) chosen.remove_suffix(1);
  std::string name(chosen);
  const std::size_t n = extension.size();
  if (name.size() >= n && SameTextAscii(std::string_view(name).substr(name.size() - n), extension)) return name;
  return name + "." + std::string(extension);
}

std::string PadRight(std::string_view text, int width) {
  return PadRightStr(text, width);
}

TChunkedOutput::TChunkedOutput(std::size_t chunkSize, TSink sink)
    : FBuffer(chunkSize == 0 ? 1 : chunkSize), FSink(std::move(sink)) {}

void TChunkedOutput::AppendSplit(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), FBuffer.size() - FUsed);
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), FBuffer.data() + FUsed);
    FUsed += n;
    bytes.remove_prefix(n);
    if (FUsed == FBuffer.size()) Flush();
  }
}

void TChunkedOutput::Flush() {
  if (FUsed == 0) return;
  const std::size_t n = FUsed;
  FUsed = 0;
  FSink(std::string_view(FBuffer.data(), n));
}

namespace {

bool NeedsQuote(char c) {
  const auto u = static_cast<unsigned char>(c);
  return c == '"' || c == ',' || (u >= 1 && u <= 32);
}

// The cell in double quotes, inner quotes doubled.
void AppendQuoted(std::string& out, std::string_view cell) {
  out += '"';
  for (char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendCsvCell(std::string& out, std::string_view cell) {
  if (std::none_of(cell.begin(), cell.end(), NeedsQuote)) {
    out += cell;
    return;
  }
  AppendQuoted(out, cell);
}

// The cell rule of AppendCsvCell, writing at p.
char* PutCsvCell(char* p, std::string_view cell) {
  if (std::none_of(cell.begin(), cell.end(), NeedsQuote)) return std::copy(cell.begin(), cell.end(), p);
  *p++ = '"';
  for (char c : cell) {
    if (c == '"') *p++ = '"';
    *p++ = c;
  }
  *p++ = '"';
  return p;
}

constexpr std::string_view kLineEnd = "\r\n";

// The record rows are ASCII when the decimal separator is: then they need no conversion, and
// the number and time cells, which always hold a blank, always need quotes.
bool RecordRowsAreAscii(const TRecordGridTexts& grid) {
  return static_cast<unsigned char>(grid.DecimalSeparator()) < 0x80;
}

// "  " + the row number, counted up in its digits instead of converted anew for every row.
class TRowNumberText {
 public:
  // Counting on from `last` (0: from the start).
  explicit TRowNumberText(std::size_t last = 0) {
    std::fill(std::begin(FText), std::end(FText), ' ');
    if (last == 0) return;
    FFirst = kLast + 1;
    for (; last != 0; last /= 10) FText[--FFirst] = static_cast<char>('0' + last % 10);
  }
  TRowNumberText(const TRowNumberText&) = delete;
  TRowNumberText& operator=(const TRowNumberText&) = delete;

  // "  " and the next number, from "  1".
  std::string_view Next() {
    std::size_t i = kLast;
    while (FText[i] == '9') FText[i--] = '0';
    if (FText[i] == ' ') {
      FText[i] = '1';
      FFirst = i;
    } else {
      ++FText[i];
    }
    return std::string_view(FText + FFirst - 2, kLast + 1 - FFirst + 2);
  }

 private:
  static constexpr std::size_t kLast = 23;  // room for the 20 digits of any row count and "  "
  char FText[kLast + 1];
  std::size_t FFirst = kLast + 1;  // the first digit (none yet)
};

char* PutRowNumber(char* p, std::string_view number) {
  for (const char c : number) *p++ = c;
  return p;
}

// One row through its cell texts: the header, the spare row, and every row when the record rows
// are not ASCII.
void WriteCsvRowOfCells(const TGridRow& cells, int langCode, std::string& line, TChunkedOutput& out) {
  line.clear();
  for (std::size_t col = 0; col < kGridColumns; ++col) {
    if (col > 0) line += ',';
    AppendCsvCell(line, cells[col]);
  }
  if (IsAscii(line))
    out.Append(line);
  else
    out.Append(Utf8ToCodePage(line, langCode));
  out.Append(kLineEnd);
}

// Record row `row` (from 1) of measurement r, straight into bytes.
char* PutCsvRecordRow(char* p, std::string_view row, const TAnalyValueRec& r, char separator, bool quoteValues,
                      TGridTimeWriter& time) {
  *p++ = '"';
  p = PutRowNumber(p, row);
  *p++ = '"';
  *p++ = ',';
  char* const timeEnd = time.Put(p + 1, r.DateTime);
  if (timeEnd != p + 1) {
    *p = '"';
    p = timeEnd;
    *p++ = '"';
  }
  for (const double v : {r.TempC, r.Humidity, r.Pressure, r.DewPoint, r.TempF}) {
    *p++ = ',';
    if (!quoteValues) {
      p = PutValue(p, v, separator);
    } else {
      char cell[kMaxValueChars];
      p = PutCsvCell(p, std::string_view(cell, static_cast<std::size_t>(PutValue(cell, v, separator) - cell)));
    }
  }
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

// Blanks after a cell that began at start, up to width characters.
char* PadTo(char* start, char* end, int width) {
  while (end - start < width) *end++ = ' ';
  return end;
}

void WriteTextRowOfCells(const TGridRow& cells, int langCode, std::string& line, TChunkedOutput& out) {
  line.clear();
  for (std::size_t col = 0; col < kGridColumns; ++col) {
    const std::string& cell = cells[col];
    std::size_t chars = cell.size();
    if (IsAscii(cell)) {
      line += cell;
    } else {
      // Widths count the characters as written, so a header such as ℃, which becomes °C in a
      // code page without it, is measured after the conversion.
      const std::string bytes = Utf8ToCodePage(cell, langCode);
      chars = Utf8ToCodePoints(CodePageToUtf8(bytes, langCode)).size();
      line += bytes;
    }
    if (chars < static_cast<std::size_t>(kTextWidths[col]))
      line.append(static_cast<std::size_t>(kTextWidths[col]) - chars, ' ');
  }
  line += kLineEnd;
  out.Append(line);
}

char* PutTextRecordRow(char* p, std::string_view row, const TAnalyValueRec& r, char separator, TGridTimeWriter& time) {
  p = PadTo(p, PutRowNumber(p, row), kTextWidths[0]);
  p = PadTo(p, time.Put(p, r.DateTime), kTextWidths[1]);
  int col = 2;
  for (const double v : {r.TempC, r.Humidity, r.Pressure, r.DewPoint, r.TempF})
    p = PadTo(p, PutValue(p, v, separator), kTextWidths[col++]);
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

// Record rows first to last - 1 into buffer, which grows when it must; returns the bytes used.
template <class TPutRecordRow>
std::size_t PutRecordRows(const TRecordGridTexts& grid, std::size_t first, std::size_t last, TPutRecordRow putRecordRow,
                          std::vector<char>& buffer) {
  // About a row's worth for each row left, and room for the longest row.
  constexpr std::size_t kTypicalRowBytes = 64;
  const TAnalyValueRec* const values = grid.Values().data();
  const std::span<const uint32_t> positions = grid.Positions();
  TRowNumberText number(first);
  TGridTimeWriter time;
  std::size_t used = 0;
  for (std::size_t k = first; k < last; ++k) {
    if (buffer.size() - used < kMaxRecordRowBytes)
      buffer.resize(std::max(2 * buffer.size(), used + kMaxRecordRowBytes + (last - k) * kTypicalRowBytes));
    char* const start = buffer.data() + used;
    used += static_cast<std::size_t>(putRecordRow(start, number.Next(), values[positions[k]], time) - start);
  }
  return used;
}

// The rows of the grid in order: the record rows by putRecordRow(p, number, r, time) when they
// are ASCII, every other row (and all of them otherwise) through writeCells.
//
// Long exports format blocks of record rows on worker threads while the calling thread hands the
// finished ones on in order; a block's rows depend only on their numbers and measurements, so
// each block starts its own row count and date cache.
template <class TPutRecordRow, class TWriteCells>
void WriteRows(const TRecordGridTexts& grid, TChunkedOutput& out, const TExportThreads& threads,
               TPutRecordRow putRecordRow, TWriteCells writeCells) {
  TGridRow cells;
  const std::size_t rows = grid.RowCount();
  if (!RecordRowsAreAscii(grid)) {
    for (std::size_t row = 0; row < rows; ++row) {
      grid.RowInto(row, cells);
      writeCells(cells);
    }
    return;
  }
  writeCells(grid.Header());
  const std::size_t records = grid.RecordRows();
  const std::size_t blockRows = std::max<std::size_t>(threads.BlockRows, 1);
  if (threads.Workers > 0 && records >= 2 * blockRows) {
    FillAndTakeInOrder(
        (records + blockRows - 1) / blockRows, threads.Workers,
        [&](std::size_t block, std::vector<char>& buffer) {
          const std::size_t first = block * blockRows;
          return PutRecordRows(grid, first, std::min(first + blockRows, records), putRecordRow, buffer);
        },
        [&out](std::span<const char> bytes) { out.Append(std::string_view(bytes.data(), bytes.size())); });
  } else {
    const TAnalyValueRec* const values = grid.Values().data();
    const std::span<const uint32_t> positions = grid.Positions();
    char line[kMaxRecordRowBytes];
    TRowNumberText number;
    TGridTimeWriter time;
    for (std::size_t k = 0; k < records; ++k) {
      // Straight into the chunk while it has room for any row; near its end through a copy that
      // Append splits over the chunk boundary.
      if (char* const room = out.Room(kMaxRecordRowBytes)) {
        out.Commit(putRecordRow(room, number.Next(), values[positions[k]], time));
      } else {
        char* const end = putRecordRow(line, number.Next(), values[positions[k]], time);
        out.Append(std::string_view(line, static_cast<std::size_t>(end - line)));
      }
    }
  }
  grid.RowInto(rows - 1, cells);  // the spare row
  writeCells(cells);
}

// A failed write of a chunk, carried out of the formatting to the save.
struct TWriteFailed {
  int Error;
};

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void WriteGrid(const TRecordGridTexts& grid, TExportType type, int langCode, TChunkedOutput& out,
               const TExportThreads& threads) {
  if (type == TExportType::Csv)
    WriteGridCsv(grid, langCode, out, threads);
  else
    WriteGridText(grid, langCode, out, threads);
}

}  // namespace

std::string CsvCell(std::string_view cell) {
  std::string out;
  AppendCsvCell(out, cell);
  return out;
}

void WriteGridCsv(const TRecordGridTexts& grid, int langCode, TChunkedOutput& out, const TExportThreads& threads) {
  const char separator = grid.DecimalSeparator();
  const bool quoteValues = NeedsQuote(separator);
  std::string line;
  WriteRows(
      grid, out, threads,
      [separator, quoteValues](char* p, std::string_view row, const TAnalyValueRec& r, TGridTimeWriter& time) {
        return PutCsvRecordRow(p, row, r, separator, quoteValues, time);
      },
      [&](const TGridRow& cells) { WriteCsvRowOfCells(cells, langCode, line, out); });
}

void WriteGridText(const TRecordGridTexts& grid, int langCode, TChunkedOutput& out, const TExportThreads& threads) {
  const char separator = grid.DecimalSeparator();
  std::string line;
  WriteRows(
      grid, out, threads,
      [separator](char* p, std::string_view row, const TAnalyValueRec& r, TGridTimeWriter& time) {
        return PutTextRecordRow(p, row, r, separator, time);
      },
      [&](const TGridRow& cells) { WriteTextRowOfCells(cells, langCode, line, out); });
}

void ExportGrid(const std::string& path, const TRecordGridTexts& grid, TExportType type, int langCode, TSaveMode mode,
                std::size_t chunkSize, const TExportThreads& threads) {
  SaveFileAtomicFd(path, mode, [&](int fd) {
    // The disk takes the first megabytes while the rest are formatted, and the flush before the
    // rename has only the last ones left.
    TWriteBehind behind(fd);
    try {
      TChunkedOutput out(chunkSize, [fd, &behind](std::string_view chunk) {
        if (const int error = WriteAll(fd, chunk)) throw TWriteFailed{error};
        if (const int error = behind.Error()) throw TWriteFailed{error};
        behind.Wrote(chunk.size());
      });
      WriteGrid(grid, type, langCode, out, threads);
      out.Flush();
    } catch (const TWriteFailed& failed) {
      return failed.Error;
    }
    return behind.Finish();
  });
}

namespace {

// A cell quoted as RFC 4180 has it: in double quotes, inner quotes doubled, when it holds the
// separator, a quote or a line break.
void AppendUtf8CsvCell(std::string& out, std::string_view cell, char separator) {
  if (cell.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string_view::npos) {
    out += cell;
    return;
  }
  AppendQuoted(out, cell);
}

}  // namespace

std::string GridToUtf8Csv(const TRecordGridTexts& grid, char listSeparator) {
  std::string out = "\xEF\xBB\xBF";
  auto row = [&](const TGridRow& cells) {
    for (std::size_t col = 0; col < kGridColumns; ++col) {
      if (col > 0) out += listSeparator;
      // The grid pads its numbers for its columns; a spreadsheet wants the numbers alone.
      std::string_view cell = cells[col];
      while (!cell.empty() && cell.front() == ' ') cell.remove_prefix(1);
      while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
      AppendUtf8CsvCell(out, cell, listSeparator);
    }
    out += "\r\n";
  };
  row(grid.Header());
  TGridRow cells;
  for (std::size_t k = 0; k < grid.RecordRows(); ++k) {
    grid.RowInto(k + 1, cells);
    // The time as ISO 8601, which spreadsheets read as a time whatever their language.
    std::string iso = FormatDateTime(grid.Values()[grid.Positions()[k]].DateTime);
    if (iso.size() == 19) iso[10] = 'T';
    cells[1] = iso;
    row(cells);
  }
  return out;
}

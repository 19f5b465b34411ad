#include "uGridExport.h"

#include "uCodePage.h"
#include "uLargeBlock.h"
#include "uSysFunc.h"
#include "uUtf8.h"

namespace {

// ASCII is the same in every code page in use, and the record rows are ASCII, so only the header
// goes through the conversion.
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

namespace {

void AppendCsvCell(std::string& out, std::string_view cell) {
  bool quote = false;
  for (char c : cell) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == ',' || (u >= 1 && u <= 32)) {
      quote = true;
      break;
    }
  }
  if (!quote) {
    out += cell;
    return;
  }
  out += '"';
  for (char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string CsvCell(std::string_view cell) {
  std::string out;
  AppendCsvCell(out, cell);
  return out;
}

std::string GridToCsv(const TRecordGridTexts& grid, int langCode) {
  std::string out;
  out.reserve(grid.RowCount() * 64);
  AdviseHugePages(out.data(), out.capacity());
  std::string line;
  TGridRow cells;
  for (std::size_t row = 0; row < grid.RowCount(); ++row) {
    grid.RowInto(row, cells);
    line.clear();
    for (std::size_t col = 0; col < kGridColumns; ++col) {
      if (col > 0) line += ',';
      AppendCsvCell(line, cells[col]);
    }
    if (IsAscii(line))
      out += line;
    else
      out += Utf8ToCodePage(line, langCode);
    out += "\r\n";
  }
  return out;
}

std::string GridToText(const TRecordGridTexts& grid, int langCode) {
  std::string out;
  out.reserve(grid.RowCount() * 90);
  AdviseHugePages(out.data(), out.capacity());
  TGridRow cells;
  for (std::size_t row = 0; row < grid.RowCount(); ++row) {
    grid.RowInto(row, cells);
    for (std::size_t col = 0; col < kGridColumns; ++col) {
      const std::string& cell = cells[col];
      std::size_t chars = cell.size();
      if (IsAscii(cell)) {
        out += cell;
      } else {
        // Widths count the characters as written, so a header such as ℃, which becomes °C in a
        // code page without it, is measured after the conversion.
        const std::string bytes = Utf8ToCodePage(cell, langCode);
        chars = Utf8ToCodePoints(CodePageToUtf8(bytes, langCode)).size();
        out += bytes;
      }
      if (chars < static_cast<std::size_t>(kTextWidths[col]))
        out.append(static_cast<std::size_t>(kTextWidths[col]) - chars, ' ');
    }
    out += "\r\n";
  }
  return out;
}

void ExportGrid(const std::string& path, const TRecordGridTexts& grid, TExportType type, int langCode, TSaveMode mode) {
  const std::string bytes = type == TExportType::Csv ? GridToCsv(grid, langCode) : GridToText(grid, langCode);
  SaveFileAtomic(path, bytes, mode);
}

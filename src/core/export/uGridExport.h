#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "uFileStore.h"
#include "uRecordGrid.h"

/// The two export file types.
enum class TExportType {
  Csv,   ///< comma-separated values
  Text,  ///< fixed-width columns
};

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

/// Every grid row, header and spare row included, as CSV lines ended by CR LF, in the code page
/// of the language code, without byte-order mark.
std::string GridToCsv(const TRecordGridTexts& grid, int langCode);

/// Every grid row as fixed-width text (columns 10, 25, 10, 10, 10, 10, 10 characters, never cut)
/// ended by CR LF, in the code page of the language code.
std::string GridToText(const TRecordGridTexts& grid, int langCode);

/// Writes the grid as a file of the given type, all or nothing (see SaveFileAtomic).
void ExportGrid(const std::string& path, const TRecordGridTexts& grid, TExportType type, int langCode, TSaveMode mode);

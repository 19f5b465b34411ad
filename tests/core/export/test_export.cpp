/*
 * Tests for the record grid and its export: FormatValue's one-decimal text, the rows of
 * TRecordGridTexts (a header, numbered records and an empty last row), the number caption by
 * language code, CSV cell quoting, the CSV and fixed-width text layouts in the language's code
 * page, choosing an export type and extension from a name, and ExportGrid, which keeps an existing
 * file unless told to replace it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "DefaultTexts.h"
#include "uDateTime.h"
#include "uGridBytes.h"
#include "uGridExport.h"
#include "uIniFile.h"
#include "uLangIniObj.h"
#include "uProgramFile.h"
#include "uRecordGrid.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Dereferences the encoded value directly, so callers pass only valid calendar dates.
double At(int y, int mo, int d, int h, int mi, int s) {
  return *EncodeDateTime({y, mo, d, h, mi, s, 0});
}

// Built on first use: the date-time encoding must not run during static initialisation.
const std::vector<TAnalyValueRec>& Values() {
  // Three records one minute apart. The second has a NaN dew point and zero humidity; the third
  // has values that round to 0.0 and -0.1.
  static const std::vector<TAnalyValueRec> values = {{At(2026, 1, 2, 3, 4, 5), 23.4, 45.6, 1013.2, 11.0, 74.1},
                                                     {At(2026, 1, 2, 3, 5, 5), -5.3, 0.0, 1009.8, kNaN, 22.5},
                                                     {At(2026, 1, 2, 3, 6, 5), 0.04, 100.0, 0.0, -0.05, 32.1}};
  return values;
}
const std::vector<uint32_t> kAll = {0, 1, 2};
const std::vector<uint32_t> kFirst = {0};

TEST(FormatValue, NumberPatternWithOneDecimal) {
  struct Case {
    double value;
    const char* text;
  };
  // Halves round away from zero (2.25 to 2.3, -0.05 to -0.1), a small negative value prints as
  // "0.0" without a sign, NaN is an empty text, and huge values print in full.
  const Case cases[] = {{23.4, "23.4"},
                        {-5.3, "-5.3"},
                        {0.0, "0.0"},
                        {0.05, "0.1"},
                        {-0.05, "-0.1"},
                        {0.04, "0.0"},
                        {-0.04, "0.0"},
                        {2.25, "2.3"},
                        {4.35, "4.4"},
                        {1013.2, "1013.2"},
                        {99.96, "100.0"},
                        {kNaN, ""},
                        {1e20, "100000000000000000000.0"},
                        {-std::numeric_limits<double>::infinity(), "-INF"}};
  for (const Case& c : cases) EXPECT_EQ(c.text, FormatValue(c.value)) << c.value;
  EXPECT_EQ("23,4", FormatValue(23.4, ','));
}

TEST(RecordGrid, ShapeNumberingAndCells) {
  const TLangIniObj lang = DefaultTexts();
  const TRecordGridTexts empty(Values(), {}, GridHeaderOf(lang, 1033));
  // Rows are the header, one row per shown record and one empty trailing row, so no records give 2
  // rows and three records give 5.
  EXPECT_EQ(2u, empty.RowCount());
  EXPECT_EQ(TGridRow{}, empty.Row(1));

  const TRecordGridTexts grid(Values(), kAll, GridHeaderOf(lang, 1033));
  ASSERT_EQ(5u, grid.RowCount());
  EXPECT_EQ(7u, grid.ColCount());
  EXPECT_EQ((TGridRow{"  NO.", "DATE", "℃", "%RH", "MPA", "DP", "℉"}), grid.Row(0));
  // Pressure comes before the dew point.
  EXPECT_EQ((TGridRow{"  1", "2026-01-02 03:04:05", "23.4", "45.6", "1013.2", "11.0", "74.1"}), grid.Row(1));
  EXPECT_EQ((TGridRow{"  2", "2026-01-02 03:05:05", "-5.3", "0.0", "1009.8", "", "22.5"}), grid.Row(2));
  EXPECT_EQ("  3", grid.Cell(3, 0));
  EXPECT_EQ(TGridRow{}, grid.Row(4));

  // Under a query the first shown record is number 1, whatever its position.
  const std::vector<uint32_t> later = {2};
  const TRecordGridTexts filtered(Values(), later, GridHeaderOf(lang, 1033), ',');
  EXPECT_EQ((TGridRow{"  1", "2026-01-02 03:06:05", "0,0", "100,0", "0,0", "-0,1", "32,1"}), filtered.Row(1));
}

TEST(RecordGrid, TimeThatIsNotATimeIsAnEmptyCell) {
  // A damaged history file's time stamps; the all-zero record of an impossible date keeps its own.
  const std::vector<TAnalyValueRec> values = {{1e300, 1, 0, 0, 0, 0},
                                              {9.2e18, 2, 0, 0, 0, 0},
                                              {-1e300, 3, 0, 0, 0, 0},
                                              {kNaN, 4, 0, 0, 0, 0},
                                              {std::numeric_limits<double>::infinity(), 5, 0, 0, 0, 0},
                                              {0.0, 0, 0, 0, 0, 0}};
  const std::vector<uint32_t> all = {0, 1, 2, 3, 4, 5};
  // Times outside the calendar give an empty date cell while the value cells still print; time 0
  // is the calendar's day zero.
  const TRecordGridTexts grid(values, all, GridHeaderOf(DefaultTexts(), 1033));
  for (std::size_t row = 1; row <= 5; ++row) {
    EXPECT_EQ("", grid.Cell(row, 1)) << row;
    EXPECT_EQ(FormatValue(static_cast<double>(row)), grid.Cell(row, 2)) << row;
  }
  EXPECT_EQ("1899-12-30 00:00:00", grid.Cell(6, 1));
  // An empty date cell is written as nothing between two commas.
  EXPECT_NE(std::string::npos, GridToCsv(grid, 1033).find("\r\n\"  1\",,1.0,0.0,0.0,0.0,0.0\r\n"));
}

TEST(RecordGrid, NumberHeaderByLanguageCode) {
  const TLangIniObj lang = DefaultTexts();
  // Codes 2052 and 1028 get Chinese captions, and every other code the English one.
  EXPECT_EQ("序号", GridHeaderOf(lang, 2052)[0]);
  EXPECT_EQ("序號", GridHeaderOf(lang, 1028)[0]);
  EXPECT_EQ("  NO.", GridHeaderOf(lang, 1033)[0]);
  EXPECT_EQ("  NO.", GridHeaderOf(lang, 1031)[0]);  // English for other codes, never blank
  EXPECT_EQ("", GridHeaderOf(TLangIniObj(), 1033)[1]);  // no language file: empty captions
}

TEST(Csv, CellQuoting) {
  struct Case {
    const char* cell;
    const char* written;
  };
  const Case cases[] = {{"x", "x"},
                        {"", ""},
                        {"23.4", "23.4"},
                        {"23,4", "\"23,4\""},
                        {"2026-01-02 03:04:05", "\"2026-01-02 03:04:05\""},
                        {"a\"b", "\"a\"\"b\""},
                        {"\t", "\"\t\""},
                        {"\x01", "\"\x01\""},
                        {"序号", "序号"},
                        {"a!b", "a!b"}};
  // A cell is quoted when it holds a comma, a quote, a space, a tab or a control byte, with inner
  // quotes doubled; non-ASCII text and '!' are left bare.
  for (const Case& c : cases) EXPECT_EQ(c.written, CsvCell(c.cell)) << c.cell;
}

TEST(Csv, OneMeasurementGivesThreeLines) {
  const TRecordGridTexts grid(Values(), kFirst, GridHeaderOf(DefaultTexts(), 1033));
  // The header is written in the code page of the language code, and the empty trailing row is six
  // commas; every line ends in CRLF.
  EXPECT_EQ(
      "\"  NO.\",DATE,\xB0"
      "C,%RH,MPA,DP,\xB0"
      "F\r\n"
      "\"  1\",\"2026-01-02 03:04:05\",23.4,45.6,1013.2,11.0,74.1\r\n"
      ",,,,,,\r\n",
      GridToCsv(grid, 1033));

  const TRecordGridTexts comma(Values(), kFirst, GridHeaderOf(DefaultTexts(), 2052), ',');
  EXPECT_EQ(
      "\xD0\xF2\xBA\xC5,DATE,\xA1\xE6,%RH,MPA,DP,\xA8H\r\n"
      "\"  1\",\"2026-01-02 03:04:05\",\"23,4\",\"45,6\",\"1013,2\",\"11,0\",\"74,1\"\r\n"
      ",,,,,,\r\n",
      GridToCsv(comma, 2052));
}

TEST(Text, OneMeasurementGivesThreeLinesOfFixedWidth) {
  const TRecordGridTexts grid(Values(), kFirst, GridHeaderOf(DefaultTexts(), 1033));
  // Columns are 10 wide except the 25-wide date, so the empty last row is 10 + 25 + 5 × 10 = 85
  // spaces.
  EXPECT_EQ(
      "  NO.     DATE                     \xB0"
      "C        %RH       MPA       DP        \xB0"
      "F        \r\n"
      "  1       2026-01-02 03:04:05      23.4      45.6      1013.2    11.0      74.1      \r\n" +
          std::string(85, ' ') + "\r\n",
      GridToText(grid, 1033));

  // Widths count characters: 序号 is two characters in four bytes.
  const TRecordGridTexts chinese(Values(), kFirst, GridHeaderOf(DefaultTexts(), 2052));
  const std::string text = GridToText(chinese, 2052);
  EXPECT_EQ(std::string("\xD0\xF2\xBA\xC5") + std::string(8, ' ') + "DATE" + std::string(21, ' ') + "\xA1\xE6" +
                std::string(8, ' '),
            text.substr(0, 4 + 8 + 25 + 2 + 8));
}

TEST(Text, PadRightNeverCuts) {
  // Text longer than the width is kept whole; the width counts characters, so "温度" gets two
  // spaces.
  EXPECT_EQ("ab        ", PadRight("ab", 10));
  EXPECT_EQ("abcdefghijk", PadRight("abcdefghijk", 10));
  EXPECT_EQ("温度  ", PadRight("温度", 4));

  TLangIniObj lang = DefaultTexts();
  lang.Datecol = "12345678901234567890123456";  // 26 characters in a 25-wide column
  const TRecordGridTexts grid(Values(), {}, GridHeaderOf(lang, 1033));
  // The 26-character caption pushes the next column one place right: 10 + 26 = 36 bytes, then two
  // bytes of the code-page degree sign.
  EXPECT_EQ(
      "  NO.     12345678901234567890123456\xB0"
      "C",
      GridToText(grid, 1033).substr(0, 38));
}

TEST(ExportType, ByExtension) {
  // Only the last extension counts, in any case; a bare "csv" has no dot and gives no type.
  EXPECT_EQ(TExportType::Csv, ExportTypeOfName("a.csv"));
  EXPECT_EQ(TExportType::Csv, ExportTypeOfName("dir/X.log.CSV"));
  EXPECT_EQ(TExportType::Text, ExportTypeOfName("report.TXT"));
  EXPECT_EQ(std::nullopt, ExportTypeOfName("a.log"));
  EXPECT_EQ(std::nullopt, ExportTypeOfName("csv"));
  EXPECT_EQ(std::nullopt, ExportTypeOfName("a.csv.bak"));
}

TEST(ExportGrid, WritesTheFileOnceAndKeepsExistingOnes) {
  namespace fs = std::filesystem;
  // A directory per process id keeps concurrent test runs apart.
  const fs::path dir = fs::temp_directory_path() / ("lgr47_export_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "out.csv").string();
  const TRecordGridTexts grid(Values(), kAll, GridHeaderOf(DefaultTexts(), 1033));
  ExportGrid(path, grid, TExportType::Csv, 1033, TSaveMode::KeepExisting);
  std::ifstream in(path, std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(GridToCsv(grid, 1033), written);
  // KeepExisting refuses a path that exists by throwing EFileExists, while Replace overwrites it.
  EXPECT_THROW(ExportGrid(path, grid, TExportType::Text, 1033, TSaveMode::KeepExisting), EFileExists);
  ExportGrid(path, grid, TExportType::Text, 1033, TSaveMode::Replace);
  std::ifstream again(path, std::ios::binary);
  EXPECT_EQ(GridToText(grid, 1033),
            std::string(std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>()));
  fs::remove_all(dir);
}

}  // namespace

TEST(Export, ChosenNamesGetTheirExtension) {
  struct Case {
    const char* Chosen;
    const char* Extension;
    const char* Expected;
  };
  const Case cases[] = {
      {"LAB1_20240305_140709.log", "csv", "LAB1_20240305_140709.log.csv"},
      {"report.TXT", "txt", "report.TXT"},
      {"report.csv", "txt", "report.csv.txt"},
      {"  chart  ", "bmp", "chart.bmp"},
      {"picture.BMP", "bmp", "picture.BMP"},
      {"xcsv", "csv", "xcsv"},  // the last three characters decide, dot or not
      {"", "csv", ".csv"},
  };
  // Surrounding spaces are trimmed and "." plus the extension is added unless the last three
  // characters already match it in any case; an empty name gives ".csv".
  for (const Case& c : cases) EXPECT_EQ(NameWithExtension(c.Chosen, c.Extension), c.Expected) << c.Chosen;
}

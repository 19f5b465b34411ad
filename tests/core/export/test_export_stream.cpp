// The streamed export: its direct formatters against the rounding and calendar they replace, and
// its chunks against the rows written whole, at every chunk size that splits a row, a quoted cell
// or a code-page character.
#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "DefaultTexts.h"
#include "uCodePage.h"
#include "uDateTime.h"
#include "uDateTimeParts.h"
#include "uGridBytes.h"
#include "uGridExport.h"
#include "uIniFile.h"
#include "uLangIniObj.h"
#include "uProgramFile.h"
#include "uRecordGrid.h"
#include "uUnits.h"
#include "uWriteBehind.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// "#0.0" through the maths library: the decimal form rounded by RoundTo1Decimal, its tenths by
// llround, numbers beyond exact tenths printed by to_chars.
std::string RoundedText(double value, char separator) {
  if (std::isnan(value)) return "";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buf[400];
  if (std::fabs(value) >= 1e15) {
    std::string s(buf, std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1).ptr);
    s[s.size() - 2] = separator;
    return s;
  }
  const long long tenths = std::llround(RoundTo1Decimal(value) * 10.0);
  const unsigned long long mag = static_cast<unsigned long long>(tenths < 0 ? -tenths : tenths);
  return std::string(tenths < 0 ? "-" : "") + std::to_string(mag / 10) + separator + std::to_string(mag % 10);
}

// Values of every kind a formatter meets: tenths, hundredths (the halves), their neighbours one
// step away in binary, random reals over many sizes, and random bit patterns.
std::vector<double> ManyValues() {
  std::mt19937_64 random(47);
  std::vector<double> values = {0.0,
                                -0.0,
                                kNaN,
                                kInf,
                                -kInf,
                                1e13,
                                -1e13,
                                1e15,
                                -1e15,
                                9.999999999999e12,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::denorm_min()};
  for (long long k = -200000; k <= 200000; ++k) {
    const double tenth = static_cast<double>(k) / 10.0;
    const double hundredth = static_cast<double>(k) / 100.0;
    for (const double v : {tenth, hundredth, std::nextafter(hundredth, kInf), std::nextafter(hundredth, -kInf)})
      values.push_back(v);
  }
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 100000; ++i) values.push_back(unit(random) * std::pow(10.0, i % 17));
  for (int i = 0; i < 20000; ++i) {
    const uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
  }
  return values;
}

TEST(StreamedFormat, ValuesAsTheRoundingOfTheDecimalForm) {
  for (const double v : ManyValues())
    for (const char separator : {'.', ','}) ASSERT_EQ(RoundedText(v, separator), FormatValue(v, separator)) << v;
}

// Whole days and milliseconds through the maths library, as trunc and llround give them.
// Days from 0001-01-01 to 9999-12-31 count from -693593 to 2958465.
bool RoundedSplit(double dt, long& days, long long& ms) {
  if (!std::isfinite(dt) || dt <= -693594.0 || dt >= 2958466.0) return false;
  const double whole = std::trunc(dt);
  ms = std::llround(std::fabs(dt - whole) * 86400000.0);
  days = static_cast<long>(whole);
  if (ms >= 86400000LL) {
    ms -= 86400000LL;
    days += dt < 0 ? -1 : 1;
  }
  return days >= -693593 && days <= 2958465;
}

TEST(StreamedFormat, TimesAsTheCalendarGivesThem) {
  // In order, as a download holds them (the day changes now and then), then at random, with
  // times a hair before midnight that round into the next day, and times that are no times.
  std::vector<double> times;
  for (int i = 0; i < 200000; ++i) times.push_back(45356.0 + i / 1440.0);
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> anyDay(-693593.0, 2958465.0);
  for (int i = 0; i < 200000; ++i) times.push_back(anyDay(random));
  for (const double day : {45356.0, -1.0, 0.0, -693593.0, 2958465.0})
    for (const double near : {day + 0.9999999999, day - 0.0000000001, day + 0.5, -day - 0.9999999999})
      times.push_back(near);
  for (const double bad : {kNaN, kInf, -kInf, 1e300, -1e300, 2958466.0, -693594.0}) times.push_back(bad);

  TGridTimeWriter writer;
  for (const double dt : times) {
    long days = 0, expectedDays = 0;
    long long ms = 0, expectedMs = 0;
    const bool valid = RoundedSplit(dt, expectedDays, expectedMs);
    ASSERT_EQ(valid, SplitDateTime(dt, days, ms)) << dt;
    if (valid) {
      ASSERT_EQ(expectedDays, days) << dt;
      ASSERT_EQ(expectedMs, ms) << dt;
    }
    char text[19];
    ASSERT_EQ(FormatDateTime(dt), std::string(text, writer.Put(text, dt))) << dt;
  }
}

TEST(ChunkedOutput, HandsOnFullChunksWhateverTheBoundaries) {
  const std::string bytes = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{36}, std::size_t{100}})
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{36}}) {
      std::vector<std::string> chunks;
      TChunkedOutput out(chunk, [&](std::string_view c) { chunks.emplace_back(c); });
      for (std::size_t i = 0; i < bytes.size(); i += piece) out.Append(std::string_view(bytes).substr(i, piece));
      out.Flush();
      out.Flush();  // nothing left: no empty chunk
      std::string joined;
      for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (i + 1 < chunks.size()) {
          EXPECT_EQ(chunk, chunks[i].size()) << chunk << " " << piece;
        }
        EXPECT_FALSE(chunks[i].empty());
        joined += chunks[i];
      }
      EXPECT_EQ(bytes, joined) << chunk << " " << piece;
    }
}

// Rows of different lengths across day changes: values without a number, negative and large
// values, a time that is no time, a record of unknown time.
const std::vector<TAnalyValueRec>& Values() {
  static const std::vector<TAnalyValueRec> values = [] {
    std::vector<TAnalyValueRec> v;
    const double start = *EncodeDateTime({2026, 1, 2, 23, 40, 0, 0});
    for (int i = 0; i < 60; ++i)
      v.push_back({start + i / 1440.0, -12.34 + i * 1.05, i % 7 == 0 ? 0.0 : 40.0 + i, 1013.25 - i,
                   i % 7 == 0 ? kNaN : 5.05, i % 11 == 0 ? 1e20 : 50.0 + i / 10.0});
    v.push_back({kNaN, 1.0, 2.0, 3.0, 4.0, 5.0});
    v.push_back({0.0, -kInf, kInf, 0.04, -0.05, 99.96});
    return v;
  }();
  return values;
}

std::vector<uint32_t> AllPositions() {
  std::vector<uint32_t> all;
  for (uint32_t i = 0; i < Values().size(); ++i) all.push_back(i);
  return all;
}

// The CSV of the grid built from each row's cell texts by the cell rule (CsvCell), a line
// converted to the code page when it holds more than ASCII.
std::string CsvOfCells(const TRecordGridTexts& grid, int langCode) {
  std::string out;
  for (std::size_t row = 0; row < grid.RowCount(); ++row) {
    std::string line;
    const TGridRow cells = grid.Row(row);
    for (std::size_t col = 0; col < kGridColumns; ++col) line += (col > 0 ? "," : "") + CsvCell(cells[col]);
    out += Utf8ToCodePage(line, langCode) + "\r\n";
  }
  return out;
}

// The record rows (from the second line to the one before the last) of fixed-width text.
std::string TextRecordRowsOfCells(const TRecordGridTexts& grid) {
  const int widths[kGridColumns] = {10, 25, 10, 10, 10, 10, 10};
  std::string out;
  for (std::size_t row = 1; row <= grid.RecordRows(); ++row) {
    const TGridRow cells = grid.Row(row);
    for (std::size_t col = 0; col < kGridColumns; ++col) out += PadRight(cells[col], widths[col]);
    out += "\r\n";
  }
  return out;
}

std::string RecordLinesOf(const std::string& text) {
  const std::size_t first = text.find("\r\n") + 2;
  const std::size_t last = text.rfind("\r\n", text.size() - 3) + 2;
  return text.substr(first, last - first);
}

struct TGridCase {
  int LangCode;        // the header's words and the code page: 序号 is 4 bytes in code page 936
  char Separator;      // ',' and '"' make every value a quoted cell
  const char* Header;  // a header caption with quotes and a comma, quoted and doubled
};

const TGridCase kGridCases[] = {{1033, '.', "DATE"}, {2052, '.', "日期"}, {2052, ',', "a \"b\", c"}, {1033, '"', "x"}};

TEST(StreamedExport, RowsAsTheirCellsAtEveryChunkSize) {
  const std::vector<uint32_t> all = AllPositions();
  for (const TGridCase& c : kGridCases) {
    TLangIniObj lang = DefaultTexts();
    lang.Datecol = c.Header;
    const TRecordGridTexts grid(Values(), all, GridHeaderOf(lang, c.LangCode), c.Separator);
    const std::string csv = GridToCsv(grid, c.LangCode);
    ASSERT_EQ(CsvOfCells(grid, c.LangCode), csv) << c.LangCode << c.Separator;
    const std::string text = GridToText(grid, c.LangCode);
    ASSERT_EQ(TextRecordRowsOfCells(grid), RecordLinesOf(text)) << c.LangCode << c.Separator;
    // Chunks of 1 to 130 bytes end inside rows, quoted cells and the header's double-byte
    // characters; chunks a little larger than the longest row take rows in place until their
    // room runs short, then split the next one. The bytes stay the same.
    std::vector<std::size_t> chunks;
    for (std::size_t chunk = 1; chunk <= 130; ++chunk) chunks.push_back(chunk);
    for (std::size_t extra = 0; extra <= 400; extra += 7) chunks.push_back(kMaxRecordRowBytes + extra);
    for (const std::size_t chunk : chunks) {
      ASSERT_EQ(csv, GridToCsv(grid, c.LangCode, chunk)) << chunk;
      ASSERT_EQ(text, GridToText(grid, c.LangCode, chunk)) << chunk;
    }
  }
}

// Formatting on the calling thread only.
const TExportThreads kOneThread{.BlockRows = 8192, .Workers = 0};

TEST(StreamedExport, RowNumbersPastEveryPowerOfTen) {
  // 10,001 rows over the same measurements: the numbers 9, 99, 999 and 9,999 carry into a new
  // digit, on one thread and in blocks that begin at 10, 100, 1,000 and 10,000 rows, or just past.
  std::vector<uint32_t> positions;
  for (uint32_t k = 0; k < 10001; ++k) positions.push_back(k % static_cast<uint32_t>(Values().size()));
  const TRecordGridTexts grid(Values(), positions, GridHeaderOf(DefaultTexts(), 1033));
  const std::string csv = CsvOfCells(grid, 1033);
  const std::string text = TextRecordRowsOfCells(grid);
  for (const TExportThreads threads : {kOneThread, TExportThreads{10, 2}, TExportThreads{1001, 3}}) {
    EXPECT_EQ(csv, GridToCsv(grid, 1033, kExportChunkSize, threads)) << threads.BlockRows;
    EXPECT_EQ(text, RecordLinesOf(GridToText(grid, 1033, kExportChunkSize, threads))) << threads.BlockRows;
  }
}

TEST(StreamedExport, BlocksOnThreadsGiveTheBytesOfOneThread) {
  // Shown records in a query's order (every third, backwards), so rows and positions differ;
  // blocks of one row up to all but one, on one to three workers, into chunks that split rows.
  std::vector<uint32_t> shown;
  for (uint32_t i = static_cast<uint32_t>(Values().size()); i-- > 0;)
    if (i % 3 != 1) shown.push_back(i);
  for (const TGridCase& c : kGridCases) {
    TLangIniObj lang = DefaultTexts();
    lang.Datecol = c.Header;
    const TRecordGridTexts grid(Values(), shown, GridHeaderOf(lang, c.LangCode), c.Separator);
    const std::string csv = GridToCsv(grid, c.LangCode, kExportChunkSize, kOneThread);
    const std::string text = GridToText(grid, c.LangCode, kExportChunkSize, kOneThread);
    for (const std::size_t blockRows : {std::size_t{1}, std::size_t{2}, std::size_t{5}, shown.size() / 2})
      for (const unsigned workers : {1u, 2u, 3u})
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{37}, kMaxRecordRowBytes + 5, kExportChunkSize}) {
          const TExportThreads threads{blockRows, workers};
          ASSERT_EQ(csv, GridToCsv(grid, c.LangCode, chunk, threads)) << blockRows << " " << workers << " " << chunk;
          ASSERT_EQ(text, GridToText(grid, c.LangCode, chunk, threads)) << blockRows << " " << workers << " " << chunk;
        }
  }
}

TEST(StreamedExport, FileWrittenInSmallChunksHoldsTheSameBytes) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("lgr47_stream_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::vector<uint32_t> all = AllPositions();
  const TRecordGridTexts grid(Values(), all, GridHeaderOf(DefaultTexts(), 2052), ',');
  struct Case {
    TExportType Type;
    std::string Expected;
  };
  const Case cases[] = {{TExportType::Csv, GridToCsv(grid, 2052)}, {TExportType::Text, GridToText(grid, 2052)}};
  for (const Case& c : cases)
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{64}, std::size_t{4096}})
      for (const TExportThreads threads : {kOneThread, TExportThreads{7, 2}}) {
        const std::string path = (dir / ("out" + std::to_string(chunk))).string();
        fs::remove(path);
        ExportGrid(path, grid, c.Type, 2052, TSaveMode::KeepExisting, chunk, threads);
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(c.Expected, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()))
            << chunk << " " << threads.Workers;
      }
  fs::remove_all(dir);
}

TEST(StreamedExport, LongFileOnThreadsFlushedWhileWritten) {
  // 200,000 rows, about 12 MB: formatted on the machine's workers, and flushed while written.
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("lgr47_stream_long_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<uint32_t> positions;
  for (uint32_t k = 0; k < 200000; ++k) positions.push_back(k % static_cast<uint32_t>(Values().size()));
  const TRecordGridTexts grid(Values(), positions, GridHeaderOf(DefaultTexts(), 1033));
  const std::string expected = GridToCsv(grid, 1033, kExportChunkSize, kOneThread);
  ASSERT_GT(expected.size(), 2 * TWriteBehind::kDefaultEvery);
  const std::string path = (dir / "long.csv").string();
  ExportGrid(path, grid, TExportType::Csv, 1033, TSaveMode::KeepExisting);
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(expected == std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  fs::remove_all(dir);
}

}  // namespace

/*
 * Checks TQvDynamic::WriteRecord and ReadRecord against golden .log files, each with a hex listing
 * of the same bytes. Records are built from known values, and the writer's output must equal the
 * files byte for byte; reading the files must give the values back. Damaged input must fail
 * without touching the caller's record: foreign headers, every truncation, counts that disagree
 * with the bytes, and model or text lengths out of range. On the write side it covers the 16-bit
 * count limit, short writes through TBoundedStream, and growing the stream once before writing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "uDateTime.h"
#include "uQvDynamic.h"

namespace {

const int kEnglish = 1033;
const int kSimplified = 2052;

std::vector<uint8_t> FileBytes(const std::string& name) {
  std::ifstream in(std::string(LGR47_TEST_DATA_DIR) + "/history/" + name, std::ios::binary);
  // A missing file yields an empty vector, which ListingsAndFilesAgree asserts against.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes of a hex listing: pairs of hex digits, lines starting with '#' are comments.
std::vector<uint8_t> ListingBytes(const std::string& name) {
  std::ifstream in(std::string(LGR47_TEST_DATA_DIR) + "/history/" + name);
  std::vector<uint8_t> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream items(line);
    std::string item;
    while (items >> item) out.push_back(static_cast<uint8_t>(std::stoul(item, nullptr, 16)));
  }
  return out;
}

double At(int y, int mo, int d, int h, int mi, int s) {
  return *EncodeDateTime({y, mo, d, h, mi, s, 0});
}

// The record set of lab1.log, built from its values rather than from the file.
TAnalyRec Lab1() {
  TAnalyRec r;
  const double nan = std::nan("");
  r.Values = {{At(2024, 3, 5, 14, 7, 9), 23.4, 45.6, 1013.2, 11.0, 74.1},
              {At(2024, 3, 5, 14, 8, 0), -5.3, 0.0, 1009.8, nan, 22.5},
              {At(2024, 3, 5, 14, 8, 59), 24.0, 50.0, 1011.0, 12.9, 75.2}};
  // Per quantity: maximum, minimum, mean. For example, temperature gives 24.0, -5.3 and (23.4 -
  // 5.3 + 24.0) / 3 = 42.1 / 3. The dew point mean 11.95 is (11.0 + 12.9) / 2, because the NaN
  // reading is left out of it.
  r.Stats = {24.0,       -5.3, 42.1 / 3, 50.0,  0.0,  95.6 / 3, 1013.2,   1009.8,
             3034.0 / 3, 12.9, 11.0,     11.95, 75.2, 22.5,     171.8 / 3};
  r.FirstTime = r.Values.front().DateTime;
  r.LastTime = r.Values.back().DateTime;
  r.Model = 2;
  r.Count = 3;
  r.DeviceName = "LAB1";
  r.FileName = "LAB1_20240305_140709.log";
  return r;
}

std::vector<uint8_t> Write(const TAnalyRec& rec, uint8_t options = kHistoryFileOptions, int lang = kEnglish) {
  TMemoryStream s;
  TQvDynamic::WriteRecord(s, rec, 1, options, true, lang);
  return s.TakeBytes();
}

TAnalyRec Read(std::vector<uint8_t> bytes, int lang = kEnglish) {
  TMemoryStream s(std::move(bytes));
  TAnalyRec r;
  // A refused or failed read is a test failure here, so callers only see well-formed results.
  EXPECT_TRUE(TQvDynamic::ReadRecord(s, r, 1, lang));
  return r;
}

void ExpectSameValues(const TAnalyRec& a, const TAnalyRec& b) {
  // memcmp rather than ==, since NaN never compares equal to itself.
  ASSERT_EQ(a.Values.size(), b.Values.size());
  // Compared as bytes: the layout is the memory image, NaN dew points included.
  EXPECT_EQ(0, std::memcmp(a.Values.data(), b.Values.data(), a.Values.size() * sizeof(TAnalyValueRec)));
}

TEST(QvDynamic, ListingsAndFilesAgree) {
  for (const char* name : {"lab1", "empty", "word", "cn"}) {
    SCOPED_TRACE(name);
    const auto bytes = FileBytes(std::string(name) + ".log");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(ListingBytes(std::string(name) + ".hex"), bytes);
  }
}

TEST(QvDynamic, WritesTheGoldenFilesByteForByte) {
  EXPECT_EQ(FileBytes("lab1.log"), Write(Lab1()));

  TAnalyRec cn;
  cn.Values = {{At(2024, 3, 5, 14, 7, 9), 23.4, 45.6, 0.0, 11.0, 74.1}};
  cn.Model = 1;
  cn.Count = 1;
  cn.DeviceName = "实验室一";
  cn.FileName = "实验室一_20240305_140709.log";
  EXPECT_EQ(FileBytes("cn.log"), Write(cn, kHistoryFileOptions, kSimplified));

  TAnalyRec word = cn;
  word.DeviceName = "WORD";
  word.FileName = "word.log";
  // qoWordCounts stores the count in 16 bits instead of 32.
  EXPECT_EQ(FileBytes("word.log"), Write(word, kHistoryFileOptions | qoWordCounts));
}

TEST(QvDynamic, ReadsTheGoldenFiles) {
  const TAnalyRec expected = Lab1();
  const TAnalyRec got = Read(FileBytes("lab1.log"));
  ExpectSameValues(expected, got);
  EXPECT_EQ(expected.Stats, got.Stats);
  EXPECT_EQ(expected.FirstTime, got.FirstTime);
  EXPECT_EQ(expected.LastTime, got.LastTime);
  EXPECT_EQ(2, got.Model);
  EXPECT_EQ(3, got.Count);
  EXPECT_EQ("LAB1", got.DeviceName);
  EXPECT_EQ("LAB1_20240305_140709.log", got.FileName);
  EXPECT_FALSE(HasValue(got.Values[1].DewPoint));

  const TAnalyRec cn = Read(FileBytes("cn.log"), kSimplified);
  EXPECT_EQ("实验室一", cn.DeviceName);
  EXPECT_EQ("实验室一_20240305_140709.log", cn.FileName);

  // 16-bit count: the measurements start at offset 142.
  const TAnalyRec word = Read(FileBytes("word.log"));
  ASSERT_EQ(1u, word.Values.size());
  EXPECT_EQ(23.4, word.Values[0].TempC);
  EXPECT_EQ("WORD", word.DeviceName);
}

TEST(QvDynamic, EmptyRecordSetTakes196Bytes) {
  TAnalyRec empty;
  empty.DeviceName = "EMPTY";
  empty.FileName = "EMPTY_20240101_000000.log";
  const auto bytes = Write(empty);
  ASSERT_EQ(196u, bytes.size());
  EXPECT_EQ(FileBytes("empty.log"), bytes);
  // Byte 0 is the layout version, byte 1 the option flags, and bytes 2 and 3 the data version.
  EXPECT_EQ((std::vector<uint8_t>{0x01, 0x09, 0x01, 0x00}), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4));
  const TAnalyRec back = Read(bytes);
  EXPECT_TRUE(back.Values.empty());
  EXPECT_EQ("EMPTY", back.DeviceName);
}

TEST(QvDynamic, ForeignHeaderIsRefusedWithoutMovingTheStream) {
  struct Case {
    const char* what;
    uint8_t b0, b2, b3;
  };
  const Case cases[] = {{"layout version 2", 2, 1, 0},
                        {"layout version 0", 0, 1, 0},
                        {"data version 2", 1, 2, 0},
                        {"data version 0x0101", 1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = FileBytes("lab1.log");
    bytes[0] = c.b0;
    bytes[2] = c.b2;
    bytes[3] = c.b3;
    // Three bytes are prepended and the stream is positioned after them, so the refusal must leave
    // the position at 3.
    bytes.insert(bytes.begin(), {0xEE, 0xEE, 0xEE});  // the record need not start the stream
    TMemoryStream s(bytes);
    s.Seek(3);
    TAnalyRec r;
    r.DeviceName = "KEEP";
    // A header mismatch returns false rather than throwing, unlike damage found later in the
    // record.
    EXPECT_FALSE(TQvDynamic::ReadRecord(s, r, 1, kEnglish));
    EXPECT_EQ(3u, s.Position());
    EXPECT_EQ("KEEP", r.DeviceName);
    EXPECT_TRUE(r.Values.empty());
  }
}

TEST(QvDynamic, OptionFlagsDoNotDecideTheHeaderMatch) {
  auto bytes = FileBytes("lab1.log");
  // Only byte 1 changes; the layout and data versions still match.
  bytes[1] = 0x1B;  // UTF-8 texts and extended floats: no such fields in these records
  EXPECT_EQ("LAB1", Read(bytes).DeviceName);
}

TEST(QvDynamic, EveryTruncationRaisesTheReadError) {
  for (const char* name : {"lab1.log", "empty.log", "word.log"}) {
    const auto full = FileBytes(name);
    // Every prefix shorter than the whole file, from 0 bytes up, must throw.
    for (std::size_t len = 0; len < full.size(); ++len) {
      SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(len));
      TMemoryStream s(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(len)));
      TAnalyRec r;
      r.DeviceName = "KEEP";
      EXPECT_THROW(TQvDynamic::ReadRecord(s, r, 1, kEnglish), EStreamReadError);
      EXPECT_EQ("KEEP", r.DeviceName);  // a damaged file leaves the caller's record alone
    }
  }
}

TEST(QvDynamic, HostileCountsAreRefusedBeforeAllocating) {
  const int32_t counts[] = {-1, INT32_MIN, INT32_MAX, 4, 1 << 26};
  for (int32_t count : counts) {
    SCOPED_TRACE(count);
    // The file is 196 + 48 * 3 = 340 bytes, so a count of 4 already needs 388. Counts that are
    // negative or far larger must also fail.
    auto bytes = FileBytes("lab1.log");  // 3 measurements; the rest cannot hold a fourth one
    std::memcpy(bytes.data() + 140, &count, 4);
    TMemoryStream s(bytes);
    TAnalyRec r;
    EXPECT_THROW(TQvDynamic::ReadRecord(s, r, 1, kEnglish), EStreamReadError);
  }
}

TEST(QvDynamic, ExtraBytesAfterTheRecordAreIgnored) {
  auto bytes = FileBytes("lab1.log");
  const std::size_t size = bytes.size();
  bytes.insert(bytes.end(), {0xDE, 0xAD, 0xBE, 0xEF});
  TMemoryStream s(bytes);
  TAnalyRec r;
  ASSERT_TRUE(TQvDynamic::ReadRecord(s, r, 1, kEnglish));
  // Reading stops at the record's end, leaving the 4 trailing bytes unread.
  EXPECT_EQ(size, s.Position());
  EXPECT_EQ(3u, r.Values.size());
}

// A record whose end is not where its count says: a count too small puts the model and texts
// among the measurements, a model or length byte out of range shows it. Such a file is damaged;
// reading it as a shorter record would lose the readings after the count without a word.
TEST(QvDynamic, ARecordThatDoesNotEndWhereItsCountSaysIsDamaged) {
  TAnalyRec full;
  for (int i = 0; i < 300; ++i) {
    const double t = 20.0 + 0.1 * (i % 50);
    full.Values.push_back({At(2026, 12, 1, 0, 0, 0) + i / 288.0, t, 45.0, 1013.0, 8.0, t * 1.8 + 32});
  }
  full.Model = 2;
  full.DeviceName = "FRIDGE";
  const std::vector<uint8_t> good = Write(full);
  // Measurements start at 144 and take 48 bytes each, so for 300 readings dev = 14552. The 4-byte
  // model sits at dev - 8. The device name length byte is at dev, followed by 10 bytes of text, so
  // the file name length byte is at dev + 11.
  const std::size_t dev = 144 + 48 * 300 + 8, file = dev + 11;
  struct Case {
    const char* Name;
    std::function<void(std::vector<uint8_t>&)> Damage;
  };
  const Case cases[] = {
      {"count 10 of 300",
       [](std::vector<uint8_t>& b) {
         // The count is little-endian: 300 is 0x012C, so 10 becomes bytes 0x0A 0x00.
         b[140] = 10;
         b[141] = 0;
       }},
      {"count 299 of 300",
       [](std::vector<uint8_t>& b) {
         // 299 is 0x012B: low byte 0x2B, high byte 0x01.
         b[140] = 299 & 0xFF;
         b[141] = 299 >> 8;
       }},
      {"model 3", [&](std::vector<uint8_t>& b) { b[dev - 8] = 3; }},
      {"model -1", [&](std::vector<uint8_t>& b) { std::memset(b.data() + dev - 8, 0xFF, 4); }},
      {"device name length 11", [&](std::vector<uint8_t>& b) { b[dev] = 11; }},
      {"device name length 255", [&](std::vector<uint8_t>& b) { b[dev] = 0xFF; }},
      {"file name length 31", [&](std::vector<uint8_t>& b) { b[file] = 31; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> bytes = good;
    c.Damage(bytes);
    TMemoryStream s(bytes);
    TAnalyRec r;
    r.DeviceName = "KEEP";
    EXPECT_THROW(TQvDynamic::ReadRecord(s, r, 1, kEnglish), EStreamReadError);
    EXPECT_EQ("KEEP", r.DeviceName);
  }
  // The limits themselves are fine: model 0 and texts that fill their capacity.
  TAnalyRec edge;
  edge.Model = 0;
  edge.DeviceName = "ABCDEFGHIJ";
  edge.FileName = std::string(30, 'x');
  // Model 0, 10 device name bytes and 30 file name bytes are the upper ends that must still read
  // back.
  const TAnalyRec back = Read(Write(edge));
  EXPECT_EQ(0, back.Model);
  EXPECT_EQ("ABCDEFGHIJ", back.DeviceName);
  EXPECT_EQ(std::string(30, 'x'), back.FileName);
}

TEST(QvDynamic, ShortTextsAreCutToTheirCapacityInTheCodePage) {
  struct Case {
    std::string name;
    std::string stored;
  };
  const Case cases[] = {
      // 20 characters of two bytes each: the first 15 fill the 30 bytes.
      {"一二三四五六七八九十一二三四五六七八九十", "一二三四五六七八九十一二三四五"},
      // A double-byte character is never split: 1 + 14 * 2 = 29 bytes.
      {"A一二三四五六七八九十一二三四五六七八九十", "A一二三四五六七八九十一二三四"},
      {std::string(40, 'x'), std::string(30, 'x')},
  };
  for (const Case& c : cases) {
    TAnalyRec r;
    r.DeviceName = "一二三四五六";  // 12 bytes: cut to 10
    r.FileName = c.name;
    // Even when cut, the texts keep their fixed capacity, so the record stays 196 bytes.
    const auto bytes = Write(r, kHistoryFileOptions, kSimplified);
    ASSERT_EQ(196u, bytes.size());
    const TAnalyRec back = Read(bytes, kSimplified);
    EXPECT_EQ(c.stored, back.FileName);
    EXPECT_EQ("一二三四五", back.DeviceName);
  }
}

TEST(QvDynamic, WordCountsAboveTheLimitAreRefused) {
  TAnalyRec r;
  r.Values.resize(65536);
  TMemoryStream s;
  try {
    TQvDynamic::WriteRecord(s, r, 1, qoWordCounts, true, kEnglish);
    FAIL() << "no error";
  } catch (const EQvDynamicWordLimit& e) {
    // 65535 is the largest value a 16-bit count can hold.
    EXPECT_STREQ("Invalid dynamic array size 65536 (max 65535)", e.what());
  }
  r.Values.resize(65535);
  EXPECT_NO_THROW(TQvDynamic::WriteRecord(s, r, 1, qoWordCounts, true, kEnglish));
}

// A stream that stores at most Capacity bytes and counts how often it was resized.
class TBoundedStream : public TMemoryStream {
 public:
  uint64_t Capacity = UINT64_MAX;
  int SetSizeCalls = 0;
  std::size_t Write(const void* buffer, std::size_t count) override {
    // Once Capacity is reached, writes return 0 bytes; a write crossing it is shortened, which is
    // the short write the writer must detect.
    if (Position() >= Capacity) return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(count, Capacity - Position()));
    return TMemoryStream::Write(buffer, n);
  }
  void SetSize(uint64_t size) override {
    ++SetSizeCalls;
    TMemoryStream::SetSize(size);
  }
};

TEST(QvDynamic, ShortWriteRaisesTheWriteError) {
  // Every capacity is below the 340 bytes of the lab1 record, so the write runs short at some
  // point between the header and the last byte.
  for (uint64_t capacity : {0u, 3u, 100u, 200u, 339u}) {
    SCOPED_TRACE(capacity);
    TBoundedStream s;
    s.Capacity = capacity;
    EXPECT_THROW(TQvDynamic::WriteRecord(s, Lab1(), 1, kHistoryFileOptions, false, kEnglish), EStreamWriteError);
  }
}

TEST(QvDynamic, PreallocationGrowsTheStreamOnceAndWritesAtThePosition) {
  TBoundedStream s;
  const uint8_t prefix[5] = {9, 9, 9, 9, 9};
  s.Write(prefix, 5);
  TQvDynamic::WriteRecord(s, Lab1(), 1, kHistoryFileOptions, true, kEnglish);
  EXPECT_EQ(1, s.SetSizeCalls);
  // The record is written at position 5, after the prefix, so the stream grows to 5 + 340.
  EXPECT_EQ(5u + 340u, s.Size());
  EXPECT_EQ(s.Size(), s.Position());
  const auto golden = FileBytes("lab1.log");
  EXPECT_EQ(golden, std::vector<uint8_t>(s.Bytes().begin() + 5, s.Bytes().end()));

  // A stream already large enough is not resized, and bytes behind the record stay.
  s.Seek(5);
  // Rewritten from position 5 into a stream that already holds 345 bytes, so SetSize is not called
  // again.
  TQvDynamic::WriteRecord(s, Lab1(), 1, kHistoryFileOptions, true, kEnglish);
  EXPECT_EQ(1, s.SetSizeCalls);
  EXPECT_EQ(345u, s.Size());
}

TEST(QvDynamic, ManyMeasurementsRoundTrip) {
  TAnalyRec r = Lab1();
  // 100000 readings exceed the 65535 a 16-bit count could hold, so this exercises the 32-bit
  // count.
  r.Values.resize(100000);
  for (std::size_t i = 0; i < r.Values.size(); ++i)
    r.Values[i] = {At(2024, 1, 1, 0, 0, 0) + static_cast<double>(i) / 1440,
                   0.1 * static_cast<double>(i % 900),
                   50.0,
                   1000.0,
                   10.0,
                   32.0};
  const auto bytes = Write(r);
  // 196 + 48 * 100000 = 4800196 bytes.
  EXPECT_EQ(196u + 48u * 100000u, bytes.size());
  ExpectSameValues(r, Read(bytes));
}

}  // namespace

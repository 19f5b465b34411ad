/*
 * Tests how a download reply is checked and how its records are decoded. DownloadReply builds
 * replies in the logger's byte layout. The tests check what CheckDownloadReply accepts and what it
 * leaves in RecordCount and ReplyText. Decode feeds each reply through CheckDownloadReply and then
 * DecodeRecords, with callbacks that count progress and cursor calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "uComPortBasic.h"
#include "uSysFunc.h"

namespace {

using Record = std::vector<uint8_t>;

// A download reply as a logger sends it: header, 32-bit N, records, additive checksum.
std::vector<uint8_t> DownloadReply(const std::vector<Record>& records) {
  // These are the four fixed header bytes; the badHeader case shows that changing one of them
  // makes the reply fail.
  std::vector<uint8_t> r{0xAB, 0xCD, 0x00, 0x19};
  // N counts the bytes after itself: 12 per record plus the 2 checksum bytes. For two records N is
  // 26, so the reply is 4 + 4 + 26 = 34 bytes.
  const uint32_t n = static_cast<uint32_t>(records.size() * 12 + 2);
  // N is written little-endian, lowest byte first.
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<uint8_t>(n >> (8 * i)));
  for (const auto& rec : records)
    for (uint8_t b : rec) r.push_back(b);
  // The sum covers the header, N and the records. It is stored low byte first, so only its lower
  // 16 bits are sent.
  uint32_t sum = 0;
  for (uint8_t b : r) sum += b;
  r.push_back(static_cast<uint8_t>(sum & 0xFF));
  r.push_back(static_cast<uint8_t>((sum >> 8) & 0xFF));
  return r;
}

// A record holds year 24 (2024), month, day, hour 13, minute 45 and second 30, then little-endian
// 16-bit tenths: temperature 0x010F = 271 (27.1), humidity 0x0258 = 600 (60.0) and pressure 0.
const Record kRecB = {0x18, 0x05, 0x06, 0x0D, 0x2D, 0x1E, 0x0F, 0x01, 0x58, 0x02, 0x00, 0x00};

TEST(CheckDownloadReply, ZeroRecordsSkipsChecksum) {
  TComPortCmd cmd;
  // N = 2 means no records. The trailing 12 34 is not the byte sum, which is 0x0193, so success
  // shows the checksum is not compared for an empty download.
  cmd.SetReplyText("AB CD 00 19 02 00 00 00 12 34");
  EXPECT_TRUE(cmd.CheckDownloadReply());
  EXPECT_EQ(cmd.RecordCount, 0);
}

TEST(CheckDownloadReply, LengthMustMatch) {
  const auto good = DownloadReply({kRecB, kRecB});
  ASSERT_EQ(good.size(), 34u);
  TComPortCmd cmd;
  cmd.ReplyText = good;
  ASSERT_TRUE(cmd.CheckDownloadReply());
  EXPECT_EQ(cmd.RecordCount, 2);
  EXPECT_EQ(cmd.DownloadItems, good);

  // Replies of 33 and 35 bytes disagree with the 8 + N bytes the header announces.
  const std::vector<uint8_t> missing(good.begin(), good.begin() + 33);
  auto extra = good;
  extra.push_back(0);
  auto badHeader = good;
  badHeader[0] = 0xAC;
  for (const auto& bytes : {missing, extra, badHeader}) {
    // A sentinel count shows that header and length failures leave RecordCount as it was, while
    // ReplyText is still emptied.
    cmd.RecordCount = 77;
    cmd.ReplyText = bytes;
    EXPECT_FALSE(cmd.CheckDownloadReply());
    EXPECT_TRUE(cmd.ReplyText.empty());
    EXPECT_EQ(cmd.RecordCount, 77) << "header or length failures keep the count";
  }
}

TEST(CheckDownloadReply, WrongChecksumFailsAfterSettingCount) {
  auto bytes = DownloadReply({kRecB, kRecB, kRecB});
  // This flips the low bit of the checksum's high byte and changes nothing else. So the count of 3
  // is already stored when the check fails.
  bytes[bytes.size() - 1] ^= 0x01;
  TComPortCmd cmd;
  cmd.ReplyText = bytes;
  EXPECT_FALSE(cmd.CheckDownloadReply());
  EXPECT_EQ(cmd.RecordCount, 3);
  EXPECT_TRUE(cmd.ReplyText.empty());

  cmd.ReplyText.clear();
  EXPECT_FALSE(cmd.CheckDownloadReply());
}

TEST(CheckDownloadReply, ChecksumIsModulo65536) {
  // 5,000 records of high bytes make the sum exceed 16 bits many times over.
  std::vector<Record> recs(5000, Record{0x18, 0x0C, 0x1F, 0x17, 0x3B, 0x3B, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF});
  TComPortCmd cmd;
  cmd.ReplyText = DownloadReply(recs);
  EXPECT_TRUE(cmd.CheckDownloadReply());
  EXPECT_EQ(cmd.RecordCount, 5000);
}

// The helper builds, checks and decodes one reply. Model is passed on as the index; the tests use
// 0, 1 and 2 for models A, B and C. The user value becomes Info.UserName, from which DeviceName is
// made.
TAnalyRec Decode(const std::vector<Record>& records, int model, const std::string& user = "LGR") {
  TComPortCmd cmd;
  cmd.Info.UserName = user;
  cmd.ReplyText = DownloadReply(records);
  EXPECT_TRUE(cmd.CheckDownloadReply());
  int progressMax = -1;
  int cursorCalls = 0;
  TDecodeContext ctx;
  ctx.Model = model;
  // DecodeRecords must set up progress with the record count and call the busy cursor exactly
  // twice per decode.
  ctx.ProgressSetup = [&](int32_t m) { progressMax = m; };
  ctx.BusyCursor = [&](bool) { ++cursorCalls; };
  cmd.DecodeRecords(ctx);
  EXPECT_EQ(progressMax, static_cast<int>(records.size()));
  EXPECT_EQ(cursorCalls, 2);
  EXPECT_EQ(cmd.AnalyRec.Count, cmd.RecordCount);
  EXPECT_EQ(cmd.AnalyRec.Values.size(), records.size());
  return cmd.AnalyRec;
}

TEST(DecodeRecords, ModelBKnownRecord) {
  const TAnalyRec rec = Decode({kRecB}, 1);
  const TAnalyValueRec& v = rec.Values[0];
  EXPECT_EQ(FormatDateTime(v.DateTime), "2024-05-06 13:45:30");
  EXPECT_DOUBLE_EQ(v.TempC, 27.1);
  EXPECT_DOUBLE_EQ(v.Humidity, 60.0);
  EXPECT_DOUBLE_EQ(v.Pressure, 0.0);
  // 80.8 is 27.1 × 1.8 + 32 = 80.78, rounded to one decimal.
  EXPECT_DOUBLE_EQ(v.TempF, 80.8);
  EXPECT_DOUBLE_EQ(v.DewPoint, 18.7);
  EXPECT_EQ(rec.Model, 1);
  EXPECT_EQ(rec.DeviceName, "LGR");
  for (double s : rec.Stats) EXPECT_EQ(s, 0.0);
}

TEST(DecodeRecords, NegativeTemperatureAndModelA) {
  Record r = kRecB;
  // The temperature bytes 38 FF read as signed 0xFF38 = -200 tenths, which is -20.0 °C or -4.0 °F.
  r[6] = 0x38, r[7] = 0xFF;
  const TAnalyRec rec = Decode({r}, 0);
  const TAnalyValueRec& v = rec.Values[0];
  EXPECT_DOUBLE_EQ(v.TempC, -20.0);
  EXPECT_DOUBLE_EQ(v.TempF, -4.0);
  // Model A: humidity and pressure bytes are not read.
  EXPECT_EQ(v.Humidity, 0.0);
  EXPECT_EQ(v.Pressure, 0.0);
  EXPECT_EQ(v.DewPoint, 0.0);
}

TEST(DecodeRecords, ModelCPressure) {
  Record r = kRecB;
  // The pressure bytes 94 27 are 0x2794 = 10132 tenths, which is 1013.2.
  r[10] = 0x94, r[11] = 0x27;
  const TAnalyRec rec = Decode({r}, 2);
  EXPECT_NEAR(rec.Values[0].Pressure, 1013.2, 1e-9);
}

TEST(DecodeRecords, BadRecordsDoNotShiftOthers) {
  Record monthZero = kRecB;
  monthZero[1] = 0;
  Record humidityZero = kRecB;
  humidityZero[8] = 0, humidityZero[9] = 0;
  humidityZero[10] = 0x94, humidityZero[11] = 0x27;
  Record later = kRecB;
  later[5] = 0x1F;  // second 31
  // Each record owns a fixed 12-byte slot, so a record that fails still fills its own entry and
  // the records after it keep their place.
  const TAnalyRec rec = Decode({monthZero, humidityZero, later}, 2);

  // Impossible date: the time is unknown, the record stays all zero.
  const TAnalyValueRec& a = rec.Values[0];
  EXPECT_EQ(a.DateTime, 0.0);
  EXPECT_EQ(a.TempC, 0.0);
  EXPECT_EQ(a.TempF, 0.0);

  // Humidity 0: the reading is kept, only the dew point has no value.
  const TAnalyValueRec& b = rec.Values[1];
  EXPECT_EQ(FormatDateTime(b.DateTime), "2024-05-06 13:45:30");
  EXPECT_DOUBLE_EQ(b.TempC, 27.1);
  EXPECT_DOUBLE_EQ(b.TempF, 80.8);
  EXPECT_EQ(b.Humidity, 0.0);
  EXPECT_NEAR(b.Pressure, 1013.2, 1e-9);
  // NaN marks the dew point as having no value, and HasValue reports it as absent.
  EXPECT_TRUE(std::isnan(b.DewPoint));
  EXPECT_FALSE(HasValue(b.DewPoint));

  const TAnalyValueRec& c = rec.Values[2];
  // Only the seconds byte differs from kRecB, 30 becoming 31.
  EXPECT_EQ(FormatDateTime(c.DateTime), "2024-05-06 13:45:31");
  EXPECT_DOUBLE_EQ(c.DewPoint, 18.7);
}

TEST(DecodeRecords, DeviceNameCutToTenBytes) {
  // Without a ShortText callback, the name is cut to its first 10 bytes.
  EXPECT_EQ(Decode({kRecB}, 1, "ABCDEFGHIJKLMN").DeviceName, "ABCDEFGHIJ");
  TComPortCmd cmd;
  cmd.Info.UserName = "NAME";
  cmd.SetReplyText("AB CD 00 19 02 00 00 00 12 34");
  ASSERT_TRUE(cmd.CheckDownloadReply());
  TDecodeContext ctx;
  // With ShortText set, DecodeRecords takes the name exactly as the callback returns it, even for
  // a reply with no records.
  ctx.ShortText = [](const std::string& s, std::size_t n) { return "[" + s.substr(0, n - 2) + "]"; };
  cmd.DecodeRecords(ctx);
  EXPECT_EQ(cmd.AnalyRec.DeviceName, "[NAME]");
  EXPECT_EQ(cmd.AnalyRec.Count, 0);
}

TEST(RoundTo1Decimal, HalvesAwayFromZeroOnTheDecimalForm) {
  struct Case {
    double in, out;
  };
  // 18.65 is stored slightly below 18.65 yet rounds up, so rounding works on the decimal form.
  // 1.04999 stays below the half and rounds down.
  const Case cases[] = {{80.78, 80.8}, {18.65, 18.7}, {-18.65, -18.7}, {0.05, 0.1},
                        {-4.0, -4.0},  {32.0, 32.0},  {1.04999, 1.0},  {-0.04, -0.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundTo1Decimal(c.in), c.out) << c.in;
}

}  // namespace

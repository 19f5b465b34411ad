/*
 * Tests TComPortCmd on three fronts: the Send builders that write command frames to a TFakePort,
 * the Decode methods that read reply frames, and ApplyAcceptedWrite, which copies the last write
 * into Info and Offsets. A builder writes its frame one byte at a time to Port, purges as each
 * case lists and sets CmdType. A decoder reads ReplyText, set as raw bytes or through SetReplyText
 * from hex text. On success it fills Info or Offsets; on failure it leaves them as they were and
 * clears ReplyText.
 */
#include <gtest/gtest.h>

#include <functional>

#include "FakePort.h"
#include "uComPortBasic.h"

namespace {

// One row per builder: the call to make, the hex text of the bytes it must write, the one purge it
// must log, and the CmdType it must leave.
struct BuilderCase {
  const char* name;
  std::function<bool(TComPortCmd&)> send;
  const char* frame;
  const char* purge;  // "" when none
  int32_t cmdType;
};

class BuilderTest : public ::testing::TestWithParam<BuilderCase> {};

TEST_P(BuilderTest, WritesFramePurgesAndSetsCmdType) {
  const BuilderCase& c = GetParam();
  TFakePort port;
  TComPortCmd cmd;
  cmd.Port = &port;
  // A fixed clock keeps the SyncTime frame constant: 2024-05-06 13:45:30 goes out as 18 05 06 0D
  // 2D 1E (year less 2000, then month, day, hour, minute, second).
  cmd.Clock = [] { return TCivilTime{2024, 5, 6, 13, 45, 30, 0}; };
  ASSERT_TRUE(c.send(cmd));
  EXPECT_EQ(port.Hex(), c.frame);
  // An empty purge text, whose first character is the terminator, means the builder must not purge
  // at all.
  if (*c.purge)
    EXPECT_EQ(port.Log, std::vector<std::string>{c.purge});
  else
    EXPECT_TRUE(port.Log.empty());
  // Writes counts every call, failed ones included, so equality shows that no write failed and
  // each byte went out in its own call.
  EXPECT_EQ(port.Writes, static_cast<int>(port.Bytes.size())) << "one write per byte";
  EXPECT_EQ(cmd.CmdType, c.cmdType);
  EXPECT_TRUE(cmd.TxBytes.empty());
}

// With no Port the builder returns false, and CmdType keeps the value it had before the call.
TEST_P(BuilderTest, DoesNothingWithoutPort) {
  TComPortCmd cmd;
  cmd.CmdType = ctReadInfo;
  EXPECT_FALSE(GetParam().send(cmd));
  EXPECT_EQ(cmd.CmdType, ctReadInfo);
}

// Each frame is AB CD, a length byte counting the bytes after it, the command byte, any payload,
// then the CRC low byte first. For example, Connect is 6 bytes, so its length byte is 03.
// UserOffset carries FB 0C 00, which are -0.5, 1.2 and 0 in tenths.
const BuilderCase kBuilders[] = {
    {"Connect", [](TComPortCmd& c) { return c.SendConnect(); }, "AB CD 03 51 70 F3", "purge:rxtx", ctConnect},
    {"ReadInfo", [](TComPortCmd& c) { return c.SendReadInfo(); }, "AB CD 03 11 71 03", "purge:rxtx", ctReadInfo},
    {"SyncTime", [](TComPortCmd& c) { return c.SendSyncTime(); }, "AB CD 09 12 18 05 06 0D 2D 1E 3E 55", "purge:tx",
     ctSyncTime},
    {"ReadOffset", [](TComPortCmd& c) { return c.SendReadOffset(); }, "AB CD 03 17 F1 01", "", ctReadOffset},
    {"UserOffset", [](TComPortCmd& c) { return c.SendWriteUserOffset(-0.5, 1.2, 0.0); }, "AB CD 06 16 FB 0C 00 E9 6E",
     "purge:tx", ctWriteUserOffset},
    {"MfrOffset", [](TComPortCmd& c) { return c.SendWriteMfrOffset(0, 0, 0); }, "AB CD 06 22 00 00 00 93 AF",
     "purge:tx", ctWriteMfrOffset},
    {"DeleteData", [](TComPortCmd& c) { return c.SendDeleteData(); }, "AB CD 03 18 B1 05", "purge:rxtx", ctDeleteData},
    {"Download", [](TComPortCmd& c) { return c.SendDownload(); }, "AB CD 03 19 70 C5", "purge:rxtx", ctDownload},
    {"RestoreFactory", [](TComPortCmd& c) { return c.SendRestoreFactory(); }, "AB CD 03 20 B0 D7", "purge:rxtx",
     ctRestoreFactory},
    {"Disconnect", [](TComPortCmd& c) { return c.SendDisconnect(); }, "AB CD 03 54 B0 F0", "", ctDisconnect},
};

// Each instance is named after its row's name, so a failure names the builder.
INSTANTIATE_TEST_SUITE_P(AllBuilders, BuilderTest, ::testing::ValuesIn(kBuilders),
                         [](const auto& info) { return std::string(info.param.name); });

// Fixed frames carry constant CRC bytes: they must be the real CRC of their bytes.
TEST(Builders, ConstantCrcsAreRealCrcs) {
  // Every builder's frame is checked here, not only the fixed ones: the CRC over all but the last
  // two bytes, and the length byte equal to the size less 3.
  for (const auto& c : kBuilders) {
    TFakePort port;
    TComPortCmd cmd;
    cmd.Port = &port;
    cmd.Clock = [] { return TCivilTime{2024, 5, 6, 13, 45, 30, 0}; };
    c.send(cmd);
    const auto& b = port.Bytes;
    ASSERT_GE(b.size(), 6u);
    EXPECT_EQ(Crc16Modbus(b.data(), b.size() - 2), b[b.size() - 2] | (b[b.size() - 1] << 8)) << c.name;
    EXPECT_EQ(b[2], b.size() - 3) << c.name;
  }
}

TEST(SendOffsets, TenthsTruncatedTowardZero) {
  struct Case {
    double t, h, p;
    uint8_t bt, bh, bp;
  };
  const Case cases[] = {
      {0.25, -0.05, 0, 0x02, 0x00, 0x00}, {-6.0, 6.0, 10.0, 0xC4, 0x3C, 0x64}, {0.7, -0.3, 1.9, 0x07, 0xFD, 0x13}};
  for (const auto& c : cases) {
    TFakePort port;
    TComPortCmd cmd;
    cmd.Port = &port;
    cmd.SendWriteUserOffset(c.t, c.h, c.p);
    ASSERT_EQ(port.Bytes.size(), 9u);
    EXPECT_EQ(port.Bytes[4], c.bt) << c.t;
    EXPECT_EQ(port.Bytes[5], c.bh) << c.h;
    EXPECT_EQ(port.Bytes[6], c.bp) << c.p;
  }
}

// The 29-byte layout has a 10-byte name right-aligned with leading blanks, then the interval in 3
// bytes little-endian (60 is 3C 00 00). Record mode and start mode take one byte each. The delay
// takes 4 bytes little-endian (3600 is 10 0E 00 00). Four thresholds follow as signed bytes (-10
// is F6), then the CRC of the first 27 bytes.
TEST(SendWriteInfo, Layout) {
  TFakePort port;
  TComPortCmd cmd;
  cmd.Port = &port;
  ASSERT_TRUE(cmd.SendWriteInfo("LOGGER", "60", 1, 1, "3600", "80", "-10", "100", "0"));
  const auto& b = port.Bytes;
  ASSERT_EQ(b.size(), 29u);
  EXPECT_EQ(BytesToHexText(std::span(b).first(4)), "AB CD 1A 10");
  EXPECT_EQ(BytesToHexText(std::span(b).subspan(4, 10)), "20 20 20 20 4C 4F 47 47 45 52");
  EXPECT_EQ(BytesToHexText(std::span(b).subspan(14, 3)), "3C 00 00");
  EXPECT_EQ(b[17], 1);
  EXPECT_EQ(b[18], 1);
  EXPECT_EQ(BytesToHexText(std::span(b).subspan(19, 4)), "10 0E 00 00");
  EXPECT_EQ(b[23], 80);
  EXPECT_EQ(b[24], 0xF6);
  EXPECT_EQ(b[25], 100);
  EXPECT_EQ(b[26], 0);
  EXPECT_EQ(Crc16Modbus(b.data(), 27), b[27] | (b[28] << 8));
  EXPECT_EQ(port.Log, std::vector<std::string>{"purge:tx"});
}

// A name longer than 10 bytes keeps its first 10. An interval that is no number is sent as 5. The
// delay and the thresholds "x", "y", "", "z" and "1.5" all go out as zero.
TEST(SendWriteInfo, LenientTexts) {
  TFakePort port;
  TComPortCmd cmd;
  cmd.Port = &port;
  cmd.SendWriteInfo("ABCDEFGHIJKL", "abc", 0, 0, "x", "y", "", "z", "1.5");
  const auto& b = port.Bytes;
  ASSERT_EQ(b.size(), 29u);
  EXPECT_EQ(std::string(b.begin() + 4, b.begin() + 14), "ABCDEFGHIJ");
  EXPECT_EQ(BytesToHexText(std::span(b).subspan(14, 3)), "05 00 00");  // not a number counts as 5
  EXPECT_EQ(BytesToHexText(std::span(b).subspan(19, 8)), "00 00 00 00 00 00 00 00");
}

// With FailAfter 3 the fourth write fails and no further byte is tried. The call still returns
// true and still sets CmdType.
TEST(SendWriteInfo, WriteErrorStopsTheLoopButStillCountsAsSent) {
  TFakePort port;
  port.FailAfter = 3;
  TComPortCmd cmd;
  cmd.Port = &port;
  EXPECT_TRUE(cmd.SendWriteInfo("A", "5", 0, 0, "0", "1", "0", "1", "0"));
  EXPECT_EQ(port.Writes, 4);
  EXPECT_EQ(cmd.CmdType, ctWriteInfo);
}

// The frame is the current Password in six bytes, then the new one trimmed and cut to six: "
// abcdefgh " becomes "abcdef". The length byte 0F is 18 less 3.
TEST(SendPassword, SixBytesEachTrimmedNew) {
  TFakePort port;
  TComPortCmd cmd;
  cmd.Port = &port;
  cmd.Password = "123456";
  ASSERT_TRUE(cmd.SendPassword("  abcdefgh "));
  const auto& b = port.Bytes;
  ASSERT_EQ(b.size(), 18u);
  EXPECT_EQ(BytesToHexText(std::span(b).first(4)), "AB CD 0F 14");
  EXPECT_EQ(std::string(b.begin() + 4, b.begin() + 10), "123456");
  EXPECT_EQ(std::string(b.begin() + 10, b.begin() + 16), "abcdef");
  EXPECT_EQ(cmd.CmdType, ctPassword);
}

// --- decoders ---

std::string Frame(uint8_t command, std::vector<uint8_t> payload) {
  // Gives hex text of a well-formed frame, for the tests that go through SetReplyText.
  return BytesToHexText(BuildFrame(command, payload));
}

// The serial's four bytes 12 34 56 78 read back as the text "12345678". The thresholds FB and D8
// are signed, giving -5 and -40. The six time bytes hold the year less 2000.
std::vector<uint8_t> InfoPayload() {
  // Offsets 4..43 of the 46-byte information reply; index = offset - 4.
  std::vector<uint8_t> p(40, 0);
  const char name[] = "LOGGER0001";
  for (int i = 0; i < 10; ++i) p[i] = static_cast<uint8_t>(name[i]);
  p[11] = 1;  // model B
  p[12] = 0x12, p[13] = 0x34, p[14] = 0x56, p[15] = 0x78;
  p[16] = 0x3C, p[17] = 0x00, p[18] = 0x00;  // interval 60
  p[19] = 0x10, p[20] = 0x27;                // count 10000
  p[21] = 0xFF, p[22] = 0xFF;                // capacity 65535
  p[23] = 7, p[24] = 1, p[25] = 1;
  p[26] = 0x10, p[27] = 0x0E, p[28] = 0, p[29] = 0;  // delay 3600
  p[30] = 0xFB, p[31] = 0xD8, p[32] = 90, p[33] = 10;
  p[34] = 0x18, p[35] = 0x05, p[36] = 0x06, p[37] = 0x0D, p[38] = 0x2D, p[39] = 0x1E;
  return p;
}

TEST(DecodeInfoReply, Fields) {
  TComPortCmd cmd;
  const auto frame = Frame(0x11, InfoPayload());
  cmd.SetReplyText(frame);
  // The 46 bytes are 4 of header, 40 of payload and 2 of CRC. ReplyLength 0x2B is 46 less 3.
  ASSERT_EQ(cmd.ReplyText.size(), 46u);
  ASSERT_TRUE(cmd.DecodeInfoReply());
  EXPECT_EQ(cmd.ReplyLength, 0x2B);
  EXPECT_EQ(cmd.Info.UserName, "LOGGER0001");
  EXPECT_EQ(cmd.Info.Model, 1);
  EXPECT_EQ(cmd.Info.IdSerial, "12345678");
  EXPECT_EQ(cmd.Info.LogInterval, 60);
  EXPECT_EQ(cmd.Info.LogCount, 10000);
  EXPECT_EQ(cmd.Info.LogCapacity, 65535);
  EXPECT_EQ(cmd.Info.FlashTime, 7);
  EXPECT_EQ(cmd.Info.RecordMode, 1);
  EXPECT_EQ(cmd.Info.StartMode, 1);
  EXPECT_EQ(cmd.Info.DelayTime, 3600);
  EXPECT_EQ(cmd.Info.Ch1High, -5);
  EXPECT_EQ(cmd.Info.Ch1Low, -40);
  EXPECT_EQ(cmd.Info.Ch2High, 90);
  EXPECT_EQ(cmd.Info.Ch2Low, 10);
  EXPECT_EQ(cmd.Info.DeviceTime, "2024-05-06 13:45:30");
  // A successful decode keeps ReplyText, so its hex text is the frame that was given.
  EXPECT_EQ(cmd.ReplyHexText(), frame);
}

// Each bad form must fail without touching Info and must clear ReplyText: a wrong CRC, a wrong
// second header byte, a payload one byte short, no bytes, and a lone header byte.
TEST(DecodeInfoReply, FailuresKeepFields) {
  const auto good = BuildFrame(0x11, InfoPayload());
  auto badCrc = good;
  badCrc[45] ^= 1;
  auto badHeader = good;
  badHeader[1] = 0xCE;
  // A reply that passes header and CRC but is shorter than the layout.
  auto shortPayload = InfoPayload();
  shortPayload.pop_back();
  const auto shortFrame = BuildFrame(0x11, shortPayload);
  for (const auto& bytes : {badCrc, badHeader, shortFrame, std::vector<uint8_t>{}, std::vector<uint8_t>{0xAB}}) {
    TComPortCmd cmd;
    cmd.Info.UserName = "KEEP";
    cmd.Info.Model = 2;
    cmd.ReplyText = bytes;
    EXPECT_FALSE(cmd.DecodeInfoReply()) << BytesToHexText(bytes);
    EXPECT_EQ(cmd.Info.UserName, "KEEP");
    EXPECT_EQ(cmd.Info.Model, 2);
    EXPECT_TRUE(cmd.ReplyText.empty());
  }
}

TEST(DecodeConnectReply, NameAndCountCheck) {
  TComPortCmd cmd;
  // 41 00 42 reads as "AB"; blanks and control characters at both ends are removed.
  cmd.ReplyText = BuildFrame(0x51, {' ', 0x41, 0x00, 0x42, ' ', 0x09, 0, 0, 0, 0});
  // 16 bytes are 4 of header, 10 name bytes and 2 of CRC; ReplyLength 0x0D is 16 less 3.
  ASSERT_EQ(cmd.ReplyText.size(), 16u);
  ASSERT_TRUE(cmd.DecodeConnectReply());
  EXPECT_EQ(cmd.Info.UserName, "AB");
  EXPECT_EQ(cmd.ReplyLength, 0x0D);

  // Length byte that does not match the number of bytes.
  auto wrong = BuildFrame(0x51, std::vector<uint8_t>(10, 0x41));
  wrong.push_back(0x00);
  cmd.ReplyText = wrong;
  EXPECT_FALSE(cmd.DecodeConnectReply());
  // The failed decode leaves the name read by the earlier one.
  EXPECT_EQ(cmd.Info.UserName, "AB");
}

// A frame whose length byte and CRC hold but that is too short for the ten name bytes is refused:
// its CRC bytes are no user name.
TEST(DecodeConnectReply, FrameTooShortForTheNameFails) {
  // Each frame has a correct length byte and CRC, but fewer than 16 bytes.
  for (std::size_t nameBytes : {0u, 2u, 9u}) {
    TComPortCmd cmd;
    cmd.Info.UserName = "KEEP";
    cmd.ReplyText = BuildFrame(0x51, std::vector<uint8_t>(nameBytes, 0x41));
    EXPECT_FALSE(cmd.DecodeConnectReply()) << nameBytes;
    EXPECT_EQ(cmd.Info.UserName, "KEEP");
    EXPECT_TRUE(cmd.ReplyText.empty());
  }
}

TEST(DecodeOffsetReply, SignedTenths) {
  TComPortCmd cmd;
  // Current values take two bytes little-endian in tenths, and offsets one signed byte. So 38 FF
  // is -200 (-20.0), 94 27 is 10132 (1013.2), FB is -0.5, 64 is 10.0 and 9C is -10.0.
  cmd.ReplyText = BuildFrame(0x17, {0x38, 0xFF, 0xFB, 0x58, 0x02, 0x05, 0x94, 0x27, 0x64, 0x01, 0xFF, 0x9C});
  ASSERT_TRUE(cmd.DecodeOffsetReply());
  EXPECT_DOUBLE_EQ(cmd.Offsets.CurTemp, -20.0);
  EXPECT_DOUBLE_EQ(cmd.Offsets.UserTOffset, -0.5);
  EXPECT_DOUBLE_EQ(cmd.Offsets.CurHumidity, 60.0);
  EXPECT_DOUBLE_EQ(cmd.Offsets.UserHOffset, 0.5);
  EXPECT_DOUBLE_EQ(cmd.Offsets.CurPressure, 1013.2);
  EXPECT_DOUBLE_EQ(cmd.Offsets.UserPOffset, 10.0);
  EXPECT_DOUBLE_EQ(cmd.Offsets.MfrTOffset, 0.1);
  EXPECT_DOUBLE_EQ(cmd.Offsets.MfrHOffset, -0.1);
  EXPECT_DOUBLE_EQ(cmd.Offsets.MfrPOffset, -10.0);

  cmd.ReplyText = BuildFrame(0x17, {0x10, 0x00});  // too short for the layout
  EXPECT_FALSE(cmd.DecodeOffsetReply());
  // The failed decode keeps the offsets of the earlier one.
  EXPECT_DOUBLE_EQ(cmd.Offsets.CurTemp, -20.0);
}

TEST(DecodeAck, Table) {
  struct Case {
    const char* text;
    bool ok;
  };
  // An acknowledgement must be exactly 7 bytes, start AB CD, and hold 00 at index 4. Its length,
  // command and CRC bytes are not checked.
  const Case cases[] = {
      {"AB CD 04 12 00 C1 2F", true},     {"AB CD 04 12 00 00 00", true},  // CRC of an acknowledgement is not checked
      {"AB CD 99 77 00 00 00", true},                                      // nor its length byte or command byte
      {"AB CD 04 12 01 C1 2F", false},                                     // status not 0
      {"AB CD 04 12 00 C1 2F 00", false}, {"AB CD 04 12 00 C1", false},   {"ab CE 04 12 00 C1 2F", false}, {"", false},
  };
  for (const auto& c : cases) {
    TComPortCmd cmd;
    cmd.SetReplyText(c.text);
    EXPECT_EQ(cmd.DecodeAck(), c.ok) << c.text;
    // ReplyText survives only an accepted acknowledgement.
    EXPECT_EQ(cmd.ReplyText.empty(), !c.ok || std::string(c.text).empty()) << c.text;
  }
}

}  // namespace

// After an acknowledgement, Info and Offsets say what the write sent, as the logger would report
// it: values cut to the wire's bytes, offsets in tenths truncated toward zero, the clock as sent.
TEST(ApplyAcceptedWrite, KnownValuesFollowWhatWasSent) {
  TFakePort port;
  TComPortCmd cmd;
  cmd.Port = &port;
  cmd.Clock = [] { return TCivilTime{2031, 2, 3, 4, 5, 6, 0}; };
  cmd.Info.UserName = "KEPT";
  cmd.Info.LogCount = 500;
  cmd.Offsets.MfrTOffset = 0.4;

  // The write's values go into Info, but UserName does not, and LogCount stays at 500 until
  // DeleteData.
  ASSERT_TRUE(cmd.SendWriteInfo("OTHER", "120", 1, 1, "3600", "8", "-2", "70", "20"));
  cmd.ApplyAcceptedWrite();
  EXPECT_EQ(cmd.Info.UserName, "KEPT");  // the front end's form of the name stays
  EXPECT_EQ(cmd.Info.LogInterval, 120);
  EXPECT_EQ(cmd.Info.RecordMode, 1);
  EXPECT_EQ(cmd.Info.StartMode, 1);
  EXPECT_EQ(cmd.Info.DelayTime, 3600);
  EXPECT_EQ(cmd.Info.Ch1High, 8);
  EXPECT_EQ(cmd.Info.Ch1Low, -2);
  EXPECT_EQ(cmd.Info.Ch2High, 70);
  EXPECT_EQ(cmd.Info.Ch2Low, 20);

  // 0.57 was sent as 5 tenths, so 0.5 is applied. The manufacturer offsets are not touched by a
  // user write.
  ASSERT_TRUE(cmd.SendWriteUserOffset(0.57, -1.0, 0.3));
  cmd.ApplyAcceptedWrite();
  EXPECT_DOUBLE_EQ(cmd.Offsets.UserTOffset, 0.5);
  EXPECT_DOUBLE_EQ(cmd.Offsets.UserHOffset, -1.0);
  EXPECT_DOUBLE_EQ(cmd.Offsets.UserPOffset, 0.3);
  EXPECT_DOUBLE_EQ(cmd.Offsets.MfrTOffset, 0.4);

  ASSERT_TRUE(cmd.SendWriteMfrOffset(-0.2, 0, 1.1));
  cmd.ApplyAcceptedWrite();
  EXPECT_DOUBLE_EQ(cmd.Offsets.MfrTOffset, -0.2);
  EXPECT_DOUBLE_EQ(cmd.Offsets.MfrPOffset, 1.1);
  EXPECT_DOUBLE_EQ(cmd.Offsets.UserTOffset, 0.5);

  // 10.0 (an empty field of the page) leaves that channel's offset as the logger has it.
  ASSERT_TRUE(cmd.SendWriteUserOffset(10.0, 0.2, 10.0));
  cmd.ApplyAcceptedWrite();
  EXPECT_DOUBLE_EQ(cmd.Offsets.UserTOffset, 0.5);
  EXPECT_DOUBLE_EQ(cmd.Offsets.UserHOffset, 0.2);
  EXPECT_DOUBLE_EQ(cmd.Offsets.UserPOffset, 0.3);

  // The time applied is the fixed clock's, formatted as Info.DeviceTime is read.
  ASSERT_TRUE(cmd.SendSyncTime());
  cmd.ApplyAcceptedWrite();
  EXPECT_EQ(cmd.Info.DeviceTime, "2031-02-03 04:05:06");

  ASSERT_TRUE(cmd.SendDeleteData());
  cmd.ApplyAcceptedWrite();
  EXPECT_EQ(cmd.Info.LogCount, 0);

  // A read changes nothing here: only writes are applied.
  const TDeviceInfo before = cmd.Info;
  ASSERT_TRUE(cmd.SendReadInfo());
  cmd.ApplyAcceptedWrite();
  EXPECT_EQ(cmd.Info.Ch1High, before.Ch1High);
  EXPECT_EQ(cmd.Info.DeviceTime, before.DeviceTime);
}

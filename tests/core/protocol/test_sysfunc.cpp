#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "uSysFunc.h"

TEST(Crc16Modbus, KnownAnswers) {
  const char* digits = "123456789";
  EXPECT_EQ(Crc16Modbus(reinterpret_cast<const uint8_t*>(digits), std::strlen(digits)), 0x4B37);
  const uint8_t connect[] = {0xAB, 0xCD, 0x03, 0x51};
  EXPECT_EQ(Crc16Modbus(connect, sizeof connect), 0xF370);
  EXPECT_EQ(Crc16Modbus(nullptr, 0), 0xFFFF);
}

TEST(HexTextCrc, DigitPairsHighByteFirst) {
  EXPECT_EQ(HexTextCrc("ABCD0351"), "F370");
  EXPECT_EQ(HexTextCrc("abcd0351"), "F370");
  // Conversion stops at the first character that is not a hex digit.
  EXPECT_EQ(HexTextCrc("ABCD0351ZZ99"), "F370");
  EXPECT_EQ(HexTextCrc(""), "FFFF");
}

TEST(HexStrConversions, Table) {
  struct Case {
    const char* text;
    int32_t plain, shortInt, smallInt;
  };
  const Case cases[] = {
      {"", 0, 0, 0},
      {"00", 0, 0, 0},
      {"7F", 127, 127, 127},
      {"80", 128, -128, 128},
      {"FF", 255, -1, 255},
      {"ab", 171, -85, 171},
      {"FF38", 65336, 65336, -200},
      {"0096", 150, -106, 150},
      {"8000", 32768, 32768, -32768},
      {"FFFFFFFF", -1, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HexStrToInt(c.text), c.plain);
    EXPECT_EQ(HexStrToShortInt(c.text), c.shortInt);
    EXPECT_EQ(HexStrToSmallInt(c.text), c.smallInt);
  }
}

TEST(ByteToHexStr, TwosComplementForZeroAndBelow) {
  EXPECT_EQ(ByteToHexStr(-5), "FB");
  EXPECT_EQ(ByteToHexStr(0), "00");
  EXPECT_EQ(ByteToHexStr(5), "05");
  EXPECT_EQ(ByteToHexStr(300), "12C");
  EXPECT_EQ(ByteToHexStr(-128), "80");
}

TEST(BytesToHexText, BytesAndWideCharacters) {
  const uint8_t bytes[] = {0xAB, 0xCD, 0x04};
  EXPECT_EQ(BytesToHexText(std::span<const uint8_t>(bytes)), "AB CD 04");
  EXPECT_EQ(BytesToHexText(std::u16string(u"\xAB\xCD\x04")), "AB CD 04");
  EXPECT_EQ(BytesToHexText(std::u16string(u"\x4E2D")), "4E2D");
  EXPECT_EQ(BytesToHexText(std::span<const uint8_t>()), "");
  EXPECT_EQ(HexTextToBytes("AB CD 04"), (std::vector<uint8_t>{0xAB, 0xCD, 0x04}));
}

TEST(PadLeftStr, AlignsRightOrCuts) {
  EXPECT_EQ(PadLeftStr("abc", 5), "  abc");
  EXPECT_EQ(PadLeftStr("0123456789AB", 10), "0123456789");
  EXPECT_EQ(PadLeftStr("", 3), "   ");
  // Width counts characters, not bytes.
  EXPECT_EQ(PadLeftStr("温度", 3), " 温度");
  EXPECT_EQ(PadRightStr("温度", 3), "温度 ");
  EXPECT_EQ(PadRightStr("abcdef", 3), "abcdef");
}

TEST(IntArray, MaxMinSum) {
  const std::vector<int32_t> none;
  EXPECT_EQ(IntArrayMax(none), 0);
  EXPECT_EQ(IntArrayMin(none), 0);
  EXPECT_EQ(IntArraySum(none), 0);
  const std::vector<int32_t> negative{-3, -7};
  EXPECT_EQ(IntArrayMax(negative), -3);
  EXPECT_EQ(IntArrayMin(negative), -7);
  EXPECT_EQ(IntArraySum(negative), -10);
}

TEST(GetFileVersion, OwnProgramOnly) {
  const TFileVersion missing = GetFileVersion("/nonexistent/file.exe");
  EXPECT_EQ(missing.Major + missing.Minor + missing.Release + missing.Build, 0);
  const TFileVersion other = GetFileVersion("/bin/sh");
  EXPECT_EQ(other.Major + other.Minor + other.Release + other.Build, 0);
  const TFileVersion self = GetFileVersion(ExecutablePath());
  const std::string text = std::to_string(self.Major) + "." + std::to_string(self.Minor) + "." +
                           std::to_string(self.Release) + "." + std::to_string(self.Build);
  EXPECT_EQ(text, LGR47_VERSION);
}

/*
 * Tests the byte helpers: the CRC-16/MODBUS checksum, hex text in both directions, padding counted
 * in characters, and reading a program file's version.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "uAsciiText.h"
#include "uProgramFile.h"
#include "uSysFunc.h"

TEST(Crc16Modbus, KnownAnswers) {
  const char* digits = "123456789";
  // "123456789" is the standard CRC-16/MODBUS check input, with check value 0x4B37. Empty input
  // returns the initial value 0xFFFF.
  EXPECT_EQ(Crc16Modbus(reinterpret_cast<const uint8_t*>(digits), std::strlen(digits)), 0x4B37);
  const uint8_t connect[] = {0xAB, 0xCD, 0x03, 0x51};
  EXPECT_EQ(Crc16Modbus(connect, sizeof connect), 0xF370);
  EXPECT_EQ(Crc16Modbus(nullptr, 0), 0xFFFF);
}

TEST(BytesToHexText, BytesAndBack) {
  const uint8_t bytes[] = {0xAB, 0xCD, 0x04};
  EXPECT_EQ(BytesToHexText(std::span<const uint8_t>(bytes)), "AB CD 04");
  EXPECT_EQ(BytesToHexText(std::span<const uint8_t>()), "");
  EXPECT_EQ(HexTextToBytes("AB CD 04"), (std::vector<uint8_t>{0xAB, 0xCD, 0x04}));
  // Parsing ignores repeated and surrounding spaces and accepts lower-case hex digits.
  EXPECT_EQ(HexTextToBytes("  ab  0f "), (std::vector<uint8_t>{0xAB, 0x0F}));
}

TEST(PadLeftStr, AlignsRightOrCuts) {
  EXPECT_EQ(PadLeftStr("abc", 5), "  abc");
  // PadLeftStr cuts a longer text to its first width characters, while PadRightStr returns it
  // whole.
  EXPECT_EQ(PadLeftStr("0123456789AB", 10), "0123456789");
  EXPECT_EQ(PadLeftStr("", 3), "   ");
  // Width counts characters, not bytes.
  EXPECT_EQ(PadLeftStr("温度", 3), " 温度");
  EXPECT_EQ(PadRightStr("温度", 3), "温度 ");
  EXPECT_EQ(PadRightStr("abcdef", 3), "abcdef");
}

TEST(GetFileVersion, OwnProgramOnly) {
  const TFileVersion missing = GetFileVersion("/nonexistent/file.exe");
  EXPECT_EQ(missing.Major + missing.Minor + missing.Release + missing.Build, 0);
  // A file without this program's version data, here /bin/sh, reads as all zeros, the same as a
  // missing file.
  const TFileVersion other = GetFileVersion("/bin/sh");
  EXPECT_EQ(other.Major + other.Minor + other.Release + other.Build, 0);
  const TFileVersion self = GetFileVersion(ExecutablePath());
  const std::string text = std::to_string(self.Major) + "." + std::to_string(self.Minor) + "." +
                           std::to_string(self.Release) + "." + std::to_string(self.Build);
  EXPECT_EQ(text, LGR47_VERSION);
}

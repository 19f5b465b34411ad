/*
 * Checks the byte helpers: little-endian reads and appends of 1 to 4 bytes, each shown to invert
 * the other, and the turning of a fixed-width user name field into text.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "uLittleEndian.h"
#include "uUserName.h"

namespace {

TEST(LittleEndian, ReadsLowByteFirst) {
  const std::vector<uint8_t> b = {0x38, 0xFF, 0x2C, 0x01, 0x00, 0x80, 0x3A, 0x09};
  EXPECT_EQ(0x38u, ReadLE(b, 0, 1));
  EXPECT_EQ(0xFF38u, ReadU16LE(b, 0));
  // The low byte comes first, so 0x38, 0xFF reads as 0xFF38 = 65336, which is 65336 − 65536 = −200
  // as a signed 16-bit value.
  EXPECT_EQ(-200, ReadS16LE(b, 0));
  EXPECT_EQ(300, ReadS16LE(b, 2));
  EXPECT_EQ(0x00012Cu, ReadLE(b, 2, 3));
  EXPECT_EQ(0x8000012Cu, ReadU32LE(b, 2));
  EXPECT_EQ(604800u, ReadU32LE(std::vector<uint8_t>{0x80, 0x3A, 0x09, 0x00}, 0));
}

TEST(LittleEndian, AppendsWhatItReads) {
  std::vector<uint8_t> out = {0xAB};
  AppendLE(out, 86400, 3);
  AppendLE(out, 0xF370, 2);
  AppendLE(out, 0x12345678, 4);
  EXPECT_EQ((std::vector<uint8_t>{0xAB, 0x80, 0x51, 0x01, 0x70, 0xF3, 0x78, 0x56, 0x34, 0x12}), out);
  EXPECT_EQ(86400u, ReadLE(out, 1, 3));
  EXPECT_EQ(0x12345678u, ReadU32LE(out, 6));
}

TEST(UserNameText, TrimsPaddingAndReadsLatin1) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* text;
  };
  // Padding blanks and zero bytes are dropped at either end, and zero and control bytes inside are
  // dropped too. Each byte above 0x7F is taken as Latin-1 and becomes two UTF-8 bytes, so 0xC4
  // gives C3 84.
  const Case cases[] = {
      {{' ', ' ', ' ', 'L', 'G', 'R', '4', '7', '-', 'C'}, "LGR47-C"},
      {{0, 0, 'A', 0, 'B', ' ', 'C', 0, 0, 0}, "AB C"},
      {{'\t', 0x01, 'x', 0x1F, ' '}, "x"},
      {{0xC4, 'r', 'z', 't', 0xB0}, "\xC3\x84rzt\xC2\xB0"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, UserNameText(c.bytes));
}

}  // namespace

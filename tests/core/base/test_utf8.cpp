#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uUtf8.h"

namespace {

TEST(Utf8, Check) {
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("abc \xE4\xB8\xAD \xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsValidUtf8("\xC3\xFC\xC1\xEE"));
  EXPECT_FALSE(IsValidUtf8("\xE4\xB8"));
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // a surrogate
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
}

TEST(Utf8, CharAtGivesLengthAndCodePoint) {
  struct Case {
    std::string text;
    std::size_t length;
    char32_t cp;
  };
  const Case cases[] = {
      {"A", 1, U'A'},
      {std::string("\0", 1), 1, 0},
      {"\xC2\xB0", 2, 0xB0},
      {"\xE2\x84\x83", 3, 0x2103},
      {"\xF0\x9F\x98\x80", 4, 0x1F600},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"\x80", 0, 0},              // a continuation byte alone
      {"\xE2\x84", 0, 0},          // cut short
      {"\xE2\x41\x83", 0, 0},      // interrupted
      {"\xE0\x80\xAF", 0, 0},      // overlong
      {"\xF0\x80\x80\xAF", 0, 0},  // overlong
      {"\xFF", 0, 0},
  };
  for (const Case& c : cases) {
    char32_t cp = 0;
    EXPECT_EQ(c.length, Utf8CharAt(c.text, 0, &cp)) << c.text;
    if (c.length) {
      EXPECT_EQ(c.cp, cp) << c.text;
    }
  }
  EXPECT_EQ(0u, Utf8CharAt("abc", 3));
}

TEST(Utf8, CodePointsTakeInvalidBytesAsLatin1) {
  EXPECT_EQ(U"a\u00B0\u4E2D\U0001F600", Utf8ToCodePoints("a\xC2\xB0\xE4\xB8\xAD\xF0\x9F\x98\x80"));
  // Bytes that are not UTF-8 (here Latin-1 "Müller" and an overlong slash) stay one character each.
  EXPECT_EQ(U"M\u00FCller", Utf8ToCodePoints("M\xFCller"));
  EXPECT_EQ(std::u32string({0xC0, 0xAF}), Utf8ToCodePoints("\xC0\xAF"));
  EXPECT_EQ("a\xC2\xB0\xE4\xB8\xAD\xF0\x9F\x98\x80", CodePointsToUtf8(U"a\u00B0\u4E2D\U0001F600"));
  const std::vector<uint8_t> latin1 = {'L', 0xE4, 0xB0, ' ', 0xFF};
  EXPECT_EQ("L\xC3\xA4\xC2\xB0 \xC3\xBF", Latin1ToUtf8(latin1));
}

TEST(Utf8, Utf16BothWays) {
  const std::string utf8 = "[Sys]\r\nT=\xE4\xB8\xAD \xF0\x9F\x98\x80";
  for (bool be : {false, true}) {
    const std::string u16 = Utf8ToUtf16(utf8, be);
    ASSERT_EQ(2u * 13, u16.size());  // 11 characters, the emoji as a surrogate pair
    EXPECT_EQ(be ? std::string("\0[", 2) : std::string("[\0", 2), u16.substr(0, 2));
    EXPECT_EQ(utf8, Utf16ToUtf8(u16, be));
  }
  // An unpaired surrogate becomes U+FFFD; an odd last byte is dropped.
  EXPECT_EQ("a\xEF\xBF\xBD", Utf16ToUtf8(std::string("a\0\x00\xD8", 4), false));
  EXPECT_EQ("a", Utf16ToUtf8(std::string("a\0b", 3), false));
}

TEST(Utf8, TextFilesByTheirMark) {
  struct Case {
    std::string bytes;
    TTextEncoding encoding;
  };
  const Case cases[] = {
      {"k=\xC3\xA4", TTextEncoding::Utf8},
      {"\xEF\xBB\xBFk=\xC3\xA4", TTextEncoding::Utf8Bom},
      {std::string("\xFF\xFEk\0=\0\xE4\0", 8), TTextEncoding::Utf16LE},
      {std::string("\xFE\xFF\0k\0=\0\xE4", 8), TTextEncoding::Utf16BE},
  };
  for (const Case& c : cases) {
    TTextEncoding found = TTextEncoding::Utf8Bom;
    EXPECT_EQ("k=\xC3\xA4", TextFileToUtf8(c.bytes, found));
    EXPECT_EQ(c.encoding, found);
    EXPECT_EQ(c.bytes, Utf8ToTextFile("k=\xC3\xA4", c.encoding));
  }
  // Bytes that are not UTF-8 pass through a file without mark unchanged.
  TTextEncoding found;
  EXPECT_EQ("\xC3\xFC\xC1\xEE", TextFileToUtf8("\xC3\xFC\xC1\xEE", found));
  EXPECT_EQ(TTextEncoding::Utf8, found);
}

}  // namespace

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "uCodePage.h"

namespace {

constexpr int kSimplified = 2052;
constexpr int kTraditional = 1028;
constexpr int kEnglish = 1033;

TEST(CodePage, LanguageCodePicksCodePage) {
  EXPECT_STREQ(CodePageOfLang(kSimplified), "CP936");
  EXPECT_STREQ(CodePageOfLang(kTraditional), "CP950");
  EXPECT_STREQ(CodePageOfLang(kEnglish), "CP1252");
  EXPECT_STREQ(CodePageOfLang(0), "CP1252");
  EXPECT_STREQ(CodePageOfLang(1041), "CP1252");
}

TEST(CodePage, KnownBytes) {
  struct Case {
    const char* utf8;
    int lang;
    std::string bytes;
  };
  const Case cases[] = {
      {"温度", kSimplified, "\xCE\xC2\xB6\xC8"},
      {"溫度", kTraditional, "\xB7\xC5\xAB\xD7"},
      {"Größe", kEnglish,
       "Gr\xF6\xDF"
       "e"},
      {"a€b", kEnglish,
       "a\x80"
       "b"},
      {"25℃", kSimplified, "25\xA1\xE6"},  // the code page has ℃ itself
      {"", kSimplified, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToCodePage(c.utf8, c.lang), c.bytes);
    EXPECT_EQ(CodePageToUtf8(c.bytes, c.lang), c.utf8);
  }
}

TEST(CodePage, RoundTrips) {
  struct Case {
    const char* utf8;
    int lang;
  };
  const Case cases[] = {
      {"1号冷库 LGR47-B 温湿度记录", kSimplified},
      {"冷藏車 溫濕度記錄器 No.7", kTraditional},
      {"Café Müller, 25 °C; 50 % RH", kEnglish},
      {"plain ASCII ~!@#$%^&*()", kSimplified},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(CodePageToUtf8(Utf8ToCodePage(c.utf8, c.lang), c.lang), c.utf8);
  }
}

// Characters the code page lacks: transliterated where there is a sensible form, else one
// "?" per character (not per UTF-8 byte).
TEST(CodePage, MissingCharacters) {
  struct Case {
    const char* utf8;
    int lang;
    const char* expected;  // UTF-8 after the trip through the code page
  };
  const Case cases[] = {
      {"25℃", kEnglish, "25°C"},
      {"77℉", kEnglish, "77°F"},
      {"温度", kEnglish, "??"},
      {"温度", kTraditional, "?度"},  // the simplified 温 is not in Big5
      {"x😀y", kSimplified, "x?y"},
      {"x😀y", kEnglish, "x?y"},
      {"bad \xFF\xFE utf-8", kSimplified, "bad ?? utf-8"},
      {"cut \xE6\xB8", kSimplified, "cut ??"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(CodePageToUtf8(Utf8ToCodePage(c.utf8, c.lang), c.lang), c.expected);
  }
}

// Long texts go to the conversion in pieces: a character at the edge of a piece, whether it
// converts or not, comes out whole and once, at every offset.
TEST(CodePage, LongTextsConvertWholeAtEveryOffset) {
  for (std::size_t shift = 0; shift < 4; ++shift) {
    SCOPED_TRACE(shift);
    const std::string pad(shift, 'a');
    std::string mixed = pad, expected = pad;
    for (int i = 0; i < 200; ++i) {
      mixed += "\xC3\xA9\xE8\xAE\xB0\xE2\x84\x83x";  // é 记 ℃ x
      expected +=
          "\xC3\xA9?\xC2\xB0"
          "Cx";
    }
    EXPECT_EQ(CodePageToUtf8(Utf8ToCodePage(mixed, kEnglish), kEnglish), expected);
    std::string chinese = pad;
    for (int i = 0; i < 200; ++i) chinese += "\xE8\xAE\xB0\xE5\xBD\x95";  // 记录
    EXPECT_EQ(CodePageToUtf8(Utf8ToCodePage(chinese, kSimplified), kSimplified), chinese);
  }
}

// glibc's own transliteration of ℃ depends on the process locale; ours must not.
TEST(CodePage, DegreeCelsiusIndependentOfLocale) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  for (const char* locale : {"C", "C.UTF-8"}) {
    if (!std::setlocale(LC_ALL, locale)) continue;
    SCOPED_TRACE(locale);
    EXPECT_EQ(Utf8ToCodePage("25.3℃", kEnglish),
              "25.3\xB0"
              "C");
  }
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(CodePage, BytesThatDoNotConvert) {
  struct Case {
    std::string bytes;
    int lang;
    const char* expected;
  };
  const Case cases[] = {
      {"A\x81"
       "B",
       kEnglish, "A?B"},  // undefined in CP1252
      {"\xA1\x40"
       "AB",
       kSimplified, "?AB"},             // an unassigned pair is one character
      {"\x81 x", kSimplified, "? x"},   // a lead byte without trail byte
      {"ok\xB7", kTraditional, "ok?"},  // a lead byte at the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(CodePageToUtf8(c.bytes, c.lang), c.expected);
  }
}

TEST(CodePage, CutsNeverSplitADoubleByteCharacter) {
  struct Case {
    const char* utf8;
    int lang;
    std::size_t maxBytes;
    const char* expected;
  };
  const Case cases[] = {
      {"温度记录仪", kSimplified, 10, "温度记录仪"},  // exactly 10 bytes
      {"A温度记录仪", kSimplified, 10, "A温度记录"},  // 11 bytes: the last one goes whole
      {"AB温度记录仪", kSimplified, 10, "AB温度记录"},
      {"LGR47温度", kSimplified, 10, "LGR47温度"},  // 9 bytes stay
      {"冷庫溫度記錄器一號機房", kTraditional, 10, "冷庫溫度記"},
      {"Logger-Ü-12345", kEnglish, 10, "Logger-Ü-1"},  // single bytes cut anywhere
      {"一号冷库温湿度记录仪测试数据文件名称", kSimplified, 30, "一号冷库温湿度记录仪测试数据文"},
      {"X一号冷库温湿度记录仪测试数据文件名称", kSimplified, 30, "X一号冷库温湿度记录仪测试数据"},
      {"20261216_081500_一号冷库记录仪表", kSimplified, 30, "20261216_081500_一号冷库记录仪"},
      {"20261216_081500一号冷库记录仪表", kSimplified, 30, "20261216_081500一号冷库记录仪"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    const std::string cut = CutCodePageBytes(Utf8ToCodePage(c.utf8, c.lang), c.maxBytes, c.lang);
    EXPECT_LE(cut.size(), c.maxBytes);
    EXPECT_EQ(CodePageToUtf8(cut, c.lang), c.expected);
    EXPECT_EQ(ShortTextOf(c.utf8, c.maxBytes, c.lang), c.expected);
  }
}

TEST(CodePage, CutOfAPairWithAsciiTrailByte) {
  // 0x40..0x7E are trail bytes too: "丂" is 81 40 in CP936, so a cut after 0x81 must drop both.
  const std::string bytes = Utf8ToCodePage("abcdefghi丂", kSimplified);
  ASSERT_EQ(bytes, "abcdefghi\x81\x40");
  EXPECT_EQ(CutCodePageBytes(bytes, 10, kSimplified), "abcdefghi");
  EXPECT_EQ(CutCodePageBytes(bytes, 11, kSimplified), bytes);
}

TEST(CodePage, DegreeCelsiusCutInEnglish) {
  // ℃ grows to two bytes in CP1252; the cut counts code-page bytes, not characters.
  EXPECT_EQ(ShortTextOf("Room 25.5℃", 10, kEnglish), "Room 25.5°");
  EXPECT_EQ(ShortTextOf("Room 25.5℃", 11, kEnglish), "Room 25.5°C");
}

}  // namespace

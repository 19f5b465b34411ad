// The three language files shipped in resources/SystemIni/lang: complete, UTF-8, proper texts.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "uIniFile.h"
#include "uLangIniObj.h"
#include "uProgramFile.h"

namespace {

// Language codes of the three shipped files. Every test loops over these, except where 2052 and
// 1028 are singled out as the Chinese files and 1033 is checked as the one without Han characters.
const char* const kCodes[] = {"2052", "1028", "1033"};

// Points at the checked-in copy under LGR47_SOURCE_DIR, not the copy beside the built programs.
// For example, "2052" gives ".../resources/SystemIni/lang/2052.ini".
std::string LangPath(const std::string& code) {
  return std::string(LGR47_SOURCE_DIR) + "/resources/SystemIni/lang/" + code + ".ini";
}

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string rather
// than an error, so the checks on its contents are what fail.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Checks only the byte structure. The lead byte fixes the sequence length, and each following byte
// must match 10xxxxxx. For example, "\xE4\xB8\xAD" passes with length 3, and "\xE4\xB8" at the end
// fails on the bounds check.
bool ValidUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // A length of 0 marks a byte that cannot start a sequence: a stray continuation byte, C0, C1,
    // or F5 and above.
    std::size_t len = c < 0x80                   ? 1
                      : (c >= 0xC2 && c <= 0xDF) ? 2
                      : (c >= 0xE0 && c <= 0xEF) ? 3
                      : (c >= 0xF0 && c <= 0xF4) ? 4
                                                 : 0;
    // Rejects a sequence cut off by the end of the text, as well as a bad lead byte.
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

// The placeholders of a text in order, as SafeFormat recognises them.
std::vector<std::string> Placeholders(const std::string& text) {
  // "%%" is an alternative of its own, so an escaped percent is matched whole and then dropped,
  // instead of its second "%" starting a match. For example, "Max %6.1f %s" gives {"%6.1f", "%s"},
  // and "100%% %d" gives {"%d"}.
  static const std::regex re("%%|%[-+ 0#]*[0-9]*(\\.[0-9]+)?[hlLzjtq]*[sdiuxXfFeEgG]");
  std::vector<std::string> r;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    if (it->str() != "%%") r.push_back(it->str());
  return r;
}

// Only lead bytes are tested, so the result is right for valid UTF-8, which the UTF-8 test
// requires of these files. The loop bound counts a lead byte only when two bytes follow it.
bool HasHan(const std::string& s) {
  // Any character of the CJK block U+4E00..U+9FFF (E4 B8 80 .. E9 BF BF in UTF-8).
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0xE4 && c <= 0xE9) return true;
  }
  return false;
}

}  // namespace

// Sections must come in the table's order, and each section's keys in the order the table lists
// them. An extra, missing or moved key fails.
TEST(LangFiles, KeySetsEqualTheTableOfKeys) {
  for (const char* code : kCodes) {
    SCOPED_TRACE(code);
    TIniFile ini(LangPath(code));
    ASSERT_TRUE(ini.Loaded());
    const auto sections = ini.ReadSections();
    const auto expectedSections = TLangIniObj::Sections();
    // Sections() yields C strings, so they are copied into strings to compare with ReadSections().
    ASSERT_EQ(sections, std::vector<std::string>(expectedSections.begin(), expectedSections.end()));
    for (const char* section : expectedSections) {
      std::vector<std::string> expected;
      for (const auto& k : TLangIniObj::Keys())
        if (std::string(k.Section) == section) expected.emplace_back(k.Key);
      EXPECT_EQ(ini.ReadSection(section), expected) << section;
    }
  }
}

// Scans raw lines instead of going through TIniFile, which lists a duplicate key once and trims
// blanks. Here a duplicate or a line with neither "[" nor "=" is caught.
TEST(LangFiles, NoKeyTwiceAndNoStrayLines) {
  for (const char* code : kCodes) {
    SCOPED_TRACE(code);
    std::istringstream in(ReadBytes(LangPath(code)));
    std::set<std::string> seen;
    std::string section, line;
    int lineNo = 0;
    while (std::getline(in, line)) {
      ++lineNo;
      // Only an empty line or one starting with ";" in the first column is skipped. Any other line
      // must be a section line or contain "=".
      if (line.empty() || line[0] == ';') continue;
      if (line.front() == '[') {
        ASSERT_EQ(line.back(), ']') << lineNo;
        section = line;
        continue;
      }
      const auto eq = line.find('=');
      ASSERT_NE(eq, std::string::npos) << "line " << lineNo << ": " << line;
      // The key is identified by the section line plus the exact text before "=", blanks included.
      EXPECT_TRUE(seen.insert(section + line.substr(0, eq)).second) << "line " << lineNo;
      // getline splits on LF, so a CR would stay at the end of the line. This requires LF-only
      // endings.
      EXPECT_EQ(line.find('\r'), std::string::npos) << lineNo;
    }
  }
}

// The "<missing>" default separates an absent key from one present but empty. The hint-text check
// stops a file from leaving a key at that fallback text.
TEST(LangFiles, Utf8WithoutMarkAndEveryTextTranslated) {
  for (const char* code : kCodes) {
    SCOPED_TRACE(code);
    const std::string bytes = ReadBytes(LangPath(code));
    EXPECT_TRUE(ValidUtf8(bytes));
    // No UTF-8 mark at the start.
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");
    TIniFile ini(LangPath(code));
    for (const auto& k : TLangIniObj::Keys()) {
      const std::string v = ini.ReadString(k.Section, k.Key, "<missing>");
      EXPECT_NE(v, "") << k.Key;
      EXPECT_NE(v, "<missing>") << k.Key;
      EXPECT_NE(v, kHintMessageNotExist) << k.Key;
    }
  }
}

// Each file is loaded once into the map. The 2052 file is the reference, and the other two must
// match it.
TEST(LangFiles, PlaceholdersInTheSameOrder) {
  std::map<std::string, TIniFile> files;
  for (const char* code : kCodes) files.emplace(code, TIniFile(LangPath(code)));
  for (const auto& k : TLangIniObj::Keys()) {
    const auto def = Placeholders(k.Default);
    const auto zh = Placeholders(files.at("2052").ReadString(k.Section, k.Key, ""));
    // Every placeholder of the default, in its order; the three files agree with each other.
    // ("Analysis" is formatted with the record count and may show it: one %s added.)
    if (std::string(k.Key) == "Analysis")
      EXPECT_EQ(zh, std::vector<std::string>{"%s"});
    else
      EXPECT_EQ(zh, def) << k.Key;
    for (const char* code : {"1028", "1033"})
      EXPECT_EQ(Placeholders(files.at(code).ReadString(k.Section, k.Key, "")), zh) << code << " " << k.Key;
  }
}

TEST(LangFiles, ChineseFilesAreChinese) {
  for (const char* code : {"2052", "1028"}) {
    TIniFile ini(LangPath(code));
    for (const char* key : {"actOpen", "StartError", "CmdFail", "tempRang", "humiRang", "delayHint"}) {
      // Each of the six keys lives in either "act" or "message", so "act" is tried first. A key
      // found in neither fails the assertion below.
      const auto* k =
          TLangIniObj::FindKey("act", key) ? TLangIniObj::FindKey("act", key) : TLangIniObj::FindKey("message", key);
      ASSERT_NE(k, nullptr) << key;
      EXPECT_TRUE(HasHan(ini.ReadString(k->Section, k->Key, ""))) << code << " " << key;
    }
  }
  TIniFile en(LangPath("1033"));
  for (const auto& k : TLangIniObj::Keys()) {
    const std::string v = en.ReadString(k.Section, k.Key, "");
    EXPECT_FALSE(HasHan(v)) << k.Key;
  }
}

// The 1028 check makes sure the traditional file did not just copy this simplified text.
TEST(LangFiles, SimplifiedChineseKeepsTheOriginalChineseTexts) {
  TIniFile ini(LangPath("2052"));
  EXPECT_EQ(ini.ReadString("act", "actOrigianl", ""), "原始图像");
  EXPECT_EQ(ini.ReadString("device", "lblStartDate", ""), "开始日期");
  EXPECT_EQ(ini.ReadString("device", "lblEndDate", ""), "结束日期");
  TIniFile tw(LangPath("1028"));
  EXPECT_NE(tw.ReadString("act", "actOrigianl", ""), "原始图像");  // traditional, not simplified
}

// The hints must state the limits in digits. Matching is by substring, so the humidity check looks
// for " 0 " with blanks, which "100" alone would not satisfy.
TEST(LangFiles, HintsStateTheAcceptedRanges) {
  for (const char* code : kCodes) {
    SCOPED_TRACE(code);
    TIniFile ini(LangPath(code));
    const std::string temp = ini.ReadString("message", "tempRang", "");
    EXPECT_NE(temp.find("80"), std::string::npos);
    EXPECT_NE(temp.find("-40"), std::string::npos);
    const std::string humi = ini.ReadString("message", "humiRang", "");
    EXPECT_NE(humi.find("100"), std::string::npos);
    EXPECT_NE(humi.find(" 0 "), std::string::npos);
    EXPECT_NE(ini.ReadString("message", "delayHint", "").find("604800"), std::string::npos);
    EXPECT_NE(ini.ReadString("message", "logIntervalHint", "").find("86400"), std::string::npos);
    const std::string offset = ini.ReadString("message", "offSetHint", "");
    EXPECT_NE(offset.find("-6.0"), std::string::npos);
    EXPECT_NE(offset.find("+6.0"), std::string::npos);
    EXPECT_NE(ini.ReadString("message", "offSetValueError", "").find("6.0"), std::string::npos);
    EXPECT_NE(ini.ReadString("message", "DeviceNameHint", "").find("10"), std::string::npos);
    EXPECT_NE(ini.ReadString("message", "pwsHint", "").find("6"), std::string::npos);
  }
}

// Formats the texts with real arguments. The expected "  25.2" needs each file's placeholder to
// pad 25.25 with two leading blanks and keep one decimal.
TEST(LangFiles, FormattedWithTheirArguments) {
  for (const char* code : kCodes) {
    SCOPED_TRACE(code);
    TIniFile ini(LangPath(code));
    TLangIniObj lang;
    lang.ReadIni(ini, TFileVersion{1, 0, 2, 7});
    EXPECT_NE(lang.Format("message", "DownLoadCount", {TFmtArg(4096LL)}).find("4096"), std::string::npos);
    EXPECT_NE(lang.Format("message", "maxValue", {TFmtArg(25.25)}).find("  25.2"), std::string::npos);
    const std::string sub =
        lang.Format("message", "ChartSubTitleA",
                    {TFmtArg(std::string("300")), TFmtArg(std::string("B")), TFmtArg(std::string("E"))});
    EXPECT_LT(sub.find("300"), sub.find("B"));
    EXPECT_LT(sub.find("B"), sub.find("E"));
    EXPECT_EQ(lang.SoftCaption.substr(lang.SoftCaption.size() - 9), "(1.0.2.7)");
  }
}

// Compares byte for byte. GTEST_SKIP leaves the whole test at the first missing copy, so later
// codes are not checked.
TEST(LangFiles, CopiedIntoThePortableLayout) {
  // The build copies the files beside the programs (resources/CMakeLists.txt).
  for (const char* code : kCodes) {
    const std::string built = std::string(LGR47_BIN_DIR) + "/SystemIni/lang/" + code + ".ini";
    if (!std::ifstream(built)) GTEST_SKIP() << "resources not built in this tree";
    EXPECT_EQ(ReadBytes(built), ReadBytes(LangPath(code))) << code;
  }
}

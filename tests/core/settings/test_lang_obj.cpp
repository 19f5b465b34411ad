/*
 * Tests TLangIniObj, which keeps one string per entry of a fixed table (Keys(), each entry with
 * Section, Key, Default and a member pointer Field). The texts are filled in one of three ways: by
 * ReadIni from a loaded TIniFile and a version, by BuildFileName followed by Load, or by the
 * constructor from a TPubShareInfo, which picks the file from the language code read out of
 * sys.ini. ProgDir supplies the folder these files are written into. The tests cover missing
 * files, unknown codes, partial files, encodings, the size bound, TLangFileError and Format.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "ProgDir.h"
#include "uIniFile.h"
#include "uLangIniObj.h"
#include "uPubShareInfo.h"
#include "uProgramFile.h"

namespace fs = std::filesystem;

namespace {

// Reaches every field of the table through its member pointer, so no field has to be named here.
void ExpectAllEmpty(const TLangIniObj& lang) {
  for (const auto& k : TLangIniObj::Keys()) EXPECT_EQ(lang.*k.Field, "") << k.Key;
  EXPECT_EQ(lang.VersionText, "");
  EXPECT_EQ(lang.SoftCaption, "");
}

}  // namespace

// The section counts add up to the total: 5+27+13+31+38+6 = 120. Key names are unique across all
// sections, not just within one, which is what lets Text("CmdOk") work with a key alone.
TEST(LangIniObj, TableHasEveryKeyOfPart61Once) {
  const auto keys = TLangIniObj::Keys();
  EXPECT_EQ(keys.size(), 120u);
  std::set<std::string> names;
  std::map<std::string, int> perSection;
  for (const auto& k : keys) {
    EXPECT_TRUE(names.insert(k.Key).second) << "duplicate key " << k.Key;
    ++perSection[k.Section];
  }
  EXPECT_EQ(perSection["sys"], 5);
  EXPECT_EQ(perSection["act"], 27);
  EXPECT_EQ(perSection["menu"], 13);
  EXPECT_EQ(perSection["device"], 31);
  EXPECT_EQ(perSection["message"], 38);  // 12 "Hint message not exist" keys + 26
  EXPECT_EQ(perSection["gridCap"], 6);
  int hintDefaults = 0;
  // Each comparison adds 1 when the default equals the hint text.
  for (const auto& k : keys) hintDefaults += std::string(k.Default) == kHintMessageNotExist;
  EXPECT_EQ(hintDefaults, 12);
}

// With no file name set, Load returns false instead of throwing.
TEST(LangIniObj, EmptyUntilReadIni) {
  TLangIniObj lang;
  ExpectAllEmpty(lang);
  EXPECT_FALSE(lang.Load());
}

// sys.ini asks for 1033 but only 2052.ini exists. The object does not fall back to another
// language's file, and it does not take the design texts either: every text stays empty.
TEST(LangIniObj, LanguageCodeWithoutFileLeavesEveryTextEmpty) {
  ProgDir d("lang");
  d.Write("SystemIni/sys.ini", "[sys]\nLangCode=1033\n");
  d.Write("SystemIni/lang/2052.ini", "[sys]\nSoftCaption=wrong file\n");
  const TPubShareInfo share(d.Exe());
  ASSERT_EQ(share.LangCode, 1033);
  TLangIniObj lang(share);
  EXPECT_EQ(lang.FileName, (d.LangDir() / "1033.ini").string());
  ExpectAllEmpty(lang);
  EXPECT_FALSE(lang.DesignTexts);
  EXPECT_FALSE(lang.Load());  // the main window's second Load changes nothing either
  ExpectAllEmpty(lang);
  EXPECT_EQ(lang.Text("message", "CmdFail"), "");
}

// A code the program does not speak, without a file of its own, keeps the design texts (every
// key's default), so that no control of the windows is blank.
TEST(LangIniObj, UnknownLanguageCodeWithoutFileTakesTheDesignTexts) {
  // None of these codes is 2052, 1028 or 1033. Without a file, every field takes its table Default
  // and DesignTexts is set, unlike 1033 above, which stays empty.
  for (int code : {1041, 9999, 0, -1}) {
    SCOPED_TRACE(code);
    ProgDir d("lang");
    d.Write("SystemIni/sys.ini", "[sys]\nLangCode=" + std::to_string(code) + "\n");
    d.Write("SystemIni/lang/2052.ini", "[sys]\nSoftCaption=wrong file\n");
    const TPubShareInfo share(d.Exe());
    ASSERT_EQ(share.LangCode, code);
    TLangIniObj lang(share);
    EXPECT_TRUE(lang.DesignTexts);
    EXPECT_EQ(lang.actOpen, "Open");
    EXPECT_EQ(lang.mFile, "File(&F)");
    EXPECT_EQ(lang.HelpHint, "For Help ! Press Key F1");
    EXPECT_EQ(lang.logFileError, "Log File is Error,Unable to load");
    EXPECT_EQ(lang.Text("message", "CmdFail"), "Hint message not exist");
    // find() returning 0 means the caption starts with the default text, followed by the version
    // in parentheses.
    EXPECT_EQ(0u, lang.SoftCaption.find("R7052 Analyzer Soft("));
  }
  // A file of its own is read as ever.
  ProgDir d("lang");
  d.Write("SystemIni/sys.ini", "[sys]\nLangCode=1041\n");
  d.Write("SystemIni/lang/1041.ini", "[act]\nactOpen=Hiraku\n");
  // Once 1041.ini exists it is read like any other file, and DesignTexts stays false.
  TLangIniObj lang(TPubShareInfo(d.Exe()));
  EXPECT_FALSE(lang.DesignTexts);
  EXPECT_EQ(lang.actOpen, "Hiraku");
}

// Section and key names match without regard to case ("Message", "cmdok"). Blanks around a value
// are trimmed, and a key present with an empty value stays empty.
TEST(LangIniObj, PartialFileTakesDefaultsForMissingKeys) {
  TIniFile ini;
  ini.LoadFromBytes("[Message]\ncmdok=Fine\nCmdFail=\n[act]\nactOpen = Open it \n");
  TLangIniObj lang;
  lang.ReadIni(ini, TFileVersion{1, 0, 2, 7});
  EXPECT_EQ(lang.CmdOk, "Fine");
  EXPECT_EQ(lang.CmdFail, "");  // present with nothing after "="
  EXPECT_EQ(lang.actOpen, "Open it");
  // Absent keys take their table Default. For these keys the default is the hint text.
  EXPECT_EQ(lang.devNotExist, "Hint message not exist");
  EXPECT_EQ(lang.offSetValueError, "Hint message not exist");
  EXPECT_EQ(lang.actSave, "Save");
  EXPECT_EQ(lang.DownLoadCount, "Current Download data,receive %d byte");
  EXPECT_EQ(lang.ChartSubTitleB, "Temperature(\u2103)");
  EXPECT_EQ(lang.Fcol, "\u2109");
  // These keys have empty defaults, so leaving them out of the file leaves them empty.
  EXPECT_EQ(lang.tempRang, "");
  EXPECT_EQ(lang.KQCopyright, "");
  EXPECT_EQ(lang.SoftCaption, "R7052 Analyzer Soft(1.0.2.7)");
  EXPECT_EQ(lang.VersionText, "1.0.2.7");
}

TEST(LangIniObj, SoftCaptionWithVersion) {
  TIniFile ini;
  ini.LoadFromBytes("[sys]\nSoftCaption=Logger\n");
  TLangIniObj lang;
  lang.ReadIni(ini, TFileVersion{2, 1, 0, 5});
  EXPECT_EQ(lang.SoftCaption, "Logger(2.1.0.5)");
  EXPECT_EQ(lang.Text("sys", "softcaption"), "Logger(2.1.0.5)");

  TIniFile emptyValue;
  emptyValue.LoadFromBytes("[sys]\nSoftCaption=\n");
  lang.ReadIni(emptyValue, TFileVersion{});
  EXPECT_EQ(lang.SoftCaption, "(0.0.0.0)");
}

// The third argument of BuildFileName names the executable whose version goes into VersionText,
// built as Major.Minor.Release.Build.
TEST(LangIniObj, VersionOfTheRunningProgram) {
  ProgDir d("lang");
  d.Write("SystemIni/lang/2052.ini", "[sys]\nSoftCaption=Logger\n");
  TLangIniObj lang;
  lang.BuildFileName((d.Root / "SystemIni").string(), 2052, ExecutablePath());
  ASSERT_TRUE(lang.Load());
  const TFileVersion v = GetFileVersion(ExecutablePath());
  const std::string text = std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Release) +
                           "." + std::to_string(v.Build);
  EXPECT_EQ(lang.VersionText, text);
  EXPECT_EQ(lang.SoftCaption, "Logger(" + text + ")");
  // Any other file carries no version here.
  lang.BuildFileName((d.Root / "SystemIni").string(), 2052, d.Exe());
  ASSERT_TRUE(lang.Load());
  EXPECT_EQ(lang.VersionText, "0.0.0.0");
}

// The file is chosen by LangCode, not NewLangCode. Text finds a key by name alone or by section
// and key, and returns "" for a wrong section or an unknown key.
TEST(LangIniObj, FileOfTheLanguageInEffect) {
  ProgDir d("lang");
  d.Write("SystemIni/sys.ini", "[sys]\nLangCode=1033\n");
  d.Write("SystemIni/lang/1033.ini", "[message]\nCmdOk=Done\n");
  d.Write("SystemIni/lang/2052.ini", "[message]\nCmdOk=wrong\n");
  TPubShareInfo share(d.Exe());
  share.NewLangCode = 1028;  // a choice during the run changes nothing until the next start
  TLangIniObj lang(share);
  EXPECT_EQ(lang.CmdOk, "Done");
  EXPECT_EQ(lang.Text("CmdOk"), "Done");
  EXPECT_EQ(lang.Text("MESSAGE", "cmdok"), "Done");
  EXPECT_EQ(lang.Text("act", "CmdOk"), "");
  EXPECT_EQ(lang.Text("message", "NoSuchKey"), "");
}

// The bytes are UTF-16 LE with its mark, low byte first. Load converts them so the field holds
// UTF-8.
TEST(LangIniObj, Utf16LanguageFile) {
  ProgDir d("lang");
  const std::u16string text = u"[message]\r\nCmdOk=\u547D\u4EE4\u6267\u884C\u6210\u529F\r\n";
  std::string bytes("\xFF\xFE", 2);
  for (char16_t c : text) {
    bytes += char(c & 0xFF);
    bytes += char(c >> 8);
  }
  d.Write("SystemIni/lang/2052.ini", bytes);
  TLangIniObj lang;
  lang.BuildFileName((d.Root / "SystemIni").string(), 2052);
  ASSERT_TRUE(lang.Load());
  EXPECT_EQ(lang.CmdOk, "命令执行成功");
}

// A directory in place of the file makes Load throw TLangFileError, where a missing file only
// returns false.
TEST(LangIniObj, UnreadableFileIsAnError) {
  ProgDir d("lang");
  fs::create_directories(d.LangDir() / "2052.ini");  // exists, cannot be read as a file
  TLangIniObj lang;
  lang.BuildFileName((d.Root / "SystemIni").string(), 2052);
  EXPECT_THROW(lang.Load(), TLangFileError);
}

// A language file is read up to TIniFile::kMaxFileBytes; a larger one is refused before it is
// read, with the bound in the message, so that it cannot take the program's memory.
TEST(LangIniObj, FileLargerThanTheBoundIsRefused) {
  ProgDir d("lang");
  const std::string head = "[message]\nCmdOk=";
  // Head plus padding is exactly kMaxFileBytes bytes. The head is 16 characters, so CmdOk gets
  // kMaxFileBytes - 16 "x" characters, and the file is still read.
  const std::string atBound = head + std::string(TIniFile::kMaxFileBytes - head.size(), 'x');
  d.Write("SystemIni/lang/1033.ini", atBound);
  TLangIniObj lang;
  lang.BuildFileName((d.Root / "SystemIni").string(), 1033);
  ASSERT_TRUE(lang.Load());
  EXPECT_EQ(lang.CmdOk.size(), TIniFile::kMaxFileBytes - head.size());

  // One byte past the bound makes Load throw before anything is read. The message must state the
  // bound, and CmdOk stays empty below.
  d.Write("SystemIni/lang/1033.ini", atBound + "x");
  TLangIniObj over;
  over.BuildFileName((d.Root / "SystemIni").string(), 1033);
  try {
    over.Load();
    ADD_FAILURE() << "a file past the bound was read";
  } catch (const TLangFileError& e) {
    EXPECT_NE(std::string(e.what()).find("larger than 1048576 bytes"), std::string::npos) << e.what();
  }
  EXPECT_EQ(over.CmdOk, "");
}

// Format fills placeholders in order. With no placeholder the argument is dropped, and a
// placeholder with no argument left stays literal ("%s"). The last argument sets the decimal
// separator, so 25.0 under "%6.1f" gives "  25.0" or "  25,0".
TEST(LangIniObj, TextWithoutPlaceholderOmitsTheValue) {
  TIniFile ini;
  ini.LoadFromBytes("[message]\nDownLoadCount=Downloading...\nmaxValue=Max %6.1f %s\n");
  TLangIniObj lang;
  lang.ReadIni(ini, TFileVersion{});
  EXPECT_EQ(lang.Format("message", "DownLoadCount", {TFmtArg(512LL)}), "Downloading...");
  EXPECT_EQ(lang.Format("message", "maxValue", {TFmtArg(25.0)}), "Max   25.0 %s");
  EXPECT_EQ(lang.Format("message", "maxValue", {TFmtArg(25.0)}, ','), "Max   25,0 %s");
}

TEST(LangIniObj, EmptyFileGivesTheDefaults) {
  ProgDir d("lang");
  d.Write("SystemIni/lang/1033.ini", "");
  TLangIniObj lang;
  lang.BuildFileName((d.Root / "SystemIni").string(), 1033);
  ASSERT_TRUE(lang.Load());
  EXPECT_EQ(lang.actOpen, "Open");
  EXPECT_EQ(lang.StartError, "Hint message not exist");
  EXPECT_EQ(lang.SoftCaption, "R7052 Analyzer Soft(0.0.0.0)");
}

TEST(LangIniObj, LanguageFileOfTheOriginalProgramInItsCodePage) {
  ProgDir d("lang");
  // "命令执行成功" in GBK (CP936) and "命令執行成功" in Big5 (CP950), as the Windows program kept them.
  d.Write("SystemIni/lang/2052.ini", "[message]\r\nCmdOk=\xC3\xFC\xC1\xEE\xD6\xB4\xD0\xD0\xB3\xC9\xB9\xA6\r\n");
  d.Write("SystemIni/lang/1028.ini", "[message]\r\nCmdOk=\xA9\x52\xA5\x4F\xB0\xF5\xA6\xE6\xA6\xA8\xA5\x5C\r\n");
  // Bytes that are not UTF-8 read as different texts depending on the language code given to
  // BuildFileName, 2052 or 1028.
  TLangIniObj zh, tw;
  zh.BuildFileName((d.Root / "SystemIni").string(), 2052);
  tw.BuildFileName((d.Root / "SystemIni").string(), 1028);
  ASSERT_TRUE(zh.Load());
  ASSERT_TRUE(tw.Load());
  EXPECT_EQ(zh.CmdOk, "命令执行成功");
  EXPECT_EQ(tw.CmdOk, "命令執行成功");
}

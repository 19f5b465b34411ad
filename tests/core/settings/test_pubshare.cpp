/*
 * Tests TPubShareInfo, the shared program settings read from SystemIni/sys.ini next to the
 * executable. It covers the defaults when that file is absent, case-insensitive reading, and the
 * language chosen for the next start. It also covers UTF-16 files and how Save reports folders or
 * files it cannot write. The file name of the executable decides manufacturer and factory mode,
 * and a desktop locale can set the language on a first start.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ProgDir.h"
#include "uIniFile.h"
#include "uPubShareInfo.h"
#include "uProgramFile.h"

namespace fs = std::filesystem;

namespace {}  // namespace

TEST(PubShareInfo, FirstStartWithoutSysIni) {
  ProgDir d("share");
  TPubShareInfo share(d.Exe());
  EXPECT_EQ(share.ExeName, d.Exe());
  // ExeDir ends with a slash while SettingsDir does not, so callers joining paths must follow each
  // field's form.
  EXPECT_EQ(share.ExeDir, d.Root.string() + "/");
  EXPECT_EQ(share.SettingsDir, d.Root.string() + "/SystemIni");
  EXPECT_EQ(share.SettingsFile, d.SysIni().string());
  EXPECT_EQ(share.HelpDir, d.Root.string() + "/Help/");
  // With no file the defaults are language 2052, interface 2 and model 2.
  EXPECT_EQ(share.LangCode, 2052);
  EXPECT_EQ(share.NewLangCode, 2052);
  EXPECT_EQ(share.InterFaceCode, 2);
  EXPECT_EQ(share.Model, 2);
  EXPECT_EQ(share.DevicePassword, "");
  EXPECT_FALSE(share.MfrMode);
  // The constructor only reads: the folder appears first when Save runs.
  EXPECT_FALSE(fs::exists(d.Root / "SystemIni"));  // reading creates nothing

  std::string err;
  ASSERT_TRUE(share.Save(&err)) << err;  // the settings folder is created at the end of the run
  TIniFile ini(d.SysIni().string());
  ASSERT_TRUE(ini.Loaded());
  // A fresh file gets only the "sys" section, with LangCode and InterFaceCode as decimal text.
  EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"sys"});
  EXPECT_EQ(ini.ReadString("sys", "LangCode", ""), "2052");
  EXPECT_EQ(ini.ReadString("sys", "InterFaceCode", ""), "2");
}

TEST(PubShareInfo, LanguageFromTheFileAndChoiceForTheNextStart) {
  ProgDir d("share");
  // Section and key names match in any letter case, and blanks around '=' are allowed. The comment
  // and the other section must survive Save.
  d.Write(d.SysIni(), "; settings\n[SYS]\nlangcode = 1033\ninterfacecode=3\n\n[other]\nkeep=me\n");
  TPubShareInfo share(d.Exe());
  EXPECT_EQ(share.LangCode, 1033);
  EXPECT_EQ(share.NewLangCode, 1033);
  EXPECT_EQ(share.InterFaceCode, 3);

  // NewLangCode is what Save writes, while LangCode stays the language of the current run. The
  // next object therefore starts in 1028.
  share.NewLangCode = 1028;  // language item chosen during the run
  share.InterFaceCode = 1;   // style item chosen during the run
  EXPECT_EQ(share.LangCode, 1033);
  ASSERT_TRUE(share.Save());
  const std::string text = d.Read(d.SysIni());
  EXPECT_NE(text.find("; settings"), std::string::npos);
  EXPECT_NE(text.find("keep=me"), std::string::npos);
  TPubShareInfo next(d.Exe());
  EXPECT_EQ(next.LangCode, 1028);
  EXPECT_EQ(next.InterFaceCode, 1);
}

TEST(PubShareInfo, ValuesThatAreNotNumbersTakeTheDefaults) {
  ProgDir d("share");
  // A value that is no number, or an empty one, takes the default as if the key were missing.
  d.Write(d.SysIni(), "[sys]\nLangCode=English\nInterFaceCode=\n");
  TPubShareInfo share(d.Exe());
  EXPECT_EQ(share.LangCode, 2052);
  EXPECT_EQ(share.InterFaceCode, 2);
}

TEST(PubShareInfo, Utf16SettingsFile) {
  ProgDir d("share");
  const std::u16string text = u"[sys]\r\nLangCode=1028\r\nInterFaceCode=0\r\n";
  // Writes big-endian UTF-16: a byte order mark, then the high byte of each unit before the low
  // byte.
  std::string bytes("\xFE\xFF", 2);
  for (char16_t c : text) {
    bytes += char(c >> 8);
    bytes += char(c & 0xFF);
  }
  d.Write(d.SysIni(), bytes);
  TPubShareInfo share(d.Exe());
  EXPECT_EQ(share.LangCode, 1028);
  EXPECT_EQ(share.InterFaceCode, 0);
  share.NewLangCode = 2052;
  ASSERT_TRUE(share.Save());
  // Save writes back in the file's own encoding: the byte order mark is still at the front.
  EXPECT_EQ(d.Read(d.SysIni()).substr(0, 2), std::string("\xFE\xFF", 2));  // encoding kept
  EXPECT_EQ(TPubShareInfo(d.Exe()).LangCode, 2052);
}

TEST(PubShareInfo, FolderThatCannotBeCreatedIsReported) {
  ProgDir d("share");
  d.Write(d.Root / "blocker", "a file where the program folder should be");
  // The program folder would lie inside the plain file "blocker", so SystemIni cannot be created.
  // The error must name that folder, and the blocker's content stays unchanged.
  TPubShareInfo share((d.Root / "blocker" / "LGR47ABC").string());
  EXPECT_EQ(share.LangCode, 2052);
  std::string err;
  EXPECT_FALSE(share.Save(&err));
  EXPECT_NE(err.find("SystemIni"), std::string::npos) << err;
  EXPECT_EQ(d.Read(d.Root / "blocker"), "a file where the program folder should be");
}

TEST(PubShareInfo, SettingsFileThatCannotBeReadIsNotOverwritten) {
  ProgDir d("share");
  // A folder stands where sys.ini belongs. Loading falls back to the defaults, and Save refuses
  // instead of replacing the folder.
  fs::create_directories(d.SysIni());  // a folder in the file's place
  TPubShareInfo share(d.Exe());
  EXPECT_EQ(share.LangCode, 2052);
  std::string err;
  EXPECT_FALSE(share.Save(&err));
  EXPECT_FALSE(err.empty());
  EXPECT_TRUE(fs::is_directory(d.SysIni()));
}

TEST(PubShareInfo, RunningProgramPathByDefault) {
  // Without an argument the object describes the running program, as ExecutablePath reports it.
  TPubShareInfo share;
  EXPECT_EQ(share.ExeName, ExecutablePath());
  EXPECT_EQ(share.ExeDir, fs::path(ExecutablePath()).parent_path().string() + "/");
}

TEST(ProgramMode, ManufacturerModeAndFactoryFlagFromTheFileName) {
  struct Case {
    const char* Name;
    bool Mfr, Factory;
  };
  // Folders in either slash style are stripped. "LGR47ABC" in any case, with an optional ".exe" in
  // any case, is the ordinary program. "LGR47ABC_Factory" spelled exactly, bare or with lowercase
  // ".exe", is the factory build. Every other name, even an empty one or one with a trailing
  // blank, turns on manufacturer mode.
  const Case cases[] = {
      {"LGR47ABC", false, false},
      {"lgr47abc", false, false},
      {"LGR47ABC.EXE", false, false},
      {"lgr47abc.exe", false, false},
      {"LgR47aBc.ExE", false, false},
      {"/opt/lgr47/bin/LGR47ABC", false, false},
      {"C:\\Program Files\\LGR47\\LGR47ABC.EXE", false, false},
      {"LGR47ABC_Factory", true, true},
      {"LGR47ABC_Factory.exe", true, true},
      {"/opt/lgr47/LGR47ABC_Factory", true, true},
      {"lgr47abc_factory.exe", true, false},
      {"lgr47abc_factory", true, false},
      {"LGR47ABC_Factory.EXE", true, false},
      {"LGR47ABC_FACTORY.exe", true, false},
      {"LGR47ABC.exe.exe", true, false},
      {"LGR47ABC.bin", true, false},
      {"LGR47AB", true, false},
      {"LGR47ABC ", true, false},
      {"lgr47", true, false},
      {"", true, false},
  };
  for (const auto& c : cases) {
    const TProgramMode m = ProgramModeOf(c.Name);
    EXPECT_EQ(m.MfrMode, c.Mfr) << c.Name;
    EXPECT_EQ(m.FactoryMode, c.Factory) << c.Name;
  }
}

TEST(ProgramMode, SettingsObjectDecidesFromItsExecutable) {
  ProgDir d("share");
  TPubShareInfo ordinary((d.Root / "lgr47abc").string());
  // MfrMode stays false until DecideProgramMode runs, which both returns the mode and stores
  // MfrMode in the object.
  EXPECT_FALSE(ordinary.MfrMode);  // false at creation whatever the name
  EXPECT_FALSE(ordinary.DecideProgramMode().MfrMode);
  EXPECT_FALSE(ordinary.MfrMode);
  TPubShareInfo factory((d.Root / "LGR47ABC_Factory").string());
  EXPECT_FALSE(factory.MfrMode);
  const TProgramMode m = factory.DecideProgramMode();
  EXPECT_TRUE(m.FactoryMode);
  EXPECT_TRUE(factory.MfrMode);
}

TEST(PubShareInfo, LanguageOfADesktopLocale) {
  // Chinese with CN, SG or Hans gives 2052, and TW, HK, MO or Hant gives 1028. Everything else,
  // including a bare "zh", "C" or an empty name, gives 1033. An encoding suffix does not matter.
  const std::pair<const char*, int> cases[] = {
      {"zh_CN", 2052}, {"zh_SG", 2052}, {"zh_CN.UTF-8", 2052}, {"zh-Hans-CN", 2052}, {"zh_TW", 1028},
      {"zh_HK", 1028}, {"zh_MO", 1028}, {"zh-Hant-TW", 1028},  {"en_US", 1033},      {"de_DE", 1033},
      {"C", 1033},     {"", 1033},      {"zh", 1033},
  };
  for (const auto& [name, code] : cases) EXPECT_EQ(LangCodeOfLocale(name), code) << name;
}

TEST(PubShareInfo, FirstStartFollowsTheDesktopAndAnExistingFileWins) {
  ProgDir d("share");
  {
    TPubShareInfo first(d.Exe());
    EXPECT_FALSE(first.SettingsFileFound);
    first.FollowDesktopLanguage("zh_TW");
    EXPECT_EQ(first.LangCode, 1028);
    EXPECT_EQ(first.NewLangCode, 1028);
    ASSERT_TRUE(first.Save());
  }
  TPubShareInfo next(d.Exe());
  EXPECT_TRUE(next.SettingsFileFound);
  // A LangCode from an existing file wins, so the desktop's en_US is ignored.
  next.FollowDesktopLanguage("en_US");
  EXPECT_EQ(next.LangCode, 1028);

  // A LangCode that is missing or no number is no choice: the desktop's language, as at first.
  for (const char* file : {"[sys]\nLangCode=chinese\n", "[sys]\nLangCode=\n", "[sys]\nInterFaceCode=1\n"}) {
    SCOPED_TRACE(file);
    d.Write("SystemIni/sys.ini", file);
    TPubShareInfo odd(d.Exe());
    EXPECT_TRUE(odd.SettingsFileFound);
    odd.FollowDesktopLanguage("zh_CN");
    EXPECT_EQ(odd.LangCode, 2052);
    EXPECT_EQ(odd.NewLangCode, 2052);
  }
  d.Write("SystemIni/sys.ini", "[sys]\nLangCode=9999\n");
  TPubShareInfo unknown(d.Exe());
  unknown.FollowDesktopLanguage("zh_CN");
  // Any number counts as a choice, even one with no texts.
  EXPECT_EQ(unknown.LangCode, 9999);  // a number is the user's choice, even one without texts
}

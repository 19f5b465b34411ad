/*
 * Tests TStdParaObj, which holds a standard moment and standard T, Rh and hPa values for each
 * group, plus six pass limits, and loads and saves them in lang/para.ini under a settings folder.
 * Loading never creates the file. With no file the moments and values stay zero; with a file, each
 * missing moment takes one shared moment of loading. Numbers use the region's decimal separator
 * both ways. Moments are read in ISO form or in the region's short date pattern and are written in
 * ISO form. Saving keeps other keys and comments and fails when lang/ is missing. In the installed
 * layout a shipped file supplies the values until the user's own file exists, and only the user's
 * file is written.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "uAppFolders.h"
#include "uDateTime.h"
#include "uIniFile.h"
#include "uStdParaObj.h"

namespace fs = std::filesystem;

namespace {

// value() throws std::bad_optional_access for an impossible date, so callers pass only real ones.
double Dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return EncodeDateTime(TCivilTime{y, mo, d, h, mi, s, 0}).value();
}

// Used to bracket a construction, since a moment taken during loading cannot be known exactly.
double NowDt() {
  return EncodeDateTime(LocalNow()).value();
}

class StdParaObjTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name includes the process id and the test name, so concurrent runs and separate
    // tests never share a file. Anything left from an earlier run is removed first.
    FRoot = fs::temp_directory_path() / ("lgr47_para_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(FRoot);
    // Save needs lang/ to exist, and MissingLangFolderIsReportedAndValuesStay removes it on
    // purpose.
    fs::create_directories(Settings() / "lang");
  }
  void TearDown() override { fs::remove_all(FRoot); }

  fs::path Settings() const { return FRoot / "SystemIni"; }
  fs::path ParaFile() const { return Settings() / "lang" / "para.ini"; }
  // Binary mode keeps "\n" exactly as written, which the "...\n" searches in the saved text rely
  // on.
  void WritePara(const std::string& text) const { std::ofstream(ParaFile(), std::ios::binary) << text; }
  std::string ReadPara() const {
    std::ifstream in(ParaFile(), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // These are the built-in limits, seen whenever a key is absent or unreadable.
  static void ExpectDefaultLimits(const TStdParaObj& p) {
    EXPECT_DOUBLE_EQ(p.MinT, -0.4);
    EXPECT_DOUBLE_EQ(p.MaxT, 0.4);
    EXPECT_DOUBLE_EQ(p.MinRh, -2.4);
    EXPECT_DOUBLE_EQ(p.MaxRh, 2.4);
    EXPECT_DOUBLE_EQ(p.MinHpa, -2.4);
    EXPECT_DOUBLE_EQ(p.MaxHpa, 2.4);
  }

  fs::path FRoot;
};

TEST_F(StdParaObjTest, NoFileKeepsZeroMomentsZeroValuesAndDefaultLimits) {
  const TStdParaObj p(Settings().string());
  // FileName points into lang/ even when the file is absent.
  EXPECT_EQ(p.FileName, ParaFile().string());
  for (int g = 0; g < TStdParaObj::GroupCount; ++g) {
    EXPECT_EQ(p.FStdTime[g], 0.0);
    EXPECT_EQ(p.FStdValues[g].FStdT, 0.0);
    EXPECT_EQ(p.FStdValues[g].FStdRh, 0.0);
    EXPECT_EQ(p.FStdValues[g].FStdHpa, 0.0);
  }
  ExpectDefaultLimits(p);
  EXPECT_FALSE(fs::exists(ParaFile())) << "loading must not create the file";
}

TEST_F(StdParaObjTest, OnlyMaxTGivesDefaultsAndTheMomentOfLoading) {
  WritePara("[para]\nmaxt=1.5\n");
  const double before = NowDt();
  const TStdParaObj p(Settings().string());
  const double after = NowDt();
  EXPECT_DOUBLE_EQ(p.MaxT, 1.5);
  EXPECT_DOUBLE_EQ(p.MinT, -0.4);
  EXPECT_DOUBLE_EQ(p.MinRh, -2.4);
  EXPECT_DOUBLE_EQ(p.MaxRh, 2.4);
  EXPECT_DOUBLE_EQ(p.MinHpa, -2.4);
  EXPECT_DOUBLE_EQ(p.MaxHpa, 2.4);
  for (int g = 0; g < TStdParaObj::GroupCount; ++g) {
    EXPECT_EQ(p.FStdValues[g].FStdT, 0.0);
    EXPECT_EQ(p.FStdValues[g].FStdRh, 0.0);
    EXPECT_EQ(p.FStdValues[g].FStdHpa, 0.0);
    EXPECT_GE(p.FStdTime[g], before - 1e-6);
    EXPECT_LE(p.FStdTime[g], after + 1e-6);
    // All groups share the same moment, not one clock reading each.
    EXPECT_EQ(p.FStdTime[g], p.FStdTime[0]) << "one moment for every missing time";
  }
}

TEST_F(StdParaObjTest, SaveAndReloadKeepEachGroupsValues) {
  TStdParaObj p(Settings().string());
  for (int g = 0; g < TStdParaObj::GroupCount; ++g) {
    // Every group gets a distinct date, time and set of values, so a key read into the wrong group
    // would show.
    p.FStdTime[g] = Dt(2026, 12, 10 + g, 8 + g, 15, 30 + g);
    p.FStdValues[g] = {20.0 + g + 0.1, 40.0 + g + 0.2, 1000.0 + g + 0.3};
  }
  // A moment at midnight is written as the date alone, as the check for "FstdTimeG4=2026-01-02\n"
  // expects.
  p.FStdTime[3] = Dt(2026, 1, 2);  // midnight
  p.MinT = -0.3, p.MaxT = 0.5, p.MinRh = -1.9, p.MaxRh = 2.1, p.MinHpa = -3.2, p.MaxHpa = 1.0;
  std::string error;
  // On failure Save returns false and fills the error text.
  ASSERT_TRUE(p.Save(&error)) << error;

  const TStdParaObj q(Settings().string());
  for (int g = 0; g < TStdParaObj::GroupCount; ++g) {
    SCOPED_TRACE(g + 1);
    EXPECT_DOUBLE_EQ(q.FStdTime[g], p.FStdTime[g]);
    EXPECT_DOUBLE_EQ(q.FStdValues[g].FStdT, p.FStdValues[g].FStdT);
    EXPECT_DOUBLE_EQ(q.FStdValues[g].FStdRh, p.FStdValues[g].FStdRh);
    EXPECT_DOUBLE_EQ(q.FStdValues[g].FStdHpa, p.FStdValues[g].FStdHpa);
  }
  EXPECT_DOUBLE_EQ(q.MinT, -0.3);
  EXPECT_DOUBLE_EQ(q.MaxT, 0.5);
  EXPECT_DOUBLE_EQ(q.MinRh, -1.9);
  EXPECT_DOUBLE_EQ(q.MaxRh, 2.1);
  EXPECT_DOUBLE_EQ(q.MinHpa, -3.2);
  EXPECT_DOUBLE_EQ(q.MaxHpa, 1.0);

  const std::string text = ReadPara();
  // Shows the written forms: ISO date with time, one decimal for values, and a whole number with
  // no decimal part ("maxHpc=1"). Key spellings stand as shown.
  EXPECT_NE(text.find("FstdTimeG1=2026-12-10 08:15:30"), std::string::npos) << text;
  EXPECT_NE(text.find("FstdTimeG4=2026-01-02\n"), std::string::npos) << text;
  EXPECT_NE(text.find("FStdTG2=21.1"), std::string::npos) << text;
  EXPECT_NE(text.find("FStdhpaG6=1005.3"), std::string::npos) << text;
  EXPECT_NE(text.find("maxHpc=1\n"), std::string::npos) << text;
}

// Saving with no file writes everything into the single section "para": six moments, then T, Rh
// and hPa per group, then the limits. A zero moment is written as 1899-12-30.
TEST_F(StdParaObjTest, KeysAreWrittenInOrderAndSpelling) {
  const TStdParaObj p(Settings().string());
  ASSERT_TRUE(p.Save());
  std::vector<std::string> expected;
  for (int g = 1; g <= 6; ++g) expected.push_back("FstdTimeG" + std::to_string(g));
  for (int g = 1; g <= 6; ++g) {
    expected.push_back("FStdTG" + std::to_string(g));
    expected.push_back("FStdRhG" + std::to_string(g));
    expected.push_back("FStdhpaG" + std::to_string(g));
  }
  for (const char* k : {"mint", "maxt", "minrh", "maxRH", "minhpc", "maxHpc"}) expected.push_back(k);
  const TIniFile ini(ParaFile().string());
  EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"para"});
  EXPECT_EQ(ini.ReadSection("para"), expected);
  EXPECT_EQ(ini.ReadString("para", "FstdTimeG1", "?"), "1899-12-30");
  EXPECT_EQ(ini.ReadString("para", "mint", "?"), "-0.4");
}

TEST_F(StdParaObjTest, DecimalSeparatorOfTheRegion) {
  struct Case {
    char sep;
    const char* text;  // value of "maxt" in the file
    double expected;
  };
  // Each text is stored both as maxt and as FStdTG3. An unreadable text gives the default for
  // each, 0.4 for maxt and 0.0 for the standard value.
  const Case cases[] = {
      {'.', "1.5", 1.5},  {',', "1,5", 1.5},  // the region's own separator
      {'.', "1,5", 0.4},  {',', "1.5", 0.4},  // a foreign one: default
      {'.', "2", 2.0},    {',', "2", 2.0},    // no separator needed
      {'.', "abc", 0.4},  {'.', "", 0.4},     // not a number
      {'.', "1.5x", 0.4}, {'.', "1.5.1", 0.4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.sep) + " " + c.text);
    WritePara(std::string("[para]\nmaxt=") + c.text + "\nFStdTG3=" + c.text + "\n");
    TRegionalFormat regional;
    regional.DecimalSeparator = c.sep;
    const TStdParaObj p(Settings().string(), regional);
    EXPECT_DOUBLE_EQ(p.MaxT, c.expected);
    // The 0.4 cases are the unreadable ones, where the standard value falls back to 0.0 rather
    // than 0.4.
    EXPECT_DOUBLE_EQ(p.FStdValues[2].FStdT, c.expected == 0.4 ? 0.0 : c.expected);
  }
}

// With a comma region, 25.3 is written as "25,3" and read back the same. A point region cannot
// read that text, so the value falls back to 0.0.
TEST_F(StdParaObjTest, DecimalCommaIsWrittenAndReadBack) {
  TRegionalFormat regional;
  regional.DecimalSeparator = ',';
  TStdParaObj p(Settings().string(), regional);
  p.FStdValues[0].FStdT = 25.3;
  p.MinT = -0.4;
  ASSERT_TRUE(p.Save());
  const std::string text = ReadPara();
  EXPECT_NE(text.find("FStdTG1=25,3"), std::string::npos) << text;
  EXPECT_NE(text.find("mint=-0,4"), std::string::npos) << text;
  EXPECT_DOUBLE_EQ(TStdParaObj(Settings().string(), regional).FStdValues[0].FStdT, 25.3);
  // The same file on a machine with a decimal point: defaults.
  EXPECT_DOUBLE_EQ(TStdParaObj(Settings().string()).FStdValues[0].FStdT, 0.0);
}

TEST_F(StdParaObjTest, MomentsInEitherFormOrMissing) {
  struct Case {
    const char* dateFormat;
    const char* text;
    double expected;  // < 0: the moment of loading
  };
  // ISO form is accepted in any region, and otherwise the region's short pattern with h:mm or
  // h:mm:ss.
  const Case cases[] = {
      {"yyyy/M/d", "2026-12-16 10:15:20", Dt(2026, 12, 16, 10, 15, 20)},
      {"yyyy/M/d", "2026-12-16", Dt(2026, 12, 16)},
      {"yyyy/M/d", "2026/12/6 9:05:07", Dt(2026, 12, 6, 9, 5, 7)},
      {"yyyy/M/d", "2026/12/6", Dt(2026, 12, 6)},
      {"dd.MM.yy", "16.12.26 10:15:20", Dt(2026, 12, 16, 10, 15, 20)},
      {"M/d/yyyy", "12/16/2026 10:15", Dt(2026, 12, 16, 10, 15)},
      {"yyyy/M/d", "16.12.26 10:15:20", -1},    // another region's form
      {"yyyy/M/d", "2026-02-30 10:00:00", -1},  // no such day
      {"yyyy/M/d", "2026-12-16 25:00:00", -1},
      {"yyyy/M/d", "2026-12-16 10:15:20 junk", -1},
      {"yyyy/M/d", "yesterday", -1},
      {"yyyy/M/d", "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dateFormat) + " | " + c.text);
    WritePara(std::string("[para]\nFstdTimeG2=") + c.text + "\n");
    TRegionalFormat regional;
    regional.ShortDateFormat = c.dateFormat;
    const double before = NowDt();
    const TStdParaObj p(Settings().string(), regional);
    // A rejected text takes the moment of loading, which must lie between the clock readings taken
    // just before and just after construction.
    if (c.expected >= 0) {
      EXPECT_DOUBLE_EQ(p.FStdTime[1], c.expected);
    } else {
      EXPECT_GE(p.FStdTime[1], before - 1e-6);
      EXPECT_LE(p.FStdTime[1], NowDt() + 1e-6);
    }
  }
}

// The failed save names para.ini in its message, does not create lang/, and leaves the values in
// memory unchanged.
TEST_F(StdParaObjTest, MissingLangFolderIsReportedAndValuesStay) {
  fs::remove_all(Settings() / "lang");
  TStdParaObj p(Settings().string());
  p.MaxT = 0.7;
  std::string error;
  EXPECT_FALSE(p.Save(&error));
  EXPECT_NE(error.find("para.ini"), std::string::npos) << error;
  EXPECT_DOUBLE_EQ(p.MaxT, 0.7);
  EXPECT_FALSE(fs::exists(Settings() / "lang")) << "the lang folder is not made up";
}

// Saving rewrites only its own keys. The comment line, the extra key in [para] and the [other]
// section all survive.
TEST_F(StdParaObjTest, SaveKeepsTheFilesOtherContent) {
  WritePara("; calibration bench 2\n[para]\nmaxt=1.5\nnote=keep me\n[other]\nx=1\n");
  TStdParaObj p(Settings().string());
  p.MaxT = 0.9;
  ASSERT_TRUE(p.Save());
  const TIniFile ini(ParaFile().string());
  EXPECT_EQ(ini.ReadString("para", "maxt", ""), "0.9");
  EXPECT_EQ(ini.ReadString("para", "note", ""), "keep me");
  EXPECT_EQ(ini.ReadString("other", "x", ""), "1");
  EXPECT_NE(ReadPara().find("; calibration bench 2"), std::string::npos);
}

// Section and key names match regardless of letter case.
TEST_F(StdParaObjTest, KeysIgnoreLetterCase) {
  WritePara("[PARA]\nMAXT=1.1\nfstdtg1=22.5\nFSTDTIMEG1=2026-03-04 05:06:07\n");
  const TStdParaObj p(Settings().string());
  EXPECT_DOUBLE_EQ(p.MaxT, 1.1);
  EXPECT_DOUBLE_EQ(p.FStdValues[0].FStdT, 22.5);
  EXPECT_DOUBLE_EQ(p.FStdTime[0], Dt(2026, 3, 4, 5, 6, 7));
}

// Passing a null ini to either call does nothing.
TEST_F(StdParaObjTest, NullIniChangesNothing) {
  TStdParaObj p(Settings().string());
  p.MaxT = 3.0;
  p.ReadIni(nullptr);
  p.WriteIni(nullptr);
  EXPECT_DOUBLE_EQ(p.MaxT, 3.0);
}

// Installed: the shipped defaults hold until the user's own file exists; the first save makes the
// user's lang/ folder and his file, and the shipped file is never written.
TEST_F(StdParaObjTest, InstalledReadsTheShippedDefaultsAndSavesTheUsersFile) {
  TAppFolders folders;
  folders.Kind = TLayoutKind::Installed;
  folders.SettingsDir = (FRoot / "config" / "lgr47").string();
  folders.ShippedLangDir = (FRoot / "share" / "lang").string();
  fs::create_directories(folders.ShippedLangDir);
  const std::string shipped = "[para]\nmaxt=0.7\nminrh=-3.5\n";
  std::ofstream(folders.ParaDefaultsFile(), std::ios::binary) << shipped;

  TStdParaObj para(folders);
  // The user's file lies under SettingsDir/lang, while values are read from the shipped file for
  // now.
  EXPECT_EQ(para.FileName, folders.SettingsDir + "/lang/para.ini");
  EXPECT_DOUBLE_EQ(para.MaxT, 0.7);
  EXPECT_DOUBLE_EQ(para.MinRh, -3.5);
  EXPECT_DOUBLE_EQ(para.MinT, -0.4);  // not in the shipped file: the built-in default
  // Loading creates no folders.
  EXPECT_FALSE(fs::exists(folders.SettingsDir));

  para.MaxT = 0.9;
  std::string error;
  // The first save creates SettingsDir/lang and the user's file, and leaves the shipped file byte
  // for byte unchanged.
  ASSERT_TRUE(para.Save(&error)) << error;
  EXPECT_TRUE(fs::is_regular_file(para.FileName));
  std::ifstream in(folders.ParaDefaultsFile(), std::ios::binary);
  std::ostringstream shippedNow;
  shippedNow << in.rdbuf();
  EXPECT_EQ(shippedNow.str(), shipped);

  // The shipped maxt is changed afterwards to show which file a later load reads.
  std::ofstream(folders.ParaDefaultsFile(), std::ios::binary) << "[para]\nmaxt=0.1\n";
  const TStdParaObj again(folders);
  EXPECT_DOUBLE_EQ(again.MaxT, 0.9);  // the user's file wins over the shipped one
  // MinRh still reads -3.5, a value the save wrote into the user's file along with every other
  // key.
  EXPECT_DOUBLE_EQ(again.MinRh, -3.5);
}

// Moment zero is midnight of 1899-12-30, so only the date is written. One second after midnight is
// enough to bring the time back.
TEST(StdParaDateText, MidnightLeavesOutTheTime) {
  EXPECT_EQ(TStdParaObj::DateTimeToText(0), "1899-12-30");
  EXPECT_EQ(TStdParaObj::DateTimeToText(Dt(2026, 12, 16)), "2026-12-16");
  EXPECT_EQ(TStdParaObj::DateTimeToText(Dt(2026, 12, 16, 0, 0, 1)), "2026-12-16 00:00:01");
  EXPECT_EQ(TStdParaObj::DateTimeToText(Dt(2026, 12, 16, 23, 59, 59)), "2026-12-16 23:59:59");
}

}  // namespace

/*
 * Tests the manufacturer password kept in mfr.ini inside a per-test SystemIni folder. With no file
 * the default "wexa" is accepted in any letter case. Change stores a salted hash, never the text,
 * and another object reading the same folder sees it. A damaged file accepts nothing, and Change
 * repairs it. A failed write reports an error and leaves the earlier password in force.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "uMfrPassword.h"

namespace fs = std::filesystem;

namespace {

class MfrPasswordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name carries the process id and the test name, so parallel runs and separate
    // tests never share a file. SystemIni sits one level down so that TearDown can remove the
    // whole tree.
    FDir = fs::temp_directory_path() /
           ("lgr47_mfr_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name()) /
           "SystemIni";
    // Clears anything an earlier run with the same pid and test name left behind, so each test
    // starts with no mfr.ini.
    fs::remove_all(FDir.parent_path());
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir.parent_path()); }

  // Binary mode writes the damaged samples byte for byte, embedded NULs included, with no newline
  // translation.
  void WriteFile(const std::string& text) const { std::ofstream(FDir / "mfr.ini", std::ios::binary) << text; }
  std::string ReadFile() const {
    std::ifstream in(FDir / "mfr.ini", std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fs::path FDir;
};

TEST_F(MfrPasswordTest, DefaultWithoutFileInAnyLetterCase) {
  const TMfrPassword pw(FDir.string());
  EXPECT_EQ(pw.FileName(), (FDir / "mfr.ini").string());
  EXPECT_EQ(pw.State(), TMfrPasswordState::Default);
  // Letter case is ignored, so all four spellings match.
  for (const char* typed : {"wexa", "WEXA", "WeXa", "wEXa"}) EXPECT_TRUE(pw.Check(typed)) << typed;
  // Beyond letter case the match is exact: no trimming of blanks, no prefix match, no extra
  // letters.
  for (const char* typed : {"", "wex", "wexa ", " wexa", "wexaa", "vexa"}) EXPECT_FALSE(pw.Check(typed)) << typed;
}

TEST_F(MfrPasswordTest, ChangeStoresOnlyASaltedHash) {
  TMfrPassword pw(FDir.string());
  std::string error;
  ASSERT_TRUE(pw.Change("Kalib-2026", &error)) << error;
  EXPECT_EQ(pw.State(), TMfrPasswordState::Stored);

  for (const char* typed : {"kalib-2026", "KALIB-2026", "Kalib-2026"}) EXPECT_TRUE(pw.Check(typed)) << typed;
  for (const char* typed : {"wexa", "kalib-2025", "kalib_2026", ""}) EXPECT_FALSE(pw.Check(typed)) << typed;

  const std::string text = ReadFile();
  // The password must not appear in the file in either case, which shows only a hash is written.
  EXPECT_EQ(text.find("alib"), std::string::npos) << text;
  EXPECT_EQ(text.find("ALIB"), std::string::npos) << text;
  EXPECT_NE(text.find("$y$"), std::string::npos) << text;

  // Another object (another program) sees the change.
  EXPECT_TRUE(TMfrPassword(FDir.string()).Check("kalib-2026"));
}

TEST_F(MfrPasswordTest, SamePasswordTwiceGivesDifferentHashes) {
  TMfrPassword pw(FDir.string());
  ASSERT_TRUE(pw.Change("same"));
  const std::string first = ReadFile();
  ASSERT_TRUE(pw.Change("SAME"));
  const std::string second = ReadFile();
  // Each Change picks a new salt, so "same" and "SAME" give different file text even though they
  // compare equal.
  EXPECT_NE(first, second);
  EXPECT_TRUE(pw.Check("Same"));
}

TEST_F(MfrPasswordTest, ChangeAgainReplacesTheOldPassword) {
  TMfrPassword pw(FDir.string());
  ASSERT_TRUE(pw.Change("first"));
  ASSERT_TRUE(pw.Change("second"));
  EXPECT_FALSE(pw.Check("first"));
  EXPECT_TRUE(pw.Check("SECOND"));
}

TEST_F(MfrPasswordTest, EmptyNewPasswordIsRefused) {
  TMfrPassword pw(FDir.string());
  std::string error;
  EXPECT_FALSE(pw.Change("", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(pw.State(), TMfrPasswordState::Default);
  EXPECT_TRUE(pw.Check("wexa"));
}

TEST_F(MfrPasswordTest, DamagedFileLetsNoPasswordThrough) {
  // Each sample is a file form that must not fall back to the default password.
  const std::string damaged[] = {
      "",                                            // emptied file
      "[mfr]\n",                                     // key lost
      "[mfr]\nPasswordHash=\n",                      // value lost
      "[mfr]\nPasswordHash=wexa\n",                  // clear text put in by hand
      "[mfr]\nPasswordHash=$y$\n",                   // cut short
      "[other]\nPasswordHash=$y$j9T$abc$def\n",      // wrong section
      std::string("\x00\xFF\xFE garbage \x01", 13),  // binary junk
  };
  for (const auto& text : damaged) {
    SCOPED_TRACE(text);
    WriteFile(text);
    const TMfrPassword pw(FDir.string());
    EXPECT_EQ(pw.State(), TMfrPasswordState::Damaged);
    // The default "wexa" and the empty text are refused too, so a broken file never reopens the
    // default.
    for (const char* typed : {"wexa", "WEXA", "", "$y$", "*0", "*1"}) EXPECT_FALSE(pw.Check(typed)) << typed;
  }
}

TEST_F(MfrPasswordTest, TruncatedHashAcceptsNothing) {
  TMfrPassword pw(FDir.string());
  ASSERT_TRUE(pw.Change("secret"));
  std::string text = ReadFile();
  const auto end = text.find_last_of('$');
  ASSERT_NE(end, std::string::npos);
  // Keeps the last '$' and three characters after it. If that '$' sits at index 40, the first 44
  // characters remain, so the salt survives but the hash is cut short.
  WriteFile(text.substr(0, end + 4) + "\n");  // salt intact, hash cut short
  // pw was built before the rewrite and still reports Damaged, so the file's content at call time
  // is what counts.
  EXPECT_EQ(pw.State(), TMfrPasswordState::Damaged);
  EXPECT_FALSE(pw.Check("secret"));
  EXPECT_FALSE(pw.Check("wexa"));
}

TEST_F(MfrPasswordTest, ChangeRepairsADamagedFile) {
  WriteFile("[mfr]\nPasswordHash=broken\n; kept comment\n[keep]\nx=1\n");
  TMfrPassword pw(FDir.string());
  ASSERT_EQ(pw.State(), TMfrPasswordState::Damaged);
  ASSERT_TRUE(pw.Change("fresh"));
  EXPECT_TRUE(pw.Check("FRESH"));
  EXPECT_EQ(ReadFile().find("broken"), std::string::npos);
}

TEST_F(MfrPasswordTest, ChangeCreatesTheSettingsFolder) {
  fs::remove_all(FDir);
  TMfrPassword pw(FDir.string());
  std::string error;
  ASSERT_TRUE(pw.Change("abc", &error)) << error;
  EXPECT_TRUE(pw.Check("ABC"));
}

TEST_F(MfrPasswordTest, WriteFailureIsReportedAndChangesNothing) {
  // The settings "folder" is a file: neither the folder nor mfr.ini can be made.
  fs::remove_all(FDir);
  // A plain file now sits where the SystemIni folder belongs, so neither the folder nor mfr.ini
  // inside it can be created.
  std::ofstream(FDir) << "not a folder";
  TMfrPassword pw(FDir.string());
  std::string error;
  EXPECT_FALSE(pw.Change("abc", &error));
  EXPECT_FALSE(error.empty());
  // The error text must not echo the refused password.
  EXPECT_EQ(error.find("abc"), std::string::npos) << error;
  EXPECT_FALSE(pw.Check("abc"));
}

TEST_F(MfrPasswordTest, UnwritableFileKeepsTheOldPassword) {
  TMfrPassword pw(FDir.string());
  ASSERT_TRUE(pw.Change("old"));
  // Root ignores the folder's write permission, so the failure this test needs cannot happen.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  // Only the folder loses write permission. mfr.ini keeps its own, yet Change is still expected to
  // fail.
  fs::permissions(FDir, fs::perms::owner_read | fs::perms::owner_exec);
  std::string error;
  EXPECT_FALSE(pw.Change("new", &error));
  // Write permission is restored before the checks so TearDown can delete the folder.
  fs::permissions(FDir, fs::perms::owner_all);
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(pw.Check("old"));
  EXPECT_FALSE(pw.Check("new"));
}

}  // namespace

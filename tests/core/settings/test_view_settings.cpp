// The chart window's view choices in the settings file's "view" section: kept beside the other
// settings, sizes from elsewhere checked, and an unreadable settings file never overwritten.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "uViewSettings.h"

namespace {

namespace fs = std::filesystem;

// Each test starts with an empty folder holding the settings path sys.ini.
class ViewSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the pid sets the name, so the tests share one folder. SetUp and TearDown clear it each
    // time.
    FDir = fs::temp_directory_path() / ("view_settings_" + std::to_string(::getpid()));
    fs::remove_all(FDir);
    fs::create_directories(FDir);
    FPath = (FDir / "sys.ini").string();
  }
  void TearDown() override { fs::remove_all(FDir); }
  std::string Text() const {
    std::ifstream in(FPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path FDir;
  std::string FPath;
};

TEST_F(ViewSettings, RoundTripKeepsTheOtherSettings) {
  // Other sections and unknown keys must survive a save of the view section.
  std::ofstream(FPath) << "[sys]\nLangCode=1033\nInterFaceCode=2\n[other]\nUnknownKey=kept\n";
  EXPECT_FALSE(LoadViewSettings(FPath).FitValues);  // every choice off at first
  TViewSettings v;
  v.FitValues = v.Legend = v.WheelAndKeys = v.ViewStatistics = true;
  // Twelve files are added, more than the list keeps. Reopening f5 moves it to the front without a
  // second copy, so f11, the newest before it, comes next.
  for (int i = 0; i < 12; ++i) v.RecentFiles = WithRecentFile(v.RecentFiles, "/data/f" + std::to_string(i) + ".log");
  v.RecentFiles = WithRecentFile(v.RecentFiles, "/data/f5.log");  // opened again: first, once
  v.WindowWidth = 1280;
  v.WindowHeight = 800;
  v.SplitterSizes = {250, 900};
  v.PictureWidth = 1600;
  v.PictureHeight = 900;
  std::string error;
  ASSERT_TRUE(SaveViewSettings(FPath, v, &error)) << error;
  const TViewSettings back = LoadViewSettings(FPath);
  EXPECT_TRUE(back.FitValues && back.Legend && back.WheelAndKeys && back.ViewStatistics);
  ASSERT_EQ(back.RecentFiles.size(), kMaxRecentFiles);
  EXPECT_EQ(back.RecentFiles[0], "/data/f5.log");
  EXPECT_EQ(back.RecentFiles[1], "/data/f11.log");
  EXPECT_EQ(back.WindowWidth, 1280);
  EXPECT_EQ(back.SplitterSizes, (std::vector<int>{250, 900}));
  EXPECT_EQ(back.PictureWidth, 1600);
  EXPECT_EQ(back.PictureHeight, 900);
  const std::string text = Text();
  EXPECT_NE(text.find("LangCode=1033"), std::string::npos) << text;
  EXPECT_NE(text.find("UnknownKey=kept"), std::string::npos) << text;
}

TEST_F(ViewSettings, OddValuesAreNotTaken) {
  // Each value here is out of range or no number and is dropped. The picture size is taken as a
  // pair: a valid width of 1600 is dropped with the invalid height 99.
  std::ofstream(FPath) << "[view]\nWindowWidth=99999\nWindowHeight=-5\nSplitter=200,abc\nPictureWidth=1600\n"
                          "PictureHeight=99\n";
  const TViewSettings v = LoadViewSettings(FPath);
  EXPECT_EQ(v.WindowWidth, 0);
  EXPECT_EQ(v.PictureWidth, 0);  // a picture 99 pixels high is not a size the dialog gives
  EXPECT_TRUE(v.SplitterSizes.empty());
}

TEST_F(ViewSettings, UnreadableFileIsLeftAsItIs) {
  // The file holds over 2 MiB of ';'. Save must refuse with "cannot read the settings file" and
  // leave it byte for byte.
  const std::string big = "[sys]\n" + std::string(2 << 20, ';');
  std::ofstream(FPath, std::ios::binary) << big;
  TViewSettings v;
  v.Legend = true;
  std::string error;
  EXPECT_FALSE(SaveViewSettings(FPath, v, &error));
  EXPECT_NE(error.find("cannot read the settings file"), std::string::npos) << error;
  EXPECT_EQ(Text(), big);
}

}  // namespace

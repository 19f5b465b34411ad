// The user manuals the build lays out beside the programs: the English Help/Manual.PDF and the
// Simplified Chinese Help/2052/Manual.PDF, each a PDF of its own language with the chapters,
// the pictures, the page numbers and the words a reader looks for. Read with poppler-utils.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TManual {
  std::string Path;
  std::vector<std::string> Words;    // in the text
  std::vector<std::string> Foreign;  // of the other language: not in the text
  std::string SecondPageFooter;      // %d = the page count
};

TManual Manual(const std::string& language) {
  if (language == "zh_CN")
    return {LGR47_BIN_DIR "/Help/2052/Manual.PDF",
            {"用户手册", "目录", "快速入门", "主窗口", "设备设置对话框", "图表窗口", "历史文件和导出", "快速校准",
             "命令行工具 lgr47", "故障排除", "sudo usermod -aG dialout", "LGR47_BRIDGES", "写入参数", "读取信息",
             "偏移量无效"},
            {"Troubleshooting", "Getting started"},
            "第 2 页，共 %d 页"};
  return {LGR47_BIN_DIR "/Help/Manual.PDF",
          {"User Manual", "Contents", "Getting started", "The main window", "The device setup dialog",
           "The chart window", "History files and exports", "Fast calibration", "The command-line tool lgr47",
           "Troubleshooting", "sudo usermod -aG dialout", "LGR47_BRIDGES", "lgr47 download -o LAB1.log",
           "Permission denied", "Write Parameters"},
          {"故障排除", "快速入门"},
          "Page 2 of %d"};
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Standard output of a command; fails the test when it cannot run or ends with an error.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << command << " failed (is poppler-utils installed? scripts/install-deps)";
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int PageCount(const std::string& info) {
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

}  // namespace

// The parameter is the language of the manual's source: en or zh_CN.
class ManualTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ManualTest, IsAPdfFile) {
  const TManual m = Manual(GetParam());
  ASSERT_TRUE(fs::is_regular_file(m.Path)) << m.Path << " was not built";
  const std::string bytes = ReadAll(m.Path);
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  EXPECT_NE(bytes.find("%%EOF", bytes.size() > 64 ? bytes.size() - 64 : 0), std::string::npos) << "truncated";
}

TEST_P(ManualTest, HasItsTitleAndPages) {
  const TManual m = Manual(GetParam());
  ASSERT_TRUE(fs::is_regular_file(m.Path));
  const std::string info = Output("pdfinfo " + Quote(m.Path));
  const std::size_t title = info.find("Title:");
  ASSERT_NE(title, std::string::npos) << info;
  EXPECT_NE(info.substr(title, info.find('\n', title) - title).find("LGR47 Companion"), std::string::npos) << info;
  const int pages = PageCount(info);
  EXPECT_GE(pages, 15) << info;
  // The footers count the pages, the title page included.
  std::vector<char> footer(m.SecondPageFooter.size() + 16);
  std::snprintf(footer.data(), footer.size(), m.SecondPageFooter.c_str(), pages);
  const std::string text = Output("pdftotext -l 2 " + Quote(m.Path) + " -");
  EXPECT_NE(text.find(footer.data()), std::string::npos) << "no footer \"" << footer.data() << "\"";
}

TEST_P(ManualTest, TextIsOfItsLanguage) {
  const TManual m = Manual(GetParam());
  ASSERT_TRUE(fs::is_regular_file(m.Path));
  const std::string text = Output("pdftotext " + Quote(m.Path) + " -");
  for (const std::string& w : m.Words) EXPECT_NE(text.find(w), std::string::npos) << "missing: " << w;
  for (const std::string& w : m.Foreign) EXPECT_EQ(text.find(w), std::string::npos) << "other language: " << w;
}

TEST_P(ManualTest, ShowsTheScreenshots) {
  const TManual m = Manual(GetParam());
  ASSERT_TRUE(fs::is_regular_file(m.Path));
  // One line per picture after the two heading lines: the cover and at least nine windows.
  const std::string list = Output("pdfimages -list " + Quote(m.Path));
  int lines = 0;
  for (char c : list) lines += c == '\n';
  EXPECT_GE(lines - 2, 10) << list;
}

INSTANTIATE_TEST_SUITE_P(Manuals, ManualTest, ::testing::Values("en", "zh_CN"));

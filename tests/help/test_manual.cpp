// The user manuals the build lays out beside the programs: the English Help/Manual.PDF and the
// Simplified Chinese Help/2052/Manual.PDF, each a PDF of its own language with the chapters,
// the pictures, the page numbers and the words a reader looks for. Read with poppler-utils.
#include <gtest/gtest.h>

#include <cctype>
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

// The text of one page (1 = the first).
std::string PageText(const std::string& path, int page) {
  return Output("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + Quote(path) +
                " -");
}

// The chapters the contents page lists: "N Title ... page" lines.
std::vector<std::pair<std::string, int>> ContentsEntries(const std::string& contents) {
  std::vector<std::pair<std::string, int>> out;
  std::size_t at = 0;
  while (at < contents.size()) {
    const std::size_t eol = contents.find('\n', at);
    std::string line = contents.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
    at = eol == std::string::npos ? contents.size() : eol + 1;
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    const std::size_t last = line.find_last_not_of(' ');
    const std::size_t numberStart = line.find_last_of(' ', last) + 1;
    const std::size_t titleEnd = line.find_last_not_of(' ', numberStart - 1);
    out.push_back({line.substr(0, titleEnd + 1), std::stoi(line.substr(numberStart))});
  }
  return out;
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

// Each chapter starts on the page the contents give; the page before it carries neither its
// running head nor its heading (not even as text hidden at the page's foot).
TEST_P(ManualTest, ContentsGiveTheChaptersPages) {
  const TManual m = Manual(GetParam());
  ASSERT_TRUE(fs::is_regular_file(m.Path));
  const std::vector<std::pair<std::string, int>> chapters = ContentsEntries(PageText(m.Path, 2));
  ASSERT_GE(chapters.size(), 9u);
  for (const auto& [title, page] : chapters) {
    SCOPED_TRACE(title);
    const std::string own = PageText(m.Path, page);
    // The heading is the first line of the page's text below its running head.
    const std::size_t heading = own.find('\n' + title);
    ASSERT_NE(heading, std::string::npos) << own.substr(0, 300);
    EXPECT_EQ(own.find_first_not_of(" \n", own.find('\n')), heading + 1) << own.substr(0, 300);
    if (page > 3) {
      EXPECT_EQ(PageText(m.Path, page - 1).find(title), std::string::npos) << "on the page before";
    }
  }
}

// The reader finds every chapter and section in the outline, and the contents' entries are links.
TEST_P(ManualTest, HasAnOutlineAndClickableContents) {
  const TManual m = Manual(GetParam());
  ASSERT_TRUE(fs::is_regular_file(m.Path));
  const std::string bytes = ReadAll(m.Path);
  EXPECT_NE(bytes.find("/Outlines"), std::string::npos);
  EXPECT_NE(bytes.find("/PageMode /UseOutlines"), std::string::npos);
  // Titles are UTF-16 with a mark: the first chapter's number and a blank, "1 " = 0031 0020.
  EXPECT_NE(bytes.find("/Title <FEFF00310020"), std::string::npos);
  int links = 0;
  for (std::size_t at = bytes.find("/Subtype /Link"); at != std::string::npos;
       at = bytes.find("/Subtype /Link", at + 1))
    ++links;
  // One link per entry of the contents, chapters and sections.
  EXPECT_GE(links, static_cast<int>(ContentsEntries(PageText(m.Path, 2)).size()) + 20);
  // The file still reads (the update's cross-references hold): every page renders.
  const std::string info = Output("pdfinfo " + Quote(m.Path));
  EXPECT_EQ(info.find("Syntax Error"), std::string::npos) << info;
  const fs::path pictures = fs::temp_directory_path() / ("lgr47_manual_check_" + GetParam());
  fs::create_directories(pictures);
  Output("pdftoppm -r 10 -png " + Quote(m.Path) + " " + Quote((pictures / "page").string()));
  EXPECT_EQ(std::distance(fs::directory_iterator(pictures), fs::directory_iterator()), PageCount(info));
  fs::remove_all(pictures);
}

INSTANTIATE_TEST_SUITE_P(Manuals, ManualTest, ::testing::Values("en", "zh_CN"));

// Data safety under faults: a save into a full file system or a folder that cannot be written
// reports the system's reason and leaves nothing behind, and an interrupted download leaves
// nothing either, whichever side is killed.
#include <cstring>

#include "../core/base/SmallFs.h"
#include "E2eTool.h"

namespace e2e {
namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct TSafetyCase {
  TTestFs::TKind Kind;
  const char* Command;  // "export" or "download"
  const char* Output;
};

void PrintTo(const TSafetyCase& c, std::ostream* os) {
  *os << c.Command << " -o " << c.Output;
}

class SaveFault : public ToolTest, public ::testing::WithParamInterface<TSafetyCase> {};

// The output's folder is full or read-only: exit 3, the reason on stderr, no file made there.
TEST_P(SaveFault, ReasonReportedNothingLeft) {
  const TSafetyCase& c = GetParam();
  TTestFs out(c.Kind);
  if (!out.Ready()) GTEST_SKIP() << out.Why();
  ASSERT_TRUE(out.Close());
  const std::vector<std::string> before = out.Names();
  const std::string target = out / c.Output;
  TRunResult r;
  if (std::string(c.Command) == "export") {
    r = Tool({"export", std::string(LGR47_TEST_DATA_DIR) + "/history/lab1.log", "-o", target});
  } else {
    StartEmu({"--model", "C", "--records", "3000"});
    r = Device({"download", "-o", target});
  }
  EXPECT_EQ(r.ExitCode, 3) << r.Err;
  EXPECT_TRUE(Has(r.Err, out.Path().string())) << r.Err;
  if (c.Kind == TTestFs::TKind::Full) {
    EXPECT_TRUE(Has(r.Err, std::strerror(ENOSPC))) << r.Err;
  }
  EXPECT_EQ(out.Names(), before);
}

INSTANTIATE_TEST_SUITE_P(EachFault, SaveFault,
                         ::testing::Values(TSafetyCase{TTestFs::TKind::Full, "export", "lab1.csv"},
                                           TSafetyCase{TTestFs::TKind::Full, "download", "set.log"},
                                           TSafetyCase{TTestFs::TKind::Full, "download", "set.txt"},
                                           TSafetyCase{TTestFs::TKind::ReadOnly, "export", "lab1.txt"},
                                           TSafetyCase{TTestFs::TKind::ReadOnly, "download", "set.log"}),
                         [](const ::testing::TestParamInfo<TSafetyCase>& info) {
                           std::string name =
                               std::string(info.param.Kind == TTestFs::TKind::Full ? "Full" : "ReadOnly") + "_" +
                               info.param.Command + "_" + info.param.Output;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// Anything in the folder that a download into out may have left (the file or a temporary one).
std::vector<std::string> LeftBy(const fs::path& dir, const std::string& stem) {
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(stem) != std::string::npos) left.push_back(e.path().filename().string());
  return left;
}

class InterruptedDownload : public ToolTest {
 protected:
  // Starts a download of 20,000 records at the line's speed (21 s) into the file named out and
  // returns once bytes arrive.
  std::unique_ptr<TProcess> StartDownload(const std::string& out) {
    StartEmu({"--model", "C", "--records", "20000", "--pace", "--quiet"});
    auto tool = std::make_unique<TProcess>(
        std::vector<std::string>{BinPath("lgr47"), "download", "-o", (FDir / out).string(), "--port", FEmu->Port(),
                                 "--settings-dir", FSettings.string()},
        FDir.Path(), "lgr47-" + std::to_string(++FRunCount), std::string(),
        std::map<std::string, std::string>{{"LGR47_BRIDGES", ""}});
    EXPECT_TRUE(tool->WaitForErr("<DownLoadCount>", std::chrono::seconds(20))) << tool->ErrSoFar();
    return tool;
  }
};

// The logger dies in the middle of the download (its process killed): the tool notices the lost
// line, ends with exit 1 and keeps nothing.
TEST_F(InterruptedDownload, LoggerKilledLeavesNothing) {
  auto tool = StartDownload("emu-killed.log");
  FEmu->Kill();
  const TRunResult r = tool->Wait(std::chrono::seconds(30));
  EXPECT_FALSE(r.TimedOut);
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  EXPECT_TRUE(LeftBy(FDir.Path(), "emu-killed").empty());
}

// The tool itself is killed in the middle of the download: nothing is on disk, because nothing is
// written before the whole reply has been checked.
TEST_F(InterruptedDownload, ToolKilledLeavesNothing) {
  auto tool = StartDownload("tool-killed.csv");
  tool->Kill();
  EXPECT_TRUE(LeftBy(FDir.Path(), "tool-killed").empty());
}

}  // namespace
}  // namespace e2e

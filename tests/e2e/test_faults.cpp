// The lgr47 tool against an emulated logger that misbehaves in each way lgr47-emu offers.

#include "E2eTool.h"

namespace e2e {
namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct TFaultCase {
  const char* Fault;                 // --fault of the emulator
  std::vector<std::string> Command;  // lgr47 command and its arguments (-o FILE added for a download)
  int Exit;
  std::vector<std::string> Absent;  // texts that must not be on stderr
};

// Shown in test lists instead of the object's bytes.
void PrintTo(const TFaultCase& c, std::ostream* os) {
  *os << c.Fault << " / " << c.Command.front();
}

class FaultTest : public ToolTest, public ::testing::WithParamInterface<TFaultCase> {};

TEST_P(FaultTest, EndsAsTheRetryRuleSays) {
  const TFaultCase& c = GetParam();
  StartEmu({"--model", "C", "--records", "500", "--fault", c.Fault});
  std::vector<std::string> args = c.Command;
  const bool download = args.front() == "download";
  const fs::path out = FDir / "out.log";
  if (download) args.insert(args.end(), {"-o", out.string()});
  const TRunResult r = Device(args);
  EXPECT_FALSE(r.TimedOut);
  EXPECT_EQ(r.ExitCode, c.Exit) << r.Err;
  EXPECT_EQ(Has(r.Err, "<CmdFail>"), c.Exit != 0) << r.Err;
  for (const std::string& text : c.Absent) EXPECT_FALSE(Has(r.Err, text)) << text << "\n" << r.Err;
  // A failed download keeps nothing.
  if (download) {
    EXPECT_EQ(fs::exists(out), c.Exit == 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, FaultTest,
    ::testing::Values(
        // A logger that never answers: one resend of the connect request, then the report.
        TFaultCase{"no-reply", {"info"}, 1, {}},
        // The first request after start gets its one retry.
        TFaultCase{"no-reply,first=1", {"info"}, 0, {}}, TFaultCase{"bad-crc,cmd=0x51,first=1", {"info"}, 0, {}},
        TFaultCase{"garbage,cmd=0x51,first=1", {"info"}, 0, {}},
        // After two sends without a failure no retry is left: the first failure is reported.
        TFaultCase{"bad-crc,cmd=0x11", {"info"}, 1, {}}, TFaultCase{"split,cmd=0x11", {"info"}, 1, {}},
        TFaultCase{"bad-crc,cmd=0x19,first=1", {"download"}, 1, {"<CmdRestart>", "<Analysis>"}},
        TFaultCase{"truncate", {"download"}, 1, {"<CmdRestart>", "<Analysis>"}},
        TFaultCase{"garbage,cmd=0x19", {"download"}, 1, {"<Analysis>"}},
        TFaultCase{"status1,cmd=0x10", {"configure", "--name", "X"}, 1, {"<CmdOk>"}},
        TFaultCase{"status1,cmd=0x18", {"clear", "--yes"}, 1, {"<DeleteDataOk>"}},
        TFaultCase{"no-reply,cmd=0x12", {"set-clock"}, 1, {"<SynChroTime>"}},
        // A broken or foreign device. A connect reply's length byte is checked; the information
        // reply's is not (its CRC and its size vouch for every field read).
        TFaultCase{"bad-length,cmd=0x51", {"info"}, 1, {}}, TFaultCase{"bad-length,cmd=0x11", {"info"}, 0, {}},
        // A valid CRC on a frame too short for its decoder is refused like a damaged one.
        TFaultCase{"short-frame,cmd=0x51", {"info"}, 1, {}}, TFaultCase{"short-frame,cmd=0x11", {"info"}, 1, {}},
        TFaultCase{"short-frame,cmd=0x17", {"offsets"}, 1, {}},
        TFaultCase{"short-frame,cmd=0x10", {"configure", "--name", "X"}, 1, {"<CmdOk>"}},
        // A download announcing more than it sends, or sending more than it announces.
        TFaultCase{"overclaim", {"download"}, 1, {"<Analysis>"}},
        TFaultCase{"oversend", {"download"}, 1, {"<Analysis>"}}),
    [](const ::testing::TestParamInfo<TFaultCase>& info) {
      std::string name = std::to_string(info.index) + "_" + info.param.Fault + "_" + info.param.Command.front();
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// An offset write refused with status 1 is reported at once and never sent again.
TEST_F(ToolTest, RefusedOffsetWriteIsReportedWithoutRetry) {
  StartEmu({"--model", "C", "--fault", "status1,cmd=0x16"});
  const TRunResult r = Device({"offsets", "--set", "1,1,1"});
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  EXPECT_EQ(Occurrences(r.Err, "<CmdFail>"), 1u) << r.Err;
  EXPECT_EQ(Occurrences(FEmu->Log(), "request 0x16"), 1u) << FEmu->Log();
  EXPECT_DOUBLE_EQ(Json({"offsets", "--json"})["UserTOffset"].toDouble(), 0.0);
}

// The line drops in the middle of a download: the tool ends at once with exit 1, keeps nothing,
// and does not spin on the dead port.
TEST_F(ToolTest, HangUpDuringDownloadEndsCleanly) {
  StartEmu({"--model", "C", "--records", "20000", "--pace", "--fault", "hangup,cmd=0x19,bytes=20000"});
  const fs::path out = FDir / "cut.log";
  const TRunResult r = Device({"download", "-o", out.string()});
  EXPECT_FALSE(r.TimedOut);
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_TRUE(Has(r.Err, "<DownLoadCount>")) << r.Err;  // it was receiving when the line dropped
  // 20,000 bytes take under two seconds on the line; a process spinning on read errors would burn
  // its whole run time instead of a few milliseconds.
  EXPECT_LT(r.CpuSeconds, 0.5 * r.WallSeconds) << "cpu " << r.CpuSeconds << " s of " << r.WallSeconds << " s";
  EXPECT_LT(r.WallSeconds, 15.0);
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(FDir.Path()))
    if (e.path().filename().string().find("cut") != std::string::npos) left.push_back(e.path());  // temporaries too
  EXPECT_TRUE(left.empty()) << left.front();
}

// The message the session gives for a reply it stops collecting, in the test's language (1033).
const char* const kTooSlow = "did not end in time";
const char* const kTooLong = "longer than any reply";

// A line that never falls silent: a byte every 500 ms instead of the reply. The tool gives up at
// the request's deadline with a clear message, and neither collects nor spins meanwhile.
TEST_F(ToolTest, NeverSilentReplyIsGivenUpAtItsDeadline) {
  StartEmu({"--model", "C", "--fault", "trickle,cmd=0x11"});
  const TRunResult r = Device({"info"});
  EXPECT_FALSE(r.TimedOut);
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  EXPECT_TRUE(Has(r.Err, kTooSlow)) << r.Err;
  // The deadline of a short request: 0.8 s of silence, its line time and a 5 s margin.
  EXPECT_GT(r.WallSeconds, 5.5);
  EXPECT_LT(r.WallSeconds, 15.0);
  EXPECT_LT(r.CpuSeconds, 0.25 * r.WallSeconds) << "cpu " << r.CpuSeconds << " s of " << r.WallSeconds << " s";
}

// The same on the download, whose deadline allows the longest download at half the line's speed:
// under two minutes, however long the device goes on.
TEST_F(ToolTest, NeverSilentDownloadIsGivenUpAtItsDeadline) {
  StartEmu({"--model", "C", "--records", "100", "--fault", "trickle,cmd=0x19"});
  const fs::path out = FDir / "slow.log";
  const TRunResult r = Tool({"download", "-o", out.string(), "--port", FEmu->Port()}, {}, {{"LGR47_BRIDGES", ""}},
                            std::chrono::minutes(3));
  EXPECT_FALSE(r.TimedOut);
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  EXPECT_TRUE(Has(r.Err, kTooSlow)) << r.Err;
  EXPECT_LT(r.WallSeconds, 120.0);
  EXPECT_LT(r.CpuSeconds, 0.1 * r.WallSeconds) << "cpu " << r.CpuSeconds << " s of " << r.WallSeconds << " s";
  EXPECT_FALSE(fs::exists(out));
}

// 1 MiB of random bytes instead of a reply: dropped as soon as it passes the longest reply of its
// request; the tool's memory stays near that of an ordinary run.
TEST_F(ToolTest, FloodIsDroppedAtTheLongestReply) {
  StartEmu({"--model", "C", "--records", "500"});
  const fs::path normalOut = FDir / "normal.log";
  const TRunResult normal = Device({"download", "-o", normalOut.string()});
  ASSERT_EQ(normal.ExitCode, 0) << normal.Err;
  for (const char* fault : {"flood,cmd=0x51", "flood,cmd=0x19"}) {
    SCOPED_TRACE(fault);
    StartEmu({"--model", "C", "--records", "500", "--fault", fault});
    const fs::path out = FDir / "flood.log";
    const TRunResult r = Device({"download", "-o", out.string()});
    EXPECT_FALSE(r.TimedOut);
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    EXPECT_TRUE(Has(r.Err, kTooLong)) << r.Err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_LT(r.MaxRssKb, normal.MaxRssKb + 8 * 1024) << "normal run " << normal.MaxRssKb << " kB";
    EXPECT_LT(r.WallSeconds, 15.0);
  }
}
// Ctrl-C or a kill in the middle of a download ends the tool at once, as a failure does: nothing
// written, no temporary file, and the logger's port free for the next run.
class SignalDuringDownload : public ToolTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalDuringDownload, LeavesNothingBehind) {
  const std::string port = StartEmu({"--model", "C", "--records", "8000", "--pace"});
  const fs::path out = FDir / "stopped.csv";
  TProcess tool(
      {BinPath("lgr47"), "download", "-o", out.string(), "--port", port, "--settings-dir", FSettings.string()},
      FDir.Path(), "stopped", {}, {{"LGR47_BRIDGES", ""}});
  // Wait until the records are coming in.
  for (int i = 0; i < 1000 && !Has(tool.ErrSoFar(), "<DownLoadCount>"); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(Has(tool.ErrSoFar(), "<DownLoadCount>")) << tool.ErrSoFar();
  tool.Send(GetParam());
  const TRunResult r = tool.Wait(10s);
  EXPECT_FALSE(r.TimedOut);
  EXPECT_EQ(r.Signal, GetParam()) << r.ExitCode << r.Err;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(FDir.Path()))
    if (e.path().filename().string().find("stopped.csv") != std::string::npos) left.push_back(e.path().filename());
  EXPECT_TRUE(left.empty()) << left.front();
  // The port is free again: the next run talks to the logger.
  const TRunResult next = Device({"info"});
  EXPECT_EQ(next.ExitCode, 0) << next.Err;
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringDownload, ::testing::Values(SIGINT, SIGTERM));

}  // namespace
}  // namespace e2e

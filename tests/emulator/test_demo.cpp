// The headless demo downloading from the emulator over a real pseudo-terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "EmuProcess.h"
#include "uComPortBasic.h"
#include "uEmuRecords.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Status stays -1 unless the demo ended by itself within the wait, so a demo that hangs fails the
// status check instead of passing.
struct TDemoRun {
  int Status = -1;
  std::vector<std::string> Lines;
};

// Starts the emulator with the arguments, runs the demo against it and collects its output.
TDemoRun RunDemo(std::vector<std::string> emuArgs) {
  // The directory name carries the test process id, so test processes running in parallel never
  // share a link path.
  const fs::path dir = fs::path(::testing::TempDir()) / ("emu_demo_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string link = (dir / "ttyLGR47").string();
  emuArgs.insert(emuArgs.end(), {"--link", link, "--quiet"});
  TChildProcess emu(LGR47_BIN_DIR "/lgr47-emu", emuArgs);
  TDemoRun run;
  // The demo is started only after the emulator's first output line arrives; an empty line means a
  // timeout or closed output, and the run comes back with Status -1 and no lines.
  if (emu.ReadLine(5s).empty()) {
    ADD_FAILURE() << "the emulator did not start";
    return run;
  }
  TChildProcess demo(LGR47_BIN_DIR "/lgr47-demo", {link});
  // ReadAll returns once the demo closes its output or 30 s pass; only then is the demo reaped.
  std::istringstream out(demo.ReadAll(30s));
  for (std::string line; std::getline(out, line);) run.Lines.push_back(line);
  // After a successful Wait the pid is already cleared, so Stop sends no signal and just returns
  // the status Wait stored.
  if (demo.Wait(5s)) run.Status = WEXITSTATUS(demo.Stop());
  emu.Stop();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return run;
}

// Raw fields are tenths (Temp 215 prints 21.5); dew point and Fahrenheit are computed from the
// scaled values, as the demo prints them.
std::string Row(const TEmuRecord& r) {
  char buf[160];
  const double t = r.Temp * 0.1, h = r.Humidity * 0.1, p = r.Pressure * 0.1;
  std::snprintf(buf, sizeof buf, "%-19s  %8.1f  %8.1f  %9.1f  %8.1f  %8.1f",
                FormatDateTime(*EncodeDateTime(SecondsToCivil(r.Time))).c_str(), t, h, p, DewPointOf(t, h),
                FahrenheitOf(t));
  return buf;
}

TEST(Demo, PrintsTheDownloadedRecordsAndTheirCount) {
  // A download that fails its check is asked for again, as the program does.
  for (const char* fault : {"", "truncate,first=1"}) {
    SCOPED_TRACE(fault);
    std::vector<std::string> args{"--model", "C",          "--name", "DEMO",    "--records",
                                  "3",       "--interval", "60",     "--start", "2024-05-06 13:45:30"};
    if (*fault) args.insert(args.end(), {"--fault", fault});
    const TDemoRun run = RunDemo(args);
    EXPECT_EQ(run.Status, 0);
    ASSERT_EQ(run.Lines.size(), 7u);
    EXPECT_EQ(run.Lines[0], "Logger \"DEMO\", model C (temperature, humidity, pressure), serial 47000001");
    EXPECT_TRUE(run.Lines[1].starts_with("Interval 60 s, 3 of 16000 records, clock 2024-05-06 13:45:")) << run.Lines[1];
    const auto records = GenerateEmuRecords(3, 60, CivilToSeconds({2024, 5, 6, 13, 45, 0, 0}), 2, 1);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(run.Lines[3 + i], Row(records[i]));
    EXPECT_EQ(run.Lines[6], "3 records");
  }
}

// With no reply at all, the demo must end with status 1 and print nothing on standard output.
TEST(Demo, SilentLoggerEndsWithAnError) {
  const TDemoRun run = RunDemo({"--fault", "no-reply"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_TRUE(run.Lines.empty());
}

}  // namespace

// The tool lgr47 run as a process on the golden history files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "uHistoryFile.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string kData = LGR47_TEST_DATA_DIR;
const std::string kSettings = kData + "/cli/SystemIni";

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TRun {
  int Exit = -1;
  bool TimedOut = false;  // stopped after the time it was given
  std::string Out, Err;
};

class CliFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = fs::temp_directory_path() / ("lgr47_cli_" + std::to_string(::getpid()));
    fs::remove_all(FDir);
    fs::create_directories(FDir);
    // The tool writes into its settings folder (the audit log): a copy, never the source tree.
    FSettings = FDir / "cli-settings";
    fs::copy(kSettings, FSettings, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(FDir); }

  // Runs the tool with the test settings folder and the given locale for numbers; a run given a
  // time in seconds is stopped after it.
  TRun Run(std::vector<std::string> args, const std::string& locale = "C", int seconds = 0) const {
    std::vector<std::string> argv = {std::string(LGR47_BIN_DIR) + "/lgr47", "--settings-dir", FSettings.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    std::vector<std::string> env = {"LC_ALL=" + locale, "LANG=" + locale, "PATH=/usr/bin:/bin"};
    std::vector<char*> cenv;
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    const std::string out = (FDir / "stdout").string(), err = (FDir / "stderr").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    TRun r;
    if (posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data()) == 0) {
      int status = 0;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
      while (waitpid(pid, &status, seconds > 0 ? WNOHANG : 0) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(pid, SIGKILL);
          waitpid(pid, &status, 0);
          r.TimedOut = true;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&fa);
    r.Out = Slurp(out);
    r.Err = Slurp(err);
    return r;
  }

  std::string Out(const std::string& name) const { return (FDir / name).string(); }
  fs::path FDir;
  fs::path FSettings;  // a copy of the test settings folder, for this test alone
};

std::string History(const std::string& name) {
  return kData + "/history/" + name;
}
std::string Golden(const std::string& name) {
  return Slurp(kData + "/cli/" + name);
}

// A history file of a model C logger with the given measurements (time, °C, %RH, hPa, dew point,
// °F), built on the empty golden file.
std::string HistoryBytes(const std::vector<std::array<double, 6>>& values) {
  std::string bytes = Slurp(History("empty.log"));
  const int32_t count = static_cast<int32_t>(values.size());
  std::memcpy(bytes.data() + 140, &count, 4);
  bytes.insert(144, std::string(reinterpret_cast<const char*>(values.data()), 48 * values.size()));
  const int32_t modelC = 2;  // every quantity measured
  std::memcpy(bytes.data() + 144 + 48 * values.size(), &modelC, 4);
  return bytes;
}

// 2024-03-05 plus the seconds.
double March5(int seconds) {
  return 45356.0 + seconds / 86400.0;
}

TEST_F(CliFiles, ExportsMatchTheGoldenFiles) {
  struct Case {
    std::vector<std::string> args;  // OUT stands for the output file
    std::string output;             // its name; the type follows the extension
    std::string golden;
    std::string locale = "C";
  };
  const std::string span1[] = {"--from", "2024-03-05 14:07:09", "--to", "2024-03-05 14:07:59"};
  const Case cases[] = {
      {{History("lab1.log")}, "lab1.log.csv", "lab1.csv"},
      {{History("lab1.log")}, "lab1.log.TXT", "lab1.txt"},
      {{History("lab1.log"), span1[0], span1[1], span1[2], span1[3]}, "one.csv", "lab1_one.csv"},
      {{History("lab1.log"), "--from=2024-03-05 14:07:09", "--to=2024-03-05 14:07:59"}, "one.txt", "lab1_one.txt"},
      {{History("lab1.log"), "--lang", "2052"}, "zh.csv", "lab1_2052.csv"},
      {{History("lab1.log"), "--lang", "2052"}, "zh.txt", "lab1_2052.txt"},
      {{History("lab1.log")}, "comma.csv", "lab1_comma.csv", "de_DE.UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    std::vector<std::string> args = {"export"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"-o", Out(c.output)});
    const TRun r = Run(args, c.locale);
    EXPECT_EQ(0, r.Exit) << r.Err;
    const std::string golden = Golden(c.golden);
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(golden, Slurp(Out(c.output)));
  }
}

TEST_F(CliFiles, StatsMatchTheGoldenTexts) {
  struct Case {
    std::vector<std::string> args;
    std::string golden;
  };
  const Case cases[] = {
      {{History("lab1.log")}, "lab1.stats.txt"},
      {{History("lab1.log"), "--json"}, "lab1.stats.json"},
      {{"--json", History("lab1.log"), "--from", "2024-03-05 14:08:00"}, "lab1_from.stats.json"},
      // A span without records: count and statistics 0, the times of the whole set stay.
      {{History("lab1.log"), "--json", "--from", "2030-01-01", "--to", "2030-01-02"}, "lab1_none.stats.json"},
      {{History("lab1.log"), "--lang", "2052"}, "lab1_2052.stats.txt"},
      {{History("empty.log")}, "empty.stats.txt"},
      {{History("cn.log"), "--lang", "2052", "--json"}, "cn.stats.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    std::vector<std::string> args = {"stats"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const TRun r = Run(args);
    EXPECT_EQ(0, r.Exit) << r.Err;
    const std::string golden = Golden(c.golden);
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(golden, r.Out);
  }
}

TEST_F(CliFiles, FailuresGiveTheirExitCodes) {
  const std::string taken = Out("taken.csv");
  std::ofstream(taken) << "keep me";
  const std::string cut = Out("cut.log");
  {
    const std::string bytes = Slurp(History("lab1.log"));
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, 200);
  }
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string err;  // part of the message on stderr
  };
  const Case cases[] = {
      {{}, 2, "Usage"},
      {{"frobnicate"}, 2, "unknown command"},
      {{"export", History("lab1.log")}, 2, "no output file"},
      {{"export", History("lab1.log"), "-o", Out("x.log")}, 2, ".csv or .txt"},
      {{"export", History("lab1.log"), "-o", Out("x.csv"), "--from", "yesterday"}, 2, "not a time"},
      {{"stats", History("lab1.log"), "--bogus"}, 2, "unknown option"},
      {{"stats"}, 2, "no history file"},
      {{"stats", History("lab1.log"), History("cn.log")}, 2, "one history file"},
      {{"--lang", "english", "stats", History("lab1.log")}, 2, "--lang"},
      {{"--settings-dir", kData + "/nowhere", "stats", History("lab1.log")}, 2, "not a folder"},
      {{"stats", Out("missing.log")}, 3, "No such file"},
      {{"stats", cut}, 3, "Log File is Error,Unable to load"},
      {{"stats", kSettings + "/sys.ini"}, 3, "Log File is Error,Unable to load"},
      {{"--lang", "2052", "stats", cut}, 3, "日志文件错误,无法加载"},
      {{"export", History("lab1.log"), "-o", taken}, 3, "File already exists, please rename the file name!"},
      {{"export", History("lab1.log"), "-o", Out("nofolder/x.csv")}, 3, "No such file"},
      {{"export", History("empty.log"), "-o", Out("empty.csv")}, 1, "No Data Need to Export!"},
      {{"export", History("lab1.log"), "-o", Out("none.csv"), "--from", "2030-01-01"}, 1, "No Data Need to Export!"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const TRun r = Run(c.args);
    EXPECT_EQ(c.exit, r.Exit);
    EXPECT_NE(std::string::npos, r.Err.find(c.err)) << r.Err;
  }
  EXPECT_EQ("keep me", Slurp(taken));
  EXPECT_FALSE(fs::exists(Out("empty.csv")));
  EXPECT_FALSE(fs::exists(Out("none.csv")));
}

// Hostile history files: a count that ends the record among the measurements is damaged, a file
// larger than any record set the program reads is refused as too large before it is read, and
// bytes the program does not know after a record are reported (readings may be hidden there).
TEST_F(CliFiles, HistoryFilesThatHideOrInflateRecordsAreReported) {
  std::vector<std::array<double, 6>> values;
  for (int i = 0; i < 300; ++i) values.push_back({March5(i * 300), 20.0 + (i % 7), 50.0, 1000.0, 9.3, 68.0});
  std::string good = HistoryBytes(values);
  // The golden empty file's tail: model 2 and its texts.
  const std::string countTen = [&] {
    std::string b = good;
    const int32_t ten = 10;
    std::memcpy(b.data() + 140, &ten, 4);
    return b;
  }();
  std::ofstream(Out("short-count.log"), std::ios::binary) << countTen;
  std::ofstream(Out("extra.log"), std::ios::binary) << good + std::string(100, '\x01');

  // 22 million records announced in a sparse file of their size: nothing of it is read.
  const std::string huge = Out("huge.log");
  {
    std::string head = good.substr(0, 144);
    const int32_t count = 22'000'000;
    std::memcpy(head.data() + 140, &count, 4);
    std::ofstream(huge, std::ios::binary) << head;
    fs::resize_file(huge, 196 + 48ull * count);
  }
  struct Case {
    std::string file;
    int exit;
    std::string err;
  };
  const Case cases[] = {
      {Out("short-count.log"), 3, "Log File is Error,Unable to load"},
      {huge, 3, "too large for a history file"},
      {Out("extra.log"), 0, "100 bytes after its record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const TRun r = Run({"stats", c.file, "--json"});
    EXPECT_EQ(c.exit, r.Exit) << r.Err;
    EXPECT_NE(std::string::npos, r.Err.find(c.err)) << r.Err;
    EXPECT_EQ(std::string::npos, r.Err.find("damaged")) << r.Err;
  }
  // The whole set is there despite the bytes after it.
  const TRun extra = Run({"stats", Out("extra.log"), "--json"});
  EXPECT_NE(std::string::npos, extra.Out.find("\"Count\": 300")) << extra.Out;
}

// Every line the tool writes goes through the same escaping, error lines too: a file name full of
// escape sequences is shown, never obeyed.
TEST_F(CliFiles, ErrorLinesShowControlCharactersOfNames) {
  const std::string name = "\x1b]0;X\x07\x1b[31mred.log";
  const std::string cut = Out("cut" + name);
  std::ofstream(cut, std::ios::binary) << Slurp(History("lab1.log")).substr(0, 200);
  for (const std::string& file : {Out(name), cut}) {
    SCOPED_TRACE(file.size());
    const TRun r = Run({"stats", file});
    EXPECT_EQ(3, r.Exit);
    EXPECT_NE(std::string::npos, r.Err.find("\\x1b]0;X\\x07\\x1b[31mred.log")) << r.Err;
    for (const char c : r.Err) EXPECT_FALSE((c >= 0 && c < 0x20 && c != '\n') || c == 0x7f) << static_cast<int>(c);
  }
}

// The temporary file of a save adds to the name: an output name as long as the file system takes
// must still work.
TEST_F(CliFiles, ExportsUnderTheLongestNameTheFileSystemTakes) {
  const std::string out = Out(std::string(251, 'n') + ".csv");
  const TRun r = Run({"export", History("lab1.log"), "-o", out});
  EXPECT_EQ(0, r.Exit) << r.Err;
  EXPECT_EQ(Golden("lab1.csv"), Slurp(out));
}

TEST_F(CliFiles, MillionMeasurementsExportAndStats) {
  // A file far beyond a logger's memory: counts, sums and the export must hold up.
  const std::size_t n = 1000000;
  ASSERT_EQ(196u, Slurp(History("empty.log")).size());
  std::vector<std::array<double, 6>> values(n);
  for (std::size_t i = 0; i < n; ++i) values[i] = {March5(static_cast<int>(i)), 20.5, 50.0, 1013.2, 9.8, 68.9};
  const std::string big = Out("big.log");
  std::ofstream(big, std::ios::binary) << HistoryBytes(values);

  const TRun stats = Run({"stats", big, "--json"});
  ASSERT_EQ(0, stats.Exit) << stats.Err;
  EXPECT_NE(std::string::npos, stats.Out.find("\"Count\": 1000000,"));
  EXPECT_NE(std::string::npos, stats.Out.find("\"Pressure\": {\"Max\": 1013.2, \"Min\": 1013.2, \"Avg\": 1013.2}"));
  EXPECT_NE(std::string::npos, stats.Out.find("\"LastTime\": \"2024-03-16 13:46:39\""));

  const TRun exp = Run({"export", big, "-o", Out("big.csv")});
  ASSERT_EQ(0, exp.Exit) << exp.Err;
  const std::string csv = Slurp(Out("big.csv"));
  EXPECT_NE(std::string::npos,
            csv.find("\"  1000000\",\"2024-03-16 13:46:39\",20.5,50.0,1013.2,9.8,68.9\r\n,,,,,,\r\n"));
}

TEST_F(CliFiles, NamedPipesAreRefusedAtOnce) {
  // Opening a pipe for reading waits for a writer: the tool must look before it opens.
  const std::string pipe = Out("f.log");
  ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
  const TRun history = Run({"stats", pipe}, "C", 20);
  EXPECT_FALSE(history.TimedOut);
  EXPECT_EQ(3, history.Exit);
  EXPECT_NE(std::string::npos, history.Err.find(pipe + ": not a regular file")) << history.Err;

  // A pipe in place of the language file stopped every command.
  const fs::path settings = FDir / "SystemIni";
  fs::create_directories(settings / "lang");
  const std::string langPipe = (settings / "lang" / "2052.ini").string();
  ASSERT_EQ(0, ::mkfifo(langPipe.c_str(), 0600));
  const TRun lang = Run({"--settings-dir", settings.string(), "--lang", "2052", "stats", History("lab1.log")}, "C", 20);
  EXPECT_FALSE(lang.TimedOut);
  EXPECT_EQ(3, lang.Exit);
  EXPECT_NE(std::string::npos, lang.Err.find(langPipe + ": not a regular file")) << lang.Err;
}

TEST_F(CliFiles, RecordsOfUnknownTimeStayInTheExportButNotInTheStatistics) {
  // A good record, the all-zero record of an impossible date, a record whose time double is
  // damaged (1e300 once exported as the year 2,030,437,201), and a good record without dew point.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string file = Out("mixed.log");
  std::ofstream(file, std::ios::binary) << HistoryBytes({{March5(50829), 20.0, 50.0, 1000.0, 9.3, 68.0},
                                                         {0, 0, 0, 0, 0, 0},
                                                         {1e300, 99.0, 99.0, 99.0, 99.0, 99.0},
                                                         {March5(50889), 22.0, 0.0, 1000.0, nan, 71.6}});
  const TRun stats = Run({"stats", file, "--json"});
  ASSERT_EQ(0, stats.Exit) << stats.Err;
  for (const char* part :
       {"\"Count\": 4,", "\"FirstTime\": \"2024-03-05 14:07:09\",", "\"LastTime\": \"2024-03-05 14:08:09\",",
        "\"TempC\": {\"Max\": 22, \"Min\": 20, \"Avg\": 21}", "\"Humidity\": {\"Max\": 50, \"Min\": 0, \"Avg\": 25}",
        "\"DewPoint\": {\"Max\": 9.3, \"Min\": 9.3, \"Avg\": 9.3}"})
    EXPECT_NE(std::string::npos, stats.Out.find(part)) << part << "\n" << stats.Out;

  const TRun exp = Run({"export", file, "-o", Out("mixed.csv")});
  ASSERT_EQ(0, exp.Exit) << exp.Err;
  const std::string csv = Slurp(Out("mixed.csv"));
  EXPECT_NE(std::string::npos, csv.find("\r\n\"  2\",\"1899-12-30 00:00:00\",0.0,0.0,0.0,0.0,0.0\r\n")) << csv;
  EXPECT_NE(std::string::npos, csv.find("\r\n\"  3\",,99.0,99.0,99.0,99.0,99.0\r\n")) << csv;
}

TEST_F(CliFiles, QuantityWithoutAnyValueIsNullNotZero) {
  // Every humidity 0: the dew point has no value at all, while the other quantities have theirs.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string file = Out("dry.log");
  std::ofstream(file, std::ios::binary) << HistoryBytes(
      {{March5(50829), 20.0, 0.0, 1000.0, nan, 68.0}, {March5(50889), 22.0, 0.0, 1000.0, nan, 71.6}});
  const TRun json = Run({"stats", file, "--json"});
  ASSERT_EQ(0, json.Exit) << json.Err;
  EXPECT_NE(std::string::npos, json.Out.find("\"DewPoint\": {\"Max\": null, \"Min\": null, \"Avg\": null}"))
      << json.Out;
  EXPECT_NE(std::string::npos, json.Out.find("\"Humidity\": {\"Max\": 0, \"Min\": 0, \"Avg\": 0}")) << json.Out;

  const TRun text = Run({"stats", file});
  ASSERT_EQ(0, text.Exit) << text.Err;
  const std::string dewPoint = "Dew Point(DP)" + std::string(17, ' ') + "MaxValue:" + std::string(11, ' ') +
                               "MinValue:" + std::string(11, ' ') + "AverageValue:" + std::string(7, ' ') + "\n";
  EXPECT_NE(std::string::npos, text.Out.find(dewPoint)) << text.Out;
  EXPECT_NE(std::string::npos, text.Out.find("MaxValue:   22.0    MinValue:   20.0")) << text.Out;
}

// ------------------------------------------------------------------------------------------------
// The command line itself: where options stand, the help of each command, the error lines.
// Device commands run against an emulated logger inside the tool (--port emu:...).

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Quantities the model does not measure have no value in the JSON: model A measures temperature
// only, model B no pressure (the windows show the Parts' zeros; the JSON is read by programs).
TEST_F(CliFiles, QuantitiesTheModelDoesNotMeasureAreNull) {
  struct Case {
    int32_t Model;
    std::vector<std::string> Null, Numbers;
  };
  const Case cases[] = {{0, {"Humidity", "Pressure", "DewPoint"}, {"TempC", "TempF"}},
                        {1, {"Pressure"}, {"TempC", "Humidity", "DewPoint", "TempF"}},
                        {2, {}, {"TempC", "Humidity", "Pressure", "DewPoint", "TempF"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Model);
    std::string bytes = HistoryBytes({{March5(50829), 20.0, 0.0, 0.0, 0.0, 68.0}});
    std::memcpy(bytes.data() + 144 + 48, &c.Model, 4);
    const std::string file = Out("model" + std::to_string(c.Model) + ".log");
    std::ofstream(file, std::ios::binary) << bytes;
    const TRun json = Run({"stats", file, "--json"});
    ASSERT_EQ(0, json.Exit) << json.Err;
    for (const std::string& q : c.Null)
      EXPECT_NE(std::string::npos, json.Out.find("\"" + q + "\": {\"Max\": null, \"Min\": null, \"Avg\": null}"))
          << q << json.Out;
    for (const std::string& q : c.Numbers)
      EXPECT_EQ(std::string::npos, json.Out.find("\"" + q + "\": {\"Max\": null")) << q << json.Out;
  }
}

TEST_F(CliFiles, OptionsStandBeforeOrAfterTheCommand) {
  const std::string lab1 = History("lab1.log");
  struct Case {
    std::vector<std::string> args;
    std::string golden;
  };
  const Case cases[] = {
      {{"--json", "stats", lab1}, "lab1.stats.json"},
      {{"--from", "2024-03-05 14:08:00", "stats", "--json", lab1}, "lab1_from.stats.json"},
      {{"stats", lab1, "--lang=2052"}, "lab1_2052.stats.txt"},
      {{"--lang", "2052", "stats", lab1}, "lab1_2052.stats.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    const TRun r = Run(c.args);
    EXPECT_EQ(0, r.Exit) << r.Err;
    EXPECT_EQ(Golden(c.golden), r.Out);
  }
  const TRun exp = Run({"-o", Out("before.csv"), "export", lab1});
  EXPECT_EQ(0, exp.Exit) << exp.Err;
  EXPECT_EQ(Golden("lab1.csv"), Slurp(Out("before.csv")));

  // A device command with its port before the command's name, and values that start with "-".
  const TRun info = Run({"--port", "emu:C,name=FRONT", "info"});
  EXPECT_EQ(0, info.Exit) << info.Err;
  EXPECT_NE(std::string::npos, info.Out.find("name         FRONT\n")) << info.Out;
  const TRun json = Run({"--json", "--port=emu:B,name=JS", "info"});
  EXPECT_EQ(0, json.Exit) << json.Err;
  EXPECT_NE(std::string::npos, json.Out.find("\"UserName\": \"JS\"")) << json.Out;
  const TRun configure = Run({"--t-low", "-10", "configure", "--t-high", "-5", "--port", "emu:C"});
  EXPECT_EQ(0, configure.Exit) << configure.Err;
  const TRun offsets = Run({"offsets", "--set", "-1.5,,", "--port", "emu:C"});
  EXPECT_EQ(0, offsets.Exit) << offsets.Err;
}

TEST_F(CliFiles, EveryCommandHasItsHelp) {
  struct Case {
    std::string command;
    std::vector<std::string> options;  // lines of its help that name its options
  };
  const Case cases[] = {
      {"export", {"-o, --output <FILE>", "--from <TIME>", "--to <TIME>"}},
      {"stats", {"--json", "--from <TIME>", "--to <TIME>"}},
      {"ports", {}},
      {"info", {"--json", "--port <DEV>", "--verbose"}},
      {"download", {"-o, --output <FILE>", "--port <DEV>"}},
      {"set-clock", {"--port <DEV>"}},
      {"configure",
       {"--name <N>", "--interval <S>", "--record-mode <0|1>", "--start-mode <0|1>", "--delay <S>", "--t-high <N>",
        "--t-low <N>", "--h-high <N>", "--h-low <N>", "--port <DEV>"}},
      {"offsets", {"--json", "--set <T,H,P>", "--manufacturer", "--port <DEV>"}},
      {"clear", {"--yes", "--port <DEV>"}},
      {"restore-defaults", {"--yes", "--port <DEV>"}},
      {"set-mfr-password", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const TRun help = Run({c.command, "--help"});
    EXPECT_EQ(0, help.Exit) << help.Err;
    EXPECT_TRUE(StartsWith(help.Out, "Usage: lgr47 " + c.command)) << help.Out;
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--settings-dir <DIR>", "--lang <CODE>", "-h, --help"});
    for (const std::string& option : options) EXPECT_NE(std::string::npos, help.Out.find("  " + option)) << option;
    // --yes answers a question: only the commands that ask one list it.
    const bool asks = std::find(c.options.begin(), c.options.end(), "--yes") != c.options.end();
    EXPECT_EQ(asks, help.Out.find("  --yes") != std::string::npos) << help.Out;
    // The other ways to ask give the same help, and none of them talks to a logger.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"help", c.command}, {"-h", c.command}, {c.command, "-h", "--port", "emu:C"}}) {
      const TRun other = Run(args);
      EXPECT_EQ(0, other.Exit) << args.front() << other.Err;
      EXPECT_EQ(help.Out, other.Out) << args.front();
    }
  }
  const TRun all = Run({"--help"});
  EXPECT_EQ(0, all.Exit);
  EXPECT_NE(std::string::npos, all.Out.find("lgr47 COMMAND --help")) << all.Out;
}

TEST_F(CliFiles, ErrorLinesStartWithTheToolsName) {
  const std::string lab1 = History("lab1.log");
  const std::string taken = Out("taken.log");
  std::ofstream(taken) << "keep me";
  struct Case {
    std::vector<std::string> args;
    int exit;
  };
  const Case cases[] = {
      {{"frob"}, 2},
      {{"--lang", "english", "stats", lab1}, 2},
      {{"stats", lab1, "--bogus"}, 2},
      {{"stats", "--json=yes", lab1}, 2},
      {{"stats", lab1, "--from"}, 2},
      {{"export", lab1}, 2},
      {{"export", lab1, "-o", Out("x.log")}, 2},
      {{"export", lab1, "-o", Out("nofolder/x.csv")}, 3},
      {{"stats", Out("missing.log")}, 3},
      {{"info", "stray", "--port", "emu:C"}, 2},
      {{"info", "--colour", "red", "--port", "emu:C"}, 2},
      {{"info", "--port", "emu:X"}, 1},
      {{"download", "--port", "emu:C"}, 2},
      {{"download", "-o", Out("x.dat"), "--port", "emu:C"}, 2},
      {{"download", "-o", Out("nofolder/x.log"), "--port", "emu:C"}, 3},
      {{"download", "-o", taken, "--port", "emu:C"}, 3},
      {{"configure", "--port", "emu:C"}, 2},
      {{"configure", "--t-low", "5-3", "--port", "emu:C"}, 2},
      {{"configure", "--record-mode", "2", "--port", "emu:C"}, 2},
      {{"configure", "--t-high", "30", "--t-low", "30", "--port", "emu:C"}, 2},
      {{"offsets", "--set", "1,2", "--port", "emu:C"}, 2},
      {{"offsets", "--set", "6.1,0,0", "--port", "emu:C"}, 2},
      {{"offsets", "--manufacturer", "--port", "emu:C"}, 2},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const TRun r = Run(c.args);
    EXPECT_EQ(c.exit, r.Exit) << r.Err;
    ASSERT_FALSE(r.Err.empty());
    for (const std::string& l : Lines(r.Err))
      EXPECT_TRUE(StartsWith(l, "lgr47: ") || StartsWith(l, "Try 'lgr47 ")) << l;
  }
  EXPECT_EQ("keep me", Slurp(taken));
}

// Names as a logger or a history file may hold them, and how the terminal must get them: no
// control character reaches it, each is shown instead.
struct TUnsafeName {
  std::string Raw, Shown;
  std::string ShownFromFile;  // Shown after a trip through a history file in code page 1252
};
const TUnsafeName kUnsafeNames[] = {
    {"X\x1b[2JY", "X\\x1b[2JY", "X\\x1b[2JY"},      // clears the screen
    {"A\rB\aC", "A\\x0dB\\x07C", "A\\x0dB\\x07C"},  // back to the line's start, bell
    {"X\u009b31mY", "X\\u009b31mY", "X?31mY"},      // the one-character CSI
    {"X\x7fY", "X\\x7fY", "X\\x7fY"},               // DEL
};

TEST_F(CliFiles, ControlCharactersOfALoggersNameNeverReachTheTerminal) {
  for (const TUnsafeName& n : kUnsafeNames) {
    SCOPED_TRACE(n.Shown);
    const TRun info = Run({"info", "--verbose", "--port", "emu:C,name=" + n.Raw});
    ASSERT_EQ(0, info.Exit) << info.Err;
    EXPECT_NE(std::string::npos, info.Out.find("name         " + n.Shown + "\n")) << info.Out;
    EXPECT_NE(std::string::npos, info.Err.find("connected to \"" + n.Shown + "\"")) << info.Err;
    EXPECT_EQ(std::string::npos, (info.Out + info.Err).find(n.Raw)) << info.Out;
  }
  // JSON escapes them itself, as it always did.
  const TRun json = Run({"info", "--json", "--port", "emu:C,name=X\x1b[2JY"});
  ASSERT_EQ(0, json.Exit) << json.Err;
  EXPECT_NE(std::string::npos, json.Out.find("\"UserName\": \"X\\u001b[2JY\"")) << json.Out;
}

TEST_F(CliFiles, ControlCharactersOfAHistoryFileNeverReachTheTerminal) {
  for (const TUnsafeName& n : kUnsafeNames) {
    SCOPED_TRACE(n.Shown);
    TAnalyRec rec;
    rec.DeviceName = n.Raw;
    rec.FileName = "lab.log";
    rec.Model = 2;
    rec.Count = 1;
    rec.Values = {{March5(50829), 20.0, 50.0, 1000.0, 9.3, 68.0}};
    // The file's own name carries them too; it is part of the title.
    const std::string file = Out("f" + n.Raw + ".log");
    SaveHistoryFile(file, rec, 1033);
    const TRun stats = Run({"stats", file, "--lang", "1033"});
    ASSERT_EQ(0, stats.Exit) << stats.Err;
    EXPECT_NE(std::string::npos, stats.Out.find(n.ShownFromFile + " Analysis report(f" + n.Shown + ".log)\n"))
        << stats.Out;
    for (const char c : stats.Out)
      EXPECT_FALSE((c >= 0 && c < 0x20 && c != '\n') || c == 0x7f) << static_cast<int>(c) << "\n" << stats.Out;
    EXPECT_EQ(std::string::npos, stats.Out.find("\u009b")) << stats.Out;
  }
}

// The tool on a pseudo-terminal of its own, as a user runs it: the terminal is its controlling
// terminal and its standard input, output and error.
class TToolOnTerminal {
 public:
  TToolOnTerminal(const std::vector<std::string>& args, const std::string& settings) {
    std::vector<std::string> argv = {std::string(LGR47_BIN_DIR) + "/lgr47", "--settings-dir", settings};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    if (::openpty(&FMaster, &FSlave, nullptr, nullptr, nullptr) != 0) return;
    FPid = ::fork();
    if (FPid == 0) {
      ::close(FMaster);
      if (::login_tty(FSlave) == 0) ::execve(cargv[0], cargv.data(), cenv.data());
      ::_exit(127);
    }
    // The test keeps its own end of the terminal open, to read the settings the tool leaves.
  }
  ~TToolOnTerminal() {
    if (FPid > 0) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
    if (FMaster >= 0) ::close(FMaster);
    if (FSlave >= 0) ::close(FSlave);
  }
  TToolOnTerminal(const TToolOnTerminal&) = delete;
  TToolOnTerminal& operator=(const TToolOnTerminal&) = delete;

  bool Started() const { return FPid > 0; }

  /// Reads what the tool writes until text shows up (true) or 20 s pass (false).
  bool WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (FOutput.find(text) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
    }
    return true;
  }

  /// Types text on the terminal.
  void Type(const std::string& text) {
    ASSERT_EQ(::write(FMaster, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  /// Waits for the tool's end (reading what it still writes); its wait status, or -1 after 20 s.
  int WaitForExit() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      int status = 0;
      if (::waitpid(FPid, &status, WNOHANG) == FPid) {
        FPid = -1;
        return status;
      }
      if (std::chrono::steady_clock::now() > deadline) return -1;
      ReadSome(50);  // wakes at once on output; the exit itself gives no event on the terminal
    }
  }

  /// The terminal's settings now.
  termios Settings() const {
    termios t{};
    ::tcgetattr(FSlave, &t);
    return t;
  }

  pid_t Pid() const { return FPid; }
  const std::string& Output() const { return FOutput; }

 private:
  bool ReadSome(int timeoutMs) {
    pollfd p{FMaster, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return true;
    char buf[256];
    const ssize_t n = ::read(FMaster, buf, sizeof buf);
    if (n <= 0) return false;
    FOutput.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  int FMaster = -1, FSlave = -1;
  pid_t FPid = -1;
  std::string FOutput;
};

TEST_F(CliFiles, InterruptedPasswordPromptGivesTheTerminalItsEchoBack) {
  const fs::path settings = FDir / "SystemIni";
  fs::copy(kSettings, settings, fs::copy_options::recursive);
  struct Case {
    std::vector<std::string> args;
    std::string typed;   // lines typed before the prompt that is interrupted
    std::string prompt;  // the prompt the tool waits at
    int signal;          // SIGINT comes from Ctrl-C on the terminal, the others from kill
  };
  const std::vector<std::string> mfrOffsets = {"offsets", "--set", "0,0,0", "--manufacturer", "--port", "emu:C"};
  const Case cases[] = {
      {mfrOffsets, "", "Manufacturer password:", SIGINT},
      {mfrOffsets, "", "Manufacturer password:", SIGTERM},
      {mfrOffsets, "", "Manufacturer password:", SIGHUP},
      {{"set-mfr-password"}, "", "New manufacturer password:", SIGINT},
      {{"set-mfr-password"}, "S3cret\n", "Once more:", SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt + " " + ::strsignal(c.signal));
    TToolOnTerminal tool(c.args, settings.string());
    ASSERT_TRUE(tool.Started());
    if (!c.typed.empty()) {
      ASSERT_TRUE(tool.WaitFor("New manufacturer password:")) << tool.Output();
      tool.Type(c.typed);
    }
    ASSERT_TRUE(tool.WaitFor(c.prompt)) << tool.Output();
    // The prompt stands once the echo is off: what is typed now stays hidden.
    EXPECT_EQ(0u, tool.Settings().c_lflag & ECHO);
    if (c.signal == SIGINT)
      tool.Type("\x03");
    else
      ::kill(tool.Pid(), c.signal);
    const int status = tool.WaitForExit();
    ASSERT_NE(-1, status) << "still running\n" << tool.Output();
    // Ended by the signal, as an interrupted program ends (the shell shows 130 for Ctrl-C).
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    EXPECT_NE(0u, tool.Settings().c_lflag & ECHO);
  }
  EXPECT_EQ(Slurp(kSettings + "/sys.ini"), Slurp(settings / "sys.ini"));
}

TEST_F(CliFiles, PasswordTypedOnATerminalIsNotShownAndTheEchoComesBack) {
  const fs::path settings = FDir / "SystemIni";
  fs::copy(kSettings, settings, fs::copy_options::recursive);
  TToolOnTerminal tool({"set-mfr-password"}, settings.string());
  ASSERT_TRUE(tool.Started());
  ASSERT_TRUE(tool.WaitFor("New manufacturer password:")) << tool.Output();
  tool.Type("S3cret\n");
  ASSERT_TRUE(tool.WaitFor("Once more:")) << tool.Output();
  tool.Type("S3cret\n");
  const int status = tool.WaitForExit();
  ASSERT_NE(-1, status) << tool.Output();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << tool.Output();
  EXPECT_NE(std::string::npos, tool.Output().find("Manufacturer password changed.")) << tool.Output();
  EXPECT_EQ(std::string::npos, tool.Output().find("S3cret")) << tool.Output();
  EXPECT_NE(0u, tool.Settings().c_lflag & ECHO);
}

}  // namespace

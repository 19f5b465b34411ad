// The emulator's start-up: command line, generated records and CSV records.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "uEmuOptions.h"
#include "uEmuRecords.h"

namespace {

// Parses the text as if it were a file named f.csv, the name every error message must carry.
std::vector<TEmuRecord> Csv(const std::string& text) {
  std::istringstream in(text);
  return LoadEmuRecordsCsv(in, "f.csv");
}

TEST(EmuCsv, ReadsRecordsSkippingHeaderCommentsAndBlankLines) {
  // A byte order mark, CRLF endings, a header, a comment and a blank line come first; only the
  // three time lines become records.
  const auto r =
      Csv("\xEF\xBB\xBFtime,temperature,humidity,pressure\r\n"
          "# a comment\r\n"
          "\r\n"
          "2024-05-06 13:45:30, 27.1, 60.0, 1013.2\r\n"
          "2024-05-06 13:50:30,-20,45.55\n"
          "2024-05-06 13:55:30,-0.04\n");
  ASSERT_EQ(r.size(), 3u);
  // Values are stored in tenths: 27.1 gives 271 and 1013.2 gives 10132. 45.55 rounds to 456, a
  // missing humidity or pressure becomes 0, and -0.04 rounds to 0.
  EXPECT_EQ(r[0], (TEmuRecord{CivilToSeconds({2024, 5, 6, 13, 45, 30, 0}), 271, 600, 10132}));
  EXPECT_EQ(r[1], (TEmuRecord{CivilToSeconds({2024, 5, 6, 13, 50, 30, 0}), -200, 456, 0}));
  EXPECT_EQ(r[2].Temp, 0);
  EXPECT_EQ(r[2].Humidity, 0);
}

TEST(EmuCsv, RefusesABadLineNamingIt) {
  struct Case {
    const char* line;
    const char* says;
  } cases[] = {
      {"2024-05-06 13:45:30", "at least a temperature"},
      {"2024-05-06 13:45:30,1,2,3,4", "more than four fields"},
      {"2024-13-06 13:45:30,1", "is not a time"},
      {"06.05.2024 13:45,1", "is not a time"},
      {"1999-12-31 23:59:59,1", "year 1999"},
      {"2024-05-06 13:45:30,warm", "temperature \"warm\" is not a number"},
      {"2024-05-06 13:45:30,21.5x", "is not a number"},
      {"2024-05-06 13:45:30,,50", "temperature \"\" is not a number"},
      {"2024-05-06 13:45:30,3276.8", "outside"},
      {"2024-05-06 13:45:30,20,-1", "humidity -1 is outside"},
      {"2024-05-06 13:45:30,20,50,nan", "pressure \"nan\" is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    try {
      Csv(std::string("time,t\n2024-05-06 13:40:00,20\n") + c.line + "\n");
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      const std::string msg = e.what();
      EXPECT_TRUE(msg.starts_with("f.csv:3: ")) << msg;
      EXPECT_NE(msg.find(c.says), std::string::npos) << msg;
    }
  }
}

TEST(EmuCsv, MissingFileIsAClearError) {
  try {
    // The message must name the path that could not be opened.
    LoadEmuRecordsCsvFile("/nonexistent/records.csv");
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/records.csv"), std::string::npos);
  }
}

// Only a regular file of bounded size is read: a device or a named pipe would be read without end
// (or wait for a writer), a folder would read as no records, a huge file would fill the memory.
TEST(EmuCsv, OnlyABoundedRegularFileIsRead) {
  const std::string dir = ::testing::TempDir() + "emu_csv_kinds";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string pipe = dir + "/pipe.csv", huge = dir + "/huge.csv";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::ofstream(huge) << "2024-05-06 13:45:30,27.1\n";
  // One byte over the limit, so only the size check can refuse it.
  std::filesystem::resize_file(huge, kEmuMaxCsvBytes + 1);  // sparse: nothing is written
  struct Case {
    std::string path;
    const char* says;
  } cases[] = {{"/dev/zero", "not a regular file"},
               {pipe, "not a regular file"},
               {dir, "not a regular file"},
               {huge, "larger than"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      // Goes through --csv and BuildEmuState, so these are the checks the program runs at
      // start-up; each message must name both the path and the reason.
      BuildEmuState(ParseEmuOptions({"--csv", c.path}), 0);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find(c.path), std::string::npos) << msg;
      EXPECT_NE(msg.find(c.says), std::string::npos) << msg;
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(EmuCurve, GeneratedRecordsArePlausibleAndRepeatable) {
  const int64_t last = CivilToSeconds({2024, 5, 6, 12, 0, 0, 0});
  // Two days at 300 s is 288 records per day, 576 in all, with the last at noon on 6 May.
  const auto r = GenerateEmuRecords(2 * 288, 300, last, 2, 7);
  ASSERT_EQ(r.size(), 576u);
  EXPECT_EQ(r.back().Time, last);
  int16_t tMin = r[0].Temp, tMax = r[0].Temp;
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (i) {
      EXPECT_EQ(r[i].Time - r[i - 1].Time, 300);
    }
    // The bounds are in tenths: temperature 10.0 to 33.0, humidity 5.0 to 98.0, pressure 1000.0 to
    // 1026.0.
    EXPECT_GE(r[i].Temp, 100);
    EXPECT_LE(r[i].Temp, 330);
    EXPECT_GE(r[i].Humidity, 50);  // never 0, so every record has a dew point
    EXPECT_LE(r[i].Humidity, 980);
    EXPECT_GE(r[i].Pressure, 10000);
    EXPECT_LE(r[i].Pressure, 10260);
    tMin = std::min(tMin, r[i].Temp);
    tMax = std::max(tMax, r[i].Temp);
  }
  EXPECT_GT(tMax - tMin, 50);  // a real daily swing, not a flat line
  // The same seed repeats the series exactly; another seed changes it.
  EXPECT_EQ(GenerateEmuRecords(2 * 288, 300, last, 2, 7), r);
  EXPECT_NE(GenerateEmuRecords(2 * 288, 300, last, 2, 8), r);
  // Model 0 carries temperature only and model 1 adds humidity; the channels a model lacks stay 0.
  for (const auto& a : GenerateEmuRecords(10, 300, last, 0, 7)) {
    EXPECT_EQ(a.Humidity, 0);
    EXPECT_EQ(a.Pressure, 0);
  }
  for (const auto& b : GenerateEmuRecords(10, 300, last, 1, 7)) {
    EXPECT_GT(b.Humidity, 0);
    EXPECT_EQ(b.Pressure, 0);
  }
}

TEST(EmuOptions, ReadsTheCommandLine) {
  // Mixes both forms, --option value and --option=value, with the short -q for quiet.
  const TEmuOptions o = ParseEmuOptions({"--model",
                                         "B",
                                         "--name=Lab 7",
                                         "--serial",
                                         "0A0B0C0D",
                                         "--interval",
                                         "60",
                                         "--records",
                                         "65535",
                                         "--capacity=65535",
                                         "--start",
                                         "2024-05-06 13:45:30",
                                         "--seed",
                                         "9",
                                         "--pace",
                                         "--live",
                                         "-q",
                                         "--fault",
                                         "no-reply,first=1",
                                         "--fault",
                                         "truncate",
                                         "--link",
                                         "/tmp/x"});
  // B maps to 1; elsewhere A gives 0 and the default model C gives 2.
  EXPECT_EQ(o.Model, 1);
  EXPECT_EQ(o.Name, "Lab 7");
  EXPECT_EQ(o.Serial, (std::array<uint8_t, 4>{0x0A, 0x0B, 0x0C, 0x0D}));
  EXPECT_EQ(o.Interval, 60u);
  EXPECT_EQ(o.Records, 65535);
  EXPECT_EQ(o.Capacity, 65535);
  EXPECT_EQ(o.Start, CivilToSeconds({2024, 5, 6, 13, 45, 30, 0}));
  EXPECT_EQ(o.Seed, 9u);
  EXPECT_TRUE(o.Pace && o.Live && o.Quiet);
  // Each --fault adds one entry, in command-line order.
  ASSERT_EQ(o.Faults.size(), 2u);
  EXPECT_EQ(o.Faults[1].Kind, TEmuFaultKind::Truncate);
  EXPECT_EQ(o.Link, "/tmp/x");
}

TEST(EmuOptions, RefusesBadArguments) {
  // Each case breaks one rule: an unknown model letter, a missing value, an eleven-character or
  // Chinese name, a serial not of eight hex digits, interval 0 or 86401, records 65536 or -1,
  // capacity 0, an impossible or too early start, an unknown fault, a value given to a plain flag,
  // an unknown option, or an empty CSV path.
  const std::vector<std::vector<std::string>> cases = {
      {"--model", "D"},
      {"--model"},
      {"--name", "ELEVENCHARS"},
      {"--name", "温度"},
      {"--serial", "1234567"},
      {"--serial", "1234567G"},
      {"--interval", "0"},
      {"--interval", "86401"},
      {"--records", "65536"},
      {"--records", "-1"},
      {"--capacity", "0"},
      {"--start", "2024-02-30 00:00:00"},
      {"--start", "1999-01-01"},
      {"--fault", "nope"},
      {"--pace=yes"},
      {"--frobnicate"},
      {"--csv", ""},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    EXPECT_THROW(ParseEmuOptions(args), std::invalid_argument);
  }
}

TEST(EmuOptions, HelpExplainsTheKeptOffset) {
  // The help must mention 100 and say that it keeps that channel's offset unchanged.
  EXPECT_NE(EmuHelpText().find("100"), std::string::npos);
  EXPECT_NE(EmuHelpText().find("keeps that channel's offset unchanged"), std::string::npos);
}

TEST(EmuStartState, RecordsEndAtTheStartAndFitTheCapacity) {
  const int64_t host = CivilToSeconds({2026, 1, 1, 0, 0, 0, 0});
  TEmuOptions o =
      ParseEmuOptions({"--model", "A", "--records", "20000", "--interval", "60", "--start", "2024-05-06 13:45:30"});
  const TEmuState s = BuildEmuState(o, host);
  EXPECT_EQ(s.Model, 0);
  EXPECT_EQ(EmuNameText(s.Name), "LGR47-A");
  EXPECT_EQ(s.Records.size(), 20000u);
  EXPECT_EQ(s.Capacity, 20000);  // grown to hold the records
  // The last record falls on the whole minute at or before the 13:45:30 start.
  EXPECT_EQ(s.Records.back().Time, CivilToSeconds({2024, 5, 6, 13, 45, 0, 0}));
  // The offset makes the device clock read the --start time while the host's clock reads host.
  EXPECT_EQ(s.ClockOffset, CivilToSeconds({2024, 5, 6, 13, 45, 30, 0}) - host);
  o.Capacity = 100;
  // An explicit capacity of 100 is too small for 20000 records and is refused rather than grown.
  EXPECT_THROW(BuildEmuState(o, host), std::runtime_error);
  // 65535 daily records ending at the start reach back about 179 years, far before 1999, a year
  // the start and CSV checks already refuse.
  const TEmuOptions tooOld = ParseEmuOptions({"--records", "65535", "--interval", "86400"});
  EXPECT_THROW(BuildEmuState(tooOld, host), std::runtime_error);
}

TEST(EmuStartState, CsvRecordsKeepOnlyTheModelsChannels) {
  const std::string path = ::testing::TempDir() + "emu_records.csv";
  // Model B keeps the humidity, 60.0 stored as 600, and drops the pressure.
  std::ofstream(path) << "2024-05-06 13:45:30,27.1,60.0,1013.2\n2024-05-06 13:50:30,27.3,59.0,1013.0\n";
  const TEmuState s = BuildEmuState(ParseEmuOptions({"--model", "B", "--csv", path}), 0);
  ASSERT_EQ(s.Records.size(), 2u);
  EXPECT_EQ(s.Records[0].Humidity, 600);
  EXPECT_EQ(s.Records[0].Pressure, 0);
  // ofstream truncates the file, which now holds a second line that is not a record, so the load
  // must fail.
  std::ofstream(path) << "2024-05-06 13:45:30,27.1\nbroken\n";
  EXPECT_THROW(BuildEmuState(ParseEmuOptions({"--csv", path}), 0), std::runtime_error);
}

}  // namespace

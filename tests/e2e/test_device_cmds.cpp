// The lgr47 tool's device commands against lgr47-emu over a real pseudo-terminal.

#include <QJsonArray>
#include <QRegularExpression>

#include "E2eTool.h"
#include "uDateTime.h"
#include "uHistoryFile.h"

namespace e2e {
namespace {

// End-to-end tests of the lgr47 tool's device commands, each run as a real process against
// lgr47-emu over a pseudo-terminal or against an in-process emulated port. Every test starts an
// emulator with chosen options through the ToolTest fixture, runs the tool with Device or Tool,
// and then checks the exit code, the `<key>` message texts on stderr, and the logger's new state
// read back with `info --json` or `offsets --json`. Exit code 0 means success, 1 a refused or
// failed device exchange, 2 a usage or range error, and 3 an output-file problem. Has is a plain
// substring test used for every output check.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(ToolTest, InfoPrintsTheDeviceInformation) {
  StartEmu({"--model", "B", "--name", "LAB1", "--serial", "12345678", "--interval", "60", "--records", "100",
            "--capacity", "16000", "--start", "2024-05-06 13:45:30"});
  const QJsonObject o = Json({"info", "--json"});
  for (const char* key :
       {"UserName", "Model", "IdSerial", "LogInterval", "LogCount", "LogCapacity", "FlashTime", "RecordMode",
        "StartMode", "DelayTime", "Ch1High", "Ch1Low", "Ch2High", "Ch2Low", "DeviceTime"})
    EXPECT_TRUE(o.contains(key)) << key;
  EXPECT_EQ(o["UserName"].toString(), "LAB1");
  EXPECT_EQ(o["Model"].toInt(), 1);
  EXPECT_EQ(o["IdSerial"].toString(), "12345678");
  EXPECT_EQ(o["LogInterval"].toInt(), 60);
  EXPECT_EQ(o["LogCount"].toInt(), 100);
  EXPECT_EQ(o["LogCapacity"].toInt(), 16000);
  // The emulator's clock keeps running after it starts at 13:45:30, so only the prefix up to the
  // tens of minutes is compared.
  EXPECT_TRUE(o["DeviceTime"].toString().startsWith("2024-05-06 13:4")) << o["DeviceTime"].toString().toStdString();

  const TRunResult text = Device({"info"});
  EXPECT_EQ(text.ExitCode, 0) << text.Err;
  EXPECT_TRUE(Has(text.Out, "LAB1")) << text.Out;
  EXPECT_TRUE(Has(text.Out, "12345678")) << text.Out;
  // The text names each field as configure's options do, with its unit.
  for (const char* line :
       {"name         LAB1\n", "model        B (1)\n", "interval     60 s\n", "records      100 of 16000\n",
        "start-mode   0 (without delay)\n", "t-high       ", "h-low        ", "clock        2024-05-06 13:4"})
    EXPECT_TRUE(Has(text.Out, line)) << line << "\n" << text.Out;
  EXPECT_TRUE(Has(text.Out, " °C\n") && Has(text.Out, " %RH\n")) << text.Out;
}

TEST_F(ToolTest, DownloadWritesTheHistoryFileAsSavedRightAfterTheDownload) {
  StartEmu({"--model", "C", "--name", "LAB1", "--records", "300", "--interval", "60"});
  const fs::path log = FDir / "out.log";
  const TRunResult r = Device({"download", "-o", log.string()});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(Has(r.Err, "<DownLoadStartHint>")) << r.Err;
  // The last byte count shown is 8 bytes plus 12 per record plus 2; for 300 records that is 3610.
  EXPECT_TRUE(Has(r.Err, "<DownLoadCount> " + std::to_string(8 + 12 * 300 + 2))) << r.Err;  // last count shown
  EXPECT_TRUE(Has(r.Err, "<Analysis> 300")) << r.Err;
  // The record as the history file format has it, then the trip block.
  TAnalyRec rec;
  THistoryFileExtra extra;
  // 1033 is the same language code that the fixture's sys.ini sets.
  ASSERT_TRUE(LoadHistoryFile(log.string(), rec, 1033, &extra));
  ASSERT_EQ(extra.Trip.Status, TTripBlockStatus::Read);
  // What precedes the trip block is 196 bytes plus 48 per record, so 14596 bytes for 300 records.
  EXPECT_EQ(fs::file_size(log) - extra.Trip.Used, 196u + 48u * 300u);
  ASSERT_TRUE(rec.Trip);
  EXPECT_EQ(rec.Trip->UserName, "LAB1");
  EXPECT_EQ(rec.Trip->LogInterval, 60);
  EXPECT_EQ(rec.Trip->Model, 2);
  EXPECT_TRUE(rec.Trip->DownloadedAt && rec.Trip->ClockDifferenceSeconds);
  // The clock difference is recorded at download time and is only expected to be near zero, within
  // 5 seconds.
  EXPECT_LE(std::abs(*rec.Trip->ClockDifferenceSeconds), 5.0);
  ASSERT_EQ(rec.Values.size(), 300u);
  EXPECT_EQ(rec.Count, 300);
  EXPECT_EQ(rec.Model, 2);
  EXPECT_EQ(rec.DeviceName, "LAB1");
  // The stored name is the device name, an 8-digit group and a 6-digit group, for example
  // LAB1_20240506_134530.log.
  EXPECT_TRUE(QRegularExpression("^LAB1_\\d{8}_\\d{6}\\.log$").match(QString::fromStdString(rec.FileName)).hasMatch())
      << rec.FileName;
  EXPECT_EQ(rec.FirstTime, rec.Values.front().DateTime);
  EXPECT_EQ(rec.LastTime, rec.Values.back().DateTime);
  // DateTime values count days, so one 60-second interval is 60/86400, about 0.000694.
  EXPECT_NEAR(rec.Values[1].DateTime - rec.Values[0].DateTime, 60.0 / 86400.0, 1e-6);
  // Statistics as the chart computes them: over every record, from values cut to tenths.
  double maxT = -1e9, minT = 1e9;
  for (const auto& v : rec.Values) maxT = std::max(maxT, v.TempC), minT = std::min(minT, v.TempC);
  // The tolerance of 0.051 allows for the statistics being taken from values cut to tenths, not
  // from the raw values.
  EXPECT_NEAR(rec.Stats[0], maxT, 0.051);
  EXPECT_NEAR(rec.Stats[1], minT, 0.051);
  EXPECT_GT(rec.Stats[6], 700.0);  // pressure of a model C logger

  // The record grid export: header, one row per record, the spare row.
  const fs::path csv = FDir / "out.csv";
  const TRunResult c = Device({"download", "-o", csv.string()});
  ASSERT_EQ(c.ExitCode, 0) << c.Err;
  // 302 lines are one header, 300 record rows and the spare row; the .txt export below has the
  // same count.
  EXPECT_EQ(LineCount(ReadFile(csv)), 302u);
  const fs::path txt = FDir / "out.txt";
  ASSERT_EQ(Device({"download", "-o", txt.string()}).ExitCode, 0);
  EXPECT_EQ(LineCount(ReadFile(txt)), 302u);
}

TEST_F(ToolTest, DownloadRefusesAnExistingFileBeforeTalkingToTheLogger) {
  StartEmu({"--records", "10"});
  const fs::path log = FDir / "taken.log";
  WriteFile(log, "keep me");
  // The file already exists, so the tool exits with 3 before sending anything; the missing start
  // hint shows the logger was never asked.
  const TRunResult r = Device({"download", "-o", log.string()});
  EXPECT_EQ(r.ExitCode, 3) << r.Err;
  EXPECT_EQ(ReadFile(log), "keep me");
  EXPECT_FALSE(Has(r.Err, "<DownLoadStartHint>")) << r.Err;

  const TRunResult bad = Device({"download", "-o", (FDir / "out.dat").string()});
  // An unsupported extension and a missing -o are usage errors (exit 2); a folder that does not
  // exist is a file error (exit 3).
  EXPECT_EQ(bad.ExitCode, 2) << bad.Err;
  EXPECT_EQ(Device({"download"}).ExitCode, 2);
  const TRunResult noDir = Device({"download", "-o", (FDir / "missing" / "out.log").string()});
  EXPECT_EQ(noDir.ExitCode, 3) << noDir.Err;
}

TEST_F(ToolTest, DownloadOfAnEmptyLoggerWritesNothing) {
  StartEmu({"--records", "0"});
  const fs::path log = FDir / "empty.log";
  const TRunResult r = Device({"download", "-o", log.string()});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(Has(r.Err, "<Analysis> 0")) << r.Err;
  // With zero records the run still succeeds, but no file is created.
  EXPECT_FALSE(fs::exists(log));
}

TEST_F(ToolTest, SetClockSetsTheLoggerToTheComputersTime) {
  StartEmu({"--start", "2001-02-03 04:05:06"});
  const TRunResult r = Device({"set-clock"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(Has(r.Err, "<SynChroTime>")) << r.Err;
  const QString shown = Json({"info", "--json"})["DeviceTime"].toString();
  const auto deviceTime = ParseDateTime(shown.toStdString());
  ASSERT_TRUE(deviceTime.has_value()) << shown.toStdString();
  const auto now = EncodeDateTime(LocalNow());
  // The allowed drift is 30 seconds, expressed in days because DateTime values count days.
  EXPECT_NEAR(*deviceTime, *now, 30.0 / 86400.0) << shown.toStdString();
}

TEST_F(ToolTest, ConfigureWritesTheGivenParametersAndKeepsTheOthers) {
  StartEmu({"--model", "B", "--name", "OLD", "--interval", "300"});
  const TRunResult r = Device({"configure", "--name", "NEW1", "--interval", "86400", "--record-mode", "1",
                               "--start-mode", "1", "--delay", "604800", "--t-high", "80", "--t-low", "-40"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(Has(r.Err, "<CmdOk>")) << r.Err;
  QJsonObject o = Json({"info", "--json"});
  EXPECT_EQ(o["UserName"].toString(), "NEW1");
  EXPECT_EQ(o["LogInterval"].toInt(), 86400);
  EXPECT_EQ(o["RecordMode"].toInt(), 1);
  EXPECT_EQ(o["StartMode"].toInt(), 1);
  EXPECT_EQ(o["DelayTime"].toInt(), 604800);
  EXPECT_EQ(o["Ch1High"].toInt(), 80);
  EXPECT_EQ(o["Ch1Low"].toInt(), -40);
  // Ch2High and Ch2Low were not given, so they keep the 80 and 20 the emulator started with.
  EXPECT_EQ(o["Ch2High"].toInt(), 80);  // not given: kept
  EXPECT_EQ(o["Ch2Low"].toInt(), 20);

  ASSERT_EQ(Device({"configure", "--h-high", "100", "--h-low", "0"}).ExitCode, 0);
  o = Json({"info", "--json"});
  EXPECT_EQ(o["Ch2High"].toInt(), 100);
  EXPECT_EQ(o["Ch2Low"].toInt(), 0);
  // The name set by the first configure survives a second configure that changes only the humidity
  // limits.
  EXPECT_EQ(o["UserName"].toString(), "NEW1");
}

TEST_F(ToolTest, ConfigureRefusesWhatTheSetupChecksRefuse) {
  StartEmu({"--model", "A", "--interval", "300"});
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--interval", "86401"}, "<logIntervalHint>"},
      {{"--interval", "0"}, "<logIntervalHint>"},
      {{"--delay", "604801"}, "<delayHint>"},
      {{"--t-high", "30", "--t-low", "30"}, "<tempRang>"},
      // A model A logger has no humidity, but its thresholds are checked all the same; the
      // temperature is checked first.
      {{"--t-low", "-41", "--h-low", "90"}, "<tempRang>"},
      {{"--h-high", "50", "--h-low", "50"}, "<humiRang>"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"configure"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const TRunResult r = Device(args);
    // Each range error exits 2 with its own message and without CmdOk.
    EXPECT_EQ(r.ExitCode, 2) << c.message << r.Err;
    EXPECT_TRUE(Has(r.Err, c.message)) << c.message << r.Err;
    EXPECT_FALSE(Has(r.Err, "<CmdOk>")) << r.Err;
  }
  // The interval is still 300, so none of the refused runs changed the logger.
  EXPECT_EQ(Json({"info", "--json"})["LogInterval"].toInt(), 300);

  // What the dialog would not even let one type is a usage error, found before connecting.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"configure", "--interval", "12a"},
                                             {"configure", "--name", "TWO WORDS"},
                                             {"configure", "--name", "ELEVENCHARS"},
                                             {"configure", "--record-mode", "2"},
                                             {"configure", "--t-high"},
                                             {"configure", "--colour", "red"}}) {
    const TRunResult r = Device(args);
    // These arguments fail to parse: a non-number, a space or 11 characters in the name, an
    // out-of-set mode, a missing value, an unknown option.
    EXPECT_EQ(r.ExitCode, 2) << args[1] << r.Err;
  }
}

TEST_F(ToolTest, OffsetsAreReadAndWritten) {
  StartEmu({"--model", "C"});
  QJsonObject o = Json({"offsets", "--json"});
  for (const char* key : {"CurTemp", "CurHumidity", "CurPressure", "UserTOffset", "UserHOffset", "UserPOffset",
                          "MfrTOffset", "MfrHOffset", "MfrPOffset"})
    EXPECT_TRUE(o.contains(key)) << key;

  // The three comma-separated fields are the temperature, humidity and pressure offsets, in that
  // order.
  TRunResult r = Device({"offsets", "--set", "1.5,-0.5,6"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(Has(r.Err, "<offSetOk>")) << r.Err;
  o = Json({"offsets", "--json"});
  EXPECT_DOUBLE_EQ(o["UserTOffset"].toDouble(), 1.5);
  EXPECT_DOUBLE_EQ(o["UserHOffset"].toDouble(), -0.5);
  EXPECT_DOUBLE_EQ(o["UserPOffset"].toDouble(), 6.0);

  // An empty field is sent as 10.0, which leaves that channel's offset as it was; two decimals are cut.
  ASSERT_EQ(Device({"offsets", "--set", "-1.25,,"}).ExitCode, 0);
  o = Json({"offsets", "--json"});
  // -1.25 is cut to -1.2 and not rounded; the two empty fields leave -0.5 and 6 in place.
  EXPECT_DOUBLE_EQ(o["UserTOffset"].toDouble(), -1.2);
  EXPECT_DOUBLE_EQ(o["UserHOffset"].toDouble(), -0.5);
  EXPECT_DOUBLE_EQ(o["UserPOffset"].toDouble(), 6.0);

  r = Device({"offsets", "--set", "6.1,0,0"});
  // 6.0 was accepted above, but 6.1 is refused with offSetValueError.
  EXPECT_EQ(r.ExitCode, 2) << r.Err;
  EXPECT_TRUE(Has(r.Err, "<offSetValueError>")) << r.Err;
  // Two fields, non-numeric fields or four fields are all usage errors, and the read-back just
  // after shows nothing changed.
  for (const char* bad : {"1,2", "a,b,c", "1,2,3,4"}) EXPECT_EQ(Device({"offsets", "--set", bad}).ExitCode, 2) << bad;
  EXPECT_DOUBLE_EQ(Json({"offsets", "--json"})["UserTOffset"].toDouble(), -1.2);

  const TRunResult text = Device({"offsets"});
  EXPECT_EQ(text.ExitCode, 0) << text.Err;
  EXPECT_TRUE(Has(text.Out, "-1.2")) << text.Out;
}

TEST_F(ToolTest, ManufacturerOffsetsNeedTheManufacturerPassword) {
  StartEmu({"--model", "C"});
  TRunResult r = Device({"offsets", "--set", "0.3,0.7,-2", "--manufacturer"}, "nope\n");
  // A wrong password and an empty stdin both end with exit 1 and leave the manufacturer offsets at
  // 0.
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  EXPECT_TRUE(Has(r.Err, "密码错误！")) << r.Err;
  r = Device({"offsets", "--set", "0.3,0.7,-2", "--manufacturer"}, "");
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  QJsonObject o = Json({"offsets", "--json"});
  EXPECT_DOUBLE_EQ(o["MfrTOffset"].toDouble(), 0.0);

  r = Device({"offsets", "--set", "0.3,0.7,-2", "--manufacturer"}, "WeXa\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(Has(r.Err, "<offSetOk>")) << r.Err;
  // The typed password must not be echoed on stdout or stderr.
  EXPECT_FALSE(Has(r.Err + r.Out, "WeXa"));
  o = Json({"offsets", "--json"});
  EXPECT_DOUBLE_EQ(o["MfrTOffset"].toDouble(), 0.3);
  EXPECT_DOUBLE_EQ(o["MfrHOffset"].toDouble(), 0.7);
  EXPECT_DOUBLE_EQ(o["MfrPOffset"].toDouble(), -2.0);
  // Setting the manufacturer offsets does not touch the user offsets.
  EXPECT_DOUBLE_EQ(o["UserTOffset"].toDouble(), 0.0);
}

TEST_F(ToolTest, NewManufacturerPasswordReplacesTheDefault) {
  StartEmu({"--model", "A"});
  EXPECT_EQ(Tool({"set-mfr-password"}, "").ExitCode, 2);  // an empty password could never be typed
  const TRunResult r = Tool({"set-mfr-password"}, "S3cret\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // No regular file under the settings folder may hold the new password as plain text.
  for (const auto& entry : fs::recursive_directory_iterator(FSettings)) {
    if (entry.is_regular_file()) {
      EXPECT_FALSE(Has(ReadFile(entry.path()), "S3cret")) << entry.path();
    }
  }
  // The old default is now refused, while the new password typed in a different letter case is
  // accepted, so the comparison ignores case.
  EXPECT_EQ(Device({"offsets", "--set", "1,0,0", "--manufacturer"}, "wexa\n").ExitCode, 1);
  EXPECT_EQ(Device({"offsets", "--set", "1,0,0", "--manufacturer"}, "s3CRET\n").ExitCode, 0);
}

TEST_F(ToolTest, ClearAsksFirst) {
  StartEmu({"--records", "50"});
  TRunResult r = Device({"clear"});
  // Without --yes the tool prints the question, exits 1 and leaves all 50 records in place.
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  EXPECT_TRUE(Has(r.Err, "<deleteQry>")) << r.Err;
  EXPECT_EQ(Json({"info", "--json"})["LogCount"].toInt(), 50);

  r = Device({"clear", "--yes"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(Has(r.Err, "<DeleteDataOk>")) << r.Err;
  EXPECT_EQ(Json({"info", "--json"})["LogCount"].toInt(), 0);
}

TEST_F(ToolTest, RestoreDefaultsAsksFirstAndReconnects) {
  StartEmu({"--model", "B", "--name", "CUSTOM", "--interval", "60"});
  TRunResult r = Device({"restore-defaults"});
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  EXPECT_TRUE(Has(r.Err, "<restoryfact>")) << r.Err;
  EXPECT_EQ(Json({"info", "--json"})["UserName"].toString(), "CUSTOM");

  r = Device({"restore-defaults", "--yes"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(Has(r.Err, "<CmdOk>")) << r.Err;
  // After the reset the name differs from CUSTOM; the test asserts no particular default.
  EXPECT_NE(Json({"info", "--json"})["UserName"].toString(), "CUSTOM");
}

TEST_F(ToolTest, ThePortComesFromTheBridgeList) {
  const std::string port = StartEmu({"--name", "BRIDGED"});
  // Without --port the only bridge is used.
  TRunResult r = Tool({"info"}, {}, {{"LGR47_BRIDGES", port}});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(Has(r.Out, "BRIDGED")) << r.Out;

  r = Tool({"info"}, {}, {{"LGR47_BRIDGES", ""}});
  // An empty list leaves no port to use, which gives devNotExist and exit 1.
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  EXPECT_TRUE(Has(r.Err, "<devNotExist>")) << r.Err;

  const std::string other = (FDir / "other.tty").string();
  r = Tool({"info"}, {}, {{"LGR47_BRIDGES", port + ":" + other}});
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  // With two entries and no --port the tool refuses to pick one and names both ports in the error.
  EXPECT_TRUE(Has(r.Err, port) && Has(r.Err, other)) << r.Err;

  r = Tool({"info", "--port", (FDir / "no-such-port").string()});
  EXPECT_EQ(r.ExitCode, 1) << r.Err;

  // A relative path names a file here, not one in /dev.
  r = Tool({"info", "--port", fs::relative(port).string()});
  // The relative form of the link path must resolve against the current folder.
  EXPECT_EQ(r.ExitCode, 0) << fs::relative(port) << r.Err;

  r = Tool({"ports"}, {}, {{"LGR47_BRIDGES", port + ":" + other}});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  // Each listed port is printed as path, tab, 0000:0000, tab, newline.
  EXPECT_TRUE(Has(r.Out, port + "\t0000:0000\t\n" + other + "\t0000:0000\t\n")) << r.Out;
}

// An emulated logger inside the tool: no pseudo-terminal, no emulator process.
TEST_F(ToolTest, AnEmulatedLoggerAnswersWithoutAPseudoTerminal) {
  // A port of the form emu:MODEL,key=value runs the emulated logger inside the tool itself.
  TRunResult r = Tool({"info", "--json", "--port", "emu:B,name=INPROC,records=120"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(Has(r.Out, "\"INPROC\"")) << r.Out;
  EXPECT_TRUE(Has(r.Out, "\"LogCount\": 120")) << r.Out;

  const fs::path log = FDir / "inproc.log";
  // The emu: form also works as a bridge-list entry, and a download from it loads as an ordinary
  // history file.
  r = Tool({"download", "-o", log.string()}, {}, {{"LGR47_BRIDGES", "emu:C,records=50"}});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  TAnalyRec rec;
  ASSERT_TRUE(LoadHistoryFile(log.string(), rec, 1033));
  EXPECT_EQ(rec.Values.size(), 50u);
  EXPECT_EQ(rec.Model, 2);

  r = Tool({"info", "--port", "emu:X"});
  // An unknown model letter in an emu: port makes the run fail with exit 1.
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
}

}  // namespace
}  // namespace e2e

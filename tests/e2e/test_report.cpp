// lgr47 report on history files downloaded from lgr47-emu with known values: the JSON's figures,
// the PDF's words in two languages, and the settings a file keeps.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

#include "E2eTool.h"

namespace e2e {
namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class ReportTest : public ToolTest {
 protected:
  // Downloads a logger of model A holding temperatures, one every `seconds` from 2025-03-01 08:00.
  fs::path Download(const std::vector<double>& temps, int seconds, const std::string& name = "trip.log") {
    std::string csv = "# time,temperature\n";
    for (std::size_t i = 0; i < temps.size(); ++i) {
      const long t = 8 * 3600 + static_cast<long>(i) * seconds;
      char line[64];
      std::snprintf(line, sizeof line, "2025-03-%02ld %02ld:%02ld:%02ld,%.1f\n", 1 + t / 86400, (t / 3600) % 24,
                    (t / 60) % 60, t % 60, temps[i]);
      csv += line;
    }
    const fs::path file = FDir.Path() / (name + ".csv");
    WriteFile(file, csv);
    StartEmu({"--model", "A", "--serial", "00C0FFEE", "--interval", std::to_string(seconds), "--csv", file.string()});
    const fs::path log = FDir.Path() / name;
    const TRunResult r = Device({"download", "-o", log.string()});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    return log;
  }

  QJsonObject ReportJson(std::vector<std::string> args) {
    args.insert(args.begin(), "report");
    args.push_back("--json");
    const TRunResult r = Tool(args);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.Out)).object();
  }

  std::string PdfText(const fs::path& pdf) {
    const fs::path txt = pdf.string() + ".txt";
    const std::string command = "pdftotext -layout '" + pdf.string() + "' '" + txt.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return ReadFile(txt);
  }
};

// The example: every 5 min 5 9 9 5 9 9 9 5 °C, high limit 8 °C.
TEST_F(ReportTest, ExcursionsAndAlarmOfAKnownSeries) {
  const fs::path log = Download({5, 9, 9, 5, 9, 9, 9, 5}, 300);
  QJsonObject o = ReportJson({log.string(), "--t-high", "8", "--delay", "15"});
  EXPECT_EQ(o["alarm"].toObject()["status"].toString(), "ALARM");
  EXPECT_EQ(o["logger"].toObject()["serial"].toString(), "00C0FFEE");
  EXPECT_EQ(o["recording"].toObject()["records"].toInt(), 8);
  EXPECT_EQ(o["recording"].toObject()["intervalSeconds"].toDouble(), 300);
  const QJsonArray limits = o["limits"].toArray();
  // The logger's own low limit comes along with the high one given here.
  QJsonObject high;
  for (const auto& l : limits)
    if (l.toObject()["kind"] == "high") high = l.toObject();
  EXPECT_EQ(high["value"].toDouble(), 8);
  EXPECT_EQ(high["excursions"].toInt(), 2);
  EXPECT_EQ(high["minutesBeyond"].toDouble(), 25);
  EXPECT_EQ(high["degreeMinutes"].toDouble(), 25);
  EXPECT_EQ(high["firstBeyond"].toString(), "2025-03-01T08:05:00");
  EXPECT_EQ(high["longest"].toObject()["start"].toString(), "2025-03-01T08:20:00");
  EXPECT_EQ(high["longest"].toObject()["minutes"].toDouble(), 15);
  EXPECT_EQ(high["alarmTime"].toString(), "2025-03-01T08:30:00");  // the 7th record

  o = ReportJson({log.string(), "--t-high", "8", "--delay", "20", "--cumulative"});
  for (const auto& l : o["limits"].toArray()) {
    if (l.toObject()["kind"] == "high") {
      EXPECT_EQ(l.toObject()["alarmTime"].toString(), "2025-03-01T08:25:00");
    }
  }
  // A delay no excursion reaches: no alarm.
  o = ReportJson({log.string(), "--t-high", "8", "--t-low", "0", "--delay", "16"});
  EXPECT_EQ(o["alarm"].toObject()["status"].toString(), "OK");
}

// 2 h at 20 °C, 4 h at 2 °C, 1 h at 25 °C, one record a minute: MKT 15.68 °C.
// Limits written to the logger decide the report of the next download, its set and its auto-saved
// copy: 40/-10 say OK for 5 and 9 °C, 8/2 written just before say ALARM.
TEST_F(ReportTest, LimitsWrittenBeforeADownloadDecideItsVerdict) {
  const fs::path before = Download({5, 9, 9, 5}, 300, "before.log");
  EXPECT_EQ(ReportJson({before.string()})["alarm"].toObject()["status"].toString(), "OK");
  const TRunResult w = Device({"configure", "--t-high", "8", "--t-low", "2"});
  ASSERT_EQ(w.ExitCode, 0) << w.Err;
  const fs::path after = FDir.Path() / "after.log";
  const TRunResult r = Device({"download", "-o", after.string()});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const QJsonObject o = ReportJson({after.string()});
  EXPECT_EQ(o["alarm"].toObject()["status"].toString(), "ALARM");
  for (const auto& l : o["limits"].toArray()) {
    if (l.toObject()["kind"] == "high") {
      EXPECT_EQ(l.toObject()["value"].toDouble(), 8);
    }
  }
}

TEST_F(ReportTest, MeanKineticTemperatureOfAKnownSeries) {
  std::vector<double> temps;
  temps.insert(temps.end(), 120, 20.0);
  temps.insert(temps.end(), 240, 2.0);
  temps.insert(temps.end(), 60, 25.0);
  const fs::path log = Download(temps, 60);
  QJsonObject o = ReportJson({log.string()});
  EXPECT_NEAR(o["mkt"].toObject()["celsius"].toDouble(), 15.678, 0.002);
  EXPECT_EQ(o["mkt"].toObject()["coverage"].toDouble(), 1.0);
  EXPECT_NEAR(o["statistics"].toObject()["temperature"].toObject()["timeWeightedAverage"].toDouble(), 4380.0 / 420,
              0.001);
  EXPECT_EQ(o["statistics"].toObject()["temperature"].toObject()["maxTime"].toString(), "2025-03-01T14:00:00");
  EXPECT_TRUE(o["statistics"].toObject()["humidity"].isNull());  // model A
  // A larger ΔH weighs the warm hour more; the span of the query limits the records.
  EXPECT_GT(ReportJson({log.string(), "--dh", "100"})["mkt"].toObject()["celsius"].toDouble(), 15.7);
  o = ReportJson({log.string(), "--from", "2025-03-01 10:00:00", "--to", "2025-03-01 13:59:00"});
  EXPECT_EQ(o["recording"].toObject()["records"].toInt(), 240);
  EXPECT_NEAR(o["mkt"].toObject()["celsius"].toDouble(), 2.0, 1e-6);
}

TEST_F(ReportTest, PdfInTwoLanguages) {
  const fs::path log = Download({5, 9, 9, 5, 9, 9, 9, 5}, 300);
  const struct {
    const char* Lang;
    std::vector<std::string> Words;
  } cases[] = {
      {"1033",
       {"Trip report", "ALARM", "Mean kinetic temperature", "00C0FFEE", "Configuration at download", "Alarm limits",
        "Temperature > 8 °C", "2025-03-01 08:30:00", "Records beyond a limit", "Page 1 of", "Reviewed and approved"}},
      {"2052",
       {"行程报告", "报警", "平均动力学温度", "00C0FFEE", "下载时的配置", "报警限值", "温度 > 8 °C", "超限记录",
        "第 1 页", "审核批准"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Lang);
    const fs::path pdf = FDir.Path() / (std::string("report_") + c.Lang + ".pdf");
    const TRunResult r = Tool({"report", log.string(), "-o", pdf.string(), "--t-high", "8", "--delay", "15",
                               "--records", "beyond", "--lang", c.Lang});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string text = PdfText(pdf);
    for (const std::string& w : c.Words) EXPECT_TRUE(Has(text, w)) << w << "\n" << text;
    // An existing report is never replaced.
    EXPECT_NE(Tool({"report", log.string(), "-o", pdf.string()}).ExitCode, 0);
  }
}

// A span that holds no record is no OK: nothing is reported, and the exit code says so.
TEST_F(ReportTest, AnEmptySpanIsNoVerdict) {
  const fs::path log = Download({5, 6}, 300);
  const TRunResult r = Tool({"report", log.string(), "--from", "2001-01-01 00:00:00", "--to", "2001-01-02 00:00:00"});
  EXPECT_EQ(r.ExitCode, 1) << r.Out << r.Err;
  EXPECT_TRUE(Has(r.Err, "no records of known time in the span")) << r.Err;
  EXPECT_FALSE(Has(r.Out, "OK")) << r.Out;
}

TEST_F(ReportTest, UsageErrors) {
  const fs::path log = Download({5, 6}, 300);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"report"},
        {"report", log.string(), "--dh", "20"},
        {"report", log.string(), "--t-high", "hot"},
        {"report", log.string(), "-o", "x.txt"},
        {"report", log.string(), "--records", "some"},
        {"report", log.string(), "--delay", "-1"},
        {"report", log.string(), "--delay", "1e20"},
        {"report", log.string(), "--delay", "100001"},
        {"report", log.string(), "--t-high", "2", "--t-low", "8"},
        {"report", log.string(), "--from", "2030-01-02 00:00:00", "--to", "2030-01-01 00:00:00"}})
    EXPECT_EQ(Tool(args).ExitCode, 2) << args.back();
}

}  // namespace
}  // namespace e2e

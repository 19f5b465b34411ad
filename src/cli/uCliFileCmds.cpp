#include "uCliFileCmds.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <limits>
#include <optional>

#include "uChartTitles.h"
#include "uCliEvidenceCmds.h"
#include "uCliOutput.h"
#include "uCliRecordFiles.h"
#include "uDateTime.h"
#include "uFileAccess.h"
#include "uHistoryFile.h"
#include "uLangIniObj.h"
#include "uLoggerModel.h"
#include "uOpenHistoryFile.h"

namespace {

// ------------------------------------------------------------------------------------------------
// Arguments

const TCliOption kOutputOption = {{"o", "output"}, "FILE", "The output file: .csv or .txt."};
const TCliOption kFromOption = {
    {"from"}, "TIME", "Only the measurements from this time on: \"yyyy-MM-dd HH:mm:ss\" or a date alone."};
const TCliOption kToOption = {
    {"to"}, "TIME", "Only the measurements up to this time: \"yyyy-MM-dd HH:mm:ss\" or a date alone."};
const TCliOption kJsonOption = {{"json"}, "", "Writes the statistics as a JSON object."};

// The history file and the span of the query, read from the command line.
struct TFileArgs {
  std::string Input;
  TTimeFilter Query;
};

// "yyyy-MM-dd HH:mm:ss" exactly, or a date alone (its 00:00:00).
std::optional<double> TimeArg(const std::string& text) {
  if (text.size() != 19 && text.size() != 10) return std::nullopt;
  return ParseDateTime(text);
}

// Reads the history file's name and --from/--to; returns the exit code of a usage error, or 0.
int ReadFileArgs(const char* command, const TCliArgs& args, TFileArgs& out) {
  const QString name = QString::fromUtf8(command);
  if (args.Arguments().isEmpty()) return UsageError(name, QStringLiteral("no history file given"));
  if (args.Arguments().size() > 1)
    return UsageError(name, QStringLiteral("one history file only: ") + args.Arguments()[1]);
  out.Input = args.Arguments().first().toStdString();
  std::optional<double> ends[2];
  const char* const options[2] = {"from", "to"};
  for (int i = 0; i < 2; ++i) {
    const QString option = QLatin1String(options[i]);
    if (!args.Has(option)) continue;
    ends[i] = TimeArg(args.Value(option).toStdString());
    if (!ends[i])
      return UsageError(name,
                        QStringLiteral("--%1: not a time \"yyyy-MM-dd HH:mm:ss\": %2").arg(option, args.Value(option)));
  }
  if (ends[0] || ends[1]) {
    out.Query.FilterActive = true;
    out.Query.FilterFrom = ends[0].value_or(-std::numeric_limits<double>::infinity());
    out.Query.FilterTo = ends[1].value_or(std::numeric_limits<double>::infinity());
  }
  return ceOk;
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads the history file and files it as the chart window does after opening it and, with a
// span, a query; on failure shows why and returns the exit code.
int Analyse(const TFileArgs& a, const TCliEnv& env, TFiledSet& out, TFilingStats stats = TFilingStats::Computed) {
  TOpenedFile opened = OpenHistoryFile(a.Input, a.Input, env.LangCode, nullptr, DamagedFileText(env));
  if (!opened.Ok) {
    WriteError(opened.Error);
    return ceFile;
  }
  for (const std::string& notice : opened.Notices) WriteErrLine(notice);
  out = FileRecordSet(std::move(opened.Set), BaseName(a.Input), a.Query, stats);
  return ceOk;
}

// ------------------------------------------------------------------------------------------------
// export

int RunExport(const TCliArgs& args, const TCliEnv& env) {
  TFileArgs a;
  if (const int rc = ReadFileArgs("export", args, a)) return rc;
  const std::string output = args.Value(QStringLiteral("o")).toStdString();
  if (output.empty())
    return UsageError(QStringLiteral("export"), QStringLiteral("no output file given (-o OUT.csv|OUT.txt)"));
  const std::optional<TRecordFileKind> kind = RecordFileKindOf(output);
  if (kind != TRecordFileKind::Csv && kind != TRecordFileKind::Text)
    return UsageError(QStringLiteral("export"),
                      QStringLiteral("the output's extension must be .csv or .txt: ") + QString::fromStdString(output));
  // Checked before the work so that a long export is not wasted; the save itself never replaces a file.
  if (const int rc = CheckOutputFile(output, env.LangCode)) return rc;

  TFiledSet set;
  // The grid shows the records only: their statistics would only add to the wait.
  if (const int rc = Analyse(a, env, set, TFilingStats::Skipped)) return rc;
  if (set.Shown.Count() == 0) {
    WriteError(a.Input + ": No Data Need to Export!");
    return ceNothing;
  }
  if (const int rc = WriteRecordSet(set, output, *kind, env, "export")) return rc;
  WriteOut("The Data have saved Successed!\n");
  return ceOk;
}

// ------------------------------------------------------------------------------------------------
// stats

// A JSON value as QJsonDocument writes it (escapes, shortest round-trip numbers, null).
std::string JsonText(const QJsonValue& value) {
  const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2).toStdString();  // without the array's brackets
}

// The statistics as a JSON object. Its values are written by QJsonDocument, its layout here:
// QJsonObject sorts its keys and the indented form gives every key a line, while the object
// keeps its fields in the order of the record set, one line per quantity.
std::string StatsJson(const TAnalyRec& r, const TNoValueStats& noValue) {
  struct TQuantity {
    const char* Name;
    int First;
  };
  const TQuantity quantities[] = {{"TempC", sqTemp},
                                  {"Humidity", sqHumidity},
                                  {"Pressure", sqPressure},
                                  {"DewPoint", sqDewPoint},
                                  {"TempF", sqTempF}};
  const auto text = [](const std::string& s) { return JsonText(QString::fromStdString(s)); };
  std::string out = "{\n";
  out += "  \"DeviceName\": " + text(r.DeviceName) + ",\n";
  out += "  \"FileName\": " + text(r.FileName) + ",\n";
  out += "  \"Model\": " + JsonText(r.Model) + ",\n";
  out += "  \"Count\": " + JsonText(r.Count) + ",\n";
  out += "  \"FirstTime\": " + text(FormatDateTime(r.FirstTime)) + ",\n";
  out += "  \"LastTime\": " + text(FormatDateTime(r.LastTime)) + ",\n";
  out += "  \"Stats\": {\n";
  // A quantity the model does not measure has no value, as one without any value has none.
  const TChannels channels = ChannelsOf(r.Model);
  const auto measured = [&](int first) {
    if (first == sqHumidity) return channels.Humidity;
    if (first == sqPressure) return channels.Pressure;
    if (first == sqDewPoint) return channels.DewPoint();
    return channels.Temperature;
  };
  for (std::size_t q = 0; q < std::size(quantities); ++q) {
    const int f = quantities[q].First;
    const bool none = noValue.Of(f) || !measured(f);
    const auto number = [&](int i) { return JsonText(none ? QJsonValue() : QJsonValue(r.Stats[i])); };
    out += std::string("    \"") + quantities[q].Name + "\": {\"Max\": " + number(f) + ", \"Min\": " + number(f + 1) +
           ", \"Avg\": " + number(f + 2) + "}";
    out += q + 1 < std::size(quantities) ? ",\n" : "\n";
  }
  out += "  }\n}\n";
  return out;
}

std::string WithLineFeeds(std::string s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out += s[i];
  }
  return out;
}

int RunStats(const TCliArgs& args, const TCliEnv& env) {
  TFileArgs a;
  if (const int rc = ReadFileArgs("stats", args, a)) return rc;
  TFiledSet set;
  if (const int rc = Analyse(a, env, set)) return rc;
  if (args.Has(QStringLiteral("json"))) {
    WriteOut(StatsJson(set.Entry, set.NoValue));
  } else {
    // The title holds the device's name and the file's: text from a file, shown made safe.
    const std::string name = BaseName(a.Input);
    const TChartTitles t = UpdateTitles(set.Entry, name, *env.Lang, env.LangCode, env.DecimalSeparator, set.NoValue);
    WriteOut(VisibleText(t.Title) + "\n" + WithLineFeeds(t.Subtitle) + "\n");
  }
  return ceOk;
}

const TCliCommand kFileCommands[] = {
    {.Name = "export",
     .Forms = {"export FILE.log -o OUT.csv|OUT.txt [--from \"yyyy-MM-dd HH:mm:ss\"] [--to \"yyyy-MM-dd HH:mm:ss\"]"},
     .Summary = "Exports the record grid of a history file as CSV or fixed-width text, as the program exports it.",
     .Options = {kOutputOption, kFromOption, kToOption},
     .Argument = "FILE.log",
     .ArgumentHelp = "The history file.",
     .Run = RunExport},
    {.Name = "stats",
     .Forms = {"stats FILE.log [--json] [--from \"yyyy-MM-dd HH:mm:ss\"] [--to \"yyyy-MM-dd HH:mm:ss\"]"},
     .Summary = "Shows the chart's title and statistics of a history file.",
     .Options = {kJsonOption, kFromOption, kToOption},
     .Argument = "FILE.log",
     .ArgumentHelp = "The history file.",
     .Run = RunStats},
};

}  // namespace

std::span<const TCliCommand> FileCommands() {
  return kFileCommands;
}

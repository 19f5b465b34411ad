/*
 * Runs the "report" command. RunReport first refuses what needs no file: a wrong argument count, a
 * bad output extension, bad --from/--to or --records values. It then opens the history file with
 * an already existing seal key only. Settings come from the set itself or the saved defaults, and
 * the limit, delay, dh and window options override them. After the limits and output path are
 * checked, the trip report is assembled and written as JSON on standard output, as a PDF saved
 * without replacing a file, or as a short summary when neither is asked for.
 */
#include "uCliReportCmd.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "uCliEvidenceCmds.h"
#include "uCliOutput.h"
#include "uCliRecordFiles.h"
#include "uDateTime.h"
#include "uFileAccess.h"
#include "uHistoryFile.h"
#include "uLangIniObj.h"
#include "uOpenHistoryFile.h"
#include "uProgramFile.h"
#include "uReportPainter.h"
#include "uSealLedger.h"
#include "uTripReport.h"
#include "uTripReportCase.h"

namespace {

const QString kCommand = QStringLiteral("report");

// Pairs a limit option with the TReportSettings member it sets, so RunReport can write any of them
// through settings.*Field from one table.
struct TLimitOption {
  TCliOption Option;
  std::optional<double> TReportSettings::*Field;
};

const TLimitOption kLimitOptions[] = {
    {{{"t-high"}, "X", "Temperature high limit, °C."}, &TReportSettings::THigh},
    {{{"t-low"}, "X", "Temperature low limit, °C."}, &TReportSettings::TLow},
    {{{"h-high"}, "X", "Humidity high limit, %RH."}, &TReportSettings::HHigh},
    {{{"h-low"}, "X", "Humidity low limit, %RH."}, &TReportSettings::HLow},
    {{{"p-high"}, "X", "Pressure high limit, hPa."}, &TReportSettings::PHigh},
    {{{"p-low"}, "X", "Pressure low limit, hPa."}, &TReportSettings::PLow},
};

// Output, json, from and to come first, then the six limit options taken from kLimitOptions, so
// their help and the fields they set come from one place.
std::vector<TCliOption> ReportOptions() {
  std::vector<TCliOption> o = {
      {{"o", "output"}, "FILE.pdf", "Writes the report as a PDF file (an existing file is never replaced)."},
      {{"json"}, "", "Writes every figure of the report as a JSON object."},
      {{"from"}, "TIME", "Only the records from this time on: \"yyyy-MM-dd HH:mm:ss\" or a date alone."},
      {{"to"}, "TIME", "Only the records up to this time: \"yyyy-MM-dd HH:mm:ss\" or a date alone."}};
  for (const TLimitOption& l : kLimitOptions) o.push_back(l.Option);
  o.push_back({{"delay"}, "MIN", "Alarm delay in minutes (0: at the first record beyond)."});
  o.push_back({{"cumulative"}, "", "The alarm delay counts the time beyond summed over all excursions."});
  o.push_back({{"dh"}, "KJ", "Activation energy ΔH of the mean kinetic temperature, 60..100 kJ/mol (83.144)."});
  o.push_back({{"window"}, "HOURS", "Window of the rolling mean kinetic temperature (24; 720 for 30 days)."});
  o.push_back({{"records"}, "none|beyond|all", "Records listed in the PDF: none, those beyond a limit, or all."});
  return o;
}

std::optional<double> NumberArg(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<double> TimeArg(const std::string& text) {
  // Only the lengths of the two help formats pass: 19 for "yyyy-MM-dd HH:mm:ss", 10 for a date
  // alone; ParseDateTime decides the rest.
  if (text.size() != 19 && text.size() != 10) return std::nullopt;
  return ParseDateTime(text);
}

// The part after the last '/', or the whole path: "data/trip.log" gives "trip.log".
std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The running executable's version numbers joined by dots, printed into the PDF.
std::string ProgramVersion() {
  const TFileVersion v = GetFileVersion(ExecutablePath());
  return "LGR47 Companion " + std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Release);
}

// The short answer on the terminal when neither JSON nor a PDF is asked for.
std::string SummaryText(const TTripReport& r, const TReportTexts& t) {
  const TTripAnalysis& a = r.Analysis;
  std::string s = (a.Alarm ? t.StatusAlarm : t.StatusOk) + "\n";
  // The mean kinetic temperature line appears only when the analysis has a value for it.
  if (a.Mkt.MktC) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f °C", *a.Mkt.MktC);
    s += t.Mkt + ": " + buf + "\n";
  }
  for (const TLimitResult& l : a.Limits) {
    char value[32];
    // %g keeps the limit short: 8 prints "8" and 2.5 prints "2.5".
    std::snprintf(value, sizeof value, "%g", l.Limit.Value);
    // A channel that is neither temperature nor humidity is taken as pressure for its name and
    // unit.
    const int q = l.Limit.Channel == TLimitChannel::Temperature ? tqTemp
                  : l.Limit.Channel == TLimitChannel::Humidity  ? tqHumidity
                                                                : tqPressure;
    s += t.QuantityNames[static_cast<std::size_t>(q)] + " " + (l.Limit.High ? t.High : t.Low) + " " + value + " " +
         QuantityUnit(q) + ": " + t.Excursions + " " + std::to_string(l.Count) + ", " + t.TimeBeyond + " " +
         DurationText(l.MinutesBeyond) + (l.Alarm ? ", " + t.AlarmAt + " " + FormatDateTime(l.AlarmTime) : "") + "\n";
  }
  // With no limit set, one line says so instead of an empty list.
  if (a.Limits.empty()) s += t.NoLimits + "\n";
  return s;
}

int RunReport(const TCliArgs& args, const TCliEnv& env) {
  // Refusals that need no file come before the file is opened; those depending on the file's
  // settings follow it.
  if (args.Arguments().size() != 1)
    return UsageError(kCommand, args.Arguments().isEmpty() ? QStringLiteral("no history file given")
                                                           : QStringLiteral("one history file only"));
  const std::string input = args.Arguments().first().toStdString();
  const std::string output = args.Value(QStringLiteral("o")).toStdString();
  if (args.Has(QStringLiteral("o"))) {
    // At least one character must stand before ".pdf": "a.pdf" passes, ".pdf" is refused, and the
    // comparison is case-sensitive, so "R.PDF" is refused too.
    if (output.size() < 5 || output.compare(output.size() - 4, 4, ".pdf") != 0)
      return UsageError(kCommand,
                        QStringLiteral("the output's extension must be .pdf: ") + QString::fromStdString(output));
  }
  TTimeFilter query;
  for (const char* option : {"from", "to"}) {
    const QString name = QLatin1String(option);
    if (!args.Has(name)) continue;
    const auto t = TimeArg(args.Value(name).toStdString());
    if (!t) return UsageError(kCommand, QStringLiteral("--%1: not a time \"yyyy-MM-dd HH:mm:ss\"").arg(name));
    // Either bound alone turns the filter on.
    query.FilterActive = true;
    (std::strcmp(option, "from") == 0 ? query.FilterFrom : query.FilterTo) = *t;
  }
  // A missing bound becomes open: --from alone sets FilterTo to +infinity. Equal bounds pass; only
  // from after to is refused.
  if (query.FilterActive) {
    if (!args.Has(QStringLiteral("from"))) query.FilterFrom = -std::numeric_limits<double>::infinity();
    if (!args.Has(QStringLiteral("to"))) query.FilterTo = std::numeric_limits<double>::infinity();
    if (query.FilterFrom > query.FilterTo) return UsageError(kCommand, QStringLiteral("--from is after --to"));
  }
  TReportPrintOptions print;
  std::optional<TRecordList> list;
  // Checked before opening so a bad value fails fast; it is applied over the file's settings
  // later.
  if (args.Has(QStringLiteral("records"))) {
    const QString v = args.Value(QStringLiteral("records"));
    if (v == QLatin1String("all"))
      list = TRecordList::All;
    else if (v == QLatin1String("beyond"))
      list = TRecordList::Beyond;
    else if (v == QLatin1String("none"))
      list = TRecordList::None;
    else
      return UsageError(kCommand, QStringLiteral("--records wants none, beyond or all"));
  }

  // The key is only read here, never made: reporting on files must not leave a key behind.
  const std::optional<TSealKey> own = ExistingSealKey(env.SettingsDir);
  // With no existing key, null is passed and the file is still opened.
  TOpenedFile opened = OpenHistoryFile(input, input, env.LangCode, own ? &*own : nullptr, DamagedFileText(env), nullptr,
                                       {SealLedgerFileOf(TAuditLog::FileIn(env.SettingsDir))});
  if (!opened.Ok) {
    WriteError(opened.Error);
    return ceFile;
  }
  // Notices go to standard error, keeping standard output for the JSON or the summary.
  for (const std::string& notice : opened.Notices) WriteErrLine(notice);
  const TAnalyRec& rec = opened.Set;
  const THistoryFileExtra& extra = opened.Extra;

  // The set's own settings, else the user's defaults; the command line has the last word.
  const TReportDefaults defaults = LoadReportDefaults(env.SettingsDir);
  TReportSettings settings = ReportSettingsOf(rec, defaults.Settings);
  // Each limit given replaces the file's or default value: "--t-low -10" sets TLow to -10.
  for (const TLimitOption& l : kLimitOptions) {
    const QString name = l.Option.Names.first();
    if (!args.Has(name)) continue;
    const auto v = NumberArg(args.Value(name));
    if (!v) return UsageError(kCommand, QStringLiteral("--%1 wants a number").arg(name));
    settings.*l.Field = *v;
  }
  if (args.Has(QStringLiteral("delay"))) {
    const auto v = NumberArg(args.Value(QStringLiteral("delay")));
    // As the report settings dialog allows: no trip is longer than that.
    if (!v || *v < 0 || *v > kMaxAlarmDelayMinutes)
      return UsageError(kCommand, QStringLiteral("--delay wants minutes, 0 to %1").arg(kMaxAlarmDelayMinutes));
    settings.AlarmDelayMinutes = *v;
  }
  // Without --cumulative the alarm kind from the set or the defaults stays.
  if (args.Has(QStringLiteral("cumulative"))) settings.AlarmKind = TAlarmKind::Cumulative;
  if (list) settings.RecordList = *list;
  if (args.Has(QStringLiteral("dh"))) {
    const auto v = NumberArg(args.Value(QStringLiteral("dh")));
    // Both ends are allowed: 60 and 100 pass, 59.9 does not.
    if (!v || *v < 60 || *v > 100) return UsageError(kCommand, QStringLiteral("--dh wants 60..100 (kJ/mol)"));
    settings.ActivationEnergyKJ = *v;
  }
  if (args.Has(QStringLiteral("window"))) {
    const auto v = NumberArg(args.Value(QStringLiteral("window")));
    if (!v || *v <= 0) return UsageError(kCommand, QStringLiteral("--window wants hours, more than 0"));
    settings.RollingWindowHours = *v;
  }
  // A high limit at or below its low limit would judge nothing as it was meant: refused.
  if (const std::optional<char> q = InvertedLimits(settings))
    return UsageError(kCommand, QStringLiteral("the %1 limits are inverted: the high limit is not above the low one")
                                    .arg(QChar::fromLatin1(*q)));
  // Checked after every setting is valid but before any report is assembled or drawn; a nonzero
  // code has already been explained.
  if (!output.empty())
    if (const int rc = CheckOutputFile(output, env.LangCode)) return rc;

  TReportRequest request;
  request.SetName = BaseName(input);
  request.Filter = query;
  request.Settings = settings;
  // The local time as the report's "now", or 0 when it cannot be encoded.
  request.Now = EncodeDateTime(LocalNow()).value_or(0);
  // Seconds from UTC at this moment, such as 7200 for two hours ahead.
  request.UtcOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
  // What the file's seal says, and what the audit log holds of its logger before this download.
  request.Evidence = {extra.Seal, opened.OwnKey};
  request.AuditLogPath = TAuditLog::FileIn(env.SettingsDir);
  request.LangCode = env.LangCode;
  const TAssembledReport assembled = AssembleTripReport(rec, request);
  // An unreadable audit log is reported, but the report still goes on.
  if (!assembled.AuditError.empty()) WriteError("the audit log cannot be read: " + assembled.AuditError);
  const TTripReport& report = assembled.Report;
  const TReportTexts& texts = ReportTextsOf(env.LangCode);
  // No record to judge is no OK: nothing is reported.
  if (report.Analysis.Records == 0) {
    // The message says whether the time span emptied the set or the file had no timed records.
    WriteError(input + (query.FilterActive ? ": no records of known time in the span: nothing to report"
                                           : ": no records of known time: nothing to report"));
    return ceNothing;
  }
  // JSON and a PDF may both be asked for; both are then made.
  if (args.Has(QStringLiteral("json"))) WriteOut(TripReportJson(report));
  if (!output.empty()) {
    print.LangCode = env.LangCode;
    print.Organisation = defaults.Organisation;
    print.ProgramVersion = ProgramVersion();
    print.DecimalSeparator = env.DecimalSeparator;
    // The page size follows the system locale.
    const QByteArray pdf = TripReportPdf(report, rec, print, ReportPageSize(QLocale::system()));
    try {
      // Saved with TSaveMode::KeepExisting, as CheckOutputFile promised; anything the save throws
      // is shown and ends with ceFile.
      SaveFileAtomic(output, std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())),
                     TSaveMode::KeepExisting);
    } catch (const std::exception& e) {
      WriteError(e.what());
      return ceFile;
    }
    // Confirms on standard error with the path and the report's title, leaving standard output to
    // the JSON.
    WriteErrLine(QString::fromStdString(output) + QStringLiteral(": ") + QString::fromStdString(texts.Title));
    // Only a saved PDF goes into the audit trail, under the action "report"; JSON and summary do
    // not.
    AuditFileAction(env, "report", output, rec.Trip);
  }
  // The summary appears only when neither JSON nor a PDF was asked for.
  if (!args.Has(QStringLiteral("json")) && output.empty()) WriteOut(SummaryText(report, texts));
  return ceOk;
}

const TCliCommand kReportCommands[] = {
    {.Name = "report",
     .Forms = {"report FILE.log [-o FILE.pdf] [--json] [--t-high X] [--t-low X] [--h-high X] [--h-low X]\n"
               "[--p-high X] [--p-low X] [--delay MIN] [--cumulative] [--dh KJ] [--window HOURS]\n"
               "[--records none|beyond|all] [--from TIME] [--to TIME]"},
     .Summary = "The trip report of a history file: limits, excursions, mean kinetic temperature and alarm "
                "status; as JSON, as a PDF, or in short on the terminal.",
     .Options = ReportOptions(),
     .Argument = "FILE.log",
     .ArgumentHelp = "The history file.",
     .Run = RunReport},
};

}  // namespace

std::span<const TCliCommand> ReportCommands() {
  return kReportCommands;
}

// Scans the raw arguments before any parsing and is true when "report" and an output option appear
// anywhere. The output option must be exactly "-o" or "--output", or start with "--output=". For
// example, "lgr47 report a.log --output=r.pdf" gives true.
bool CommandLineDraws(int argc, char** argv) {
  bool report = false, pdf = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    report = report || a == "report";
    pdf = pdf || a == "-o" || a == "--output" || a.starts_with("--output=");
  }
  return report && pdf;
}

#include "uCliFileCmds.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>

#include "uChartTitles.h"
#include "uDateTime.h"
#include "uFileStore.h"
#include "uGridExport.h"
#include "uHistoryFile.h"
#include "uLangIniObj.h"
#include "uQvDynamic.h"
#include "uRecordGrid.h"
#include "uRecordSetAnalysis.h"
#include "uShownRecords.h"

namespace {

// ------------------------------------------------------------------------------------------------
// Arguments

struct TFileArgs {
  std::string Input;
  std::string Output;
  bool Json = false;
  std::optional<double> From, To;
};

// The options a command accepts; anything else is a usage error.
struct TAccepts {
  bool Output = false;
  bool Json = false;
};

int Usage(const char* command, const std::string& why) {
  WriteErrLine(std::string("lgr47 ") + command + ": " + why);
  WriteErrLine("Try 'lgr47 --help'.");
  return ceUsage;
}

std::optional<double> TimeArg(const std::string& text) {
  // "yyyy-MM-dd HH:mm:ss" exactly, or a date alone (its 00:00:00).
  if (text.size() != 19 && text.size() != 10) return std::nullopt;
  return ParseDateTime(text);
}

// Reads "--opt value" and "--opt=value"; returns the exit code of a usage error, or 0.
int ParseFileArgs(const char* command, const QStringList& args, const TAccepts& accepts, TFileArgs& out) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    const std::string arg = args[i].toStdString();
    std::string name = arg, value;
    bool hasValue = false;
    if (arg.rfind("--", 0) == 0) {
      if (const auto eq = arg.find('='); eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        hasValue = true;
      }
    }
    auto takeValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i].toStdString();
      return true;
    };
    if ((name == "-o" || name == "--output") && accepts.Output) {
      if (!takeValue()) return Usage(command, "-o needs a file name");
      out.Output = value;
    } else if (name == "--json" && accepts.Json && !hasValue) {
      out.Json = true;
    } else if (name == "--from" || name == "--to") {
      if (!takeValue()) return Usage(command, name + " needs a time \"yyyy-MM-dd HH:mm:ss\"");
      const auto t = TimeArg(value);
      if (!t) return Usage(command, name + ": not a time \"yyyy-MM-dd HH:mm:ss\": " + value);
      (name == "--from" ? out.From : out.To) = *t;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage(command, "unknown option " + arg);
    } else if (out.Input.empty()) {
      out.Input = arg;
    } else {
      return Usage(command, "one history file only: " + arg);
    }
  }
  if (out.Input.empty()) return Usage(command, "no history file given");
  if (accepts.Output && out.Output.empty()) return Usage(command, "no output file given (-o OUT.csv|OUT.txt)");
  return 0;
}

// ------------------------------------------------------------------------------------------------
// The record set as the chart window shows it after opening the file and, with a span, a query.

struct TAnalysed {
  TAnalyRec Entry;
  TShownRecords Shown;
  TNoValueStats NoValue;  // quantities the shown records give no value
  std::string Name;       // the entry's name: the file's name without its folder
};

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads and analyses the file; on failure shows why and returns the exit code.
int Analyse(const TFileArgs& a, const TCliEnv& env, TAnalysed& out) {
  TAnalyRec rec;
  bool ok = false;
  try {
    ok = LoadHistoryFile(a.Input, rec, env.LangCode);
  } catch (const EFileError& e) {
    WriteErrLine(std::string("lgr47: ") + e.what());
    return ceFile;
  } catch (const std::exception&) {
    ok = false;  // damaged: reported below like a foreign file
  }
  if (!ok) {
    const std::string& text = env.Lang->logFileError;
    WriteErrLine("lgr47: " + a.Input + ": " + (text.empty() ? "Log File is Error,Unable to load" : text));
    return ceFile;
  }
  out.Name = BaseName(a.Input);
  out.Entry = MakeEntry(rec, out.Name);
  out.Shown.Fill(out.Entry.Values, {});
  out.NoValue = ComputeStats(out.Entry, out.Shown);
  if (a.From || a.To) {
    TTimeFilter filter;
    filter.FilterActive = true;
    filter.FilterFrom = a.From.value_or(-std::numeric_limits<double>::infinity());
    filter.FilterTo = a.To.value_or(std::numeric_limits<double>::infinity());
    out.Shown.Fill(out.Entry.Values, filter);
    out.NoValue = ComputeStats(out.Entry, out.Shown);
  }
  return ceOk;
}

int RefuseExisting(const std::string& path, int langCode) {
  const std::string text = FileExistsText(langCode);
  WriteErrLine("lgr47: " + path + ": " + (text.empty() ? "exists" : text));
  return ceFile;
}

// ------------------------------------------------------------------------------------------------
// export

int RunExport(const QStringList& args, const TCliEnv& env) {
  TFileArgs a;
  if (const int rc = ParseFileArgs("export", args, {.Output = true}, a)) return rc;
  const auto type = ExportTypeOfName(a.Output);
  if (!type) return Usage("export", "the output's extension must be .csv or .txt: " + a.Output);
  // Checked before the work so that a long export is not wasted; the save itself never replaces a file.
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(a.Output, ec)))
    return RefuseExisting(a.Output, env.LangCode);

  TAnalysed an;
  if (const int rc = Analyse(a, env, an)) return rc;
  if (an.Shown.Count() == 0) {
    WriteErrLine("lgr47: " + a.Input + ": No Data Need to Export!");
    return ceNothing;
  }
  const TRecordGridTexts grid(an.Entry.Values, an.Shown.Positions, GridHeaderOf(*env.Lang, env.LangCode),
                              env.DecimalSeparator);
  try {
    ExportGrid(a.Output, grid, *type, env.LangCode, TSaveMode::KeepExisting);
  } catch (const EFileExists&) {
    return RefuseExisting(a.Output, env.LangCode);
  } catch (const EFileError& e) {
    WriteErrLine(std::string("lgr47: ") + e.what());
    return ceFile;
  }
  WriteOut("The Data have saved Successed!\n");
  return ceOk;
}

// ------------------------------------------------------------------------------------------------
// stats

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonNumber(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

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
  std::string out = "{\n";
  out += "  \"DeviceName\": " + JsonString(r.DeviceName) + ",\n";
  out += "  \"FileName\": " + JsonString(r.FileName) + ",\n";
  out += "  \"Model\": " + std::to_string(r.Model) + ",\n";
  out += "  \"Count\": " + std::to_string(r.Count) + ",\n";
  out += "  \"FirstTime\": " + JsonString(FormatDateTime(r.FirstTime)) + ",\n";
  out += "  \"LastTime\": " + JsonString(FormatDateTime(r.LastTime)) + ",\n";
  out += "  \"Stats\": {\n";
  for (std::size_t q = 0; q < 5; ++q) {
    const int f = quantities[q].First;
    const auto number = [&](int i) { return noValue.Of(f) ? std::string("null") : JsonNumber(r.Stats[i]); };
    out += std::string("    \"") + quantities[q].Name + "\": {\"Max\": " + number(f) + ", \"Min\": " + number(f + 1) +
           ", \"Avg\": " + number(f + 2) + "}";
    out += q < 4 ? ",\n" : "\n";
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

int RunStats(const QStringList& args, const TCliEnv& env) {
  TFileArgs a;
  if (const int rc = ParseFileArgs("stats", args, {.Json = true}, a)) return rc;
  TAnalysed an;
  if (const int rc = Analyse(a, env, an)) return rc;
  if (a.Json) {
    WriteOut(StatsJson(an.Entry, an.NoValue));
  } else {
    const TChartTitles t = UpdateTitles(an.Entry, an.Name, *env.Lang, env.LangCode, env.DecimalSeparator, an.NoValue);
    WriteOut(t.Title + "\n" + WithLineFeeds(t.Subtitle) + "\n");
  }
  return ceOk;
}

const TCliCommand kFileCommands[] = {
    {"export", "export FILE.log -o OUT.csv|OUT.txt [--from \"yyyy-MM-dd HH:mm:ss\"] [--to \"yyyy-MM-dd HH:mm:ss\"]",
     RunExport},
    {"stats", "stats FILE.log [--json] [--from \"yyyy-MM-dd HH:mm:ss\"] [--to \"yyyy-MM-dd HH:mm:ss\"]", RunStats},
};

}  // namespace

std::span<const TCliCommand> FileCommands() {
  return kFileCommands;
}

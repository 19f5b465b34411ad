/*
 * Turns a record set into a trip report and keeps the report's defaults in section "report" of an
 * INI file. LoadReportDefaults and SaveReportDefaults read and write those defaults, and
 * ReportSettingsOf picks the settings a set's report uses. BuildTripReport runs the trip analysis
 * and the chart's statistics over the records that pass the filter, and TripReportJson writes
 * every figure of the resulting TTripReport as indented JSON. TripInfoOfDownload fills a trip
 * block from a download, and AuditLinesOfTrip picks the audit lines between the logger's previous
 * download and this one, while the small text helpers format offsets, durations and units.
 */
#include "uTripReport.h"

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "uDateTime.h"
#include "uDeviceValues.h"
#include "uIniFile.h"
#include "uLoggerModel.h"
#include "uRecordSetAnalysis.h"
#include "uTripBlock.h"

using nlohmann::json;

namespace {

constexpr const char* kSection = "report";

// Scales by 10^decimals and rounds to the nearest integer in the current rounding mode, so under
// the default mode halves go to the even neighbour, unlike RoundTo1Decimal: Round(12.3456, 2)
// scales to 1234.56, rounds to 1235 and gives 12.35.
double Round(double v, int decimals) {
  const double f = std::pow(10.0, decimals);
  return std::nearbyint(v * f) / f;
}

// JSON time of a date-time: null when the time is unknown, else the formatted text with the
// character after its 10-character date turned into 'T'; a text of 10 characters or fewer is kept
// as it is.
json Time(double dt) {
  if (!HasKnownTime(dt)) return nullptr;
  std::string s = FormatDateTime(dt);
  if (s.size() > 10) s[10] = 'T';
  return s;
}

// The return after the switch covers any value outside the three named channels, so a text is
// always returned.
const char* ChannelName(TLimitChannel c) {
  switch (c) {
    case TLimitChannel::Temperature:
      return "temperature";
    case TLimitChannel::Humidity:
      return "humidity";
    case TLimitChannel::Pressure:
      return "pressure";
  }
  return "temperature";
}

// JSON keys of the statistics, indexed by the same q as r.Quantities and the statIndex table in
// BuildTripReport.
const char* kQuantityKeys[kTripQuantities] = {"temperature", "humidity", "pressure", "dewPoint", "temperatureF"};

// Sets out only when the key reads as a finite number with '.' as the decimal separator; a
// missing, empty or unreadable key leaves out untouched, so the limit stays off when it was off.
void ReadLimit(const TIniFile& ini, const char* key, std::optional<double>& out) {
  double v = 0;
  if (TIniFile::TextToFloat(ini.ReadString(kSection, key, ""), '.', v) && std::isfinite(v)) out = v;
}

}  // namespace

std::string ReportDefaultsFile(const std::string& settingsDir) {
  return (std::filesystem::path(settingsDir) / "report.ini").string();
}

TReportDefaults LoadReportDefaults(const std::string& settingsDir) {
  TReportDefaults d;
  const TIniFile ini(ReportDefaultsFile(settingsDir));
  d.Organisation = ini.ReadString(kSection, "Organisation", "");
  TReportSettings& s = d.Settings;
  ReadLimit(ini, "THigh", s.THigh);
  ReadLimit(ini, "TLow", s.TLow);
  ReadLimit(ini, "HHigh", s.HHigh);
  ReadLimit(ini, "HLow", s.HLow);
  ReadLimit(ini, "PHigh", s.PHigh);
  ReadLimit(ini, "PLow", s.PLow);
  // A negative or non-finite delay is ignored and the built-in delay kept.
  const double delay = ini.ReadFloat(kSection, "AlarmDelayMinutes", 0);
  if (delay >= 0 && std::isfinite(delay)) s.AlarmDelayMinutes = delay;
  // Any text other than exactly "cumulative", including a misspelling, leaves the default kind.
  if (ini.ReadString(kSection, "AlarmKind", "single") == "cumulative") s.AlarmKind = TAlarmKind::Cumulative;
  const double dh = ini.ReadFloat(kSection, "ActivationEnergyKJ", kDefaultActivationEnergyKJ);
  // A ΔH outside 60 to 100 kJ/mol, such as 50, keeps the built-in value.
  if (dh >= 60 && dh <= 100) s.ActivationEnergyKJ = dh;
  const std::string list = ini.ReadString(kSection, "RecordList", "none");
  // Any text other than "all" or "beyond" gives None, the same as a missing key.
  s.RecordList = list == "all" ? TRecordList::All : list == "beyond" ? TRecordList::Beyond : TRecordList::None;
  const double window = ini.ReadFloat(kSection, "RollingWindowHours", 24);
  // A window of 0, below 0 or not finite keeps the built-in 24 hours.
  if (window > 0 && std::isfinite(window)) s.RollingWindowHours = window;
  return d;
}

// The error code of create_directories is ignored here; the result comes from UpdateFile alone.
// Every key is written on each save, and an unset limit deletes its key so that a later
// LoadReportDefaults reads that limit as off.
bool SaveReportDefaults(const std::string& settingsDir, const TReportDefaults& d, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(settingsDir, ec);
  TIniFile ini(ReportDefaultsFile(settingsDir));
  ini.WriteString(kSection, "Organisation", d.Organisation);
  const std::pair<const char*, std::optional<double>> limits[] = {
      {"THigh", d.Settings.THigh}, {"TLow", d.Settings.TLow},   {"HHigh", d.Settings.HHigh},
      {"HLow", d.Settings.HLow},   {"PHigh", d.Settings.PHigh}, {"PLow", d.Settings.PLow}};
  for (const auto& [key, value] : limits) {
    if (value)
      ini.WriteFloat(kSection, key, *value);
    else
      ini.DeleteKey(kSection, key);
  }
  ini.WriteFloat(kSection, "AlarmDelayMinutes", d.Settings.AlarmDelayMinutes);
  ini.WriteString(kSection, "AlarmKind", d.Settings.AlarmKind == TAlarmKind::Cumulative ? "cumulative" : "single");
  ini.WriteFloat(kSection, "ActivationEnergyKJ", d.Settings.ActivationEnergyKJ);
  ini.WriteFloat(kSection, "RollingWindowHours", d.Settings.RollingWindowHours);
  ini.WriteString(kSection, "RecordList",
                  d.Settings.RecordList == TRecordList::All      ? "all"
                  : d.Settings.RecordList == TRecordList::Beyond ? "beyond"
                                                                 : "none");
  return ini.UpdateFile(error);
}

// Settings stored in the trip block win outright. Otherwise the defaults are used, and when the
// logger had any of its four limits set, all four temperature and humidity limits are taken from
// the logger, so a limit the logger lacks becomes off even when the defaults have one; pressure
// limits and the other settings stay as the defaults have them.
TReportSettings ReportSettingsOf(const TAnalyRec& rec, const TReportSettings& defaults) {
  if (rec.Trip && rec.Trip->Settings) return *rec.Trip->Settings;
  TReportSettings s = defaults;
  if (rec.Trip) {
    const TTripInfo& t = *rec.Trip;
    // Example: with only Ch1High = 8 on the logger, THigh becomes 8 and TLow, HHigh and HLow
    // become off.
    const bool loggerLimits = t.Ch1High || t.Ch1Low || t.Ch2High || t.Ch2Low;
    if (loggerLimits) {
      // The limits the logger itself was set to: they are what the shipment was configured for.
      s.THigh = t.Ch1High ? std::optional<double>(*t.Ch1High) : std::nullopt;
      s.TLow = t.Ch1Low ? std::optional<double>(*t.Ch1Low) : std::nullopt;
      s.HHigh = t.Ch2High ? std::optional<double>(*t.Ch2High) : std::nullopt;
      s.HLow = t.Ch2Low ? std::optional<double>(*t.Ch2Low) : std::nullopt;
    }
  }
  return s;
}

// The records passing filter are selected once; their positions feed AnalyzeTrip and the same
// selection feeds the chart's statistics, so both work on the same records.
TTripReport BuildTripReport(const TAnalyRec& rec, const std::string& setName, const TTimeFilter& filter,
                            const TReportSettings& settings, double madeAt, std::optional<int32_t> madeUtcOffset) {
  TTripReport r;
  r.SetName = setName;
  r.DeviceName = rec.DeviceName;
  r.Model = rec.Model;
  r.Trip = rec.Trip;
  r.Settings = settings;
  // The query is kept only while the filter is active, so an unfiltered report writes null for it.
  if (filter.FilterActive) r.Query = filter;
  r.MadeAt = madeAt;
  r.MadeUtcOffsetSeconds = madeUtcOffset;
  TShownRecords shown;
  shown.Fill(rec.Values, filter);
  const TChannels channels = ChannelsOf(rec.Model);
  std::optional<double> interval;
  // A log interval is passed only when the trip block has one above 0; otherwise none is given to
  // AnalyzeTrip.
  if (rec.Trip && rec.Trip->LogInterval && *rec.Trip->LogInterval > 0) interval = *rec.Trip->LogInterval;
  r.Analysis = AnalyzeTrip(rec.Values, shown.Positions, settings, channels, interval);
  // The chart's statistics of the same records, beside the report's own.
  const TShownStats stats = StatsOfShown(rec.Values, shown);
  // Where each trip quantity's maximum sits in the chart's statistics; its minimum and average
  // follow at +1 and +2, which the loop below relies on.
  const int statIndex[kTripQuantities] = {sqTemp, sqHumidity, sqPressure, sqDewPoint, sqTempF};
  for (int q = 0; q < kTripQuantities; ++q) {
    TReportQuantity& out = r.Quantities[static_cast<std::size_t>(q)];
    out.Summary = r.Analysis.Quantities[static_cast<std::size_t>(q)];
    // Shown follows the analysis's HasValues, not the chart statistics.
    out.Shown = out.Summary.HasValues;
    out.Max = stats.Stats[static_cast<std::size_t>(statIndex[q])];
    out.Min = stats.Stats[static_cast<std::size_t>(statIndex[q] + 1)];
    out.Average = stats.Stats[static_cast<std::size_t>(statIndex[q] + 2)];
  }
  return r;
}

// Builds one JSON object, writing null for most unknown members rather than leaving their keys
// out, and dumps it with a two-space indent; non-ASCII text is kept as UTF-8, invalid UTF-8 is
// replaced instead of throwing, and a newline ends the output.
std::string TripReportJson(const TTripReport& r) {
  json j = json::object();
  j["set"] = r.SetName;
  j["madeAt"] = Time(r.MadeAt);
  if (r.MadeUtcOffsetSeconds) j["madeUtcOffset"] = UtcOffsetText(*r.MadeUtcOffsetSeconds);
  j["query"] = r.Query ? json{{"from", Time(r.Query->FilterFrom)}, {"to", Time(r.Query->FilterTo)}} : json(nullptr);
  json logger = json::object();
  logger["deviceName"] = r.DeviceName;
  // A known logger model is written as a letter counted from 'A' (model 0 gives "A", model 2 gives
  // "C"); any other model as its decimal number.
  logger["model"] = IsLoggerModel(r.Model) ? std::string(1, static_cast<char>('A' + r.Model)) : std::to_string(r.Model);
  if (r.Trip) {
    logger["serial"] = r.Trip->Serial;
    logger["userName"] = r.Trip->UserName;
  }
  j["logger"] = logger;
  // The trip block's own members: configuration at download and the download itself.
  if (r.Trip) {
    // Parsed without exceptions: a text that does not parse gives a discarded value, which is not
    // an object, so neither key is set then.
    const json trip = json::parse(TripInfoJson(*r.Trip), nullptr, false);
    if (trip.is_object()) {
      j["configuration"] = trip.value("configuration", json::object());
      j["download"] = trip.value("download", json::object());
    }
  } else {
    j["configuration"] = nullptr;
    j["download"] = nullptr;
  }
  const TTripAnalysis& a = r.Analysis;
  json gaps = json::array();
  for (const TGap& g : a.Gaps)
    gaps.push_back({{"from", Time(g.From)}, {"to", Time(g.To)}, {"minutes", Round(g.Minutes, 2)}});
  // First and last times are written only when there is at least one record.
  j["recording"] = {{"first", a.Records ? Time(a.FirstTime) : json(nullptr)},
                    {"last", a.Records ? Time(a.LastTime) : json(nullptr)},
                    {"records", a.Records},
                    {"intervalSeconds", a.IntervalSeconds},
                    {"intervalKnown", a.IntervalKnown},
                    {"gaps", gaps}};
  json stats = json::object();
  for (int q = 0; q < kTripQuantities; ++q) {
    const TReportQuantity& v = r.Quantities[static_cast<std::size_t>(q)];
    // A quantity that is not shown still gets its key, with null, so every key of kQuantityKeys
    // appears.
    if (!v.Shown) {
      stats[kQuantityKeys[q]] = nullptr;
      continue;
    }
    stats[kQuantityKeys[q]] = {{"unit", QuantityUnit(q)},
                               {"max", Round(v.Summary.Max, 2)},
                               {"maxTime", Time(v.Summary.MaxTime)},
                               {"min", Round(v.Summary.Min, 2)},
                               {"minTime", Time(v.Summary.MinTime)},
                               {"average", Round(v.Average, 2)},
                               {"timeWeightedAverage", Round(v.Summary.TimeWeightedAverage, 3)}};
  }
  j["statistics"] = stats;
  const TMktResult& m = a.Mkt;
  // The rolling keys start as null and are filled only when a rolling maximum exists.
  json rolling = {{"windowHours", m.RollingWindowHours}, {"maxCelsius", nullptr}, {"from", nullptr}, {"to", nullptr}};
  if (m.RollingMaxC) {
    rolling["maxCelsius"] = Round(*m.RollingMaxC, 3);
    rolling["from"] = Time(m.RollingFrom);
    rolling["to"] = Time(m.RollingTo);
  }
  // Coverage is the share of the span that records cover, e.g. 1380 of 1440 minutes gives 0.9583;
  // null when the span is 0, so nothing is divided by zero.
  j["mkt"] = {{"celsius", m.MktC ? json(Round(*m.MktC, 3)) : json(nullptr)},
              {"activationEnergyKJ", m.ActivationEnergyKJ},
              {"coveredMinutes", Round(m.CoveredMinutes, 2)},
              {"spanMinutes", Round(m.SpanMinutes, 2)},
              {"coverage", m.SpanMinutes > 0 ? json(Round(m.CoveredMinutes / m.SpanMinutes, 4)) : json(nullptr)},
              {"rolling", rolling}};
  json limits = json::array();
  for (const TLimitResult& l : a.Limits) {
    json perDay = json::array();
    for (const TDayMinutes& d : l.PerDay)
      perDay.push_back(
          {{"date", FormatDateTime(static_cast<double>(d.Day)).substr(0, 10)}, {"minutes", Round(d.Minutes, 2)}});
    json longest = nullptr;
    if (l.Longest)
      longest = {{"start", Time(l.Longest->Start)},
                 {"end", Time(l.Longest->End)},
                 {"minutes", Round(l.Longest->Minutes, 2)},
                 {"extreme", Round(l.Longest->Extreme, 2)},
                 {"extremeTime", Time(l.Longest->ExtremeTime)}};
    limits.push_back({{"channel", ChannelName(l.Limit.Channel)},
                      {"kind", l.Limit.High ? "high" : "low"},
                      {"value", l.Limit.Value},
                      {"excursions", l.Count},
                      {"minutesBeyond", Round(l.MinutesBeyond, 2)},
                      {"degreeMinutes", Round(l.DegreeMinutes, 2)},
                      {"firstBeyond", l.FirstBeyondPos ? Time(l.FirstBeyondTime) : json(nullptr)},
                      {"longest", longest},
                      {"perDay", perDay},
                      {"alarm", l.Alarm},
                      {"alarmTime", l.Alarm ? Time(l.AlarmTime) : json(nullptr)}});
  }
  j["limits"] = limits;
  // The seal block appears only when a seal state was told; it counts as evidence only when the
  // seal is unbroken and the records are not marked as no evidence, and the digest and fingerprint
  // are added only when present.
  if (!r.SealText.empty()) {
    j["seal"] = {{"text", r.SealText}, {"broken", r.SealBroken}, {"evidence", !r.SealBroken && !r.NotEvidence}};
    if (!r.RecordDigest.empty()) j["seal"]["digest"] = r.RecordDigest;
    if (!r.KeyFingerprint.empty()) j["seal"]["fingerprint"] = r.KeyFingerprint;
  }
  // Where the readings came from, on the first level: made-up readings must not pass for a logger's.
  j["source"] = r.Trip && !r.Trip->Source.empty() ? r.Trip->Source : "unknown";
  json audit = json::array();
  // Each audit line's JSON is parsed so that it nests as an object rather than as a quoted string.
  for (const TAuditLine& l : r.Audit) audit.push_back(json::parse(AuditLineJson(l), nullptr, false));
  j["audit"] = audit;
  j["alarm"] = {{"delayMinutes", r.Settings.AlarmDelayMinutes},
                {"kind", r.Settings.AlarmKind == TAlarmKind::Cumulative ? "cumulative" : "single"},
                {"status", a.Alarm ? "ALARM" : "OK"}};
  return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// Any quantity other than humidity, pressure and Fahrenheit gets "°C", so temperature and dew
// point share it.
const char* QuantityUnit(int q) {
  switch (q) {
    case tqHumidity:
      return "%RH";
    case tqPressure:
      return "hPa";
    case tqTempF:
      return "°F";
    default:
      return "°C";
  }
}

// Works on whole minutes of the absolute value, dropping leftover seconds: 19800 s gives 330
// minutes, "+05:30"; -3600 gives "-01:00".
std::string UtcOffsetText(int32_t seconds) {
  const char sign = seconds < 0 ? '-' : '+';
  const int32_t a = std::abs(seconds) / 60;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%02d:%02d", sign, a / 60, a % 60);
  return buf;
}

// Rounds to whole minutes, then picks the form by size: 59.6 rounds to 60 and gives "1 h 00 min";
// 1505 gives 1 day with 65 minutes left, "1 d 01 h 05 min".
std::string DurationText(double minutes) {
  // A duration past what a long long holds (or not a number) would turn into nonsense; days of
  // such sizes are written in full.
  if (!std::isfinite(minutes)) return "? min";
  if (std::fabs(minutes) >= 1e15) {
    char big[64];
    std::snprintf(big, sizeof big, "%.0f d", std::floor(minutes / 1440));
    return big;
  }
  const long long m = std::llround(minutes);
  // A negative duration also takes this branch, e.g. "-5 min".
  if (m < 60) return std::to_string(m) + " min";
  char buf[48];
  if (m < 1440) {
    std::snprintf(buf, sizeof buf, "%lld h %02lld min", m / 60, m % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%lld d %02lld h %02lld min", m / 1440, (m % 1440) / 60, m % 60);
  }
  return buf;
}

// Copies the logger's identity and configuration from the information reply; the user offsets only
// when offsets is given, else they keep TTripInfo's defaults.
TTripInfo TripInfoOfDownload(const TDeviceInfo& info, double infoReadAt, const TDeviceOffsets* offsets,
                             double downloadedAt, int32_t utcOffsetSeconds, const std::string& timeZone) {
  TTripInfo t;
  t.Model = info.Model;
  t.Serial = info.IdSerial;
  t.UserName = info.UserName;
  t.LogInterval = info.LogInterval;
  t.StartMode = info.StartMode;
  t.DelayTime = info.DelayTime;
  t.RecordMode = info.RecordMode;
  t.Ch1High = info.Ch1High;
  t.Ch1Low = info.Ch1Low;
  t.Ch2High = info.Ch2High;
  t.Ch2Low = info.Ch2Low;
  if (offsets != nullptr) {
    t.UserTOffset = offsets->UserTOffset;
    t.UserHOffset = offsets->UserHOffset;
    t.UserPOffset = offsets->UserPOffset;
  }
  t.DownloadedAt = downloadedAt;
  t.UtcOffsetSeconds = utcOffsetSeconds;
  t.TimeZone = timeZone;
  // The logger's clock minus the moment the reply was read, both as day numbers, in whole seconds:
  // a logger 0.0005 day ahead gives 43.2 s, rounded to 43. Left unset when the logger's time does
  // not parse or infoReadAt is not a known time.
  if (const auto logger = ParseDateTime(info.DeviceTime); logger && HasKnownTime(infoReadAt))
    t.ClockDifferenceSeconds = std::nearbyint((*logger - infoReadAt) * 86400.0);
  return t;
}

// Walks the log in its stored order, keeping lines of the trip's serial up to the download's UTC
// second; each earlier download line of that serial empties what was gathered, so only lines after
// the previous download remain. The walk stops at the first line of that serial later than the
// download, which relies on the log being in time order.
std::vector<TAuditLine> AuditLinesOfTrip(const std::vector<TAuditLine>& log, const TTripInfo& trip) {
  std::vector<TAuditLine> lines;
  if (trip.Serial.empty() || !trip.DownloadedAt) return lines;
  // The download's moment in UTC, as the log writes its times ("yyyy-MM-ddTHH:mm:ssZ"): the
  // texts then compare as times do.
  const double utc = *trip.DownloadedAt - trip.UtcOffsetSeconds.value_or(0) / 86400.0;
  std::string until = FormatDateTime(utc);
  // A text not of the 19-character form cannot be compared with the log's times, so no lines are
  // returned.
  if (until.size() != 19) return lines;
  until[10] = 'T';
  until += 'Z';
  for (const TAuditLine& l : log) {
    if (l.Entry.Serial != trip.Serial) continue;
    // Times compare as texts: at equal widths and with zero-padded fields, a later time sorts
    // later.
    if (l.Time > until) break;
    // A download before this one starts the span anew; this download's own lines end it.
    if (l.Entry.Action == "download") {
      if (l.Time >= until) break;  // this download's own line (written in the same second)
      lines.clear();
      continue;
    }
    lines.push_back(l);
  }
  return lines;
}

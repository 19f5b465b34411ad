#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "uAnalyRec.h"
#include "uAuditLog.h"
#include "uShownRecords.h"
#include "uTripAnalysis.h"
#include "uTripInfo.h"

/// The user's report defaults, kept in "report.ini" of the settings folder (section "report"):
/// the organisation named in the report's header and the settings a set without its own starts
/// with.
struct TReportDefaults {
  std::string Organisation;
  TReportSettings Settings;
};

/// Full path of report.ini in settingsDir.
std::string ReportDefaultsFile(const std::string& settingsDir);

/// The defaults of report.ini (built-in ones where it has none: no limits, no delay, single, ΔH
/// 83.144 kJ/mol, a 24-hour window); a value that does not read is left at its default.
TReportDefaults LoadReportDefaults(const std::string& settingsDir);

/// Writes the defaults to report.ini (the folder is made when missing); false and *error on failure.
bool SaveReportDefaults(const std::string& settingsDir, const TReportDefaults& defaults, std::string* error = nullptr);

/// The settings a set's report uses: its own from the trip block, else the user's defaults with
/// the limits the logger was configured with (temperature from channel 1, humidity from
/// channel 2) where the trip block knows them.
TReportSettings ReportSettingsOf(const TAnalyRec& rec, const TReportSettings& defaults);

/// The Parts' statistics of one quantity beside the report's own.
struct TReportQuantity {
  bool Shown = false;                    ///< the model measures it and a record gave a value
  double Max = 0, Min = 0, Average = 0;  ///< as the chart's statistics have them
  TQuantitySummary Summary;              ///< times of the extremes, time-weighted average
};

/// Everything a trip report states, worked out once for the PDF, the print and the JSON.
struct TTripReport {
  std::string SetName;               ///< the record set's name
  std::string DeviceName;            ///< the set's device name
  int32_t Model = 0;                 ///< the set's model
  std::optional<TTripInfo> Trip;     ///< the trip block, when the set has one
  TReportSettings Settings;          ///< the settings used
  std::optional<TTimeFilter> Query;  ///< the query's span, when one limits the records
  double MadeAt = 0;                 ///< local date-time the report was made
  std::optional<int32_t> MadeUtcOffsetSeconds;
  TTripAnalysis Analysis;
  std::array<TReportQuantity, kTripQuantities> Quantities{};
  /// The seal state of the file the set came from, as told to people; empty when not told.
  std::string SealText;
  /// The file's records differ from their seal: the report warns on its first page.
  bool SealBroken = false;
  /// The records are no evidence (opened from a file without a seal): an OK is never shown green.
  bool NotEvidence = false;
  /// The seal's digest of the records (SHA-256, hex) and its key's fingerprint, so that an auditor
  /// can match the paper with the file (`lgr47 verify`); empty for a set that was never sealed.
  std::string RecordDigest, KeyFingerprint;
  /// The audit lines of the set's logger between its previous download and this one.
  std::vector<TAuditLine> Audit;
};

/// The lines of log about trip's logger (by serial) after its previous download and up to this
/// download (its time in UTC, from the trip's local time and offset); none without a serial or a
/// download time.
std::vector<TAuditLine> AuditLinesOfTrip(const std::vector<TAuditLine>& log, const TTripInfo& trip);

/// The report of rec over the records that pass filter (all when it is off), made at madeAt.
TTripReport BuildTripReport(const TAnalyRec& rec, const std::string& setName, const TTimeFilter& filter,
                            const TReportSettings& settings, double madeAt,
                            std::optional<int32_t> madeUtcOffsetSeconds = std::nullopt);

/// Every figure of the report as JSON (UTF-8, indented): what `lgr47 report --json` prints.
std::string TripReportJson(const TTripReport& report);

/// The words of a report in one language (1028, 2052; English for every other code).
struct TReportTexts {
  std::string Title, Organisation, MadeAt, Program, Page, Of;
  std::string Logger, Model, Serial, UserName, SetName;
  std::string Configuration, Interval, StartMode, StartNow, StartDelayed, Delay, RecordMode, On, Off;
  std::string LoggerLimits, UserOffsets, DownloadedAt, ClockDifference, TimeZone, Seconds, Minutes;
  std::string Recording, FirstRecord, LastRecord, Records, Gaps, NoGaps, QuerySpan, IntervalAssumed;
  std::string Statistics, Quantity, Maximum, AtTime, Minimum, Average, TimeWeighted;
  std::array<std::string, kTripQuantities> QuantityNames;
  std::string Mkt, ActivationEnergy, Coverage, RollingMkt, RollingNone, NoTemperature;
  std::string Alarms, Limit, High, Low, Excursions, TimeBeyond, Longest, FirstBeyond, DegreeMinutes, AlarmAt;
  std::string AlarmDelay, Single, Cumulative, StatusOk, StatusAlarm, NoLimits, NotTriggered;
  std::string Chart, RecordsTable, OnlyBeyond, Time, Signature, Name, Date, Meaning, Unknown;
  std::string SealState, AuditTrail, NoAuditLines, AuditUser, AuditAction, AuditChanges;
  std::string TimeBeyondPerDay;
  std::string EmulatedReadings;  ///< the banner of a set whose readings the program's emulator made up
  std::string RecordDigest, KeyFingerprint;
};

/// Whether a set's readings were made up by the program's emulator (its trip block says so).
inline bool IsEmulatedTrip(const std::optional<TTripInfo>& trip) {
  return trip && trip->Source == "emulated";
}

/// The report's words in the language of langCode.
const TReportTexts& ReportTextsOf(int langCode);

/// Unit of a quantity ("°C", "%RH", "hPa").
const char* QuantityUnit(int quantity);

/// "+01:00" of a UTC offset in seconds.
std::string UtcOffsetText(int32_t seconds);

/// "1 h 05 min" of minutes (whole minutes; "0 min" for none).
std::string DurationText(double minutes);

struct TDeviceInfo;
struct TDeviceOffsets;

/// The trip information of a download: the logger and its configuration as the last information
/// reply gave them (read at infoReadAt, local time, which with the logger's clock then gives the
/// clock difference), the user offsets when they were read, and the moment and zone of the download.
TTripInfo TripInfoOfDownload(const TDeviceInfo& info, double infoReadAt, const TDeviceOffsets* offsets,
                             double downloadedAt, int32_t utcOffsetSeconds, const std::string& timeZone);

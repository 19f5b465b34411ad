#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// How an alarm delay counts the time beyond a limit.
enum class TAlarmKind {
  Single,      ///< one excursion must last the delay
  Cumulative,  ///< the time beyond, summed over every excursion, must reach the delay
};

/// Which records a printed trip report lists after its chart.
enum class TRecordList {
  None,    ///< no list of records
  Beyond,  ///< the records beyond a limit
  All,     ///< every shown record
};

/// ΔH of the mean kinetic temperature by default, in kJ/mol (ΔH/R = 10,000 K).
inline constexpr double kDefaultActivationEnergyKJ = 83.144;
/// The gas constant, in J/(mol·K), with which ΔH/R = 10,000 K for the default ΔH.
inline constexpr double kGasConstant = 8.3144;

/// The longest alarm delay the report settings take, in minutes (about 69 days).
inline constexpr int kMaxAlarmDelayMinutes = 100000;

/// The report settings of one record set: limits, alarm delay and kind, ΔH of the mean kinetic
/// temperature, the window of the rolling mean kinetic temperature.
struct TReportSettings {
  std::optional<double> THigh, TLow;  ///< temperature limits, °C
  std::optional<double> HHigh, HLow;  ///< humidity limits, %RH
  std::optional<double> PHigh, PLow;  ///< pressure limits, hPa
  double AlarmDelayMinutes = 0;  ///< time beyond a limit before the alarm; 0: at once (at most kMaxAlarmDelayMinutes)
  TAlarmKind AlarmKind = TAlarmKind::Single;
  double ActivationEnergyKJ = kDefaultActivationEnergyKJ;  ///< ΔH, 60..100 kJ/mol
  double RollingWindowHours = 24;                          ///< 24 (a day) or 720 (30 days)
  TRecordList RecordList = TRecordList::None;              ///< records listed on paper

  friend bool operator==(const TReportSettings&, const TReportSettings&) = default;
};

/// The seal of a history file as its trip block keeps it (see uSeal.h), texts in hex.
struct TSealInfo {
  std::string Scheme = "lgr47-seal-2";
  std::string Digest;             ///< SHA-256 of the record and the block's other content
  std::vector<std::string> Runs;  ///< SHA-256 of each run of 1,024 measurements
  std::string PublicKey;          ///< the Ed25519 key that signed
  std::string Signature;          ///< the Ed25519 signature of the digest
  std::string Source;             ///< digest of the set this one was derived from; empty for none

  friend bool operator==(const TSealInfo&, const TSealInfo&) = default;
};

/// The first quantity whose high limit is at or below its low limit ('t', 'h' or 'p'), if any:
/// such limits would judge nothing as they were meant to.
inline std::optional<char> InvertedLimits(const TReportSettings& s) {
  if (s.THigh && s.TLow && *s.THigh <= *s.TLow) return 't';
  if (s.HHigh && s.HLow && *s.HHigh <= *s.HLow) return 'h';
  if (s.PHigh && s.PLow && *s.PHigh <= *s.PLow) return 'p';
  return std::nullopt;
}

/// Where a sealed copy came from: the set it was saved from, by that set's seal, and what the
/// check of that set found. It is part of the sealed content, so it cannot be taken out.
struct TProvenance {
  std::string Digest;   ///< the digest of the source's seal (empty: it had none)
  std::string Verdict;  ///< "modified", "damaged" or "unsealed"

  friend bool operator==(const TProvenance&, const TProvenance&) = default;
};

/// The audit trail's head when a set was sealed: how many lines the trail had and the hash of the
/// last. Sealed with the set, so a trail later cut below it is found.
struct TTrailHead {
  uint64_t Lines = 0;
  std::string LastHash;  ///< the "hash" of line Lines (empty when the trail was empty)

  friend bool operator==(const TTrailHead&, const TTrailHead&) = default;
};

/// What a record set's trip block keeps beside its values: the logger, its configuration read
/// before the download, the moment of the download and the report settings chosen for the set.
/// Everything is optional: a file may come from a program that knew less.
struct TTripInfo {
  std::optional<int32_t> Model;  ///< 0 = A, 1 = B, 2 = C
  std::string Serial;            ///< identification number
  std::string UserName;          ///< the logger's user name (UTF-8)

  std::optional<int32_t> LogInterval;                           ///< seconds
  std::optional<int32_t> StartMode;                             ///< 0 without delay, 1 after the delay
  std::optional<int32_t> DelayTime;                             ///< seconds
  std::optional<int32_t> RecordMode;                            ///< 0 off, 1 on
  std::optional<int32_t> Ch1High, Ch1Low, Ch2High, Ch2Low;      ///< the logger's alarm limits
  std::optional<double> UserTOffset, UserHOffset, UserPOffset;  ///< user offsets when read

  std::optional<double> DownloadedAt;            ///< local date-time of the download
  std::optional<int32_t> UtcOffsetSeconds;       ///< the computer's offset from UTC then
  std::string TimeZone;                          ///< the computer's time zone name then
  std::optional<double> ClockDifferenceSeconds;  ///< logger clock minus computer clock at download
  /// Where the readings came from: "logger", or "emulated" (made up by the program's built-in
  /// emulator); empty: not known (a file of a program that did not say).
  std::string Source;

  std::optional<TReportSettings> Settings;  ///< chosen for this set; none: the user's defaults
  std::optional<TProvenance> DerivedFrom;   ///< a copy saved from a set that was no sound evidence
  std::optional<TTrailHead> TrailHead;      ///< the audit trail when the set was sealed
  std::optional<TSealInfo> Seal;            ///< the file's seal, when it was sealed
  /// Members of the block this program does not know (JSON object text; empty: none). They are
  /// written back as they were read and are covered by the seal like the others.
  std::string Unknown;

  friend bool operator==(const TTripInfo&, const TTripInfo&) = default;
};

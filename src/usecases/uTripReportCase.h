#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "uAnalyRec.h"
#include "uSeal.h"
#include "uShownRecords.h"
#include "uTripReport.h"

/// What is known of the file a set came from, for its report.
struct TReportEvidence {
  std::optional<TSealCheck> Seal;  ///< the file's seal when the set was opened from one; none for a download
  std::optional<bool> OwnKey;      ///< whether that seal's key is this installation's, when known
};

/// What a report needs besides its set.
struct TReportRequest {
  std::string SetName;       ///< the set's name as shown
  TTimeFilter Filter;        ///< the query limiting the records (off: all of them)
  TReportSettings Settings;  ///< limits, delays, the analysis' options
  double Now = 0;            ///< local date-time the report is made
  int32_t UtcOffsetSeconds = 0;
  TReportEvidence Evidence;
  std::string AuditLogPath;  ///< the trail whose lines about the logger go into the report; empty: none
  int LangCode = 0;          ///< language of the seal's text
};

/// A report as the windows and the command line show, print and write it.
struct TAssembledReport {
  TTripReport Report;
  std::string AuditError;  ///< why the trail could not be read (the report is made without its lines)
};

/// Builds the trip report of rec: the analysis of the records the filter passes, the seal of the
/// file it came from, and the trail's lines about its logger since its previous download.
TAssembledReport AssembleTripReport(const TAnalyRec& rec, const TReportRequest& request);

#include "uTripReportCase.h"

#include <exception>

#include "uAuditLog.h"

TAssembledReport AssembleTripReport(const TAnalyRec& rec, const TReportRequest& request) {
  TAssembledReport out;
  out.Report =
      BuildTripReport(rec, request.SetName, request.Filter, request.Settings, request.Now, request.UtcOffsetSeconds);
  if (const auto& seal = request.Evidence.Seal) {
    out.Report.SealText = SealStateText(*seal, request.Evidence.OwnKey, rec.Values.size(), request.LangCode);
    out.Report.SealBroken = seal->State == TSealState::Modified;
  }
  if (rec.Trip && !request.AuditLogPath.empty()) {
    try {
      out.Report.Audit = AuditLinesOfTrip(ReadAuditLog(request.AuditLogPath), *rec.Trip);
    } catch (const std::exception& e) {
      // A trail that cannot be read leaves the list empty; the report is still made.
      out.AuditError = e.what();
    }
  }
  return out;
}

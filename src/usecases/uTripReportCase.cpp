#include "uTripReportCase.h"

#include <exception>

#include "uAuditLog.h"

TAssembledReport AssembleTripReport(const TAnalyRec& rec, const TReportRequest& request) {
  TAssembledReport out;
  out.Report =
      BuildTripReport(rec, request.SetName, request.Filter, request.Settings, request.Now, request.UtcOffsetSeconds);
  if (const auto& seal = request.Evidence.Seal) {
    out.Report.SealText = SealStateText(*seal, request.Evidence.OwnKey, rec.Values.size(), request.LangCode);
    out.Report.SealBroken = SealBroken(*seal);
    out.Report.NotEvidence = !SealIsEvidence(*seal) && !out.Report.SealBroken;
  }
  if (rec.Trip && rec.Trip->Seal) {
    out.Report.RecordDigest = rec.Trip->Seal->Digest;
    out.Report.KeyFingerprint = KeyFingerprint(rec.Trip->Seal->PublicKey);
    // A download is the set this program has just sealed: its verdict is that seal.
    if (!request.Evidence.Seal) {
      TSealCheck own;
      own.State = TSealState::Sealed;
      own.Fingerprint = out.Report.KeyFingerprint;
      own.PublicKey = rec.Trip->Seal->PublicKey;
      if (rec.Trip->DerivedFrom) own.DerivedFrom = rec.Trip->DerivedFrom->Verdict;
      out.Report.SealText = SealStateText(own, std::nullopt, rec.Values.size(), request.LangCode);
      out.Report.SealBroken = SealBroken(own);
      out.Report.NotEvidence = !SealIsEvidence(own) && !out.Report.SealBroken;
    }
  }
  if (rec.Trip && !request.AuditLogPath.empty()) {
    try {
      // Only the logger's own lines are read from the trail, however long it is.
      out.Report.Audit = AuditLinesOfTrip(ReadAuditLinesOfLogger(request.AuditLogPath, rec.Trip->Serial), *rec.Trip);
    } catch (const std::exception& e) {
      // A trail that cannot be read leaves the list empty; the report is still made.
      out.AuditError = e.what();
    }
  }
  return out;
}

// The chart window's trip and evidence strips: the verdict, MKT and excursions of the set on
// display, its shading and limit lines, where the set is kept and whether its file held its seal.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "uAppServices.h"
#include "uBusyCursor.h"
#include "uChartComparison.h"
#include "uChartLook.h"
#include "uChartPlot.h"
#include "uChartTitles.h"
#include "uDataChart.h"
#include "uDateTime.h"
#include "uMessageHint.h"
#include "uModal.h"
#include "uPubShareInfo.h"
#include "uQtText.h"
#include "uRecordGrid.h"
#include "uRecordGridModel.h"
#include "uRecordSetAnalysis.h"
#include "uRecordSetStore.h"
#include "uReportSettings.h"
#include "uSafeFormat.h"
#include "uTripJob.h"
#include "uTripOverlay.h"
#include "uTripReport.h"

void TDataChartFrm::UpdateEvidenceView() {
  const TRecordSetStore::TEvidence* e = FStore.EvidenceOf(FShownName);
  const TAnalyRec* rec = FStore.Current();
  if (e == nullptr || rec == nullptr) {
    lblEvidence->hide();
    return;
  }
  QStringList parts;
  bool warn = false;
  const bool caution = !EvidenceIsSound();
  // Made-up readings say so first, whatever else is known of the set.
  if (IsEmulatedTrip(rec->Trip)) {
    parts << Q(ReportTextsOf(FServices.LangCode()).EmulatedReadings);
    warn = true;
  }
  if (e->Opened) {
    parts << Q(SealStateText(e->Seal, e->OwnKey, rec->Values.size(), FServices.LangCode()));
    warn = warn || SealBroken(e->Seal);
  }
  if (e->Unsaved) {
    parts << FServices.Text("這些記錄尚未保存", "These records are not saved", "这些记录尚未保存");
    warn = true;
  } else if (!e->SavedPath.isEmpty()) {
    parts << FServices.Text("已保存為 ", "Saved as ", "已保存为 ") + e->SavedPath;
  }
  if (!e->Note.isEmpty() && !e->Unsaved) parts << e->Note;
  if (parts.isEmpty()) {
    lblEvidence->hide();
    return;
  }
  lblEvidence->setAccessibleName(
      FServices.Text("記錄集的保存與封存", "Where the set is kept and its seal", "记录集的保存与封存"));
  // Its own colours, readable on every desktop palette.
  ShowStrip(lblEvidence, parts.join(QStringLiteral("   ·   ")),
            warn      ? kStripWarning
            : caution ? kStripCaution
                      : kStripNeutral);
}

bool TDataChartFrm::EvidenceIsSound() const {
  const TAnalyRec* rec = FStore.Current();
  if (rec == nullptr || IsEmulatedTrip(rec->Trip)) return false;
  const TRecordSetStore::TEvidence* e = FStore.EvidenceOf(FShownName);
  // A download is kept sealed by its auto-save; an opened file is evidence only while its seal holds.
  return e == nullptr || !e->Opened || SealIsEvidence(e->Seal);
}

void TDataChartFrm::UpdateTripView() {
  FTripJob->Cancel();
  FTrip.reset();
  FLimits.clear();
  const TAnalyRec* rec = FStore.Current();
  if (rec == nullptr) {
    FTripOverlay->Set({}, {});
    lblTripSummary->hide();
    return;
  }
  const TReportSettings settings = FServices.ReportSettingsFor(*rec);
  std::optional<double> interval;
  if (rec->Trip && rec->Trip->LogInterval && *rec->Trip->LogInterval > 0) interval = *rec->Trip->LogInterval;
  // The limit lines come from the settings alone: they are drawn, and kept in view by fitted axes,
  // before the analysis is done.
  FLimits = LimitsOf(settings, ChannelsOf(rec->Model));
  FTripOverlay->Set({}, LimitLines());
  lblTripSummary->setAccessibleName(FServices.Text("行程摘要", "Trip summary", "行程摘要"));
  if (FShown.Count() < kTripInBackgroundFrom) {
    ShowTrip(AnalyzeTrip(rec->Values, FShown.Positions, settings, ChannelsOf(rec->Model), interval));
    return;
  }
  // A set larger than any logger holds (merged or foreign files): its chart is drawn at once and
  // the summary follows from a worker thread. The strip keeps its place meanwhile.
  ShowStrip(lblTripSummary, FServices.Text("行程分析中…", "Analysing the trip…", "行程分析中…"), kStripNeutral);
  FTripJob->Start(rec->Values, FShown.Positions, settings, ChannelsOf(rec->Model), interval);
  if (actFitValues->isChecked()) ApplyVerticalAxes();
}

std::vector<TTripOverlay::TLine> TDataChartFrm::LimitLines() const {
  std::vector<TTripOverlay::TLine> lines;
  for (const TLimit& l : FLimits)
    lines.push_back({l.Value, l.Channel == TLimitChannel::Pressure, kSeries[SeriesOfLimit(l)].Colour});
  return lines;
}

void TDataChartFrm::ShowTrip(TTripAnalysis analysis) {
  FTrip = std::move(analysis);
  // The excursions by the keys of the shown records (their places among the shown positions).
  std::vector<std::pair<double, double>> bands;
  const std::vector<uint32_t>& positions = FShown.Positions;
  auto keyOf = [&](uint32_t pos) {
    return static_cast<double>(std::lower_bound(positions.begin(), positions.end(), pos) - positions.begin());
  };
  QStringList parts;
  parts << FServices.Text(FTrip->Alarm ? "報警" : "合格", FTrip->Alarm ? "ALARM" : "OK",
                          FTrip->Alarm ? "报警" : "合格");
  if (FTrip->Mkt.MktC)
    parts << QStringLiteral("MKT %1 °C").arg(Q(FormatValue(*FTrip->Mkt.MktC, FServices.DecimalSeparator())));
  for (const TLimitResult& l : FTrip->Limits) {
    for (const TExcursion& e : l.Excursions) bands.emplace_back(keyOf(e.FirstPos) - 0.5, keyOf(e.LastPos) + 0.5);
    const int series = SeriesOfLimit(l.Limit);
    const QString quantity = series == csTempC      ? FServices.Text("溫度", "Temperature", "温度")
                             : series == csHumidity ? FServices.Text("濕度", "Humidity", "湿度")
                                                    : FServices.Text("氣壓", "Pressure", "气压");
    parts << QStringLiteral("%1 %2 %3 %4: %5")
                 .arg(quantity, l.Limit.High ? QStringLiteral(">") : QStringLiteral("<"),
                      QString::number(l.Limit.Value, 'g', 6), QString::fromUtf8(kSeries[series].Title),
                      Q(DurationText(l.MinutesBeyond)));
  }
  if (FTrip->Limits.empty()) parts << FServices.Text("未設定報警限值", "no alarm limits set", "未设置报警限值");
  FTripOverlay->Set(std::move(bands), LimitLines());
  // Its own colours, readable on every desktop palette: red for an alarm; green for OK only when
  // the records are evidence, amber when they are not (unsealed, modified, made up).
  ShowStrip(lblTripSummary, parts.join(QStringLiteral("   ·   ")),
            FTrip->Alarm        ? kStripWarning
            : EvidenceIsSound() ? kStripGood
                                : kStripCaution);
  // Fitted axes keep the limit lines in view.
  if (actFitValues->isChecked()) ApplyVerticalAxes();
}

void TDataChartFrm::TripAnalysed(const std::optional<TTripAnalysis>& analysis) {
  {
    const TChartPlot::TBatch batch(*FChart);
    if (analysis)
      ShowTrip(*analysis);
    else
      lblTripSummary->hide();
  }
  emit TripShown();
}

void TDataChartFrm::SettleTrip() {
  if (FTripJob->Pending()) TripAnalysed(FTripJob->Finish());
}

void TDataChartFrm::EditReportSettings() {
  const TAnalyRec* rec = FStore.Current();
  if (rec == nullptr) return;
  TReportSettingsFrm dlg(FServices, FServices.ReportSettingsFor(*rec), ChannelsOf(rec->Model), this);
  if (ExecModal(dlg) != QDialog::Accepted) return;
  // Limits that judge nothing as meant are neither used nor kept.
  if (InvertedLimits(dlg.Settings())) {
    ShowMessageHint(InvertedLimitsText(FServices), false);
    return;
  }
  if (dlg.SaveAsDefaults()) {
    TReportDefaults defaults = FServices.ReportDefaults();
    defaults.Settings = dlg.Settings();
    defaults.Organisation = dlg.Organisation().toStdString();
    std::string error;
    if (!FServices.SaveReportDefaults(defaults, &error)) ShowMessageHint(Q(error), false);
  }
  FStore.SetReportSettings(dlg.Settings());
}

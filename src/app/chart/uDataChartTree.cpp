// The chart window's tree of the run's record sets: a node per logger, a node per set, its evidence mark.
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

void TDataChartFrm::CreateTree() {
  tv1 = new QTreeWidget(pnlLeft);
  tv1->setObjectName(QStringLiteral("tv1"));
  tv1->setProperty("Tag", 0);
  tv1->setHeaderHidden(true);
  tv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tv1->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Several sets may be selected (Ctrl+click) to compare them; a click still selects one.
  tv1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tv1->setAllColumnsShowFocus(true);
  tv1->setExpandsOnDoubleClick(false);
  auto* root = new QTreeWidgetItem(QStringList{TRecordSetStore::RootCaption});
  QFont bold = tv1->font();
  bold.setBold(true);
  root->setFont(0, bold);
  tv1->addTopLevelItem(root);
  connect(tv1, &QTreeWidget::itemDoubleClicked, this, [this] { tv1DblClick(); });
}

void TDataChartFrm::ShowLeftPane(int tag) {
  for (QWidget* child : pnlLeft->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    const QVariant t = child->property("Tag");
    if (t.isValid()) child->setVisible(t.toInt() == tag);
  }
}

QTreeWidgetItem* TDataChartFrm::FindDeviceNode(const QString& device) const {
  QTreeWidgetItem* root = tv1->topLevelItem(0);
  for (int i = root->childCount() - 1; i >= 0; --i)
    if (root->child(i)->text(0) == device) return root->child(i);
  return nullptr;
}

TRecordSetNode* TDataChartFrm::FindRecordSetNode(const QString& name) const {
  QTreeWidgetItem* root = tv1->topLevelItem(0);
  for (int d = root->childCount() - 1; d >= 0; --d) {
    QTreeWidgetItem* device = root->child(d);
    for (int i = device->childCount() - 1; i >= 0; --i)
      if (device->child(i)->type() == TRecordSetNode::kType && device->child(i)->text(0) == name)
        return static_cast<TRecordSetNode*>(device->child(i));
  }
  return nullptr;
}

void TDataChartFrm::OnEntryAdded(const QString& deviceName, const QString& name) {
  tv1->expandAll();
  // Filed under its device's node, made when missing; only device nodes are candidates, so a
  // set is never filed under a record-set node that happens to carry the device's name.
  QTreeWidgetItem* device = FindDeviceNode(deviceName);
  if (device == nullptr) {
    device = new QTreeWidgetItem(tv1->topLevelItem(0), QStringList{deviceName});
    device->setIcon(0, NodeIcon(kImageDevice, kImageSelected));
  }
  auto* node = new TRecordSetNode(device, name);
  node->setIcon(0, NodeIcon(kImageRecordSet, kImageSelected));
  MarkEvidence(name);
}

void TDataChartFrm::OnEntryRemoved(const QString& name) {
  if (FCompared.contains(name)) actCompare->setChecked(false);
  // Nothing may read the set once it is gone.
  if (name == FShownName) {
    ClearChart();
    FShownName.clear();
    FTrip.reset();
    FLimits.clear();
    FTripOverlay->Set({}, {});
    lblTripSummary->hide();
    lblEvidence->hide();
  }
  delete FindRecordSetNode(name);
}

void TDataChartFrm::tv1DblClick() {
  QTreeWidgetItem* item = tv1->currentItem();
  if (item == nullptr || item->type() != TRecordSetNode::kType) return;
  FStore.SetCurrent(item->text(0));
}

void TDataChartFrm::MarkEvidence(const QString& name) {
  TRecordSetNode* node = FindRecordSetNode(name);
  const TRecordSetStore::TEvidence* e = FStore.EvidenceOf(name);
  if (node == nullptr || e == nullptr) return;
  // A modified or damaged file and a download on no disk stand out in the tree; the tip says why,
  // for the mouse and for a screen reader alike.
  const bool modified = e->Opened && SealBroken(e->Seal);
  // Made-up readings stand out as well, whatever else is true of the set.
  const TAnalyRec* set = nullptr;
  for (const TRecordSetStore::TEntry* entry : FStore.Entries())
    if (entry->Name == name) set = &entry->Set;
  const bool emulated = set != nullptr && IsEmulatedTrip(set->Trip);
  QStringList tips;
  if (emulated) tips << Q(ReportTextsOf(FServices.LangCode()).EmulatedReadings);
  if (modified)
    tips << Q(SealStateText(e->Seal, e->OwnKey, 0, FServices.LangCode()));
  else if (e->Unsaved)
    tips << FServices.Text("尚未保存", "not saved", "尚未保存");
  const QString tip = tips.join(QStringLiteral("\n"));
  QFont f = node->font(0);
  f.setItalic(e->Unsaved);
  f.setBold(modified || emulated);
  node->setFont(0, f);
  node->setForeground(0, modified || emulated || e->Unsaved ? QBrush(QColor(0xb7, 0x1c, 0x1c)) : QBrush());
  node->setToolTip(0, tip);
  node->setData(0, Qt::AccessibleDescriptionRole, tip);
}

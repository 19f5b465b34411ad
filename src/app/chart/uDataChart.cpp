#include "uDataChart.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "uMessageHint.h"
#include "uRecordSetName.h"

TDataChartFrm::TDataChartFrm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DataChartFrm"));
  tv1 = new QTreeWidget(this);
  tv1->setObjectName(QStringLiteral("tv1"));
  tv1->setHeaderHidden(true);
  tv1->setFixedWidth(310);
  tv1->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("Log Files")}));
  FView = new QLabel(this);
  FView->setObjectName(QStringLiteral("lblView"));
  FView->setAlignment(Qt::AlignCenter);
  btnClose = new QToolButton(this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setText(QStringLiteral("X"));
  connect(btnClose, &QToolButton::clicked, this, [this] {
    if (OnCloseRequest) OnCloseRequest();
  });
  auto* right = new QVBoxLayout;
  right->addWidget(btnClose, 0, Qt::AlignRight);
  right->addWidget(FView, 1);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tv1);
  layout->addLayout(right, 1);
}

TDataChartFrm::~TDataChartFrm() = default;

void TDataChartFrm::ShowLeftPane(int page) {
  FPage = page;
}

void TDataChartFrm::ShowRecordSet(TAnalyRec& rec, const QString& name) {
  auto set = std::make_unique<TAnalyRec>(std::move(rec));
  if (!name.isEmpty()) set->FileName = name.toStdString();
  QTreeWidgetItem* root = tv1->topLevelItem(0);
  auto* node = new QTreeWidgetItem(QStringList{QString::fromStdString(set->FileName)});
  root->addChild(node);
  root->setExpanded(true);
  FSets.push_back(std::move(set));
  FCurrent = static_cast<int>(FSets.size()) - 1;
  FView->setText(
      QStringLiteral("%1: %2").arg(QString::fromStdString(FSets.back()->DeviceName)).arg(FSets.back()->Values.size()));
  CloseProgressHint();
}

void TDataChartFrm::RefreshChart() {
  update();
}

void TDataChartFrm::RestoreView() {}

bool TDataChartFrm::IsRecordSetLoaded(const QString& name) const {
  for (const auto& s : FSets)
    if (QString::fromStdString(s->FileName) == name) return true;
  return false;
}

const TAnalyRec* TDataChartFrm::CurrentRecordSet() const {
  return FCurrent >= 0 ? FSets[static_cast<std::size_t>(FCurrent)].get() : nullptr;
}

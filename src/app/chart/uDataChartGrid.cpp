// The chart window's record grid: the shown records as the grid's texts, copying rows.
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

void TDataChartFrm::CreateGrid() {
  // The header follows the current language; the model is owned by this window.
  FGridModel = new TRecordGridModel(GridHeaderOf(FServices.Lang(), FServices.LangCode()), this);
  StringGrid1 = new QTableView(pnlLeft);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  // Tag 1 marks the grid, the value ShowLeftPane takes for the data list.
  StringGrid1->setProperty("Tag", 1);
  StringGrid1->setModel(FGridModel);
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Several rows may be selected (Shift, Ctrl, Ctrl+A) to copy them.
  StringGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* copy = new QAction(StringGrid1);
  copy->setObjectName(QStringLiteral("actGridCopy"));
  copy->setText(FServices.Text("複製", "Copy", "复制"));
  copy->setShortcut(QKeySequence::Copy);
  // WidgetShortcut keeps Ctrl+C and Ctrl+A to the grid when it has focus, so they do not act on
  // the tree or the chart.
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, &TDataChartFrm::CopySelectedRows);
  StringGrid1->addAction(copy);
  auto* all = new QAction(StringGrid1);
  all->setObjectName(QStringLiteral("actGridSelectAll"));
  all->setText(FServices.Text("全選", "Select All", "全选"));
  all->setShortcut(QKeySequence::SelectAll);
  all->setShortcutContext(Qt::WidgetShortcut);
  connect(all, &QAction::triggered, StringGrid1, &QTableView::selectAll);
  StringGrid1->addAction(all);
  // The same keys where the shortcut map does not reach the grid (a window that is not active).
  StringGrid1->installEventFilter(this);
  // The right-click menu shows exactly the actions added to the grid: Copy and Select All.
  StringGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->setShowGrid(true);
  StringGrid1->setWordWrap(false);
  StringGrid1->setTabKeyNavigation(true);
  QHeaderView* rows = StringGrid1->verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  // Rows keep the fixed height kRowHeight; the minimum is lowered so a larger default minimum
  // cannot raise it.
  rows->setMinimumSectionSize(1);
  rows->setDefaultSectionSize(kRowHeight);
  QHeaderView* columns = StringGrid1->horizontalHeader();
  columns->setSectionResizeMode(QHeaderView::Interactive);
  columns->setHighlightSections(false);
  columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The header is two pixels taller than a record row.
  columns->setFixedHeight(kRowHeight + 2);
  // The forms' small face; a column is widened only where its widest text would be cut.
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  StringGrid1->setFont(f);
  const QFontMetrics fm(f);
  // The widest texts of the logger's ranges: -40..80 °C, 0..100 %RH, pressures near 1000 hPa.
  const QString widest[kGridColumns] = {QStringLiteral("  9999"), QStringLiteral("0000-00-00 00:00:00"),
                                        QStringLiteral("-40.0"),  QStringLiteral("100.0"),
                                        QStringLiteral("1100.0"), QStringLiteral("-40.0"),
                                        QStringLiteral("176.0")};
  // Each column takes the larger of its preset width and its sample text's width plus padding;
  // with a preset of 100, a sample measuring 110 and a padding of 6, the column is 116 wide.
  for (std::size_t c = 0; c < kGridColumns; ++c)
    StringGrid1->setColumnWidth(static_cast<int>(c),
                                std::max(kColumnWidths[c], fm.horizontalAdvance(widest[c]) + kCellPadding));
}

const TRecordGridTexts& TDataChartFrm::GridTexts() const {
  // The texts live in the model, which the window refills as the shown records change.
  return FGridModel->Texts();
}

void TDataChartFrm::CopySelectedRows() {
  QModelIndexList rows = StringGrid1->selectionModel()->selectedRows();
  // selectedRows comes in selection order; sorting puts the copied lines in grid order, so
  // Ctrl-clicking row 5 and then row 2 copies row 2 first.
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QString text;
  for (const QModelIndex& r : rows) {
    // The grid's spare row below the records holds nothing to copy.
    if (static_cast<std::size_t>(r.row()) >= FShown.Count()) continue;
    QStringList cells;
    for (int c = 0; c < FGridModel->columnCount(); ++c)
      cells << FGridModel->index(r.row(), c).data().toString().trimmed();
    text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
  }
  // Selecting nothing, or only the spare row, leaves the clipboard as it was.
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

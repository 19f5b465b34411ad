// The chart window: filing record sets in the tree, the series and their boxes, the grid, the
// cursor, zoom, the query, and saving and opening history files from the main window.
#include <QCheckBox>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QWheelEvent>
#include <QXmlStreamReader>
#include <cmath>
#include <limits>

#include "uAppServices.h"
#include "uAutoSave.h"
#include "uBusyCursor.h"
#include "uChartLook.h"
#include "uChartOutput.h"
#include "uChartPlot.h"
#include "uDataChart.h"
#include "uDateTime.h"
#include "uFilter.h"
#include "uGuiRig.h"
#include "uHistoryFile.h"
#include "uInstallationKey.h"
#include "uLangIniObj.h"
#include "uPictureSize.h"
#include "uPubShareInfo.h"
#include "uReportSettings.h"
#include "uTripAnalysis.h"
#include "uTripOverlay.h"
#include "uTripReport.h"
#include "uViewSettings.h"

namespace {

double At(int y, int mo, int d, int h, int mi, int s) {
  return *EncodeDateTime({y, mo, d, h, mi, s, 0});
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A record set of n (< 600) measurements one minute apart from 2024-03-05 14:00:00; temperature 20.0,
// 20.1, ...; every fourth record has humidity 0 and so no dew point.
TAnalyRec MakeSet(const char* device, int model, int n) {
  TAnalyRec r;
  r.DeviceName = device;
  r.Model = model;
  r.Count = n;
  for (int i = 0; i < n; ++i) {
    const double c = 20.0 + i * 0.1;
    const bool dry = model > 0 && i % 4 == 3;
    r.Values.push_back({At(2024, 3, 5, 14 + i / 60, i % 60, 0), c, model > 0 && !dry ? 55.0 : 0.0,
                        model == 2 ? 1013.2 : 0.0, model > 0 && !dry ? 10.5 : kNaN, c * 1.8 + 32});
  }
  return r;
}

// The chart window of the rig's main window, shown on the file list.
TDataChartFrm& Chart(TGuiRig& rig) {
  rig.Main->resize(1100, 700);
  rig.Main->show();
  rig.Main->ShowChartWindow(0);
  return *rig.Main->ChartFrm();
}

// Files a set as the main window does after a download or an open.
void Show(TGuiRig& rig, TAnalyRec rec, const QString& name = {}) {
  rig.Main->ShowChartWindow(0);
  rig.Main->Store().Add(std::move(rec), name);
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::NoButton,
               Qt::MouseButtons buttons = Qt::NoButton) {
  QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Pixel of shown record k on the chart, in the middle of the plotting rectangle's height.
QPoint PointOf(TDataChartFrm& c, std::size_t k) {
  const double x = c.Chart()->xAxis->coordToPixel(c.Shown().Positions[k]);
  return QPoint(static_cast<int>(std::lround(x)), c.Chart()->axisRect()->rect().center().y());
}

QStringList TreeTexts(QTreeWidget* tree) {
  QStringList texts;
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
    int depth = 0;
    for (QTreeWidgetItem* p = (*it)->parent(); p != nullptr; p = p->parent()) ++depth;
    texts << QString(depth * 2, QLatin1Char(' ')) + (*it)->text(0);
  }
  return texts;
}

std::array<bool, 5> SeriesOn(TDataChartFrm& c) {
  std::array<bool, 5> on{};
  for (int s = 0; s < 5; ++s) on[static_cast<std::size_t>(s)] = c.SeriesActive(s);
  return on;
}

std::array<bool, 5> BoxesChecked(TDataChartFrm& c) {
  return {c.chkC->isChecked(), c.chkRh->isChecked(), c.chkDp->isChecked(), c.chkPha->isChecked(), c.ChkF->isChecked()};
}

QString GridCell(TDataChartFrm& c, int row, int col) {
  return QString::fromStdString(c.GridTexts().Cell(static_cast<std::size_t>(row), static_cast<std::size_t>(col)));
}

// Answers the query dialog: Filter with the span from .. to, or Cancel when from is NaN. Records
// the span the dialog offered.
struct TQueryAnswer {
  double From = 0, To = 0;
  double OfferedFrom = 0, OfferedTo = 0;
  bool Asked = false;
  std::optional<int> operator()(QDialog& d) {
    auto* f = qobject_cast<TFilterFrm*>(&d);
    if (f == nullptr) return QDialog::Rejected;
    Asked = true;
    OfferedFrom = f->FilterFrom();
    OfferedTo = f->FilterTo();
    if (std::isnan(From)) return QDialog::Rejected;
    f->SetSpan(From, To);
    return QDialog::Accepted;
  }
  // Runs the query command of rig, answered with the span from .. to.
  void Run(TGuiRig& rig, double from, double to) {
    From = from;
    To = to;
    rig.OtherDialog = std::ref(*this);
    rig.Main->actQuery->trigger();
  }
};

// Downloads every record of the rig's logger through the main window's action.
bool Download(TGuiRig& rig) {
  rig.Finished->clear();
  rig.Main->actDownLoad->trigger();
  return rig.WaitFinished(TRequestKind::Download);
}

// Shows the main window at the first start's size, connects and downloads every record.
bool ConnectAndDownload(TGuiRig& rig) {
  rig.Main->resize(1100, 700);
  rig.Main->show();
  return rig.Connect() && Download(rig);
}

// Answers the shared file dialog with path (Accepted), or cancels it when path is empty.
std::function<std::optional<int>(QDialog&)> ChooseFile(const QString& path) {
  return [path](QDialog& d) -> std::optional<int> {
    auto* f = qobject_cast<QFileDialog*>(&d);
    if (f == nullptr || path.isEmpty()) return QDialog::Rejected;
    f->selectFile(path);
    return QDialog::Accepted;
  };
}

// Answers the shared file dialog with path under the file type filter (Accepted).
// Answers the file dialog with path of the type filter, and a picture's size as it is offered.
std::function<std::optional<int>(QDialog&)> ChooseFileOfType(const QString& path, const QString& filter) {
  return [path, filter](QDialog& d) -> std::optional<int> {
    if (qobject_cast<TPictureSizeFrm*>(&d) != nullptr) return QDialog::Accepted;
    auto* f = qobject_cast<QFileDialog*>(&d);
    if (f == nullptr) return QDialog::Rejected;
    f->selectNameFilter(filter);
    f->selectFile(path);
    return QDialog::Accepted;
  };
}

}  // namespace

class TestChartWindow : public QObject {
  Q_OBJECT

 private slots:
  void newWindowIsEmpty() {
    TGuiRig rig;
    TDataChartFrm& c = Chart(rig);
    QCOMPARE(TreeTexts(c.tv1), QStringList{QStringLiteral("Log Files")});
    QVERIFY(c.tv1->topLevelItem(0)->font(0).bold());
    QVERIFY(c.CurrentRecordSet() == nullptr);
    QCOMPARE(c.GridTexts().RowCount(), std::size_t(2));
    QVERIFY(!rig.Main->Store().Filter().FilterActive);
    QVERIFY(c.FindRecordInMinute(At(2024, 3, 5, 14, 0, 0)) == nullptr);
    // The left pane: 310 pixels, the tree shown by the file list, the grid by the data list.
    QTRY_COMPARE(c.pnlLeft->width(), 310);
    QVERIFY(c.tv1->isVisible() && !c.StringGrid1->isVisible());
    rig.Main->actDataList->trigger();
    QVERIFY(!c.tv1->isVisible() && c.StringGrid1->isVisible());
    QCOMPARE(c.StringGrid1->model()->rowCount(), 1);  // the spare row
    // Never wider than 500.
    c.spl1->setSizes({700, 300});
    QCOMPARE(c.pnlLeft->width(), 500);
    // All five series and boxes on; zoom buttons and the tips box hidden.
    QCOMPARE(SeriesOn(c), (std::array<bool, 5>{true, true, true, true, true}));
    QVERIFY(c.chkSelAll->isChecked());
    QVERIFY(c.btnZoom->isHidden() && c.btnUnZoom->isHidden() && c.chkViewTips->isHidden());
    QVERIFY(!c.btnOrg->isHidden() && !c.btnRefesh->isHidden() && !c.btnClose->isHidden());
    QCOMPARE(c.lblC->text(), QStringLiteral("---°C"));
    QCOMPARE(c.lblPha->text(), QStringLiteral("---hPa"));
    // The axes are fixed.
    QCOMPARE(c.Chart()->yAxis->range(), QCPRange(-60, 220));
    QCOMPARE(c.Chart()->yAxis2->range(), QCPRange(700, 1400));
    // The close button asks the main window's question.
    rig.Answer = 2;
    c.btnClose->click();
    QCOMPARE(rig.Messages, QStringList{QStringLiteral("ask:Are you Sure to Close TChart form ? ")});
    QVERIFY(rig.Main->ChartFrm() == &c);
  }

  void downloadsOfOneDeviceShareItsNode() {
    TGuiSetup s;
    s.Bridge = QStringLiteral("emu:B,records=20,interval=60");
    TGuiRig rig(s);
    TMainFrm& m = *rig.Main;
    m.show();
    QVERIFY(rig.Connect());
    QVERIFY(Download(rig));
    TDataChartFrm& c = *m.ChartFrm();
    const QString first = c.CurrentName();
    QVERIFY2(QRegularExpression(QStringLiteral("^LGR47-B_\\d{8}_\\d{6}\\.log$")).match(first).hasMatch(),
             qPrintable(first));
    // The names carry the second of filing: the next download gets its own node.
    const int second = LocalNow().Second;
    QVERIFY(QTest::qWaitFor([second] { return LocalNow().Second != second; }, 3000));
    QVERIFY(Download(rig));
    const QString latest = c.CurrentName();
    QVERIFY(latest != first);
    QCOMPARE(TreeTexts(c.tv1), (QStringList{QStringLiteral("Log Files"), QStringLiteral("  LGR47-B"),
                                            QStringLiteral("    ") + first, QStringLiteral("    ") + latest}));
    QCOMPARE(c.tv1->currentItem()->text(0), latest);
    QCOMPARE(c.CurrentRecordSet()->Values.size(), std::size_t(20));
    // The session's set was taken over, not copied: nothing is left to take.
    QVERIFY(m.Session().TakeRecordSet().Values.empty());
    // The same name again replaces the older node.
    Show(rig, MakeSet("LGR47-B", 1, 5), first);
    QCOMPARE(TreeTexts(c.tv1), (QStringList{QStringLiteral("Log Files"), QStringLiteral("  LGR47-B"),
                                            QStringLiteral("    ") + latest, QStringLiteral("    ") + first}));
    QCOMPARE(c.CurrentRecordSet()->Values.size(), std::size_t(5));
    QCOMPARE(c.CurrentName(), first);
    QVERIFY(rig.Messages.isEmpty());
  }

  void aSetNamedLikeADeviceIsNotADeviceNode() {
    TGuiRig rig;
    TDataChartFrm& c = Chart(rig);
    // A file named "LAB1" holding a set of LAB2, then a set of the device LAB1.
    Show(rig, MakeSet("LAB2", 2, 3), QStringLiteral("LAB1"));
    Show(rig, MakeSet("LAB1", 2, 3), QStringLiteral("x.log"));
    QCOMPARE(TreeTexts(c.tv1),
             (QStringList{QStringLiteral("Log Files"), QStringLiteral("  LAB2"), QStringLiteral("    LAB1"),
                          QStringLiteral("  LAB1"), QStringLiteral("    x.log")}));
    // A set named like a device node replaces no device node.
    Show(rig, MakeSet("LAB3", 2, 3), QStringLiteral("LAB2"));
    QCOMPARE(TreeTexts(c.tv1),
             (QStringList{QStringLiteral("Log Files"), QStringLiteral("  LAB2"), QStringLiteral("    LAB1"),
                          QStringLiteral("  LAB1"), QStringLiteral("    x.log"), QStringLiteral("  LAB3"),
                          QStringLiteral("    LAB2")}));
  }

  void seriesFollowTheModelInEffect_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("on");  // Series1..Series5 after the second set, 1 = on
    // The first set is always shown with model B (pressure off); the user then switches pressure on
    // for models A and B, which the next display overrules, while model C keeps the earlier state.
    QTest::newRow("model A: °C and °F") << 0 << "10001";
    QTest::newRow("model B: all but pressure") << 1 << "11101";
    QTest::newRow("model C: earlier states") << 2 << "11101";
  }

  void seriesFollowTheModelInEffect() {
    QFETCH(int, model);
    QFETCH(QString, on);
    TGuiRig rig;
    TDataChartFrm& c = Chart(rig);
    rig.Main->Share().Model = 1;
    Show(rig, MakeSet("LAB1", 1, 10));
    QCOMPARE(SeriesOn(c), (std::array<bool, 5>{true, true, true, false, true}));
    QVERIFY(!c.chkPha->isChecked() && !c.chkSelAll->isChecked());
    rig.Main->Share().Model = model;
    Show(rig, MakeSet("LAB1", model, 10), QStringLiteral("second.log"));
    std::array<bool, 5> expected{};
    for (int s = 0; s < 5; ++s) expected[static_cast<std::size_t>(s)] = on[s] == QLatin1Char('1');
    QCOMPARE(SeriesOn(c), expected);
    QCOMPARE(BoxesChecked(c), expected);
    QVERIFY(!c.chkSelAll->isChecked());
    // The user may still switch the others on.
    QTest::mouseClick(c.chkPha, Qt::LeftButton);
    QVERIFY(c.SeriesActive(csPressure));
  }

  // The set's own model decides its series, whatever logger was heard last.
  void seriesFollowTheSetsModel() {
    TGuiRig rig;
    TDataChartFrm& c = Chart(rig);
    rig.Main->Share().Model = 2;  // a model C logger is connected
    Show(rig, MakeSet("FILEA", 0, 10), QStringLiteral("a.log"));
    QCOMPARE(SeriesOn(c), (std::array<bool, 5>{true, false, false, false, true}));
    rig.Main->Share().Model = 0;
    Show(rig, MakeSet("FILEB", 1, 10), QStringLiteral("b.log"));
    QCOMPARE(SeriesOn(c), (std::array<bool, 5>{true, true, true, false, true}));
    QCOMPARE(BoxesChecked(c), (std::array<bool, 5>{true, true, true, false, true}));
  }

  void aNewWindowStartsWithAllSeriesOn() {
    TGuiRig rig;
    Chart(rig);
    rig.Main->Share().Model = 0;
    Show(rig, MakeSet("LAB1", 0, 10));
    QCOMPARE(SeriesOn(*rig.Main->ChartFrm()), (std::array<bool, 5>{true, false, false, false, true}));
    rig.Answer = 1;
    rig.Main->CloseChartWindow();
    rig.Main->Share().Model = 2;
    Show(rig, MakeSet("LAB1", 2, 10));
    QCOMPARE(SeriesOn(*rig.Main->ChartFrm()), (std::array<bool, 5>{true, true, true, true, true}));
  }

  void selectAllRule() {
    TGuiRig rig;
    TDataChartFrm& c = Chart(rig);
    Show(rig, MakeSet("LAB1", 2, 10));
    QVERIFY(c.chkSelAll->isChecked());
    QTest::mouseClick(c.chkSelAll, Qt::LeftButton);
    QCOMPARE(SeriesOn(c), (std::array<bool, 5>{}));
    QCOMPARE(BoxesChecked(c), (std::array<bool, 5>{}));
    QCheckBox* boxes[] = {c.chkC, c.chkRh, c.chkPha, c.chkDp, c.ChkF};
    for (int i = 0; i < 5; ++i) {
      QVERIFY(!c.chkSelAll->isChecked());
      QTest::mouseClick(boxes[i], Qt::LeftButton);
      QVERIFY(boxes[i]->isChecked());
    }
    QVERIFY(c.chkSelAll->isChecked());
    QCOMPARE(SeriesOn(c), (std::array<bool, 5>{true, true, true, true, true}));
  }

  void gridShapeAndNumbering() {
    TGuiRig rig;
    TDataChartFrm& c = Chart(rig);
    Show(rig, MakeSet("LAB1", 1, 4));
    // 4 records: header, 4 rows, the spare row.
    QCOMPARE(c.GridTexts().RowCount(), std::size_t(6));
    // The file list is shown: the grid's view is told of the rows only when it is shown (its
    // header would otherwise keep an entry for each of a million records nobody looks at).
    QVERIFY(!c.StringGrid1->isVisible());
    QCOMPARE(c.StringGrid1->verticalHeader()->count(), 0);
    rig.Main->actDataList->trigger();
    QCOMPARE(c.StringGrid1->model()->rowCount(), 5);
    QCOMPARE(c.StringGrid1->verticalHeader()->count(), 5);
    // Hidden and shown again, the grid keeps its rows and its selection.
    c.StringGrid1->selectRow(2);
    rig.Main->actFileList->trigger();
    QCOMPARE(c.StringGrid1->verticalHeader()->count(), 5);
    rig.Main->actDataList->trigger();
    QCOMPARE(c.StringGrid1->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(c.StringGrid1->selectionModel()->selectedRows().constFirst().row(), 2);
    QCOMPARE(GridCell(c, 1, 0), QStringLiteral("  1"));
    QCOMPARE(GridCell(c, 3, 0), QStringLiteral("  3"));
    QCOMPARE(GridCell(c, 1, 1), QStringLiteral("2024-03-05 14:00:00"));
    QCOMPARE(GridCell(c, 2, 2), QStringLiteral("20.1"));
    // The fourth record has no dew point: an empty cell (column 5), the pressure before it.
    QCOMPARE(GridCell(c, 4, 5), QString());
    QCOMPARE(GridCell(c, 4, 3), QStringLiteral("0.0"));
    QCOMPARE(GridCell(c, 5, 0), QString());
    QCOMPARE(c.StringGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("  NO."));
    QCOMPARE(c.StringGrid1->model()->headerData(4, Qt::Horizontal).toString(),
             QString::fromStdString(rig.Main->Lang().mpacol));
    // What the view shows is what the texts hold.
    QCOMPARE(c.StringGrid1->model()->index(1, 2).data().toString(), QStringLiteral("20.1"));
    const int widths[] = {50, 130, 50, 50, 60, 50, 50};
    for (int col = 0; col < 7; ++col)
      QVERIFY2(c.StringGrid1->columnWidth(col) == widths[col], qPrintable(QString::number(col)));
    QCOMPARE(c.StringGrid1->verticalHeader()->defaultSectionSize(), 20);
    QCOMPARE(c.StringGrid1->selectionBehavior(), QAbstractItemView::SelectRows);
    // With the filter on, the first shown record is numbered 1.
    rig.Main->Store().ApplyQuery(At(2024, 3, 5, 14, 2, 0), At(2024, 3, 5, 14, 3, 0));
    QCOMPARE(c.GridTexts().RowCount(), std::size_t(4));
    QCOMPARE(GridCell(c, 1, 0), QStringLiteral("  1"));
    QCOMPARE(GridCell(c, 1, 1), QStringLiteral("2024-03-05 14:02:00"));
    // A set shown while the grid is hidden reaches it when it is shown again.
    Show(rig, MakeSet("LAB2", 1, 7));
    QVERIFY(!c.StringGrid1->isVisible());
    QCOMPARE(c.StringGrid1->verticalHeader()->count(), 0);
    rig.Main->actDataList->trigger();
    QCOMPARE(c.StringGrid1->model()->rowCount(), 8);
    QCOMPARE(c.StringGrid1->model()->index(6, 0).data().toString(), QStringLiteral("  7"));
  }

  void textsByLanguage_data() {
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("number");   // top-left header cell
    QTest::addColumn<QString>("selAll");   // chkSelAll caption
    QTest::addColumn<QString>("orgHint");  // btnOrg hint
    QTest::addColumn<QString>("caption");  // first axis caption, empty for none
    QTest::addColumn<QString>("query");    // query dialog caption
    QTest::addColumn<QString>("filter");   // its button
    QTest::newRow("1033") << 1033 << "  NO."
                          << "Select All"
                          << "View Original Chart"
                          << "Left"
                          << "Filter..."
                          << "Filter";
    QTest::newRow("2052") << 2052 << "序号"
                          << "全选"
                          << "显示原始图像"
                          << " 左"
                          << "过滤选项..."
                          << "过滤";
    QTest::newRow("1028") << 1028 << "序號"
                          << "全選"
                          << "顯示原始圖像"
                          << " 左"
                          << "過濾選項..."
                          << "過濾";
    // Other codes keep the design texts, and English where a text would be blank.
    QTest::newRow("1041") << 1041 << "  NO."
                          << "chkSelAll"
                          << "Original Chart Image"
                          << "Left"
                          << "Filter..."
                          << "Filter";
  }

  void textsByLanguage() {
    QFETCH(int, lang);
    QFETCH(QString, number);
    QFETCH(QString, selAll);
    QFETCH(QString, orgHint);
    QFETCH(QString, caption);
    QFETCH(QString, query);
    QFETCH(QString, filter);
    TGuiSetup s;
    s.LangCode = lang;
    TGuiRig rig(s);
    TDataChartFrm& c = Chart(rig);
    QCOMPARE(c.StringGrid1->model()->headerData(0, Qt::Horizontal).toString(), number);
    QCOMPARE(c.chkSelAll->text(), selAll);
    QCOMPARE(c.btnOrg->toolTip(), orgHint);
    QCOMPARE(c.lblC->toolTip().isEmpty(), lang == 1041);
    const auto* captions = c.Chart()->findChild<TAxisCaptions*>();
    QVERIFY(captions != nullptr);
    QCOMPARE(captions->LeftTexts().value(0), caption);
    QCOMPARE(captions->RightTexts().size(), caption.isEmpty() ? 0 : 3);
    QString title, button, start;
    rig.OtherDialog = [&](QDialog& d) -> std::optional<int> {
      if (auto* f = qobject_cast<TFilterFrm*>(&d)) {
        title = f->windowTitle();
        button = f->btnFilter->text();
        start = f->Label1->text();
      }
      return QDialog::Rejected;
    };
    rig.Main->actQuery->trigger();
    QCOMPARE(title, query);
    QCOMPARE(button, filter);
    QCOMPARE(start, QString::fromStdString(rig.Main->Lang().lblStartDate));
  }

  void emptySetShowsAnEmptyChart() {
    TGuiRig rig;
    TDataChartFrm& c = Chart(rig);
    Show(rig, MakeSet("LAB1", 2, 0), QStringLiteral("empty.log"));
    QCOMPARE(c.CurrentName(), QStringLiteral("empty.log"));
    QCOMPARE(c.GridTexts().RowCount(), std::size_t(2));
    QCOMPARE(c.ShownFigures()->Count, 0);
    // No 1899 times: empty begin and end.
    QCOMPARE(c.SubTitleText().section(QLatin1Char('\n'), 0, 0), QStringLiteral("Total records: 0, begin: , end: "));
    QVERIFY(c.TitleText().endsWith(QStringLiteral("(empty.log)")));
    // The cursor over a chart without points changes nothing.
    rig.Main->findChild<QLabel*>(QStringLiteral("StaDataHint"))->setText(QStringLiteral("before"));
    c.Chart()->replot();
    SendMouse(c.Chart(), QEvent::MouseMove, c.Chart()->axisRect()->rect().center());
    QCOMPARE(rig.Main->StatusText(QStringLiteral("StaDataHint")), QStringLiteral("before"));
    QVERIFY(c.TipLabel->isHidden());
  }

  void cursorReadsTheShownRecord() {
    TGuiRig rig;
    TDataChartFrm& c = Chart(rig);
    rig.Main->Share().Model = 0;
    Show(rig, MakeSet("LAB1", 0, 30));
    c.Chart()->replot();
    SendMouse(c.Chart(), QEvent::MouseMove, PointOf(c, 7) + QPoint(1, 0));  // snaps to the point
    QCOMPARE(rig.Main->StatusText(QStringLiteral("stadateHint")), QStringLiteral("2024-03-05 14:07:00"));
    // Model A: °C immediately followed by °F.
    QCOMPARE(rig.Main->StatusText(QStringLiteral("StaDataHint")), QStringLiteral("20.7°C69.3°F"));
    QVERIFY(c.TipLabel->isVisible());
    QCOMPARE(c.TipLabel->text(), QStringLiteral("2024-03-05 14:07:00\n20.7°C\n69.3°F"));
    // btnRefesh hides the tip.
    c.btnRefesh->click();
    QVERIFY(c.TipLabel->isHidden());
  }

  void zoomNarrowsTheTimeOnly() {
    TGuiRig rig;
    TDataChartFrm& c = Chart(rig);
    Show(rig, MakeSet("LAB1", 2, 100));
    TChartPlot* plot = c.Chart();
    plot->replot();
    const QCPRange full = plot->xAxis->range();
    QCOMPARE(full, QCPRange(0, 99));
    const QRect area = plot->axisRect()->rect();
    const QPoint from = area.topLeft() + QPoint(area.width() / 4, 20);
    const QPoint to = area.topLeft() + QPoint(area.width() / 2, area.height() / 2);
    SendMouse(plot, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(plot, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    SendMouse(plot, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QVERIFY(c.IsZoomed());
    const QCPRange zoomed = plot->xAxis->range();
    QVERIFY2(zoomed.lower > 20 && zoomed.upper < 55,
             qPrintable(QStringLiteral("%1..%2").arg(zoomed.lower).arg(zoomed.upper)));
    QCOMPARE(plot->yAxis->range(), QCPRange(-60, 220));
    QCOMPARE(plot->yAxis2->range(), QCPRange(700, 1400));
    // A second zoom, then the right button undoes both at once.
    SendMouse(plot, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(plot, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    SendMouse(plot, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QVERIFY(plot->xAxis->range().size() < zoomed.size());
    SendMouse(plot, QEvent::MouseButtonPress, area.center(), Qt::RightButton, Qt::RightButton);
    SendMouse(plot, QEvent::MouseButtonRelease, area.center(), Qt::RightButton, Qt::NoButton);
    QVERIFY(!c.IsZoomed());
    QCOMPARE(plot->xAxis->range(), full);
    // The full-view command does the same.
    SendMouse(plot, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(plot, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    SendMouse(plot, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QVERIFY(c.IsZoomed());
    rig.Main->actOriginal->trigger();
    QCOMPARE(plot->xAxis->range(), full);
    // A rectangle dragged leftwards undoes the zoom too.
    SendMouse(plot, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(plot, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    SendMouse(plot, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QVERIFY(c.IsZoomed());
    SendMouse(plot, QEvent::MouseButtonPress, to, Qt::LeftButton, Qt::LeftButton);
    SendMouse(plot, QEvent::MouseMove, from, Qt::NoButton, Qt::LeftButton);
    SendMouse(plot, QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
    QVERIFY(!c.IsZoomed());
    QCOMPARE(plot->xAxis->range(), full);
  }

  void queryKeepsBothEndsAndNumbersFromOne() {
    TGuiRig rig;
    TDataChartFrm& c = Chart(rig);
    Show(rig, MakeSet("LAB1", 2, 10));
    TQueryAnswer answer;
    answer.Run(rig, At(2024, 3, 5, 14, 3, 0), At(2024, 3, 5, 14, 5, 0));
    QVERIFY(answer.Asked);
    // Two or more records shown: the dialog offers exactly their span.
    QCOMPARE(answer.OfferedFrom, c.CurrentRecordSet()->Values.front().DateTime);
    QCOMPARE(answer.OfferedTo, c.CurrentRecordSet()->Values.back().DateTime);
    QVERIFY(rig.Main->Store().Filter().FilterActive);
    QVERIFY(c.StringGrid1->isVisible());  // the query shows the data list
    QCOMPARE(c.GridTexts().RowCount(), std::size_t(5));
    QCOMPARE(c.ShownFigures()->Count, 3);
    QCOMPARE(c.ShownFigures()->FirstTime, answer.From);
    QCOMPARE(c.ShownFigures()->LastTime, answer.To);
    QCOMPARE(c.ShownFigures()->Stats[sqTemp], 20.5);
    // The set itself stays as it was filed: the figures of the view are kept beside it.
    QCOMPARE(c.CurrentRecordSet()->Count, 10);
    QCOMPARE(c.CurrentRecordSet()->Stats, (std::array<double, 15>{}));
    QCOMPARE(rig.Main->Store().SetToSave(rig.Main->Store().CurrentName()).Count, 3);
    // The values stay whole; the chart's X stays the position in the set.
    QCOMPARE(c.CurrentRecordSet()->Values.size(), std::size_t(10));
    QCOMPARE(c.Chart()->xAxis->range(), QCPRange(3, 5));
    QVERIFY(c.SubTitleText().startsWith(QStringLiteral("Total records: 3, begin: 2024-03-05 14:03:00")));
  }

  void queryOfferedTheSetsOwnSpanKeepsEveryRecord() {
    TGuiRig rig;
    TDataChartFrm& c = Chart(rig);
    Show(rig, MakeSet("LAB1", 2, 10));
    int asked = 0;
    rig.OtherDialog = [&](QDialog& d) -> std::optional<int> {
      ++asked;
      return qobject_cast<TFilterFrm*>(&d) != nullptr ? QDialog::Accepted : QDialog::Rejected;
    };
    rig.Main->actQuery->trigger();
    QCOMPARE(asked, 1);
    QCOMPARE(c.ShownFigures()->Count, 10);
    QCOMPARE(c.GridTexts().RowCount(), std::size_t(12));
  }

  void queryWithoutRecordsKeepsTheTimes() {
    TGuiRig rig;
    TDataChartFrm& c = Chart(rig);
    Show(rig, MakeSet("LAB1", 2, 10));
    const double first = c.ShownFigures()->FirstTime, last = c.ShownFigures()->LastTime;
    TQueryAnswer answer;
    answer.Run(rig, At(2030, 1, 1, 0, 0, 0), At(2030, 1, 2, 0, 0, 0));
    QCOMPARE(c.GridTexts().RowCount(), std::size_t(2));
    QCOMPARE(c.Shown().Count(), std::size_t(0));
    QCOMPARE(c.ShownFigures()->Count, 0);
    QCOMPARE(c.ShownFigures()->Stats, (std::array<double, 15>{}));
    QCOMPARE(c.ShownFigures()->FirstTime, first);
    QCOMPARE(c.ShownFigures()->LastTime, last);
    QVERIFY2(c.SubTitleText().startsWith(
                 QStringLiteral("Total records: 0, begin: 2024-03-05 14:00:00, end: 2024-03-05 14:09:00")),
             qPrintable(c.SubTitleText()));
    // A start after the end shows nothing either.
    answer.Run(rig, At(2024, 3, 5, 14, 5, 0), At(2024, 3, 5, 14, 4, 0));
    QCOMPARE(c.Shown().Count(), std::size_t(0));
    // With fewer than two records shown the dialog offers the 24 hours up to now.
    rig.Main->actQuery->trigger();
    const double now = *EncodeDateTime(LocalNow());
    QVERIFY(std::abs(answer.OfferedTo - now) < 5.0 / 86400);
    QVERIFY(std::abs(answer.OfferedTo - answer.OfferedFrom - 1.0) < 1e-9);
  }

  void filterThatKeepsOneRecord() {
    TGuiRig rig;
    TDataChartFrm& c = Chart(rig);
    Show(rig, MakeSet("LAB1", 2, 10));
    const double t = c.CurrentRecordSet()->Values[6].DateTime;
    rig.Main->Store().ApplyQuery(t, t);
    QCOMPARE(c.Shown().Positions, (std::vector<uint32_t>{6}));
    QCOMPARE(c.GridTexts().RowCount(), std::size_t(3));
    QCOMPARE(GridCell(c, 1, 0), QStringLiteral("  1"));
    QCOMPARE(c.ShownFigures()->Count, 1);
    QCOMPARE(c.ShownFigures()->FirstTime, t);
    QCOMPARE(c.ShownFigures()->LastTime, t);
    // One point: a view around it, and the cursor finds it.
    c.Chart()->replot();
    QVERIFY(c.Chart()->xAxis->range().contains(6));
    SendMouse(c.Chart(), QEvent::MouseMove, c.Chart()->axisRect()->rect().topLeft() + QPoint(3, 40));
    QCOMPARE(rig.Main->StatusText(QStringLiteral("stadateHint")), QStringLiteral("2024-03-05 14:06:00"));
  }

  void cancelAfterAFilteredView() {
    TGuiRig rig;
    TDataChartFrm& c = Chart(rig);
    Show(rig, MakeSet("LAB1", 2, 10));
    TQueryAnswer answer;
    answer.Run(rig, At(2024, 3, 5, 14, 2, 0), At(2024, 3, 5, 14, 4, 0));
    QCOMPARE(c.Shown().Count(), std::size_t(3));
    answer.Run(rig, kNaN, kNaN);  // Cancel
    QVERIFY(!rig.Main->Store().Filter().FilterActive);
    // Nothing analysed again: the filtered view stays.
    QCOMPARE(c.Shown().Count(), std::size_t(3));
    QCOMPARE(c.ShownFigures()->Count, 3);
  }

  void doubleClickSwitchesSets() {
    TGuiRig rig;
    TDataChartFrm& c = Chart(rig);
    Show(rig, MakeSet("LAB1", 2, 10), QStringLiteral("a.log"));
    rig.Main->Store().ApplyQuery(At(2024, 3, 5, 14, 2, 0), At(2024, 3, 5, 14, 3, 0));
    QCOMPARE(c.ShownFigures()->Count, 2);
    Show(rig, MakeSet("LAB2", 2, 4), QStringLiteral("b.log"));
    auto node = [&](const QString& text) {
      return c.tv1->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    };
    auto dblClick = [&](QTreeWidgetItem* item) {
      c.tv1->setCurrentItem(item);
      emit c.tv1->itemDoubleClicked(item, 0);
    };
    // The set on display, a device node and the root do nothing.
    for (const QString& text : {QStringLiteral("b.log"), QStringLiteral("LAB1"), QStringLiteral("Log Files")}) {
      dblClick(node(text));
      QCOMPARE(c.CurrentName(), QStringLiteral("b.log"));
      QCOMPARE(c.Shown().Count(), std::size_t(4));
    }
    dblClick(node(QStringLiteral("a.log")));
    QCOMPARE(c.CurrentName(), QStringLiteral("a.log"));
    QVERIFY(!rig.Main->Store().Filter().FilterActive);
    // All records shown, and the subtitle says so (not the earlier query's two).
    QCOMPARE(c.Shown().Count(), std::size_t(10));
    QCOMPARE(c.ShownFigures()->Count, 10);
    QVERIFY(c.SubTitleText().startsWith(QStringLiteral("Total records: 10,")));
    QCOMPARE(c.RangeFirst(), At(2024, 3, 5, 14, 0, 0));
    QCOMPARE(c.RangeLast(), At(2024, 3, 5, 14, 9, 0));
    QVERIFY(c.TitleText().contains(QStringLiteral("LAB1")));
  }

  void findRecordInMinuteSearchesTheWholeSet() {
    TGuiRig rig;
    TDataChartFrm& c = Chart(rig);
    Show(rig, MakeSet("LAB1", 2, 10));
    rig.Main->Store().ApplyQuery(At(2024, 3, 5, 14, 0, 0), At(2024, 3, 5, 14, 1, 0));
    const TAnalyValueRec* r = c.FindRecordInMinute(At(2024, 3, 5, 14, 7, 30));
    QVERIFY(r != nullptr);
    QCOMPARE(r->DateTime, At(2024, 3, 5, 14, 7, 0));
    QVERIFY(c.FindRecordInMinute(At(2024, 3, 5, 15, 7, 30)) == nullptr);
  }

  void saveRefusesAnExistingFile() {
    TGuiRig rig;
    Chart(rig);
    Show(rig, MakeSet("LAB1", 2, 10), QStringLiteral("lab.log"));
    const QString path = rig.Dir.filePath(QStringLiteral("taken.log"));
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("keep me");
    }
    // The export before it lets the shared dialog ask "replace?"; the save must not: it refuses
    // an existing name with its own message only.
    rig.OtherDialog = ChooseFile(QString());
    rig.Main->actExport->trigger();
    bool asksToReplace = true;
    rig.OtherDialog = [&](QDialog& d) -> std::optional<int> {
      if (auto* f = qobject_cast<QFileDialog*>(&d)) asksToReplace = !f->testOption(QFileDialog::DontConfirmOverwrite);
      return ChooseFile(path)(d);
    };
    rig.Main->actSave->trigger();
    QVERIFY(!asksToReplace);
    QCOMPARE(rig.Messages, QStringList{QStringLiteral("msg:File already exists, please rename the file name!")});
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep me"));
  }

  void saveReportsAWriteError() {
    TGuiRig rig;
    Chart(rig);
    Show(rig, MakeSet("LAB1", 2, 10), QStringLiteral("lab.log"));
    const QString path = rig.Dir.filePath(QStringLiteral("no/such/folder/lab.log"));
    rig.OtherDialog = ChooseFile(path);
    rig.Main->actSave->trigger();
    QCOMPARE(rig.Messages.size(), 1);
    QVERIFY2(rig.Messages.first().startsWith(QStringLiteral("msg:")) &&
                 rig.Messages.first().contains(QStringLiteral("No such file or directory")),
             qPrintable(rig.Messages.first()));
    QVERIFY(!QFileInfo::exists(path));
  }

  void saveAndOpenAgain() {
    TGuiRig rig;
    TMainFrm& m = *rig.Main;
    TDataChartFrm& c = Chart(rig);
    m.Share().Model = 1;
    Show(rig, MakeSet("LAB1", 1, 12));
    // The dialog offers the set's name; the chosen file is written.
    QString offered;
    const QString path = rig.Dir.filePath(QStringLiteral("kept.log"));
    rig.OtherDialog = [&](QDialog& d) -> std::optional<int> {
      auto* f = qobject_cast<QFileDialog*>(&d);
      offered = f->selectedFiles().value(0);
      f->selectFile(path);
      return QDialog::Accepted;
    };
    m.actSave->trigger();
    QVERIFY(rig.Messages.isEmpty());
    QVERIFY(offered.endsWith(c.CurrentName()));
    // The record as the format has it, then the trip block with the file's seal.
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::ReadOnly));
      const QByteArray bytes = f.readAll();
      QVERIFY(bytes.size() > 196 + 48 * 12);
      QCOMPARE(bytes.mid(196 + 48 * 12, 8), QByteArray("LGR47TRP"));
    }

    // Opened again: the same values, model and device, under the file's name.
    m.Share().Model = 2;
    rig.OtherDialog = ChooseFile(path);
    m.actOpen->trigger();
    QVERIFY(rig.Messages.isEmpty());
    QCOMPARE(c.CurrentName(), QStringLiteral("kept.log"));
    const TAnalyRec expected = MakeSet("LAB1", 1, 12);
    QCOMPARE(c.CurrentRecordSet()->Values.size(), expected.Values.size());
    for (std::size_t i = 0; i < expected.Values.size(); ++i) {
      QCOMPARE(c.CurrentRecordSet()->Values[i].TempC, expected.Values[i].TempC);
      QCOMPARE(c.CurrentRecordSet()->Values[i].DateTime, expected.Values[i].DateTime);
    }
    QCOMPARE(c.CurrentRecordSet()->DeviceName, std::string("LAB1"));
    QCOMPARE(m.Share().Model, 1);  // the file's model is the model in effect
    QCOMPARE(SeriesOn(c), (std::array<bool, 5>{true, true, true, false, true}));
    QVERIFY(HintWindow() == nullptr || !HintWindow()->isVisible());

    // The same file twice: refused by its name, the file is not read.
    m.actOpen->trigger();
    QCOMPARE(rig.Messages, QStringList{QStringLiteral("msg:kept.log File has been loaded!")});
    // A file named like a device node is refused the same way.
    Show(rig, MakeSet("DEV.log", 1, 3));
    const QString device = rig.Dir.filePath(QStringLiteral("DEV.log"));
    QVERIFY(QFile::copy(path, device));
    rig.OtherDialog = ChooseFile(device);
    m.actOpen->trigger();
    QCOMPARE(rig.Messages.last(), QStringLiteral("msg:DEV.log File has been loaded!"));
    QCOMPARE(TreeTexts(c.tv1).size(), 6);
  }

  void openingADamagedFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("systemError");
    TAnalyRec r = MakeSet("LAB1", 2, 3);
    const QString tmp = QDir::temp().filePath(QStringLiteral("lgr47_chart_good.log"));
    QFile::remove(tmp);
    SaveHistoryFile(tmp.toStdString(), r, 1033);
    QFile f(tmp);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.remove();
    QTest::newRow("cut in the values") << good.left(144 + 48 + 10) << false;
    QTest::newRow("cut in the last 52 bytes") << good.left(good.size() - 20) << false;
    QTest::newRow("foreign header") << QByteArray("\x02\x09\x01\x00", 4) + good.mid(4) << false;
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("vanished after the dialog") << QByteArray("missing") << true;
  }

  void openingADamagedFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, systemError);
    TGuiRig rig;
    TDataChartFrm& c = Chart(rig);
    Show(rig, MakeSet("LAB1", 2, 10));
    rig.Main->Store().ApplyQuery(0, 1e9);
    const QString path = rig.Dir.filePath(QStringLiteral("bad.log"));
    if (!systemError) {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    }
    rig.OtherDialog = [&](QDialog& d) -> std::optional<int> {
      auto* f = qobject_cast<QFileDialog*>(&d);
      if (f == nullptr) return QDialog::Rejected;
      // The non-native dialog checks the name when it is typed; a file may still vanish after.
      f->selectFile(path);
      return QDialog::Accepted;
    };
    const QStringList before = TreeTexts(c.tv1);
    rig.Main->actOpen->trigger();
    QCOMPARE(rig.Messages.size(), 1);
    if (systemError)
      QVERIFY2(rig.Messages.first().contains(QStringLiteral("bad.log")), qPrintable(rig.Messages.first()));
    else
      QCOMPARE(rig.Messages.first(),
               QStringLiteral("msg:bad.log: ") + QString::fromStdString(rig.Main->Lang().logFileError));
    QCOMPARE(TreeTexts(c.tv1), before);
    QVERIFY(!rig.Main->Store().Filter().FilterActive);
    QVERIFY(!IsBusyCursorOn());
    QVERIFY(HintWindow() == nullptr || !HintWindow()->isVisible());
  }

  // History files given on the command line go the open command's way, one after the other: each
  // good file is filed under its name, each failure reported as the open command reports it.
  void openingFilesGivenOnTheCommandLine() {
    TGuiRig rig;
    TMainFrm& m = *rig.Main;
    const QString first = rig.Dir.filePath(QStringLiteral("first.log"));
    const QString second = rig.Dir.filePath(QStringLiteral("second.log"));
    const QString damaged = rig.Dir.filePath(QStringLiteral("damaged.log"));
    const QString missing = rig.Dir.filePath(QStringLiteral("missing.log"));
    SaveHistoryFile(first.toStdString(), MakeSet("LAB1", 2, 5), 1033);
    SaveHistoryFile(second.toStdString(), MakeSet("LAB2", 1, 7), 1033);
    QFile bad(damaged);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("\x01\x09\x01\x00 too short");
    bad.close();

    m.OpenHistoryFiles({first, missing, damaged, second, first});
    TDataChartFrm* c = m.ChartFrm();
    QVERIFY(c != nullptr);
    QCOMPARE(TreeTexts(c->tv1),
             (QStringList{QStringLiteral("Log Files"), QStringLiteral("  LAB1"), QStringLiteral("    first.log"),
                          QStringLiteral("  LAB2"), QStringLiteral("    second.log")}));
    QCOMPARE(c->CurrentName(), QStringLiteral("second.log"));
    QCOMPARE(c->CurrentRecordSet()->Values.size(), std::size_t(7));
    QCOMPARE(m.Share().Model, 1);  // the last file's model
    QCOMPARE(rig.Messages.size(), 3);
    QVERIFY2(
        rig.Messages[0].startsWith(QStringLiteral("msg:")) && rig.Messages[0].contains(QStringLiteral("missing.log")),
        qPrintable(rig.Messages[0]));
    QCOMPARE(rig.Messages[1], QStringLiteral("msg:damaged.log: ") + QString::fromStdString(m.Lang().logFileError));
    QCOMPARE(rig.Messages[2], QStringLiteral("msg:first.log File has been loaded!"));
    QVERIFY(!IsBusyCursorOn());
  }

  void cancellingTheFileDialogsChangesNothing() {
    TGuiRig rig;
    TDataChartFrm& c = Chart(rig);
    Show(rig, MakeSet("LAB1", 2, 10), QStringLiteral("lab.log"));
    rig.OtherDialog = ChooseFile(QString());
    rig.Main->actOpen->trigger();
    rig.Main->actSave->trigger();
    QVERIFY(rig.Messages.isEmpty());
    QCOMPARE(TreeTexts(c.tv1).size(), 3);
    QCOMPARE(QDir(rig.Dir.path()).entryList({QStringLiteral("*.log")}), QStringList());
  }

  void screenshotsOfModelsBAndC_data() {
    QTest::addColumn<QString>("bridge");
    QTest::addColumn<int>("lang");
    QTest::newRow("B") << "emu:B,records=400,interval=300" << 1033;
    QTest::newRow("C") << "emu:C,records=1440,interval=60" << 2052;
  }

  void screenshotsOfModelsBAndC() {
    QFETCH(QString, bridge);
    QFETCH(int, lang);
    TGuiSetup s;
    s.Bridge = bridge;
    s.LangCode = lang;
    TGuiRig rig(s);
    TMainFrm& m = *rig.Main;
    m.resize(1100, 700);
    m.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    QVERIFY(rig.Connect());
    QVERIFY(Download(rig));
    m.actDataList->trigger();
    TDataChartFrm& c = *m.ChartFrm();
    c.Chart()->replot();
    SendMouse(c.Chart(), QEvent::MouseMove, PointOf(c, c.Shown().Count() / 3));
    QVERIFY(c.TipLabel->isVisible());
    SaveShot(&m, QStringLiteral("chart_model%1_%2").arg(QTest::currentDataTag()).arg(lang));
    m.actFileList->trigger();
    SaveShot(&m, QStringLiteral("chart_model%1_%2_tree").arg(QTest::currentDataTag()).arg(lang));
    QVERIFY(rig.Messages.isEmpty());
  }

  // The view choices: each off at first (the fixed axes), each remembered across a restart; fit
  // values scales the axes to the shown values in nice steps; the legend names the shown series;
  // the wheel zooms around the pointer, Shift+wheel and the middle button pan, the keys move the
  // cursor (tip and read-out follow), +/- zoom and Backspace undoes a step; the statistics of the
  // zoomed range show under the chart's own.
  void viewChoicesRememberedAndWorking() {
    TGuiSetup s;
    QString settingsFile;
    QByteArray settings;
    {
      TGuiRig rig(s);
      TDataChartFrm& c = Chart(rig);
      settingsFile = rig.SettingsDir() + QStringLiteral("/sys.ini");
      Show(rig, MakeSet("LAB1", 1, 300));
      for (QAction* a : {c.actFitValues, c.actLegend, c.actWheelKeys, c.actViewStats}) QVERIFY(!a->isChecked());
      QCOMPARE(c.Chart()->yAxis->range().lower, -60.0);
      QCOMPARE(c.Chart()->yAxis->range().upper, 220.0);
      QVERIFY(!c.Chart()->legend->visible());
      // The View menu offers the same choices.
      QVERIFY(rig.Main->menuView->actions().contains(c.actFitValues));

      c.actFitValues->trigger();  // as the menu or the button does
      const QCPRange fitted = c.Chart()->yAxis->range();
      // °C 20.0 .. 49.9, %RH 0 and 55, dew point 10.5, °F 68 .. 121.8 on the left axis: all in view,
      // closer than the fixed -60..220, in round steps.
      QVERIFY2(fitted.lower <= 0 && fitted.lower > -60 && fitted.upper >= 121.8 && fitted.upper < 220,
               qPrintable(QStringLiteral("%1..%2").arg(fitted.lower).arg(fitted.upper)));
      const double step = qSharedPointerCast<QCPAxisTickerFixed>(c.Chart()->yAxis->ticker())->tickStep();
      QCOMPARE(std::fmod(fitted.lower, step), 0.0);
      c.chkRh->setChecked(false);  // without the humidity's zeros the axis starts higher
      QVERIFY(c.Chart()->yAxis->range().lower > fitted.lower);

      c.actLegend->setChecked(true);  // a change of state, not only a click
      QVERIFY(c.Chart()->legend->visible());
      QStringList names;
      for (int i = 0; i < c.Chart()->legend->itemCount(); ++i)
        names << static_cast<QCPPlottableLegendItem*>(c.Chart()->legend->item(i))->plottable()->name();
      // The shown series only, each with its name and unit.
      QVERIFY2(names.contains(QStringLiteral("Temperature (°C)")) && names.contains(QStringLiteral("Dew point (°C)")) &&
                   names.contains(QStringLiteral("Temperature (°F)")) &&
                   !names.contains(QStringLiteral("Humidity (%RH)")),
               qPrintable(names.join(QLatin1Char('|'))));

      c.actWheelKeys->setChecked(true);
      c.actViewStats->setChecked(true);
      const QCPRange full = c.Chart()->xAxis->range();
      const QPoint at = PointOf(c, 100);
      QWheelEvent wheel(QPointF(at), c.Chart()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(c.Chart(), &wheel);
      const QCPRange zoomed = c.Chart()->xAxis->range();
      QVERIFY(c.IsZoomed());
      QVERIFY(zoomed.size() < full.size() * 0.85);
      QVERIFY(zoomed.contains(c.Shown().Positions[100]));
      QVERIFY(c.lblViewStats->isVisible());
      QVERIFY2(c.lblViewStats->text().contains(QStringLiteral("°C max ")), qPrintable(c.lblViewStats->text()));
      QWheelEvent pan(QPointF(at), c.Chart()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::ShiftModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(c.Chart(), &pan);
      QVERIFY(c.Chart()->xAxis->range().lower > zoomed.lower);
      QCOMPARE(c.Chart()->xAxis->range().size(), zoomed.size());
      // Dragged to the right with the middle button: earlier records come into view.
      const double beforeDrag = c.Chart()->xAxis->range().lower;
      SendMouse(c.Chart(), QEvent::MouseButtonPress, at, Qt::MiddleButton, Qt::MiddleButton);
      SendMouse(c.Chart(), QEvent::MouseMove, at + QPoint(60, 0), Qt::NoButton, Qt::MiddleButton);
      SendMouse(c.Chart(), QEvent::MouseButtonRelease, at + QPoint(60, 0), Qt::MiddleButton, Qt::NoButton);
      QVERIFY(c.Chart()->xAxis->range().lower < beforeDrag);

      QTest::keyClick(c.Chart(), Qt::Key_Home);
      QCOMPARE(c.CursorIndex(), 0);
      QVERIFY(c.TipLabel->isVisible());
      QVERIFY(c.TipLabel->text().startsWith(QStringLiteral("2024-03-05 14:00:00")));
      QTest::keyClick(c.Chart(), Qt::Key_Right);
      QCOMPARE(c.CursorIndex(), 1);
      QCOMPARE(rig.Main->StatusText(QStringLiteral("stadateHint")), QStringLiteral("2024-03-05 14:01:00"));
      QTest::keyClick(c.Chart(), Qt::Key_End);
      QCOMPARE(c.CursorIndex(), 299);
      QVERIFY(c.Chart()->xAxis->range().contains(c.Shown().Positions[299]));
      const double before = c.Chart()->xAxis->range().size();
      QTest::keyClick(c.Chart(), Qt::Key_Plus);
      QVERIFY(c.Chart()->xAxis->range().size() < before);
      QTest::keyClick(c.Chart(), Qt::Key_Backspace);
      QCOMPARE(c.Chart()->xAxis->range().size(), before);
      QTest::keyClick(c.Chart(), Qt::Key_Minus);
      QTest::keyClick(c.Chart(), Qt::Key_Minus);
      QTest::keyClick(c.Chart(), Qt::Key_Minus);
      QVERIFY(!c.IsZoomed());
      QVERIFY(!c.lblViewStats->isVisible());
      SaveShot(rig.Main.get(), QStringLiteral("chart_view_choices"));
      rig.Close();  // the end of the program writes its settings too: the view section stays
      QFile f(settingsFile);
      QVERIFY(f.open(QIODevice::ReadOnly));
      settings = f.readAll();
    }
    QVERIFY2(settings.contains("[view]"), settings.constData());
    // A new start with the settings file the first run left: the choices come back as they were.
    s.Prepare = [&settings](const QString& dir) {
      QFile f(dir + QStringLiteral("/sys.ini"));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(settings);
    };
    TGuiRig again(s);
    TDataChartFrm& c = Chart(again);
    QVERIFY(c.actFitValues->isChecked());
    QVERIFY(c.actLegend->isChecked());
    QVERIFY(c.actWheelKeys->isChecked());
    QVERIFY(c.actViewStats->isChecked());
    QVERIFY(c.Chart()->Navigation());
  }

  // The chart saved as PNG, SVG and PDF (no cursor in any of them); history files dropped on the
  // window open as Open does and join the recent files, where a file that is gone shows greyed
  // until it is removed; the grid copies its selected rows and exports CSV in UTF-8 beside the
  // two types of old.
  void outputsRecentFilesDropAndGrid() {
    TGuiRig rig;
    TDataChartFrm& c = Chart(rig);
    TMainFrm& m = *rig.Main;
    Show(rig, MakeSet("LAB1", 1, 120));
    c.SetCursorActive(true);
    SendMouse(c.Chart(), QEvent::MouseMove, PointOf(c, 60));
    QVERIFY(c.TipLabel->isVisible());
    const struct {
      const char* Filter;
      const char* Name;
    } types[] = {{"PNG (*.png)", "chart.png"}, {"SVG (*.svg)", "chart.svg"}, {"PDF (*.pdf)", "chart.pdf"}};
    for (const auto& t : types) {
      const QString path = rig.Dir.filePath(QLatin1String(t.Name));
      rig.OtherDialog = ChooseFileOfType(path, QLatin1String(t.Filter));
      m.actSaveChartAs->trigger();
      QVERIFY2(QFileInfo(path).size() > 1000, t.Name);
    }
    // The picture is the same as one drawn with the cursor detached: neither the line nor the tip is in it.
    QImage png(rig.Dir.filePath(QStringLiteral("chart.png")));
    QCOMPARE(png.size(), c.Chart()->size());
    c.SetCursorActive(false);
    QImage clean;
    QVERIFY(clean.loadFromData(ChartPicture(*c.Chart(), TChartPictureType::Png), "PNG"));
    QCOMPARE(png.convertToFormat(QImage::Format_RGB32), clean.convertToFormat(QImage::Format_RGB32));
    QFile svg(rig.Dir.filePath(QStringLiteral("chart.svg")));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    QString root;
    while (!xml.atEnd()) {
      xml.readNext();
      if (xml.isStartElement() && root.isEmpty()) root = xml.name().toString();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(root, QStringLiteral("svg"));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {rig.Dir.filePath(QStringLiteral("chart.pdf")), QStringLiteral("-")});
    QVERIFY(text.waitForFinished(20000));
    const QString pdfText = QString::fromUtf8(text.readAllStandardOutput());
    // Text, not pixels: the axes' labels (-60 .. 220 and 700 .. 1400) and the statistics can be read.
    for (const char* label : {"-60", "220", "1400", "Temperature("})
      QVERIFY2(pdfText.contains(QLatin1String(label)), label);

    // A size of the user's: the picture has it, the dialog offers it again (after a restart too),
    // and cancelling the size writes nothing.
    const QString big = rig.Dir.filePath(QStringLiteral("big.png"));
    bool offeredAgain = false;
    auto chooseSize = [&](int w, int h, bool accept) {
      return [&, w, h, accept](QDialog& d) -> std::optional<int> {
        if (auto* f = qobject_cast<QFileDialog*>(&d)) {
          f->selectNameFilter(QStringLiteral("PNG (*.png)"));
          f->selectFile(big);
          return QDialog::Accepted;
        }
        auto* p = qobject_cast<TPictureSizeFrm*>(&d);
        if (p == nullptr) return QDialog::Rejected;
        offeredAgain = p->rbChosenSize->isChecked() && p->spnWidth->value() == 1600 && p->spnHeight->value() == 900;
        // The size fields follow the choice, whichever way it is made.
        p->rbWindowSize->setChecked(true);
        if (p->spnWidth->isEnabled()) return QDialog::Rejected;
        p->rbChosenSize->setChecked(true);
        if (!p->spnWidth->isEnabled() || !p->spnHeight->isEnabled()) return QDialog::Rejected;
        p->spnWidth->setValue(w);
        p->spnHeight->setValue(h);
        p->adjustSize();
        SaveShot(p, QStringLiteral("chart_picture_size"));
        return accept ? QDialog::Accepted : QDialog::Rejected;
      };
    };
    rig.OtherDialog = chooseSize(1600, 900, true);
    m.actSaveChartAs->trigger();
    QCOMPARE(QImage(big).size(), QSize(1600, 900));
    QVERIFY(!offeredAgain);
    QVERIFY(QFile::remove(big));
    rig.OtherDialog = chooseSize(800, 600, false);
    m.actSaveChartAs->trigger();
    QVERIFY(offeredAgain);
    QVERIFY(!QFileInfo::exists(big));
    const TViewSettings kept = LoadViewSettings((rig.SettingsDir() + QStringLiteral("/sys.ini")).toStdString());
    QCOMPARE(kept.PictureWidth, 1600);
    QCOMPARE(kept.PictureHeight, 900);

    // Two files dropped: both open, newest first in the recent files.
    const QString a = rig.Dir.filePath(QStringLiteral("a.log")), b = rig.Dir.filePath(QStringLiteral("b.log"));
    SaveHistoryFile(a.toStdString(), MakeSet("DEVA", 1, 30), 1033);
    SaveHistoryFile(b.toStdString(), MakeSet("DEVB", 1, 40), 1033);
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl::fromLocalFile(rig.Dir.filePath("x.txt"))});
    QDragEnterEvent enter(QPoint(500, 400), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&m, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(500, 400), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&m, &drop);
    QVERIFY(QTest::qWaitFor([&] { return m.Store().IsLoaded(QStringLiteral("b.log")); }, 3000));
    QVERIFY(m.Store().IsLoaded(QStringLiteral("a.log")));
    delete mime;
    const std::vector<std::string>& recent = m.Services().View().RecentFiles;
    QCOMPARE(recent.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(recent[0]), b);
    QVERIFY(QFile::remove(a));
    emit m.menuRecent->aboutToShow();
    QAction* gone = m.menuRecent->findChild<QAction*>(QStringLiteral("memRecent2"));
    QAction* there = m.menuRecent->findChild<QAction*>(QStringLiteral("memRecent1"));
    QVERIFY(gone != nullptr && there != nullptr);
    QVERIFY(!gone->isEnabled());
    QVERIFY(there->isEnabled());
    m.menuRecent->findChild<QAction*>(QStringLiteral("memRecentPrune"))->trigger();
    QCOMPARE(m.Services().View().RecentFiles.size(), std::size_t(1));

    // The grid: Ctrl+A, Ctrl+C gives every shown row as tab-separated text.
    m.actDataList->trigger();
    c.StringGrid1->setFocus();
    QTest::keyClick(c.StringGrid1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(c.StringGrid1, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), static_cast<qsizetype>(c.Shown().Count()));
    QVERIFY2(lines.first().startsWith(QStringLiteral("1\t2024-03-05 14:00:00\t")), qPrintable(lines.first()));

    // Export as CSV in UTF-8: a byte-order mark, ISO times, parsed back cell by cell.
    const QString csv = rig.Dir.filePath(QStringLiteral("grid_utf8.csv"));
    rig.OtherDialog = ChooseFileOfType(csv, QStringLiteral("CSV UTF-8 (*.csv)"));
    m.actExport->trigger();
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList rows = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), static_cast<qsizetype>(c.Shown().Count() + 1));
    const QStringList second = rows[2].split(QLatin1Char(','));
    QCOMPARE(second.value(0), QStringLiteral("2"));
    QCOMPARE(second.value(1), QStringLiteral("2024-03-05T14:01:00"));
    QCOMPARE(second.value(2), QStringLiteral("20.1"));
    SaveShot(&m, QStringLiteral("chart_grid_recent"));
  }

  // An empty main window shows its two ways in and, once there are some, the recent files; the
  // page comes back when the chart window closes.
  void startPageOffersTheWaysIn() {
    TGuiRig rig;
    TMainFrm& m = *rig.Main;
    m.resize(1100, 700);
    m.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    QVERIFY(m.ChartFrm() == nullptr);
    QVERIFY(m.btnStartConnect->isVisible() && m.btnStartConnect->isEnabled());
    QCOMPARE(m.btnStartConnect->text(), QStringLiteral("Connect a logger"));
    QVERIFY(m.btnStartOpen->isVisible());
    QVERIFY(!m.lstStartRecent->isVisible());
    SaveShot(&m, QStringLiteral("main_start_page"));

    const QString file = rig.Dir.filePath(QStringLiteral("start.log"));
    SaveHistoryFile(file.toStdString(), MakeSet("DEVS", 1, 20), 1033);
    rig.OtherDialog = ChooseFile(file);
    m.btnStartOpen->click();
    QVERIFY(m.ChartFrm() != nullptr);
    QCOMPARE(m.Store().CurrentName(), QStringLiteral("start.log"));

    rig.Answer = 1;
    m.ChartFrm()->btnClose->click();
    QVERIFY(QTest::qWaitFor([&] { return m.ChartFrm() == nullptr; }, 2000));
    QVERIFY(m.btnStartOpen->isVisible());
    QVERIFY(m.lstStartRecent->isVisible());
    QCOMPARE(m.lstStartRecent->count(), 1);
    QListWidgetItem* item = m.lstStartRecent->item(0);
    QCOMPARE(item->data(Qt::UserRole).toString(), file);
    emit m.lstStartRecent->itemActivated(item);
    QVERIFY(m.ChartFrm() != nullptr);
    QVERIFY(m.Store().IsLoaded(QStringLiteral("start.log")));
  }

  // Sets selected with Ctrl compare on one chart: one line each in its own colour, named in the
  // legend and with a line of statistics; aligned by time or by the time since each start; showing
  // a set ends the comparison and brings the set's own chart back.
  void compareSelectedSets() {
    TGuiRig rig;
    TDataChartFrm& c = Chart(rig);
    TAnalyRec later = MakeSet("LAB2", 1, 90);
    for (TAnalyValueRec& v : later.Values) {
      v.DateTime += 1.0;  // a day later
      v.TempC -= 5;
    }
    Show(rig, MakeSet("LAB1", 1, 120), QStringLiteral("one.log"));
    Show(rig, std::move(later), QStringLiteral("two.log"));
    // Fewer than two selected: told how, nothing compared.
    rig.Messages.clear();
    c.tv1->clearSelection();
    c.tv1->currentItem()->setSelected(true);
    c.actCompare->trigger();
    QVERIFY(!c.actCompare->isChecked());
    QVERIFY(c.ComparedSets().isEmpty());
    QCOMPARE(rig.Messages.size(), 1);

    c.tv1->clearSelection();
    for (QTreeWidgetItemIterator it(c.tv1); *it != nullptr; ++it)
      if ((*it)->text(0).endsWith(QStringLiteral(".log"))) (*it)->setSelected(true);
    c.actCompare->trigger();
    QCOMPARE(c.ComparedSets(), (QStringList{QStringLiteral("one.log"), QStringLiteral("two.log")}));
    QCOMPARE(c.CompareGraphs().size(), std::size_t(2));
    QVERIFY(c.CompareGraphs()[0]->pen().color() != c.CompareGraphs()[1]->pen().color());
    QCOMPARE(c.CompareGraphs()[0]->dataCount(), 120);
    QCOMPARE(c.CompareGraphs()[1]->dataCount(), 90);
    QVERIFY(c.Chart()->legend->visible());
    QCOMPARE(c.Chart()->legend->itemCount(), 2);
    for (int s = 0; s < 5; ++s) QVERIFY(!c.Series[static_cast<std::size_t>(s)]->visible());
    QVERIFY2(
        c.SubTitleText().contains(QStringLiteral("one.log")) && c.SubTitleText().contains(QStringLiteral("two.log")),
        qPrintable(c.SubTitleText()));
    QVERIFY(c.SubTitleText().contains(QStringLiteral("Maximum: 31.9")));  // 20.0 + 119 × 0.1
    // By time: the second set a day to the right; since start: both begin at 0.
    const QCPRange byTime = c.Chart()->xAxis->range();
    QVERIFY(byTime.size() > 86400);
    c.actCompareSinceStart->trigger();
    QCOMPARE(c.Chart()->xAxis->range().lower, 0.0);
    QVERIFY(c.Chart()->xAxis->range().upper < 3 * 3600);
    c.actCompareQuantity[4]->trigger();  // °F
    QVERIFY(c.SubTitleText().contains(QStringLiteral("Maximum: 89.4")));
    SaveShot(rig.Main.get(), QStringLiteral("chart_compare"));

    rig.Main->Store().SetCurrent(QStringLiteral("one.log"));
    QVERIFY(c.ComparedSets().isEmpty());
    QVERIFY(!c.actCompare->isChecked());
    QVERIFY(c.TripOverlay().visible());
    QVERIFY(c.Series[0]->visible());
    QVERIFY(c.TitleText().contains(QStringLiteral("one.log")));
  }

  // The view choices and a comparison of two fridge trips in English and in Chinese: the
  // strips and the legend speak the language (these pictures are the manual's).
  void viewChoicesAndComparisonByLanguage_data() {
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("view");
    QTest::newRow("1033") << 1033 << QStringLiteral("en") << QStringLiteral("View ");
    QTest::newRow("2052") << 2052 << QStringLiteral("zh") << QStringLiteral("视图 ");
  }
  void viewChoicesAndComparisonByLanguage() {
    QFETCH(int, lang);
    QFETCH(QString, suffix);
    QFETCH(QString, view);
    TGuiSetup setup;
    setup.LangCode = lang;
    TGuiRig rig(setup);
    TDataChartFrm& c = Chart(rig);
    rig.Main->resize(1100, 660);
    // Two days of a fridge every five minutes, its door left open for an hour on the second trip.
    auto trip = [](const char* device, int startDay, bool doorOpen) {
      TAnalyRec r;
      r.DeviceName = device;
      r.Model = 1;
      for (int i = 0; i < 576; ++i) {
        double t = 4.5 + 0.8 * std::sin(i / 12.0) + 0.3 * std::sin(i / 70.0 + startDay);
        if (doorOpen && i >= 300 && i < 312) t += 0.9 * (i - 299);
        t = std::round(t * 10) / 10;
        const double h = std::round((62 + 6 * std::sin(i / 50.0)) * 10) / 10;
        r.Values.push_back(
            {At(2026, 11, startDay, 8, 0, 0) + i * 5.0 / 1440, t, h, 0, t - (100 - h) / 5, t * 1.8 + 32});
      }
      r.Count = static_cast<int32_t>(r.Values.size());
      return r;
    };
    rig.Main->Share().Model = 1;  // as opening a file of model B sets it
    Show(rig, trip("FRIDGE-A", 2, false), QStringLiteral("FRIDGE-A_20261102.log"));
    // Shown while Ctrl is held (a shortcut, a drop that copies): the set shown is selected alone,
    // not added to the selection as a Ctrl+click would add it.
    QTest::keyPress(c.tv1, Qt::Key_Control, Qt::ControlModifier);
    Show(rig, trip("FRIDGE-A", 9, true), QStringLiteral("FRIDGE-A_20261109.log"));
    QTest::keyRelease(c.tv1, Qt::Key_Control);
    QCOMPARE(c.tv1->selectedItems().size(), 1);
    for (QAction* a : {c.actFitValues, c.actLegend, c.actViewStats, c.actRoundTicks}) a->setChecked(true);
    for (QCheckBox* box : {c.chkRh, c.chkDp, c.ChkF}) box->setChecked(false);
    TReportSettings limits;
    limits.THigh = 8;
    limits.TLow = 2;
    rig.Main->Store().SetReportSettings(limits);
    c.ZoomTime(0.5, 310);
    QVERIFY(c.Chart()->legend->visible());
    QVERIFY(c.lblViewStats->isVisible());
    QVERIFY2(c.lblViewStats->text().startsWith(view), qPrintable(c.lblViewStats->text()));
    QVERIFY2(c.Chart()->yAxis->range().upper <= 20,
             qPrintable(QString::number(c.Chart()->yAxis->range().upper)));  // fitted to a fridge, not -60..220
    SaveShot(rig.Main.get(), QStringLiteral("manual_view_") + suffix);

    c.tv1->clearSelection();
    for (QTreeWidgetItemIterator it(c.tv1); *it != nullptr; ++it)
      if ((*it)->text(0).endsWith(QStringLiteral(".log"))) (*it)->setSelected(true);
    c.actCompare->trigger();
    c.actCompareSinceStart->trigger();
    QCOMPARE(c.ComparedSets().size(), 2);
    QCOMPARE(c.Chart()->legend->itemCount(), 2);
    QVERIFY(!c.TripOverlay().visible());  // one set's limits and shading do not belong here
    SaveShot(rig.Main.get(), QStringLiteral("manual_compare_") + suffix);
  }

  // Every download is on disk, sealed, before it is shown, and the strip says where; a repeated
  // download says how many records are new; a saved file changed afterwards opens as modified in
  // the tree, the title and the strip; a failed auto-save is told at once, the set stays on display
  // marked unsaved and the exit question counts it; changes to the logger wait for the audit log.
  // Without a usable key the download is still kept, unsealed, and the strip says so; the trail
  // records the key that could not be used and the unsealed copy.
  void aDownloadWithoutAUsableKeySaysItIsUnsealed() {
    TGuiSetup s;
    s.Bridge = QStringLiteral("emu:A,records=20,interval=60");
    TGuiRig rig(s);
    {
      QFile key(rig.SettingsDir() + QStringLiteral("/seal.key"));
      QVERIFY(key.open(QIODevice::WriteOnly));
      key.write("not a key\n");
    }
    QVERIFY(ConnectAndDownload(rig));
    TDataChartFrm& c = *rig.Main->ChartFrm();
    const auto* e = rig.Main->Store().EvidenceOf(rig.Main->Store().CurrentName());
    QVERIFY(e != nullptr && !e->Unsaved && !e->SavedPath.isEmpty());
    QVERIFY2(c.lblEvidence->text().contains(QStringLiteral("The file was saved, unsealed: ")),
             qPrintable(c.lblEvidence->text()));
    QFile audit(rig.SettingsDir() + QStringLiteral("/audit.jsonl"));
    QVERIFY(audit.open(QIODevice::ReadOnly));
    const QByteArray log = audit.readAll();
    QVERIFY2(log.contains("\"action\":\"key-unusable\""), log.constData());
    QVERIFY2(log.contains("saved unsealed"), log.constData());
  }

  // A seal key made while the trail's head is signed by another key replaces that one: the user is
  // told, and the trail says so.
  void aReplacedKeyIsSaid() {
    TGuiSetup s;
    s.Bridge = QStringLiteral("emu:A,records=20,interval=60");
    TGuiRig rig(s);
    const std::optional<TSealKey> earlier =
        LoadOrCreateSealKey((rig.Dir.filePath(QStringLiteral("gone"))).toStdString());
    QVERIFY(earlier);
    {
      const TAuditLog trail((rig.SettingsDir() + QStringLiteral("/audit.jsonl")).toStdString(), "earlier");
      trail.SetSigner(AuditSignerOf(*earlier));
      TAuditEntry e;
      e.Action = "set-clock";
      QVERIFY(trail.Append(e));
    }
    QVERIFY(ConnectAndDownload(rig));
    const QString said = QStringLiteral("msg:A new seal key replaces the key ") +
                         QString::fromStdString(KeyFingerprint(HexOf(earlier->Public))) +
                         QStringLiteral(", whose file was gone; this is in the audit log.");
    QVERIFY2(rig.Messages.contains(said), qPrintable(rig.Messages.join(QLatin1Char('|'))));
    QFile audit(rig.SettingsDir() + QStringLiteral("/audit.jsonl"));
    QVERIFY(audit.open(QIODevice::ReadOnly));
    QVERIFY(audit.readAll().contains("\"action\":\"key-replaced\""));
  }

  void evidenceOfDownloadsAndFiles() {
    TGuiSetup s;
    s.Bridge = QStringLiteral("emu:B,records=3000,interval=60");
    TGuiRig rig(s);
    TMainFrm& m = *rig.Main;
    QVERIFY(ConnectAndDownload(rig));
    TDataChartFrm& c = *m.ChartFrm();
    const QString first = m.Store().CurrentName();
    const auto* e = m.Store().EvidenceOf(first);
    QVERIFY(e != nullptr && !e->Unsaved);
    QVERIFY2(e->SavedPath.startsWith(rig.Dir.filePath(QStringLiteral("data/auto/"))), qPrintable(e->SavedPath));
    QVERIFY(e->SavedPath.endsWith(first));
    QVERIFY(c.lblEvidence->isVisible());
    // The built-in emulator's readings say so first; then where the set is kept.
    QVERIFY2(c.lblEvidence->text().startsWith(QStringLiteral("EMULATED: ")), qPrintable(c.lblEvidence->text()));
    QVERIFY2(c.tv1->currentItem()->toolTip(0).startsWith(QStringLiteral("EMULATED: ")),
             qPrintable(c.tv1->currentItem()->toolTip(0)));
    QVERIFY2(c.lblEvidence->text().contains(QStringLiteral("Saved as ")), qPrintable(c.lblEvidence->text()));
    {
      TAnalyRec back;
      THistoryFileExtra extra;
      QVERIFY(LoadHistoryFile(e->SavedPath.toStdString(), back, 1033, &extra));
      QCOMPARE(back.Values.size(), std::size_t(3000));
      QCOMPARE(extra.Seal.State, TSealState::Sealed);
    }

    // The same records again: nothing new, and a name of its own.
    // Sets are named by the second: the next download waits for a name of its own in the tree.
    const auto nextSecond = [] {
      const std::string now = FormatDateTimeCompact(EncodeDateTime(LocalNow()).value_or(0));
      return QTest::qWaitFor([&] { return FormatDateTimeCompact(EncodeDateTime(LocalNow()).value_or(0)) != now; },
                             2000);
    };
    QVERIFY(nextSecond());
    QVERIFY(Download(rig));
    const QString second = m.Store().CurrentName();
    QVERIFY(second != first);
    QVERIFY2(c.lblEvidence->text().contains(QStringLiteral("3000 records downloaded; 0 of them are new")),
             qPrintable(c.lblEvidence->text()));

    // Saved by the user, changed by someone else, opened again.
    const QString saved = rig.Dir.filePath(QStringLiteral("kept.log"));
    rig.OtherDialog = ChooseFile(saved);
    m.actSave->trigger();
    QVERIFY(QFileInfo::exists(saved));
    {
      QFile f(saved);
      QVERIFY(f.open(QIODevice::ReadWrite));
      QByteArray bytes = f.readAll();
      const qsizetype block = bytes.indexOf("LGR47TRP");
      QVERIFY(block > 0);
      bytes[block - 52 - 48 * 10] = static_cast<char>(bytes[block - 52 - 48 * 10] ^ 0x04);
      QVERIFY(f.seek(0));
      QCOMPARE(f.write(bytes), bytes.size());
    }
    const QString copy = rig.Dir.filePath(QStringLiteral("changed.log"));
    QVERIFY(QFile::rename(saved, copy));
    m.OpenHistoryFiles({copy});
    QCOMPARE(m.Store().CurrentName(), QStringLiteral("changed.log"));
    QTreeWidgetItem* node = c.tv1->currentItem();
    QVERIFY(node != nullptr && node->text(0) == QStringLiteral("changed.log"));
    QVERIFY2(node->toolTip(0).contains(QStringLiteral("\nMODIFIED")), qPrintable(node->toolTip(0)));
    QVERIFY(node->font(0).bold());
    QVERIFY2(c.Chart()->accessibleName().contains(QStringLiteral("MODIFIED")), qPrintable(c.Chart()->accessibleName()));
    QVERIFY2(c.lblEvidence->text().contains(QStringLiteral("records 2049–3000")), qPrintable(c.lblEvidence->text()));
    SaveShot(&m, QStringLiteral("chart_modified_file"));

    // Saved again under a new name, the changed records are no plainly sealed file: the copy is
    // sealed as a copy of MODIFIED records, inside what its seal covers.
    const QString laundered = rig.Dir.filePath(QStringLiteral("laundered.log"));
    rig.OtherDialog = ChooseFile(laundered);
    m.actSave->trigger();
    QVERIFY(QFileInfo::exists(laundered));
    {
      TAnalyRec back;
      THistoryFileExtra extra;
      QVERIFY(LoadHistoryFile(laundered.toStdString(), back, 1033, &extra));
      QCOMPARE(extra.Seal.State, TSealState::Sealed);
      QCOMPARE(extra.Seal.DerivedFrom, std::string("modified"));
      QVERIFY(SealBroken(extra.Seal));
    }
    m.OpenHistoryFiles({laundered});
    QVERIFY2(c.lblEvidence->text().contains(QStringLiteral("sealed copy of MODIFIED records")),
             qPrintable(c.lblEvidence->text()));
    QVERIFY(c.tv1->currentItem()->font(0).bold());

    // The copy's block cut away: the ledger knows its records were sealed here, so it is no
    // "unsealed" file but one whose seal was removed, in red.
    const QString stripped = rig.Dir.filePath(QStringLiteral("stripped.log"));
    {
      QFile in(laundered), out(stripped);
      QVERIFY(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
      const QByteArray bytes = in.readAll();
      QVERIFY(out.write(bytes.left(bytes.indexOf("LGR47TRP"))) > 0);
    }
    m.OpenHistoryFiles({stripped});
    QVERIFY2(c.lblEvidence->text().startsWith(QStringLiteral("SEAL REMOVED: these records were sealed on ")),
             qPrintable(c.lblEvidence->text()));
    QVERIFY2(c.lblEvidence->text().contains(laundered), qPrintable(c.lblEvidence->text()));
    QCOMPARE(c.lblEvidence->palette().color(QPalette::Window), kStripWarning.Back);
    QVERIFY2(c.Chart()->accessibleName().contains(QStringLiteral("SEAL REMOVED")),
             qPrintable(c.Chart()->accessibleName()));

    // Records no ledger knows, without a seal: "not evidence", amber, and their OK is never green.
    TAnalyRec foreign;
    foreign.Model = 0;
    foreign.DeviceName = "OTHER";
    for (int i = 0; i < 20; ++i) foreign.Values.push_back({46000.0 + i / 1440.0, 5.0, 0, 0, 0, 41});
    foreign.Count = 20;
    const QString plain = rig.Dir.filePath(QStringLiteral("plain.log"));
    SaveHistoryFile(plain.toStdString(), foreign, 1033);
    m.OpenHistoryFiles({plain});
    QVERIFY2(c.lblEvidence->text().startsWith(QStringLiteral("unsealed: not evidence")),
             qPrintable(c.lblEvidence->text()));
    QCOMPARE(c.lblEvidence->palette().color(QPalette::Window), kStripCaution.Back);
    QVERIFY(c.TripAnalysis() || QSignalSpy(&c, &TDataChartFrm::TripShown).wait(10000));
    QVERIFY2(c.lblTripSummary->text().startsWith(QStringLiteral("OK")), qPrintable(c.lblTripSummary->text()));
    QCOMPARE(c.lblTripSummary->palette().color(QPalette::Window), kStripCaution.Back);
    SaveShot(&m, QStringLiteral("chart_unsealed_file"));

    // An auto-save folder that cannot be made: told at once, kept on display, marked unsaved.
    QFile blocker(rig.Dir.filePath(QStringLiteral("not-a-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TAutoSaveSettings off;
    off.Folder = blocker.fileName().toStdString() + "/auto";
    QVERIFY(SaveAutoSaveSettings(rig.SettingsDir().toStdString(), off));
    rig.Messages.clear();
    QVERIFY(nextSecond());
    QVERIFY(Download(rig));
    QVERIFY(QTest::qWaitFor([&] { return !rig.Messages.isEmpty(); }, 2000));
    QVERIFY2(
        rig.Messages.last().startsWith(QStringLiteral("msg:The downloaded records could not be saved automatically")),
        qPrintable(rig.Messages.join(QLatin1Char('|'))));
    const QString unsaved = m.Store().CurrentName();
    QVERIFY(m.Store().EvidenceOf(unsaved)->Unsaved);
    QCOMPARE(m.Store().UnsavedCount(), std::size_t(1));
    QCOMPARE(m.Store().Current()->Values.size(), std::size_t(3000));
    QVERIFY(c.tv1->currentItem()->font(0).italic());
    QVERIFY(c.lblEvidence->text().contains(QStringLiteral("These records are not saved")));
    rig.Answer = 2;
    QVERIFY(!m.close());
    QVERIFY2(rig.Messages.last().startsWith(QStringLiteral("ask:1 record set(s) are not saved and will be lost.")),
             qPrintable(rig.Messages.last()));
    rig.Answer = 1;

    // The audit log holds the downloads and the saves; when it cannot be written, the clock is
    // not set and the user is told why.
    const QString audit = rig.SettingsDir() + QStringLiteral("/audit.jsonl");
    {
      QFile f(audit);
      QVERIFY(f.open(QIODevice::ReadOnly));
      const QByteArray log = f.readAll();
      QCOMPARE(log.count("\"action\":\"download\""), 3);
      QCOMPARE(log.count("\"action\":\"auto-save\""), 2);
      QCOMPARE(log.count("\"action\":\"save\""), 2);  // kept.log and the copy of the changed records
    }
    QVERIFY(QFile::remove(audit));
    QVERIFY(QDir().mkpath(audit));
    rig.Messages.clear();
    QVERIFY(!m.Session().DoSyncTime());
    QVERIFY(QTest::qWaitFor([&] { return !rig.Messages.isEmpty(); }, 2000));
    QVERIFY2(rig.Messages.last().contains(QStringLiteral("the logger was not changed")),
             qPrintable(rig.Messages.last()));
  }

  // A set larger than any logger holds is drawn at once, drawn once, and its trip summary follows
  // from a worker thread; a set removed, replaced or re-queried meanwhile never gets a stale one.
  void largeSetTripFollowsTheChart() {
    TGuiRig rig{TGuiSetup{}};
    TMainFrm& m = *rig.Main;
    m.resize(1100, 700);
    m.show();
    m.ShowChartWindow(0);
    TDataChartFrm& c = *m.ChartFrm();
    auto big = [](const char* device, double warmFrom) {
      TAnalyRec r;
      r.Model = 0;
      r.DeviceName = device;
      r.Values.resize(150000);
      for (std::size_t i = 0; i < r.Values.size(); ++i) {
        const double t = i >= warmFrom && i < warmFrom + 600 ? 9.5 : 4.0 + 0.1 * static_cast<double>(i % 7);
        r.Values[i] = {46000.0 + static_cast<double>(i) / 1440.0, t, 0, 0, std::nan(""), t * 1.8 + 32};
      }
      r.Count = static_cast<int32_t>(r.Values.size());
      return r;
    };
    TReportSettings limits;
    limits.THigh = 8;

    // One replot for the set with its strips, whatever the layout does around the chart (once the
    // new window's own drawing is done).
    QCoreApplication::processEvents();
    int replots = 0;
    connect(c.Chart(), &QCustomPlot::afterReplot, this, [&replots] { ++replots; });
    QSignalSpy shown(&c, &TDataChartFrm::TripShown);
    m.Store().Add(big("BIG1", 1000), QStringLiteral("big1.log"));
    QCOMPARE(replots, 1);
    QCOMPARE(c.Shown().Count(), std::size_t(150000));
    QVERIFY(c.lblTripSummary->isVisible());
    if (shown.isEmpty()) {
      QVERIFY(!c.TripAnalysis());
      QCOMPARE(c.lblTripSummary->text(), QStringLiteral("Analysing the trip…"));
      QVERIFY(shown.wait(10000));
    }
    QCOMPARE(shown.count(), 1);
    QVERIFY(c.TripAnalysis());
    QVERIFY2(c.lblTripSummary->text().startsWith(QStringLiteral("OK")), qPrintable(c.lblTripSummary->text()));
    QCOMPARE(replots, 2);

    // New limits: the lines at once, the excursion and the alarm with the analysis, the same as
    // the analysis in place gives.
    shown.clear();
    m.Store().SetReportSettings(limits);
    QCOMPARE(c.TripOverlay().LineCount(), std::size_t(1));
    c.SettleTrip();
    QCOMPARE(shown.count(), 1);
    const TAnalyRec& rec = *c.CurrentRecordSet();
    const TTripAnalysis direct = AnalyzeTrip(rec.Values, c.Shown().Positions, limits, ChannelsOf(0));
    QVERIFY(c.TripAnalysis()->Alarm);
    QCOMPARE(c.TripAnalysis()->Limits.front().Count, direct.Limits.front().Count);
    QCOMPARE(*c.TripAnalysis()->Mkt.MktC, *direct.Mkt.MktC);
    QCOMPARE(c.TripOverlay().BandCount(), std::size_t(1));
    QVERIFY2(c.lblTripSummary->text().startsWith(QStringLiteral("ALARM")), qPrintable(c.lblTripSummary->text()));

    // Another set shown while the first one's analysis runs, then the chart window closed while
    // the second one's runs: neither reads a set that is gone, and no stale summary arrives.
    shown.clear();
    m.Store().Add(big("BIG2", 5000), QStringLiteral("big2.log"));
    m.Store().SetCurrent(QStringLiteral("big1.log"));
    m.Store().SetCurrent(QStringLiteral("big2.log"));
    QVERIFY(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 10000));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(c.TripAnalysis()->Records, uint32_t(150000));
    QCOMPARE(c.TripAnalysis()->FirstTime, c.CurrentRecordSet()->Values.front().DateTime);
    m.Store().SetCurrent(QStringLiteral("big1.log"));
    rig.Answer = 1;
    m.CloseChartWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m.ChartFrm() == nullptr);
    QCOMPARE(shown.count(), 1);
  }

  // A download carries the logger's limits: dashed on the chart with their strip; the report
  // settings change them for this set, the file keeps them, and the report is written from them.
  void tripLimitsSettingsAndReport() {
    TGuiSetup s;
    s.Bridge = QStringLiteral("emu:C,records=576,interval=300");
    TGuiRig rig(s);
    TMainFrm& m = *rig.Main;
    QVERIFY(ConnectAndDownload(rig));
    TDataChartFrm& c = *m.ChartFrm();
    QVERIFY(c.TripAnalysis());
    QCOMPARE(c.TripAnalysis()->Limits.size(), std::size_t(4));  // the logger's 40/-10 °C and 80/20 %RH
    QCOMPARE(c.TripOverlay().LineCount(), std::size_t(4));
    QCOMPARE(c.TripOverlay().BandCount(), std::size_t(0));
    QVERIFY(c.lblTripSummary->isVisible());
    QVERIFY2(c.lblTripSummary->text().startsWith(QStringLiteral("OK")), qPrintable(c.lblTripSummary->text()));
    QVERIFY(c.TripAnalysis()->Mkt.MktC.has_value());

    // The settings dialog: a high limit of 22 °C with a 30-minute delay, kept as the defaults too.
    rig.OtherDialog = [](QDialog& d) -> std::optional<int> {
      auto* f = qobject_cast<TReportSettingsFrm*>(&d);
      if (f == nullptr) return QDialog::Rejected;
      f->chkLimits[0]->setChecked(true);
      f->spnLimits[0]->setValue(22);
      f->spnDelay->setValue(30);
      f->chkDefaults->setChecked(true);
      f->edtOrganisation->setText(QStringLiteral("Cold Store Ltd"));
      return QDialog::Accepted;
    };
    c.btnTripSettings->click();
    QCOMPARE(c.TripAnalysis()->Limits.front().Limit.Value, 22.0);
    QVERIFY(c.TripAnalysis()->Alarm);
    QVERIFY(c.TripOverlay().BandCount() > 0);
    QVERIFY2(c.lblTripSummary->text().startsWith(QStringLiteral("ALARM")), qPrintable(c.lblTripSummary->text()));
    QCOMPARE(m.Services().ReportDefaults().Organisation, std::string("Cold Store Ltd"));
    QVERIFY(QFileInfo::exists(QString::fromStdString(ReportDefaultsFile(m.Share().SettingsDir))));
    SaveShot(&m, QStringLiteral("chart_trip_alarm"));

    // A high limit below its low limit is refused with the reason; nothing changes.
    rig.Messages.clear();
    rig.OtherDialog = [](QDialog& d) -> std::optional<int> {
      auto* f = qobject_cast<TReportSettingsFrm*>(&d);
      if (f == nullptr) return QDialog::Rejected;
      f->chkLimits[0]->setChecked(true);
      f->spnLimits[0]->setValue(2);
      f->chkLimits[1]->setChecked(true);
      f->spnLimits[1]->setValue(8);
      return QDialog::Accepted;
    };
    c.btnTripSettings->click();
    QCOMPARE(rig.Messages, QStringList{QStringLiteral("msg:A high limit must be above its low limit.")});
    QCOMPARE(c.TripAnalysis()->Limits.front().Limit.Value, 22.0);
    rig.Messages.clear();

    // Saved and opened again, the set keeps its settings.
    const QString path = rig.Dir.filePath(QStringLiteral("kept.log"));
    rig.OtherDialog = ChooseFile(path);
    m.actSave->trigger();
    TAnalyRec back;
    QVERIFY(LoadHistoryFile(path.toStdString(), back, 1033));
    QVERIFY(back.Trip && back.Trip->Settings);
    QCOMPARE(*back.Trip->Settings->THigh, 22.0);
    QCOMPARE(back.Trip->Settings->AlarmDelayMinutes, 30.0);
    QCOMPARE(back.Trip->Serial, std::string("47000001"));

    // The report command writes the PDF of the set on display.
    const QString pdf = rig.Dir.filePath(QStringLiteral("trip_report.pdf"));
    rig.OtherDialog = ChooseFile(pdf);
    m.actTripReport->trigger();
    QVERIFY(QFileInfo(pdf).size() > 1000);
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.read(5) == "%PDF-");
    QVERIFY2(rig.Messages.isEmpty(), qPrintable(rig.Messages.join(QLatin1Char('|'))));

    // A span without records: no report is offered, and the user is told why.
    TQueryAnswer query;
    query.Run(rig, 1000.0, 1001.0);  // 1902, long before the set
    QVERIFY(query.Asked);
    rig.Messages.clear();
    bool asked = false;
    rig.OtherDialog = [&asked](QDialog&) -> std::optional<int> {
      asked = true;
      return QDialog::Rejected;
    };
    m.actTripReport->trigger();
    QVERIFY(!asked);
    QCOMPARE(rig.Messages, QStringList{QStringLiteral("msg:No records of known time in the span: nothing to report.")});
  }
};

QTEST_MAIN(TestChartWindow)
#include "test_chart_window.moc"

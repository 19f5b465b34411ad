// The windows on other desktops: screens of other sizes and scale factors, dark palettes, screen
// readers. This program runs twice on a 1400 x 900 screen: at scale 1 and at scale 1.5, where the
// program has 933 x 600 pixels of its own.
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cmath>

#include "uChartOutput.h"
#include "uChartPlot.h"
#include "uDataChart.h"
#include "uDateTime.h"
#include "uDeviceSetup.h"
#include "uFastOffSet.h"
#include "uFilter.h"
#include "uGuiRig.h"
#include "uLoadLGR47Data.h"
#include "uStyles.h"
#include "uWindowFit.h"

namespace {

double At(int y, int mo, int d, int h, int mi, int s) {
  return *EncodeDateTime({y, mo, d, h, mi, s, 0});
}

// n records of model C, interval seconds apart from 2026-12-12 00:00:00.
TAnalyRec Records(int n, int interval) {
  TAnalyRec r;
  r.DeviceName = "LGR47-C";
  r.Model = 2;
  const double start = At(2026, 12, 12, 0, 0, 0);
  for (int i = 0; i < n; ++i) {
    const double c = 20.0 + 3.0 * std::sin(i / 50.0);
    r.Values.push_back({start + i * static_cast<double>(interval) / 86400.0, c, 50.0 + c, 1013.0, 9.0, c * 1.8 + 32});
  }
  return r;
}

// A name for a screenshot of this run: the scale factor and the palette in it.
QString Shot(const QString& name, bool dark = false) {
  const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
  return name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")) +
         (scale.isEmpty() ? QString() : QStringLiteral("_x") + QString::fromLatin1(scale));
}

QPalette DarkPalette() {
  QPalette p;
  const QColor text(230, 230, 230), disabled(127, 127, 127);
  p.setColor(QPalette::Window, QColor(45, 45, 48));
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, QColor(30, 30, 30));
  p.setColor(QPalette::AlternateBase, QColor(55, 55, 58));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(55, 55, 58));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::ToolTipBase, QColor(60, 60, 60));
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Highlight, QColor(42, 130, 218));
  p.setColor(QPalette::HighlightedText, Qt::white);
  for (QPalette::ColorRole r : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, r, disabled);
  return p;
}

// The palette of the test: dark, or the style's own light one.
void UsePalette(bool dark) {
  QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
}

// The area a window may take on its screen, less the frame around its client area.
QRect Room(const QWidget& w) {
  const QRect a = (w.screen() != nullptr ? w.screen() : QGuiApplication::primaryScreen())->availableGeometry();
  return QRect(a.topLeft(), a.size() - kWindowFrameAllowance);
}

// WCAG's relative luminance and contrast ratio.
double Luminance(QColor c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double Contrast(QColor a, QColor b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast between a caption's text and its background in an area of a picture: the
// background is the area's most common colour, the text its pixel that differs most from it.
double CaptionContrast(const QImage& image, const QRect& area) {
  QHash<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
  QRgb background = 0;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > most) {
      most = it.value();
      background = it.key();
    }
  double best = 1.0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    best = std::max(best, Contrast(QColor(it.key()), QColor(background)));
  return best;
}

// Pixels of a colour close to c in a column of a picture between top and bottom.
int PixelsNear(const QImage& image, int x, int top, int bottom, QColor c) {
  int n = 0;
  for (int y = top; y <= bottom; ++y) {
    const QColor p(image.pixel(x, y));
    if (std::abs(p.red() - c.red()) < 40 && std::abs(p.green() - c.green()) < 40 && std::abs(p.blue() - c.blue()) < 40)
      ++n;
  }
  return n;
}

}  // namespace

class TestDesktops : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    qInfo("screen %dx%d, scale %s", QGuiApplication::primaryScreen()->availableGeometry().width(),
          QGuiApplication::primaryScreen()->availableGeometry().height(), qgetenv("QT_SCALE_FACTOR").constData());
  }
  void cleanup() { UsePalette(false); }

  // The time labels (time over date) never overlap: at any width from 640 pixels, for spans from
  // an hour to two years, the labels' rectangles keep clear of each other.
  void timeLabelsNeverOverlap_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("round");
    for (bool round : {false, true})
      for (int w : {640, 1100, 1920})
        for (const auto& [name, n, interval] :
             {std::tuple{"1 hour", 60, 60}, std::tuple{"1 day", 1440, 60}, std::tuple{"6000 minutes", 6000, 60},
              std::tuple{"45 days", 1296, 3000}, std::tuple{"2 years", 65535, 963}})
          QTest::addRow("%d px, %s%s", w, name, round ? ", round times" : "") << w << n << interval << round;
  }

  void timeLabelsNeverOverlap() {
    QFETCH(int, width);
    QFETCH(int, records);
    QFETCH(int, interval);
    QFETCH(bool, round);
    TGuiRig rig;
    TMainFrm& m = *rig.Main;
    m.show();
    m.resize(width, 700);
    m.ShowChartWindow(0);
    m.ChartFrm()->actRoundTicks->setChecked(round);
    TAnalyRec set = Records(records, interval);
    m.Store().Add(std::move(set));
    TChartPlot* chart = m.ChartFrm()->Chart();
    for (bool zoomed : {false, true}) {
      if (zoomed) chart->xAxis->setRange(records * 0.4, records * 0.4 + 7);  // a week of records or less
      chart->replot();
      const QVector<double> ticks = chart->xAxis->tickVector();
      const QVector<QString> labels = chart->xAxis->tickVectorLabels();
      const QFontMetrics fm(chart->xAxis->tickLabelFont());
      std::vector<QRect> shown;
      for (int i = 0; i < ticks.size(); ++i) {
        if (labels[i].isEmpty()) continue;
        const QRect r = fm.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignHCenter | Qt::AlignTop, labels[i]);
        const int x = static_cast<int>(std::lround(chart->xAxis->coordToPixel(ticks[i])));
        shown.push_back(QRect(x - r.width() / 2, 0, r.width(), r.height()));
      }
      QVERIFY2(shown.size() >= 2 || zoomed, qPrintable(QString::number(shown.size())));
      for (std::size_t i = 1; i < shown.size(); ++i)
        QVERIFY2(!shown[i - 1].intersects(shown[i]),
                 qPrintable(QStringLiteral("labels %1 and %2 overlap").arg(i - 1).arg(i)));
      if (!round) continue;
      // Round times: whole 5 seconds at least, whole minutes when a minute apart, midnight when a day apart.
      QStringList texts;
      for (const QString& l : labels)
        if (!l.isEmpty()) texts << l;
      for (int i = 0; i < texts.size(); ++i) {
        const QDateTime t = QDateTime::fromString(
            texts[i].section(QLatin1Char('\n'), 1, 1) + QLatin1Char(' ') + texts[i].section(QLatin1Char('\n'), 0, 0),
            QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY2(t.isValid() && t.time().second() % 5 == 0, qPrintable(texts[i]));
        if (i == 0) continue;
        const QDateTime before =
            QDateTime::fromString(texts[i - 1].section(QLatin1Char('\n'), 1, 1) + QLatin1Char(' ') +
                                      texts[i - 1].section(QLatin1Char('\n'), 0, 0),
                                  QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (before.secsTo(t) >= 60 && before.time().second() == 0) QCOMPARE(t.time().second(), 0);
        if (before.daysTo(t) >= 1 && before.time() == QTime(0, 0)) QCOMPARE(t.time(), QTime(0, 0));
      }
    }
    if (records == 6000 && width == 1100)
      SaveShot(&m, Shot(round ? QStringLiteral("desk_time_labels_round") : QStringLiteral("desk_time_labels")));
  }

  // Every window fits the screen's available area: a fixed-size window that does not fit gets
  // the room there is and scroll bars, so that every control stays within reach.
  void everyWindowFitsTheScreen() {
    TGuiSetup s;
    s.ExeName = QStringLiteral("LGR47ABC_Factory");
    TGuiRig rig(s);
    TMainFrm& m = *rig.Main;
    m.show();
    QVERIFY(m.screen()->availableGeometry().contains(m.geometry()));

    QVERIFY(rig.Connect());
    m.actFastOffSet->trigger();
    TfastOffsetFrm* calib = m.FastOffsetFrm();
    QVERIFY(calib != nullptr);
    QTRY_VERIFY(calib->isVisible());
    QVERIFY2(calib->width() <= Room(*calib).width() && calib->height() <= Room(*calib).height(),
             qPrintable(QStringLiteral("%1x%2").arg(calib->width()).arg(calib->height())));
    // Centred on the main window.
    QVERIFY(std::abs(calib->frameGeometry().center().x() - m.frameGeometry().center().x()) <= 2 ||
            !Room(*calib).contains(m.frameGeometry().center()));
    auto* scroll = calib->findChild<QScrollArea*>();
    for (const char* name : {"grp3", "grp6", "btnclose", "btn2", "BitBtn1"}) {
      auto* w = calib->findChild<QWidget*>(QLatin1String(name));
      QVERIFY2(w != nullptr, name);
      if (scroll != nullptr) scroll->ensureWidgetVisible(w, 0, 0);
      const QRect inWindow(w->mapTo(calib, QPoint(0, 0)), w->size());
      QVERIFY2(calib->rect().contains(inWindow), name);
    }
    // The logger's values are read-only, not disabled: their text is the normal colour.
    QVERIFY(calib->Groups[0].edtTestT->isEnabled() && calib->Groups[0].edtTestT->isReadOnly());
    SaveShot(calib, Shot(QStringLiteral("desk_calibration")));

    // The dialogs at their design sizes, or at the room there is.
    std::vector<std::unique_ptr<QWidget>> dialogs;
    dialogs.push_back(std::make_unique<TDeviceSetupFrm>(m.Services(), m.Session(), &m));
    dialogs.push_back(std::make_unique<TLoadLGR47DataFrm>(&m));
    dialogs.push_back(std::make_unique<TFilterFrm>(m.Services(), &m));
    for (const auto& d : dialogs) {
      QVERIFY2(d->width() <= Room(*d).width() && d->height() <= Room(*d).height(), qPrintable(d->objectName()));
      QVERIFY2(d->minimumWidth() <= Room(*d).width(), qPrintable(d->objectName()));
    }
  }

  // A window too narrow for the command bar offers the buttons that do not fit behind an
  // overflow button, which a screen reader can name; the status panels never overlap.
  void commandBarAndStatusBarGiveWay() {
    TGuiRig rig;
    TMainFrm& m = *rig.Main;
    m.show();
    m.resize(640, 500);
    QTest::qWait(20);
    QToolButton* more = m.dxToolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(more != nullptr);
    QTRY_VERIFY(more->isVisible());
    QVERIFY(more->width() >= 20);
    QCOMPARE(more->accessibleName(), QStringLiteral("More commands"));
    QWidget* quit = m.dxToolBar->widgetForAction(m.actQuit);
    QVERIFY(quit != nullptr && !quit->isVisible());
    more->click();
    QTRY_VERIFY(quit->isVisible());
    SaveShot(&m, Shot(QStringLiteral("desk_overflow")));
    more->click();

    const QStatusBar* bar = m.statusBar();
    std::vector<QRect> panels;
    for (QWidget* w : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (w->isVisible() && w->objectName().startsWith(QLatin1String("sta"), Qt::CaseInsensitive))
        panels.push_back(w->geometry());
    QCOMPARE(panels.size(), std::size_t(5));
    for (std::size_t i = 0; i < panels.size(); ++i) {
      QVERIFY(bar->rect().contains(panels[i]));
      for (std::size_t j = i + 1; j < panels.size(); ++j) QVERIFY(!panels[i].intersects(panels[j]));
    }
  }

  // Under a dark palette each style's captions stay readable: their text contrasts with the
  // background they are drawn on by at least 4.5 : 1.
  void stylesKeepCaptionsReadableOnADarkDesktop_data() {
    QTest::addColumn<int>("style");
    QTest::newRow("classic") << 0;
    QTest::newRow("flat") << 1;
    QTest::newRow("xp") << 2;
    QTest::newRow("office") << 3;
  }

  void stylesKeepCaptionsReadableOnADarkDesktop() {
    QFETCH(int, style);
    UsePalette(true);
    TGuiSetup s;
    s.InterFaceCode = style;
    TGuiRig rig(s);
    TMainFrm& m = *rig.Main;
    m.show();
    m.resize(1100, 700);
    QTest::qWait(20);
    const QImage image = m.grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    auto px = [dpr](const QRect& r) {
      return QRect(static_cast<int>(r.left() * dpr), static_cast<int>(r.top() * dpr), static_cast<int>(r.width() * dpr),
                   static_cast<int>(r.height() * dpr));
    };
    // The first menu title.
    const QRect title = m.menuBar()->actionGeometry(m.menuFile->menuAction()).translated(m.menuBar()->pos());
    const double menu = CaptionContrast(image, px(title.adjusted(2, 2, -2, -2)));
    QVERIFY2(menu >= 4.5, qPrintable(QStringLiteral("menu title %1").arg(menu)));
    // The caption under the icon of the Open button.
    QWidget* open = m.dxToolBar->widgetForAction(m.actOpen);
    const QRect button(open->mapTo(&m, QPoint(0, 0)), open->size());
    const QRect caption(button.left() + 2, button.bottom() - open->fontMetrics().height() - 2, button.width() - 4,
                        open->fontMetrics().height());
    const double tool = CaptionContrast(image, px(caption));
    QVERIFY2(tool >= 4.5, qPrintable(QStringLiteral("button caption %1").arg(tool)));
    // A status panel.
    QWidget* help = m.findChild<QWidget*>(QStringLiteral("stahelpHint"));
    const double status =
        CaptionContrast(image, px(QRect(help->mapTo(&m, QPoint(0, 0)), help->size()).adjusted(2, 2, -2, -2)));
    QVERIFY2(status >= 4.5, qPrintable(QStringLiteral("status panel %1").arg(status)));
    SaveShot(&m, Shot(QStringLiteral("desk_style%1").arg(style), true));
  }

  // Outputs never hold the value cursor; after a query or another set the read-out is cleared.
  void outputsHoldNoCursorAndTheReadOutFollowsTheDisplay() {
    TGuiRig rig;
    TMainFrm& m = *rig.Main;
    m.show();
    m.resize(1100, 700);
    m.ShowChartWindow(0);
    TAnalyRec set = Records(600, 60);
    m.Store().Add(std::move(set));
    TDataChartFrm& c = *m.ChartFrm();
    TChartPlot* chart = c.Chart();
    chart->replot();
    const QRect area = chart->axisRect()->rect();
    const int x = area.center().x();
    QMouseEvent move(QEvent::MouseMove, QPointF(x, area.center().y()),
                     chart->mapToGlobal(QPointF(x, area.center().y())), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &move);
    QVERIFY(c.TipLabel->isVisible());
    QVERIFY(m.StatusText(QStringLiteral("stadateHint")) != QStringLiteral("0000-00-00 00:00:00"));
    const double cursorKey = chart->xAxis->pixelToCoord(x);

    // The picture: the cursor's maroon column is not in it.
    QImage bmp;
    QVERIFY(bmp.loadFromData(ChartBmp(*chart), "BMP"));
    const int col = static_cast<int>(std::lround(chart->xAxis->coordToPixel(std::round(cursorKey))));
    QVERIFY2(PixelsNear(bmp, col, area.top() + 2, area.bottom() - 2, QColor(128, 0, 0)) < area.height() / 10,
             "the cursor line is in the picture");
    // The printed page (a PDF, drawn to pixels by pdftoppm): no cursor line either.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("page.pdf")));
    QVERIFY(PrintChart(*chart, printer));
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                    dir.filePath(QStringLiteral("page.pdf")), dir.filePath(QStringLiteral("page"))});
    QVERIFY(pdftoppm.waitForFinished(30000) && pdftoppm.exitCode() == 0);
    QImage page(dir.filePath(QStringLiteral("page-1.png")));
    QVERIFY(!page.isNull());
    int maroonColumns = 0;
    for (int px = 0; px < page.width(); ++px)
      if (PixelsNear(page, px, page.height() / 3, page.height() * 2 / 3, QColor(128, 0, 0)) > page.height() / 6)
        ++maroonColumns;
    QCOMPARE(maroonColumns, 0);

    // A query that leaves the read-out's record out: tip and read-out are cleared.
    m.Store().ApplyQuery(set.Values.empty() ? 0 : c.CurrentRecordSet()->Values[0].DateTime,
                         c.CurrentRecordSet()->Values[10].DateTime);
    QVERIFY(!c.TipLabel->isVisible());
    QCOMPARE(m.StatusText(QStringLiteral("stadateHint")), QStringLiteral("0000-00-00 00:00:00"));
    QCOMPARE(m.StatusText(QStringLiteral("StaDataHint")), QStringLiteral("0.0"));
  }

  // The statistics columns line up by measured width, ℃ and ℉ rows included, in every language.
  void statisticsColumnsLineUp_data() {
    QTest::addColumn<int>("lang");
    QTest::newRow("English") << 1033;
    QTest::newRow("Simplified Chinese") << 2052;
    QTest::newRow("Traditional Chinese") << 1028;
  }

  void statisticsColumnsLineUp() {
    QFETCH(int, lang);
    TGuiSetup s;
    s.LangCode = lang;
    TGuiRig rig(s);
    TMainFrm& m = *rig.Main;
    m.show();
    m.resize(1100, 700);
    m.ShowChartWindow(0);
    TAnalyRec set = Records(600, 60);
    m.Store().Add(std::move(set));
    const TStatsText& stats = m.ChartFrm()->SubTitle();
    QCOMPARE(stats.Rows().size(), std::size_t(5));
    for (std::size_t r = 0; r < stats.Rows().size(); ++r)
      for (int k = 0; k < 3; ++k)
        QVERIFY2(
            stats.ColumnLeft(k) + stats.FieldWidth(r, k) <= stats.ColumnLeft(k + 1),
            qPrintable(
                QStringLiteral("row %1 field %2: %3").arg(r).arg(k).arg(stats.Rows()[r][static_cast<std::size_t>(k)])));
    SaveShot(&m, Shot(QStringLiteral("desk_statistics_%1").arg(lang)));
  }

  // Through the accessibility interface (what a screen reader uses) the series boxes work as a
  // click does: Toggle on "Select All" switches every series, on a series box its series.
  void seriesBoxesAnswerTheScreenReader() {
    TGuiRig rig;
    TMainFrm& m = *rig.Main;
    m.show();
    m.ShowChartWindow(0);
    TAnalyRec set = Records(60, 60);
    m.Store().Add(std::move(set));
    TDataChartFrm& c = *m.ChartFrm();
    auto toggle = [](QWidget* w) {
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
      QVERIFY(a != nullptr && a->actionInterface() != nullptr);
      a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    toggle(c.chkSelAll);
    QVERIFY(!c.chkSelAll->isChecked());
    for (QCheckBox* b : {c.chkC, c.chkRh, c.chkPha, c.chkDp, c.ChkF}) QVERIFY(!b->isChecked());
    for (int s2 = 0; s2 < 5; ++s2) QVERIFY(!c.SeriesActive(s2));
    toggle(c.chkSelAll);
    for (int s2 = 0; s2 < 5; ++s2) QVERIFY(c.SeriesActive(s2));
    toggle(c.chkC);
    QVERIFY(!c.chkC->isChecked());
    QVERIFY(!c.SeriesActive(csTempC));
    QVERIFY(!c.chkSelAll->isChecked());
    // Space does the same.
    c.chkC->setFocus();
    QTest::keyClick(c.chkC, Qt::Key_Space);
    QVERIFY(c.SeriesActive(csTempC));
    QVERIFY(c.chkSelAll->isChecked());
    // Every button that shows a picture only has a name; the chart tells what it shows.
    for (QToolButton* b : {c.btnOrg, c.btnRefesh, c.btnClose})
      QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(b->objectName()));
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(c.Chart());
    QVERIFY(chart->text(QAccessible::Name).contains(QStringLiteral("LGR47-C")));
    QVERIFY(chart->text(QAccessible::Description).contains(QStringLiteral("Temperature")));
  }

  // A date-time typed in full into the query's fields is kept exactly as typed, whatever the
  // field held and however the typing moves from field to field.
  void typedTimesAreKeptAsTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("with separators") << "2026-12-14 08:30:00"
                                     << "2026-12-14 08:30:00";
    QTest::newRow("digits only") << "20261214083000"
                                 << "2026-12-14 08:30:00";
    QTest::newRow("another year, midnight") << "2025-01-01 00:00:00"
                                            << "2025-01-01 00:00:00";
    QTest::newRow("last second") << "2026-12-31 23:59:59"
                                 << "2026-12-31 23:59:59";
  }

  void typedTimesAreKeptAsTyped() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    TGuiRig rig;
    rig.Main->show();
    TFilterFrm dlg(rig.Main->Services(), rig.Main.get());
    dlg.SetSpan(At(2026, 12, 13, 8, 37, 30), At(2026, 12, 14, 9, 0, 0));
    dlg.show();
    for (QDateTimeEdit* e : {dlg.dtp1, dlg.dtp2}) {
      e->setFocus();
      e->selectAll();
      QTest::keyClicks(e, typed);
      QCOMPARE(e->text(), shown);
    }
    QCOMPARE(FormatDateTime(dlg.FilterFrom()), shown.toStdString());
  }

  // The setup dialog: the flash time's number is readable, the Tab key stops only where the
  // focus can be seen, and a page's hint goes when another page is shown.
  void setupDialogShowsWhatItHolds() {
    TGuiSetup gs;
    gs.ExeName = QStringLiteral("LGR47ABC_Factory");
    TGuiRig rig(gs);
    TMainFrm& m = *rig.Main;
    m.show();
    QVERIFY(rig.Connect());
    bool checked = false;
    rig.OtherDialog = [&](QDialog& d) -> std::optional<int> {
      if (auto* setup = qobject_cast<TDeviceSetupFrm*>(&d)) {
        CheckSetupDialog(*setup);
        checked = true;
      }
      return QDialog::Rejected;
    };
    m.actSetup->trigger();
    QVERIFY(checked);
  }

  // Pictures of the windows for a person to look at: the main window with a chart, light and
  // dark, at this run's scale.
  void screenshots() {
    for (bool dark : {false, true}) {
      UsePalette(dark);
      TGuiRig rig;
      TMainFrm& m = *rig.Main;
      m.show();
      m.resize(1100, 700);
      m.ShowChartWindow(0);
      TAnalyRec set = Records(6000, 60);
      m.Store().Add(std::move(set));
      SaveShot(&m, Shot(QStringLiteral("desk_main"), dark));
      m.resize(700, 560);
      SaveShot(&m, Shot(QStringLiteral("desk_main_narrow"), dark));
    }
    // The data list in Chinese under the dark palette: the grid gets its rows when it is shown.
    UsePalette(true);
    TGuiSetup s;
    s.LangCode = 2052;
    TGuiRig rig(s);
    TMainFrm& m = *rig.Main;
    m.show();
    m.resize(1100, 700);
    m.ShowChartWindow(0);
    m.Store().Add(Records(6000, 60));
    m.actDataList->trigger();
    QCOMPARE(m.ChartFrm()->StringGrid1->model()->rowCount(), 6001);
    SaveShot(&m, Shot(QStringLiteral("desk_data_list_2052"), true));
  }

 private:
  // The checks of setupDialogShowsWhatItHolds on the open dialog.
  void CheckSetupDialog(TDeviceSetupFrm& d) {
    TDeviceSetupFrm* setup = &d;
    setup->show();
    QTRY_VERIFY(!setup->edtUserName->text().isEmpty());  // the information read on opening
    QCOMPARE(setup->lblFlashTimeValue->text(), QString::number(setup->processFlashTime->value()));
    QVERIFY(setup->lblFlashTimeValue->isVisible() && !setup->processFlashTime->isTextVisible());
    SaveShot(setup, Shot(QStringLiteral("desk_setup_info")));
    for (int page : {0, 2}) {
      setup->PageControl1->setCurrentIndex(page);
      setup->PageControl1->tabBar()->setFocus();
      QWidget* first = QApplication::focusWidget();
      for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* w = QApplication::focusWidget();
        if (w == first) break;
        QVERIFY2(w != nullptr && w->isVisible() && !w->visibleRegion().isEmpty(),
                 qPrintable(w ? w->objectName() : QString()));
        // The focus shows: the control looks different with and without it.
        const QImage focused = w->grab().toImage();
        first->setFocus();
        const QImage unfocused = w->grab().toImage();
        w->setFocus();
        QVERIFY2(focused != unfocused, qPrintable(w->objectName() + QStringLiteral(" shows no focus")));
      }
    }
    // A hint of the first page, then the offsets page: the hint is gone.
    setup->PageControl1->setCurrentIndex(0);
    setup->edtLogInterval->setFocus();
    QTRY_VERIFY(!setup->stat1->text().isEmpty());
    setup->PageControl1->setCurrentIndex(2);
    QVERIFY(setup->stat1->text().isEmpty());
    SaveShot(setup, Shot(QStringLiteral("desk_setup_offsets")));
  }
};

QTEST_MAIN(TestDesktops)
#include "test_desktops.moc"

// Export, bitmap, print and print preview from the main window, on record sets downloaded from
// emulated loggers.
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QTest>

#include "../core/export/uGridBytes.h"
#include "uChartPlot.h"
#include "uDataChart.h"
#include "uGridExport.h"
#include "uGuiRig.h"
#include "uLangIniObj.h"
#include "uPubShareInfo.h"
#include "uRecordGrid.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// A program with a record set of the emulated logger downloaded into its chart window.
struct TExportRig : TGuiRig {
  TExportRig(int lang, const QString& bridge) : TGuiRig(Setup(lang, bridge)) {}
  static TGuiSetup Setup(int lang, const QString& bridge) {
    TGuiSetup s;
    s.LangCode = lang;
    s.Bridge = bridge;
    return s;
  }
  // Shows the main window, connects, then runs the download action. It returns true only when the
  // download request finished and a chart window exists. Finished is cleared in either case, so a
  // later WaitFinished cannot be satisfied by this download.
  bool Download() {
    Main->show();
    if (!Connect()) return false;
    Main->actDownLoad->trigger();
    const bool ok = WaitFinished(TRequestKind::Download) && Main->ChartFrm() != nullptr;
    Finished->clear();
    return ok;
  }
  /// Answers the next save dialog with a file name and a file type (its filter's position).
  void Choose(const QString& path, int filter = 0) {
    // The handler captures the path and the filter by value because it runs later, when the
    // program opens its dialog. Any dialog that is not a file dialog is rejected. A filter
    // position past the end of the list is ignored, and the dialog's current filter stays.
    OtherDialog = [path, filter](QDialog& d) -> std::optional<int> {
      auto* dlg = qobject_cast<QFileDialog*>(&d);
      if (dlg == nullptr) return QDialog::Rejected;
      if (filter < dlg->nameFilters().size()) dlg->selectNameFilter(dlg->nameFilters().at(filter));
      dlg->selectFile(path);
      return QDialog::Accepted;
    };
  }
  /// What the core's writer makes of the rows the chart window shows.
  QByteArray Expected(TExportType type) {
    // The rows are read from the chart window when this is called, so after a query it yields the
    // narrowed rows the grid shows.
    const TRecordGridTexts& grid = Main->ChartFrm()->GridTexts();
    const int lang = Main->Share().LangCode;
    // Every type other than Csv goes through the text writer.
    return QByteArray::fromStdString(type == TExportType::Csv ? GridToCsv(grid, lang) : GridToText(grid, lang));
  }
};

// Only the record count varies between tests; the rest of the bridge string is the same
// everywhere.
QString Emu(int records) {
  return QStringLiteral("emu:C,records=%1,interval=60").arg(records);
}

}  // namespace

class TestExportPrint : public QObject {
  Q_OBJECT

 private slots:
  // Eighteen rows: three languages times two file types times three record sets (one record, 200
  // records, and 200 narrowed to ten by a query).
  void exportWritesWhatTheGridShows_data() {
    QTest::addColumn<int>("lang");
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<int>("filter");  // 0 CSV, 1 text
    for (int lang : {1033, 2052, 1028})
      for (int filter : {0, 1}) {
        const char* kind = filter == 0 ? "csv" : "txt";
        QTest::addRow("%d %s one record", lang, kind) << lang << 1 << false << filter;
        QTest::addRow("%d %s many", lang, kind) << lang << 200 << false << filter;
        QTest::addRow("%d %s filtered", lang, kind) << lang << 200 << true << filter;
      }
  }

  void exportWritesWhatTheGridShows() {
    QFETCH(int, lang);
    QFETCH(int, records);
    QFETCH(bool, filtered);
    QFETCH(int, filter);
    TExportRig rig(lang, Emu(records));
    QVERIFY(rig.Download());
    TDataChartFrm& chart = *rig.Main->ChartFrm();
    if (filtered) {
      const TAnalyRec& set = *chart.CurrentRecordSet();
      // The span runs from the 51st record's time to the 60th record's time. The next check shows
      // both ends are kept: indices 50 to 59 give ten rows.
      rig.Main->Store().ApplyQuery(set.Values[50].DateTime, set.Values[59].DateTime);
      QCOMPARE(chart.GridTexts().RecordRows(), std::size_t(10));
    }
    // The name is given without a suffix. The written file is looked for with the filter's suffix
    // added, .csv for filter 0 and .txt for filter 1.
    const QString base = rig.Dir.filePath(QStringLiteral("out"));
    rig.Choose(base, filter);
    rig.Main->actExport->trigger();
    const QString path = base + (filter == 0 ? QStringLiteral(".csv") : QStringLiteral(".txt"));
    QVERIFY2(QFileInfo::exists(path), qPrintable(rig.Messages.join(QLatin1Char('|'))));
    // The success text must be the only message shown.
    QCOMPARE(rig.Messages, QStringList{QStringLiteral("msg:The Data have saved Successed!")});
    const QByteArray bytes = ReadAll(path);
    QCOMPARE(bytes, rig.Expected(filter == 0 ? TExportType::Csv : TExportType::Text));
    // Independently of the writer: header, one line per shown record, the spare row, CR LF.
    const int shown = filtered ? 10 : records;
    // For example, 200 unfiltered records expect 202 line ends: one header, 200 rows and the spare
    // row. The narrowed set expects 12.
    QCOMPARE(bytes.count("\r\n"), shown + 2);
    if (records == 1 && !filtered) {
      const QList<QByteArray> lines = bytes.split('\n');
      // With one record, the third line is the spare row. It is six commas for CSV and 85 blanks
      // for text. Splitting on '\n' leaves the '\r' at its end.
      QCOMPARE(lines.at(2), filter == 0 ? QByteArray(",,,,,,\r") : QByteArray(85, ' ') + '\r');
    }
    // The header's first cell in the language's code page.
    const QByteArray number = lang == 2052   ? QByteArray("\xd0\xf2\xba\xc5")  // 序号 in GBK
                              : lang == 1028 ? QByteArray("\xa7\xc7\xb8\xb9")  // 序號 in Big5
                              : filter == 0  ? QByteArray("\"  NO.\"")         // a cell with a blank is quoted
                                             : QByteArray("  NO.");
    // On failure, the first 16 bytes are printed in hex.
    QVERIFY2(bytes.startsWith(number), bytes.left(16).toHex().constData());
  }

  void extensionRules_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("written");
    // The chosen .log name does not end in the CSV filter's suffix, so .csv is appended after it.
    QTest::newRow("the entry's name gets .csv") << "LAB1_20240305_140709.log" << 0 << "LAB1_20240305_140709.log.csv";
    // The suffix check ignores case, so an upper-case .TXT matching the text filter is kept as it
    // is.
    QTest::newRow("report.TXT kept") << "report.TXT" << 1 << "report.TXT";
    // A suffix that belongs to the other filter counts as part of the name, and the chosen
    // filter's suffix is still added.
    QTest::newRow("report.csv as text") << "report.csv" << 1 << "report.csv.txt";
    // Blanks at the end of the path go; those before the name are inside the path and stay.
    QTest::newRow("blanks around") << "  spaced.csv  " << 0 << "  spaced.csv";
  }

  void extensionRules() {
    QFETCH(QString, chosen);
    QFETCH(int, filter);
    QFETCH(QString, written);
    TExportRig rig(1033, Emu(5));
    QVERIFY(rig.Download());
    // The dialog hands over a whole path; blanks typed around the name are part of it.
    rig.Choose(rig.Dir.path() + QLatin1Char('/') + chosen, filter);
    rig.Main->actExport->trigger();
    // On failure, the folder's entries are listed so the name actually written can be seen.
    QVERIFY2(QFileInfo::exists(rig.Dir.filePath(written)), qPrintable(QDir(rig.Dir.path()).entryList().join(' ')));
    QCOMPARE(ReadAll(rig.Dir.filePath(written)), rig.Expected(filter == 0 ? TExportType::Csv : TExportType::Text));
  }

  void nothingToExport() {
    TExportRig rig(1033, Emu(20));
    QVERIFY(rig.Download());
    rig.Main->Store().ApplyQuery(1.0, 1.0);  // a span with no record
    int dialogs = 0;
    // The handler counts any dialog, so a zero count proves the export stopped before asking for a
    // file name.
    rig.OtherDialog = [&](QDialog&) -> std::optional<int> {
      ++dialogs;
      return QDialog::Rejected;
    };
    rig.Main->actExport->trigger();
    QCOMPARE(rig.Messages, QStringList{QStringLiteral("msg:No Data Need to Export!")});
    QCOMPARE(dialogs, 0);
  }

  void unwritableTargetLeavesNothing() {
    TExportRig rig(1033, Emu(20));
    QVERIFY(rig.Download());
    // A folder that is a file: no one can write below it, root included.
    const QString notAFolder = rig.Dir.filePath(QStringLiteral("plain"));
    // An empty file stands where the folder would be. Its size is checked again at the end to
    // prove the export did not write into it.
    QFile(notAFolder).open(QIODevice::WriteOnly);
    // This snapshot is compared after each failed write to prove that no file was left beside the
    // target.
    const QStringList before = QDir(rig.Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    rig.Choose(notAFolder + QStringLiteral("/out.csv"));
    rig.Main->actExport->trigger();
    QCOMPARE(rig.Messages.size(), 1);
    QVERIFY2(!rig.Messages.first().contains(QStringLiteral("Successed")), qPrintable(rig.Messages.first()));
    // The failure message names the target file.
    QVERIFY(rig.Messages.first().contains(QStringLiteral("out.csv")));
    QCOMPARE(QDir(rig.Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(QFileInfo(notAFolder).size(), 0);
    // The bitmap's failure is reported too.
    rig.Messages.clear();
    rig.Choose(notAFolder + QStringLiteral("/chart.bmp"));
    // The bitmap action reuses the same impossible folder. Exactly one message is expected and no
    // new entry.
    rig.Main->actExpBMP->trigger();
    QCOMPARE(rig.Messages.size(), 1);
    QCOMPARE(QDir(rig.Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
  }

  // A name that is a link into a folder others may write is refused by every writer of the
  // windows (for root every link is): the file it names keeps its bytes.
  void writersNeverFollowAnUnsafeLink_data() {
    // There is one row for each writer: the text export, the bitmap and printing to a PDF file.
    QTest::addColumn<QString>("name");
    QTest::newRow("CSV export") << "out.csv";
    QTest::newRow("bitmap") << "chart.bmp";
    QTest::newRow("print to a file") << "printed.pdf";
  }

  void writersNeverFollowAnUnsafeLink() {
    QFETCH(QString, name);
    TExportRig rig(1033, Emu(20));
    QVERIFY(rig.Download());
    QDir(rig.Dir.path()).mkdir(QStringLiteral("shared"));
    const QString shared = rig.Dir.filePath(QStringLiteral("shared"));
    QVERIFY(QFile::setPermissions(shared, QFileDevice::Permissions(0x7777)));  // rwx for everyone
    const QString victim = shared + QStringLiteral("/victim");
    {
      QFile f(victim);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("keep");
    }
    const QString link = rig.Dir.filePath(name);
    // The link sits in the rig's own folder and points at a file inside the folder everyone may
    // write.
    QVERIFY(QFile::link(victim, link));
    rig.Choose(link);
    QPrinter* printer = DMFrm()->Printer();
    if (name.endsWith(QStringLiteral(".csv"))) {
      rig.Main->actExport->trigger();
    } else if (name.endsWith(QStringLiteral(".pdf"))) {
      // The printer is pointed at the link before the print action. The next check expects the
      // print action to keep that output name.
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setOutputFileName(link);
      rig.Main->actPrint->trigger();
      QCOMPARE(printer->outputFileName(), link);  // the user's choice stays
    } else {
      rig.Main->actExpBMP->trigger();
    }
    // Each writer must report exactly one message, and it must not be the success text.
    QCOMPARE(rig.Messages.size(), 1);
    QVERIFY2(!rig.Messages.first().contains(QStringLiteral("Successed")), qPrintable(rig.Messages.first()));
    QCOMPARE(ReadAll(victim), QByteArray("keep"));
    // The link must still be a link afterwards, not replaced by a regular file.
    QVERIFY(QFileInfo(link).isSymLink());
  }

  void bitmapIsABmpOfTheChartsSize_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    // A bitmap keeps a chosen .bmp suffix in any case. Any other suffix stays part of the name and
    // gets .bmp appended.
    QTest::newRow("no suffix") << "chart"
                               << "chart.bmp";
    QTest::newRow("BMP kept") << "chart.BMP"
                              << "chart.BMP";
    QTest::newRow("another suffix") << "chart.png"
                                    << "chart.png.bmp";
  }

  void bitmapIsABmpOfTheChartsSize() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    TExportRig rig(1033, Emu(100));
    QVERIFY(rig.Download());
    rig.Choose(rig.Dir.filePath(chosen));
    rig.Main->actExpBMP->trigger();
    const QByteArray bmp = ReadAll(rig.Dir.filePath(written));
    QVERIFY(bmp.startsWith("BM"));
    const QSize size = rig.Main->ChartFrm()->Chart()->size();
    // In the BMP header, the width is the little-endian 32-bit value at byte 18 and the height is
    // the one at byte 22.
    auto le32 = [&bmp](int at) { return qFromLittleEndian<qint32>(bmp.constData() + at); };
    QCOMPARE(le32(18), size.width());
    // The height is compared as an absolute value because BMP stores a negative height for rows
    // written top to bottom.
    QCOMPARE(std::abs(le32(22)), size.height());
    QImage image;
    QVERIFY(image.loadFromData(bmp, "BMP"));
    // The chart is expected to be painted on white near its top left corner.
    QCOMPARE(image.pixelColor(2, 2), QColor(Qt::white));
    // A bitmap that is written successfully shows no message, unlike the text export.
    QVERIFY(rig.Messages.isEmpty());
  }

  void printsTheChartOnAPage() {
    TExportRig rig(1033, Emu(300));
    QVERIFY(rig.Download());
    QPrinter* printer = DMFrm()->Printer();
    const QString pdf = rig.Dir.filePath(QStringLiteral("chart.pdf"));
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    printer->setPageOrientation(QPageLayout::Landscape);
    rig.Main->actPrint->trigger();
    QVERIFY(rig.Messages.isEmpty());
    QVERIFY(ReadAll(pdf).startsWith("%PDF"));
    // The page carries the chart's title and statistics as text, not a screen grab.
    QProcess text;
    // The "-" argument makes pdftotext write to standard output. The test needs the tool installed
    // and waits for it up to 30 seconds.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(words.contains(QStringLiteral("analysis report")), qPrintable(words.left(300)));
    QVERIFY(words.contains(QStringLiteral("Total records: 300")));
    // For a person to look at.
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"),
                       QStringLiteral("-singlefile"), pdf, QStringLiteral(LGR47_SCREENSHOT_DIR "/print_page")});
    // With -singlefile, pdftoppm writes the given prefix plus .png, here at 50 dots per inch.
    QVERIFY(QFileInfo::exists(QStringLiteral(LGR47_SCREENSHOT_DIR "/print_page.png")));
  }

  void noPrinterIsSaidSo() {
    TExportRig rig(1033, Emu(10));
    QVERIFY(rig.Download());
    QPrinter* printer = DMFrm()->Printer();
    // A native printer with neither a file name nor a printer name leaves nothing to print to.
    printer->setOutputFormat(QPrinter::NativeFormat);
    printer->setOutputFileName(QString());
    printer->setPrinterName(QString());
    rig.Main->actPrint->trigger();
    QCOMPARE(rig.Messages, QStringList{QStringLiteral("msg:No printer is available: please set up a printer first.")});
  }

  void printSetupAndPreview() {
    TExportRig rig(1033, Emu(50));
    QVERIFY(rig.Download());
    QPrinter* printer = DMFrm()->Printer();
    const QString pdf = rig.Dir.filePath(QStringLiteral("setup.pdf"));
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    QStringList seen;
    int pages = -1;
    // Each dialog's class and title are recorded. For the preview, the handler forces a render and
    // then counts the pages.
    rig.OtherDialog = [&](QDialog& d) -> std::optional<int> {
      seen << d.metaObject()->className() + QStringLiteral(":") + d.windowTitle();
      if (auto* widget = d.findChild<QPrintPreviewWidget*>()) {
        widget->updatePreview();
        pages = widget->pageCount();
      }
      return QDialog::Accepted;
    };
    // With its dialog accepted, print setup also prints, so the PDF chosen above must appear.
    rig.Main->actPrintSetup->trigger();
    QVERIFY(ReadAll(pdf).startsWith("%PDF"));
    rig.Main->actPrtView->trigger();
    // There must be exactly two dialogs, one from print setup and one from the preview.
    QCOMPARE(seen.size(), 2);
    QVERIFY(seen.first().startsWith(QStringLiteral("QPrintDialog")));
    QCOMPARE(seen.last(), QStringLiteral("QPrintPreviewDialog:Chart Print..."));
    // The chart must fit on a single page.
    QCOMPARE(pages, 1);
  }

  void nothingWithoutAChartWindow() {
    TExportRig rig(1033, Emu(10));
    // There is no download here, so no chart window exists.
    rig.Main->show();
    QStringList seen;
    rig.OtherDialog = [&](QDialog& d) -> std::optional<int> {
      seen << QString::fromLatin1(d.metaObject()->className());
      return QDialog::Accepted;
    };
    // Each of these four actions must do nothing without a chart window: no dialog and no message.
    for (QAction* a : {rig.Main->actExport, rig.Main->actExpBMP, rig.Main->actPrint, rig.Main->actPrtView})
      a->trigger();
    QVERIFY(seen.isEmpty());
    QVERIFY(rig.Messages.isEmpty());
    // Print setup still shows its dialog, then prints nothing.
    rig.Main->actPrintSetup->trigger();
    // Only the print dialog appears, and no chart window is created by it.
    QCOMPARE(seen, QStringList{QStringLiteral("QPrintDialog")});
    QVERIFY(rig.Main->ChartFrm() == nullptr);
  }
};

QTEST_MAIN(TestExportPrint)
#include "test_export_print.moc"

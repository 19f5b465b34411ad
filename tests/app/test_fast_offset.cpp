// The fast calibration window against an emulated logger whose records are known: download,
// reference lines, deviations and their judgement, one-key calibration, the logger's offsets.
#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "uAppServices.h"
#include "uDataChart.h"
#include "uEmuDevice.h"
#include "uEmuState.h"
#include "uFastOffSet.h"
#include "uGuiRig.h"
#include "uLangIniObj.h"
#include "uLoadLGR47Data.h"
#include "uPubShareInfo.h"
#include "uStdParaObj.h"

namespace {

// Today's records every 10 s from 10:00:00 to 10:09:50: temperature 23.0 + 0.1 × (k mod 10),
// humidity 50.0, pressure 1013.0.
QString WriteRecords(const QString& dir) {
  // The file is written in the rig's folder. An empty path is returned if it cannot be created.
  const QString path = dir + QStringLiteral("/records.csv");
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  // Today's date is used because SetGroup and the reference-line checks also put today's date on
  // their times.
  const QDateTime start(QDate::currentDate(), QTime(10, 0, 0));
  // k runs from 0 to 59, giving 60 records. The temperature repeats every ten records: k=6 at
  // 10:01:00 gives 23.6, k=12 at 10:02:00 gives 23.2, and k=30 at 10:05:00 gives 23.0.
  for (int k = 0; k < 60; ++k)
    f.write(QStringLiteral("%1,%2,50.0,1013.0\n")
                .arg(start.addSecs(10 * k).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                .arg(23.0 + 0.1 * (k % 10), 0, 'f', 1)
                .toUtf8());
  return path;
}

/// A manufacturer's program connected to a logger with the records above, downloaded into the
/// chart window, and the calibration window open.
struct TCalibRig : TGuiRig {
  // Only the executable name and the language are set here; Open fills in the bridge later.
  static TGuiSetup Factory(int lang) {
    TGuiSetup s;
    s.ExeName = QStringLiteral("LGR47ABC_Factory");
    s.LangCode = lang;
    return s;
  }
  explicit TCalibRig(int lang = 1033) : TGuiRig(Factory(lang)) {}

  // The records are written and the bridge is set before Connect, because the bridge is read at
  // connect time. With download false, no chart window holds records. The result is true only when
  // the calibration window exists and is visible.
  bool Open(bool download = true) {
    const QString csv = WriteRecords(Dir.path());
    // The records file names the logger; the rig's bridge list is read at connect time.
    Setup.Bridge = QStringLiteral("emu:C,csv=%1").arg(csv);
    Main->show();
    if (!Connect()) return false;
    if (download) {
      Main->actDownLoad->trigger();
      if (!WaitFinished(TRequestKind::Download)) return false;
      Finished->clear();
    }
    Main->actFastOffSet->trigger();
    Calib = Main->FastOffsetFrm();
    return Calib != nullptr && Calib->isVisible();
  }
  // Tests number the groups from 1, so n=1 selects Groups[0]. n is not checked against the number
  // of groups.
  TfastOffsetFrm::TGroup& Group(int n) { return Calib->Groups[static_cast<std::size_t>(n - 1)]; }
  // This is the state of the emulated logger on the line named by the current bridge.
  const TEmuState& Logger() const { return EmulatedLine(Setup.Bridge)->Logger.State(); }
  /// Answers the next password prompt with typed.
  void Password(const QString& typed) {
    // The typed text is captured by value for the prompt that opens later. Any dialog without an
    // edtPassword field is rejected.
    OtherDialog = [typed](QDialog& d) -> std::optional<int> {
      if (auto* e = d.findChild<QLineEdit*>(QStringLiteral("edtPassword"))) {
        e->setText(typed);
        return QDialog::Accepted;
      }
      return QDialog::Rejected;
    };
  }
  /// Sets a group's moment and saved standard values.
  void SetGroup(int n, QTime at, double t, double rh, double hpa) {
    // Only the time of day is chosen. The date is today's, so it meets the records' day.
    Group(n).dtpStdTime->setDateTime(QDateTime(QDate::currentDate(), at));
    Group(n).edtStdT->setText(QString::number(t, 'f', 1));
    Group(n).edtStdRH->setText(QString::number(rh, 'f', 1));
    Group(n).edtStdHpa->setText(QString::number(hpa, 'f', 1));
  }
  // The expected text is taken from the program's language table, so the check follows the
  // language in use.
  QString Msg(const char* key) {
    return QStringLiteral("msg:") + QString::fromStdString(Main->Lang().Text("message", key));
  }

  // A QPointer turns null when the window is deleted, which opensWithTheSavedValues relies on
  // after closing.
  QPointer<TfastOffsetFrm> Calib;
};

}  // namespace

class TestFastOffset : public QObject {
  Q_OBJECT

 private slots:
  void opensWithTheSavedValues() {
    TCalibRig rig;
    TStdParaObj& para = rig.Main->Services().StdPara();
    // Index 1 is group 2, as the check on Group(2) below shows. Group 1 keeps its stored 0.0.
    para.FStdValues[1].FStdT = 21.5;
    para.MaxRh = 3.0;
    QVERIFY(rig.Open(false));
    QCOMPARE(rig.Group(2).edtStdT->text(), QStringLiteral("21.5"));
    QCOMPARE(rig.Group(1).edtStdT->text(), QStringLiteral("0.0"));
    QCOMPARE(rig.Calib->edtMaxRH->text(), QStringLiteral("3.0"));
    QCOMPARE(rig.Calib->edtMinT->text(), QStringLiteral("-0.4"));
    QCOMPARE(rig.Calib->windowTitle(), QStringLiteral("R7052"));  // a logger is attached
    // Button 6 of the group selector is the custom choice.
    QVERIFY(rig.Calib->rg1Items->button(6)->isChecked());         // custom at start
    QVERIFY(rig.Calib->windowFlags() & Qt::WindowStaysOnTopHint);
    // Opening again brings the same window to the front.
    rig.Main->actFastOffSet->trigger();
    // A second trigger must return the same window, not a new one.
    QCOMPARE(rig.Main->FastOffsetFrm(), rig.Calib.data());
    // Closing frees it.
    rig.Calib->btnclose->click();
    // The window is deleted after the click rather than during it, so the pointer is polled until
    // it turns null.
    QTRY_VERIFY(rig.Calib.isNull());
    QVERIFY(rig.Main->FastOffsetFrm() == nullptr);
  }

  void noRecordsWithoutAChartWindow() {
    TCalibRig rig;
    // Without a download, the calculation has no records to look at.
    QVERIFY(rig.Open(false));
    QString text;
    rig.OtherDialog = [&](QDialog& d) -> std::optional<int> {
      if (auto* box = qobject_cast<QMessageBox*>(&d)) text = box->text();
      return QDialog::Accepted;
    };
    rig.Calib->calcPc->click();
    // The text is expected exactly as written, although the rig runs with language 1033.
    QCOMPARE(text, QStringLiteral("没有测量记录!"));
  }

  // Deviations are standard minus logger, judged with both limits included.
  void passLimitsAreInclusive() {
    TCalibRig rig;
    QVERIFY(rig.Open());
    // 10:01 finds the record of 10:01:00 (23.6 °C); 10:02 the one of 10:02:00 (23.2 °C).
    rig.SetGroup(1, QTime(10, 1), 23.2, 52.4, 1010.6);   // -0.4, 2.4, -2.4: all pass
    rig.SetGroup(2, QTime(10, 2), 23.7, 47.5, 1015.5);   // 0.5, -2.5, 2.5: all fail
    rig.SetGroup(3, QTime(11, 30), 20.0, 50.0, 1013.0);  // no record of that minute
    // The groups are saved before computing. The next test shows that the computation reads the
    // saved values rather than the edits.
    rig.Calib->btnPara->click();
    rig.Calib->calcPc->click();
    TfastOffsetFrm::TGroup& g1 = rig.Group(1);
    QCOMPARE(g1.edtTestT->text(), QStringLiteral("23.6"));
    QCOMPARE(g1.edtTestRh->text(), QStringLiteral("50.0"));
    QCOMPARE(g1.edtTesthPa->text(), QStringLiteral("1013.0"));
    QCOMPARE(g1.edtPCT->text(), QStringLiteral("-0.4"));
    QCOMPARE(g1.edtPCRh->text(), QStringLiteral("2.4"));
    QCOMPARE(g1.edtPCHPa->text(), QStringLiteral("-2.4"));
    for (QLabel* l : {g1.lblT, g1.lblRh, g1.lblpha}) QCOMPARE(l->text(), QStringLiteral("pass"));
    TfastOffsetFrm::TGroup& g2 = rig.Group(2);
    QCOMPARE(g2.edtPCT->text(), QStringLiteral("0.5"));
    for (QLabel* l : {g2.lblT, g2.lblRh, g2.lblpha}) QCOMPARE(l->text(), QStringLiteral("No_Pass"));
    TfastOffsetFrm::TGroup& g3 = rig.Group(3);
    // No record falls in 11:30, so the logger fields stay empty and each judgement shows an
    // asterisk.
    QVERIFY(g3.edtTestT->text().isEmpty());
    QCOMPARE(g3.lblT->text(), QStringLiteral("*"));
    SaveShot(rig.Calib, QStringLiteral("calibration_1033_computed"));
  }

  void computesAgainstTheSavedStandardValues() {
    TCalibRig rig;
    QVERIFY(rig.Open());
    rig.SetGroup(1, QTime(10, 1), 23.8, 50.0, 1013.0);
    rig.Calib->btnPara->click();
    // The edit now says 30.0 but is not saved, so the deviation is 23.8 − 23.6 = 0.2 from the
    // saved standard.
    rig.Group(1).edtStdT->setText(QStringLiteral("30.0"));  // typed, not saved
    rig.Calib->calcPc->click();
    QCOMPARE(rig.Group(1).edtPCT->text(), QStringLiteral("0.2"));
  }

  void limitsAreSavedWithOneDecimal() {
    TCalibRig rig;
    QVERIFY(rig.Open(false));
    rig.Calib->edtMaxT->setText(QStringLiteral("0.44"));
    rig.Calib->edtMinRh->clear();
    rig.Group(4).edtStdHpa->clear();
    rig.Calib->btnPara->click();
    const TStdParaObj& para = rig.Main->Services().StdPara();
    // The typed 0.44 is stored rounded to one decimal, 0.4.
    QCOMPARE(para.MaxT, 0.4);
    QCOMPARE(rig.Calib->edtMaxT->text(), QStringLiteral("0.44"));   // the edit keeps what was typed
    QCOMPARE(rig.Calib->edtMinRh->text(), QStringLiteral("0.0"));   // empty limits become 0.0
    QCOMPARE(rig.Group(4).edtStdHpa->text(), QStringLiteral("0"));  // empty standards become 0
    // And in the file.
    TStdParaObj reread(rig.SettingsDir().toStdString());
    QCOMPARE(reread.MaxT, 0.4);
    QCOMPARE(reread.MinRh, 0.0);
  }

  void clearSettingsOnlyEmptiesTheStandards() {
    TCalibRig rig;
    QVERIFY(rig.Open(false));
    rig.Group(2).edtStdT->setText(QStringLiteral("25.0"));
    rig.Calib->edtMaxT->setText(QStringLiteral("0.7"));
    rig.Calib->edtMinT->clear();
    // btn2 sets group standards to "0" and fills empty limits with 0.0. Limits that hold text keep
    // it, and nothing is written to the store.
    rig.Calib->btn2->click();
    QCOMPARE(rig.Group(2).edtStdT->text(), QStringLiteral("0"));
    QCOMPARE(rig.Calib->edtMaxT->text(), QStringLiteral("0.7"));
    QCOMPARE(rig.Calib->edtMinT->text(), QStringLiteral("0.0"));
    QCOMPARE(rig.Main->Services().StdPara().FStdValues[1].FStdT, 0.0);  // nothing stored
  }

  void loadingReferenceLines_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("filled");  // groups filled
    QTest::addColumn<bool>("saved");
    QStringList eight;
    for (int i = 1; i <= 8; ++i) eight << QStringLiteral("%1,10:0%1:30,2%1.5,4%1.678,1000").arg(i);
    QTest::newRow("eight lines fill six groups and save") << eight << 6 << true;
    // The second line has only three fields, so loading stops after group 1 and nothing is saved.
    QTest::newRow("a short second line stops after group 1")
        << QStringList{QStringLiteral("1,10:01:30,21.5,41.678"), QStringLiteral("2,10:02:30,22.5"),
                       QStringLiteral("3,10:03:30,23.5,43.6")}
        << 1 << false;
  }

  void loadingReferenceLines() {
    QFETCH(QStringList, lines);
    QFETCH(int, filled);
    QFETCH(bool, saved);
    TCalibRig rig;
    QVERIFY(rig.Open(false));
    rig.OtherDialog = [&](QDialog& d) -> std::optional<int> {
      auto* picker = qobject_cast<TLoadLGR47DataFrm*>(&d);
      if (picker == nullptr) return QDialog::Rejected;
      picker->mmo2->setPlainText(lines.join(QLatin1Char('\n')));
      return QDialog::Accepted;
    };
    rig.Calib->btn1->click();
    const TStdParaObj& para = rig.Main->Services().StdPara();
    for (int g = 1; g <= 6; ++g) {
      TfastOffsetFrm::TGroup& grp = rig.Group(g);
      if (g <= filled) {
        QCOMPARE(grp.edtStdT->text(), QStringLiteral("2%1.5").arg(g));
        // The humidity is cut, not rounded: 41.678 becomes 41.6.
        QCOMPARE(grp.edtStdRH->text(), QStringLiteral("4%1.6").arg(g));  // four characters
        QCOMPARE(grp.dtpStdTime->dateTime(), QDateTime(QDate::currentDate(), QTime(10, g, 30)));
      } else {
        QCOMPARE(grp.edtStdT->text(), QStringLiteral("0.0"));
      }
    }
    // After a save, group 1's temperature is stored as 21.5 and group 6's humidity as 46.6.
    // Without a save, the store keeps 0.0.
    QCOMPARE(para.FStdValues[0].FStdT, saved ? 21.5 : 0.0);
    if (saved) QCOMPARE(para.FStdValues[5].FStdRh, 46.6);
  }

  void oneKeyCalibration_data() {
    QTest::addColumn<QString>("t");
    QTest::addColumn<QString>("h");
    QTest::addColumn<QString>("p");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("wireT");
    QTest::addColumn<int>("wireH");
    QTest::addColumn<int>("wireP");
    // The logger's manufacturer offsets start at 1.0 each; 10.0 (an empty field) keeps a channel.
    QTest::newRow("empty custom fields keep all three") << ""
                                                        << ""
                                                        << "" << true << 10 << 10 << 10;
    // On the wire, offsets are tenths: 6.0 is sent as 60, −6.0 as −60 and 0.3 as 3.
    QTest::newRow("6.0 is sent") << "6.0"
                                 << "-6.0"
                                 << "0.3" << true << 60 << -60 << 3;
    // 6.1 is outside the accepted range, so nothing is sent and the offsets stay 1.0 each (10 on
    // the wire).
    QTest::newRow("6.1 is refused") << "6.1"
                                    << "0"
                                    << "0" << false << 10 << 10 << 10;
  }

  void oneKeyCalibration() {
    QFETCH(QString, t);
    QFETCH(QString, h);
    QFETCH(QString, p);
    QFETCH(bool, sent);
    QFETCH(int, wireT);
    QFETCH(int, wireH);
    QFETCH(int, wireP);
    TCalibRig rig;
    QVERIFY(rig.Open(false));
    // Starting each channel at 1.0 makes a kept channel visible as 10 on the wire.
    rig.Main->Session().DoWriteMfrOffset({1.0, 1.0, 1.0});
    QVERIFY(rig.WaitFinished(TRequestKind::WriteMfrOffsets));
    rig.Finished->clear();
    rig.Messages.clear();
    rig.Calib->edtPCT->setText(t);
    rig.Calib->edtPCRH->setText(h);
    rig.Calib->edtPCHPa->setText(p);
    // The tests accept WEXA, wexa and WeXa alike.
    rig.Password(QStringLiteral("WEXA"));
    // The request count is taken before the click, so a refused value is proven to send nothing.
    const int requests = EmulatedLine(rig.Setup.Bridge)->Logger.RequestCount();
    rig.Calib->oneKeyoffset->click();
    if (sent) {
      QVERIFY(rig.WaitFinished(TRequestKind::WriteMfrOffsets));
      QCOMPARE(rig.Messages, QStringList{rig.Msg("offSetOk")});
    } else {
      QCOMPARE(rig.Messages, QStringList{rig.Msg("offSetValueError")});
      QCOMPARE(EmulatedLine(rig.Setup.Bridge)->Logger.RequestCount(), requests);
    }
    // The logger keeps each offset as a signed byte of tenths.
    QCOMPARE(rig.Logger().MfrOffset, (std::array<int8_t, 3>{int8_t(wireT), int8_t(wireH), int8_t(wireP)}));
  }

  void passwordGuardsTheWrites_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // A wrong password shows this message. An empty one shows nothing, as the expected list below
    // shows.
    QTest::newRow("wrong") << "nope"
                           << "msg:密码错误！";
    QTest::newRow("empty") << ""
                           << "";
  }

  void passwordGuardsTheWrites() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    TCalibRig rig;
    QVERIFY(rig.Open(false));
    const int requests = EmulatedLine(rig.Setup.Bridge)->Logger.RequestCount();
    rig.Password(typed);
    rig.Calib->oneKeyoffset->click();
    rig.Password(typed);
    rig.Calib->BitBtn1->click();
    // A wrong password shows the message once for each of the two writes. An empty one shows
    // nothing, and in both cases no request reaches the logger.
    const QStringList expected = message.isEmpty() ? QStringList() : QStringList{message, message};
    QCOMPARE(rig.Messages, expected);
    QCOMPARE(EmulatedLine(rig.Setup.Bridge)->Logger.RequestCount(), requests);
  }

  // Download, reference lines, deviations, one-key calibration of group 1, the offsets read back;
  // then clearing them.
  void wholeRunAgainstTheLogger() {
    TCalibRig rig(2052);
    QVERIFY(rig.Open());
    SaveShot(rig.Calib, QStringLiteral("calibration_2052_before"));
    rig.OtherDialog = [](QDialog& d) -> std::optional<int> {
      auto* picker = qobject_cast<TLoadLGR47DataFrm*>(&d);
      if (picker == nullptr) return QDialog::Rejected;
      picker->mmo2->setPlainText(QStringLiteral("1,10:01:30,24.1,51.25,1000\n2,10:05:05,22.9,49.5,1000"));
      return QDialog::Accepted;
    };
    // The reference lines carry no pressure: the group's pressure standard is typed in.
    rig.Group(1).edtStdHpa->setText(QStringLiteral("1013.3"));
    rig.Calib->btn1->click();
    rig.Calib->calcPc->click();
    // 10:01 → the record of 10:01:00: 23.6 °C, 50.0 %RH, 1013.0 hPa.
    QCOMPARE(rig.Group(1).edtPCT->text(), QStringLiteral("0.5"));
    // The humidity standard is cut to 51.2, and 51.2 − 50.0 gives 1.2. For temperature, 24.1 −
    // 23.6 gives 0.5, which is judged No_Pass.
    QCOMPARE(rig.Group(1).edtPCRh->text(), QStringLiteral("1.2"));
    QCOMPARE(rig.Group(1).edtPCHPa->text(), QStringLiteral("0.3"));
    QCOMPARE(rig.Group(1).lblT->text(), QStringLiteral("No_Pass"));
    QCOMPARE(rig.Group(1).lblRh->text(), QStringLiteral("pass"));
    // 10:05:05 falls in minute 10:05, whose record holds 23.0, and 22.9 − 23.0 gives −0.1.
    QCOMPARE(rig.Group(2).edtPCT->text(), QStringLiteral("-0.1"));  // 10:05:00 → 23.0 °C
    SaveShot(rig.Calib, QStringLiteral("calibration_2052_computed"));
    // Button 0 picks group 1 as the source of the one-key offsets.
    rig.Calib->rg1Items->button(0)->setChecked(true);
    rig.Password(QStringLiteral("wexa"));
    rig.Calib->oneKeyoffset->click();
    QVERIFY(rig.WaitFinished(TRequestKind::WriteMfrOffsets));
    // Group 1's deviations 0.5, 1.2 and 0.3 go out as the tenths 5, 12 and 3.
    QCOMPARE(rig.Logger().MfrOffset, (std::array<int8_t, 3>{5, 12, 3}));
    rig.Finished->clear();
    // Button1 reads the offsets back from the logger into the offset fields.
    rig.Calib->Button1->click();
    QVERIFY(rig.WaitFinished(TRequestKind::ReadOffsets));
    QCOMPARE(rig.Calib->_edtTOffset->text(), QStringLiteral("0.5"));
    QCOMPARE(rig.Calib->_edtHOffset->text(), QStringLiteral("1.2"));
    QCOMPARE(rig.Calib->_edtPOffset->text(), QStringLiteral("0.3"));
    // Clearing the logger's offsets writes zeros and announces it.
    rig.Finished->clear();
    rig.Password(QStringLiteral("WeXa"));
    // BitBtn1 clears the offsets behind the same password prompt. Its third casing is accepted
    // too.
    rig.Calib->BitBtn1->click();
    QVERIFY(rig.WaitFinished(TRequestKind::WriteMfrOffsets));
    QCOMPARE(rig.Logger().MfrOffset, (std::array<int8_t, 3>{0, 0, 0}));
    QCOMPARE(rig.Messages.last(), rig.Msg("offSetOk"));
  }
};

QTEST_MAIN(TestFastOffset)
#include "test_fast_offset.moc"

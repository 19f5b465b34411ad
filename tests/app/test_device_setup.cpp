// The device setup dialog against emulated loggers: the Write Info checks in their order, the
// offsets page, the manufacturer password, the factory setup sequence, the opening guard.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "uDataChart.h"
#include "uDeviceSetup.h"
#include "uEmuDevice.h"
#include "uEmuState.h"
#include "uGuiRig.h"
#include "uHistoryFile.h"
#include "uLangIniObj.h"
#include "uPubShareInfo.h"
#include "uTripAnalysis.h"

namespace {

/// A connected main window with the setup dialog open (shown without its own modal loop, so the
/// test can work in it; the session fills it and is called by it exactly as when it is modal).
struct TSetupRig : TGuiRig {
  explicit TSetupRig(TGuiSetup s = {}) : TGuiRig(std::move(s)) {}

  // Shows the main window and connects. It then builds the dialog without a modal loop and waits
  // for the ReadInfo the dialog sends when it opens. It returns true only when that read ended and
  // the session reports it is in setup.
  bool Open() {
    Main->show();
    if (!Connect()) return false;
    Dlg = std::make_unique<TDeviceSetupFrm>(Main->Services(), Main->Session(), Main.get());
    Dlg->show();
    const bool read = WaitFinished(TRequestKind::ReadInfo);
    // Later waits should only see requests that finish after opening, so that a following
    // ReadInfo, such as the one from btnRead, cannot pass on this earlier reply.
    Finished->clear();
    return read && Main->Session().InSetup();
  }
  /// The emulated logger's state.
  const TEmuState& Logger() const { return EmulatedLine(Setup.Bridge)->Logger.State(); }
  /// Presses a button and waits for the request's reply (true when a request went out and ended).
  bool Press(QToolButton* b, TRequestKind kind) {
    // Clearing before the click keeps an earlier finished request of the same kind from satisfying
    // the wait below.
    Finished->clear();
    b->click();
    // A request that went out is waiting for its reply now.
    if (!Main->Session().AwaitingReply()) return false;
    return WaitFinished(kind);
  }
  // The dialog is a child of Main. Deleting it here, while Main still exists, keeps Qt from
  // deleting it along with Main and the pointer from deleting it a second time.
  ~TSetupRig() { Dlg.reset(); }

  // Owned by the rig; a test resets it to close the dialog before going on in the main window.
  std::unique_ptr<TDeviceSetupFrm> Dlg;
};

// Builds the bridge spec of an emulated logger with the given model letter, 35 records and a 60 s
// interval. The extra keys start with a comma and come after the defaults; the memory-share test
// expects 8000 records, so a repeated key there wins.
TGuiSetup Model(char model, const char* extra = "") {
  TGuiSetup s;
  s.Bridge = QStringLiteral("emu:%1,records=35,interval=60%2").arg(QLatin1Char(model)).arg(QLatin1String(extra));
  return s;
}

// Looks the key up in the "message" section of the main window's language, so expected texts
// follow the chosen language rather than fixed English.
QString Text(TGuiRig& rig, const char* key) {
  return QString::fromStdString(rig.Main->Lang().Text("message", key));
}

}  // namespace

class TestDeviceSetup : public QObject {
  Q_OBJECT

 private slots:
  // One read must fill every info field. Without a manufacturer or factory program name, the
  // manufacturer controls stay hidden, and the connect buttons never show in this dialog.
  void fillsFromTheLogger() {
    TSetupRig rig(Model('C', ",name=LAB1,capacity=16000"));
    QVERIFY(rig.Open());
    TDeviceSetupFrm& d = *rig.Dlg;
    QCOMPARE(d.edtUserName->text(), QStringLiteral("LAB1"));
    QCOMPARE(d.edtProductModel->text(), QStringLiteral("R7052"));
    QCOMPARE(d.edtProductType->toPlainText(), QStringLiteral(" Humidity/Temperature/Pressure Datalogger"));
    QCOMPARE(d.edtLogInterval->text(), QStringLiteral("60"));
    // With 35 of 16000 records, 35*100/16000 is 0.21, which is 0 in whole percent, so no share is
    // appended.
    QCOMPARE(d.edtLogCount->text(), QStringLiteral("35/16000"));
    QCOMPARE(d.edtIDSerial->text(), QStringLiteral("47000001"));
    QVERIFY(!d.edtIDSerial->isVisible());
    QCOMPARE(d.cbbStartModel->currentIndex(), 0);
    QCOMPARE(d.edtCH1High->text(), QStringLiteral("40"));
    QCOMPARE(d.edtCH1Low->text(), QStringLiteral("-10"));
    // The clock keeps moving, so only the leading digits of the year are checked.
    QVERIFY(d.edtCurDateTime->text().startsWith(QStringLiteral("20")));
    QVERIFY(d.edtCH2High->isEnabled());
    QVERIFY(!d.PageControl1->isTabVisible(1));  // the password page is never offered
    d.PageControl1->setFocus();
    // Ctrl+Tab from the first page would land on page 1 if the hidden page could still be reached.
    QTest::keyClick(d.PageControl1, Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(d.PageControl1->currentIndex() != 1);  // not even by the keyboard
    QVERIFY(d._grpCH2OffSet->isHidden());          // not in manufacturer mode
    QVERIFY(!d.btnFactoryReSet->isVisible());
    QVERIFY(d.btnconn->isHidden() && d.btndisconn->isHidden());
    QCOMPARE(d.grp1->title(), QStringLiteral("Configuration"));
    QCOMPARE(d.PageControl1->tabText(0), QStringLiteral("Device Info"));
  }

  // The share of memory used, in whole percent, once it is not 0.
  void recordCountShowsTheShareOfMemory() {
    TSetupRig rig(Model('B', ",records=8000,capacity=16000"));
    QVERIFY(rig.Open());
    // 8000*100/16000 gives 50, shown after two blanks.
    QCOMPARE(rig.Dlg->edtLogCount->text(), QStringLiteral("8000/16000  50%"));
  }

  // Each row changes one field of an otherwise valid read. The boundaries are: an interval of
  // 86400 passes while 86401, 0 and empty are refused; a delay of 604800 passes; temperature holds
  // -40..80 and humidity 0..100, and in both a low equal to the high (40 and 80 as read) is
  // refused.
  void writeInfoChecksInTheirOrder_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");  // language key; empty = written
    QTest::newRow("interval 86400") << "edtLogInterval"
                                    << "86400"
                                    << "";
    QTest::newRow("interval 86401") << "edtLogInterval"
                                    << "86401"
                                    << "logIntervalHint";
    QTest::newRow("interval 0") << "edtLogInterval"
                                << "0"
                                << "logIntervalHint";
    QTest::newRow("interval empty") << "edtLogInterval"
                                    << ""
                                    << "logIntervalHint";
    QTest::newRow("delay 604800") << "edtDelayTimer"
                                  << "604800"
                                  << "";
    QTest::newRow("delay 604801") << "edtDelayTimer"
                                  << "604801"
                                  << "delayHint";
    QTest::newRow("delay empty") << "edtDelayTimer"
                                 << ""
                                 << "delayHint";
    // The value is above 4294967295, the largest unsigned 32-bit number, and the row expects a
    // refusal rather than a value cut into range.
    QTest::newRow("delay beyond 32 bits") << "edtDelayTimer"
                                          << "99999999999"
                                          << "delayHint";
    QTest::newRow("t high 80") << "edtCH1High"
                               << "80"
                               << "";
    QTest::newRow("t high 81") << "edtCH1High"
                               << "81"
                               << "tempRang";
    QTest::newRow("t low -40") << "edtCH1Low"
                               << "-40"
                               << "";
    QTest::newRow("t low -41") << "edtCH1Low"
                               << "-41"
                               << "tempRang";
    QTest::newRow("t low equals high") << "edtCH1Low"
                                       << "40"
                                       << "tempRang";
    QTest::newRow("h high 100") << "edtCH2High"
                                << "100"
                                << "";
    QTest::newRow("h low 0") << "edtCH2Low"
                             << "0"
                             << "";
    QTest::newRow("h low equals high") << "edtCH2Low"
                                       << "80"
                                       << "humiRang";
    QTest::newRow("h high empty") << "edtCH2High"
                                  << ""
                                  << "humiRang";
  }

  // Every row starts from a fresh model C logger. A written row must give exactly one CmdOk and
  // leave the value in the logger. A refused row must give exactly its refusal, send no request
  // and leave the typed text in place.
  void writeInfoChecksInTheirOrder() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    TSetupRig rig(Model('C'));
    QVERIFY(rig.Open());
    auto* edit = rig.Dlg->findChild<QLineEdit*>(field);
    QVERIFY(edit != nullptr);
    edit->setText(text);
    // Counted before the click, so a refusal can be shown to have sent nothing.
    const int requests = EmulatedLine(rig.Setup.Bridge)->Logger.RequestCount();
    if (refusal.isEmpty()) {
      QVERIFY(rig.Press(rig.Dlg->btnWriteInfo, TRequestKind::WriteParameters));
      QCOMPARE(rig.Messages, QStringList{QStringLiteral("msg:") + Text(rig, "CmdOk")});
      const TEmuState& s = rig.Logger();
      // Only the field of the row is compared; the others still hold what was read.
      if (field == QLatin1String("edtLogInterval")) QCOMPARE(s.LogInterval, text.toUInt());
      if (field == QLatin1String("edtDelayTimer")) QCOMPARE(s.DelayTime, text.toUInt());
      if (field == QLatin1String("edtCH1High")) QCOMPARE(int(s.Ch1High), text.toInt());
      if (field == QLatin1String("edtCH1Low")) QCOMPARE(int(s.Ch1Low), text.toInt());
      if (field == QLatin1String("edtCH2High")) QCOMPARE(int(s.Ch2High), text.toInt());
      if (field == QLatin1String("edtCH2Low")) QCOMPARE(int(s.Ch2Low), text.toInt());
    } else {
      rig.Dlg->btnWriteInfo->click();
      QCOMPARE(rig.Messages, QStringList{QStringLiteral("msg:") + Text(rig, refusal.toLatin1().constData())});
      QCOMPARE(EmulatedLine(rig.Setup.Bridge)->Logger.RequestCount(), requests);  // nothing sent
      QCOMPARE(edit->text(), text);                                               // the field keeps it
    }
  }

  // All three fields are wrong at first. Only the interval hint appears, and once the interval is
  // fixed the temperature refusal comes before the humidity one that CH2Low 99 would also earn.
  void intervalIsCheckedBeforeTheThresholds() {
    TSetupRig rig(Model('C'));
    QVERIFY(rig.Open());
    rig.Dlg->edtLogInterval->setText(QStringLiteral("0"));
    rig.Dlg->edtCH1High->setText(QStringLiteral("99"));
    rig.Dlg->edtCH2Low->setText(QStringLiteral("99"));
    rig.Dlg->btnWriteInfo->click();
    QCOMPARE(rig.Messages.last(), QStringLiteral("msg:") + Text(rig, "logIntervalHint"));
    rig.Dlg->edtLogInterval->setText(QStringLiteral("60"));
    rig.Dlg->btnWriteInfo->click();
    QCOMPARE(rig.Messages.last(), QStringLiteral("msg:") + Text(rig, "tempRang"));
  }

  // On model A the humidity and pressure fields are disabled, yet the write still checks the
  // humidity thresholds. Equal values of 50 are refused with humiRang.
  void modelAChecksItsDisabledHumidityFields() {
    TSetupRig rig(Model('A'));
    QVERIFY(rig.Open());
    QVERIFY(!rig.Dlg->edtCH2High->isEnabled() && !rig.Dlg->edtCH2Low->isEnabled());
    QVERIFY(!rig.Dlg->edtHOffset->isEnabled() && !rig.Dlg->edtPOffset->isEnabled());
    QVERIFY(rig.Dlg->edtTOffset->isEnabled());
    rig.Dlg->edtCH2High->setText(QStringLiteral("50"));
    rig.Dlg->edtCH2Low->setText(QStringLiteral("50"));
    rig.Dlg->btnWriteInfo->click();
    QCOMPARE(rig.Messages.last(), QStringLiteral("msg:") + Text(rig, "humiRang"));
  }

  void everyParameterIsWritten_data() {
    QTest::addColumn<QChar>("model");
    QTest::newRow("A") << QChar('A');
    QTest::newRow("B") << QChar('B');
    QTest::newRow("C") << QChar('C');
  }

  // Every parameter is written on each of the three models, read back into the dialog, and the
  // logger clock is set.
  void everyParameterIsWritten() {
    QFETCH(QChar, model);
    TSetupRig rig(Model(model.toLatin1()));
    QVERIFY(rig.Open());
    TDeviceSetupFrm& d = *rig.Dlg;
    d.edtUserName->setText(QStringLiteral("  NEW1  "));  // blanks around the name are not sent
    d.edtLogInterval->setText(QStringLiteral("120"));
    d.chk_RecModel->setChecked(true);
    d.cbbStartModel->setCurrentIndex(1);
    d.edtDelayTimer->setText(QStringLiteral("3600"));
    d.edtCH1High->setText(QStringLiteral("35"));
    d.edtCH1Low->setText(QStringLiteral("-5"));
    d.edtCH2High->setText(QStringLiteral("90"));
    d.edtCH2Low->setText(QStringLiteral("10"));
    QVERIFY(rig.Press(d.btnWriteInfo, TRequestKind::WriteParameters));
    const TEmuState& s = rig.Logger();
    QCOMPARE(EmuNameText(s.Name), std::string("NEW1"));
    QCOMPARE(s.LogInterval, 120u);
    QCOMPARE(int(s.RecordMode), 1);
    QCOMPARE(int(s.StartMode), 1);
    QCOMPARE(s.DelayTime, 3600u);
    QCOMPARE(int(s.Ch1High), 35);
    QCOMPARE(int(s.Ch1Low), -5);
    QCOMPARE(int(s.Ch2High), 90);
    QCOMPARE(int(s.Ch2Low), 10);
    // The next caption shows the name as the field holds it.
    QCOMPARE(rig.Main->Session().Snapshot().Info.UserName, std::string("  NEW1  "));
    // Read back into the dialog.
    d.edtLogInterval->clear();
    QVERIFY(rig.Press(d.btnRead, TRequestKind::ReadInfo));
    QCOMPARE(d.edtLogInterval->text(), QStringLiteral("120"));
    QCOMPARE(d.cbbStartModel->currentIndex(), 1);
    QVERIFY(d.chk_RecModel->isChecked());
    // The clock.
    QVERIFY(rig.Press(d.btnWriteTime, TRequestKind::SyncTime));
    // Two seconds of slack allow for time passing between sending the clock and checking it.
    QVERIFY(std::abs(rig.Logger().ClockOffset) <= 2);
    QCOMPARE(rig.Messages.last(), QStringLiteral("msg:") + Text(rig, "SynChroTime"));
  }

  // A download right after a parameter write is stamped and judged with the limits just written:
  // the set's configuration, its auto-saved file and its trip verdict (the logger's readings of
  // some 15..27 °C are fine against 40/-10, not against 8/2).
  void aDownloadRightAfterAWriteUsesTheNewLimits() {
    TSetupRig rig(Model('C'));
    QVERIFY(rig.Open());
    TDeviceSetupFrm& d = *rig.Dlg;
    d.edtCH1High->setText(QStringLiteral("8"));
    d.edtCH1Low->setText(QStringLiteral("2"));
    QVERIFY(rig.Press(d.btnWriteInfo, TRequestKind::WriteParameters));
    // Closing the dialog hands control back to the main window before its download action runs.
    rig.Dlg.reset();
    rig.Finished->clear();
    rig.Main->actDownLoad->trigger();
    QVERIFY(rig.WaitFinished(TRequestKind::Download));
    const TAnalyRec* set = rig.Main->Store().Current();
    QVERIFY(set != nullptr && set->Trip.has_value());
    QCOMPARE(set->Trip->Ch1High, std::optional<int32_t>(8));
    QCOMPARE(set->Trip->Ch1Low, std::optional<int32_t>(2));
    const TDataChartFrm* chart = rig.Main->ChartFrm();
    QVERIFY(chart != nullptr && chart->TripAnalysis().has_value());
    // The first limit of the trip analysis is the channel 1 high just written, 8.
    QCOMPARE(chart->TripAnalysis()->Limits.front().Limit.Value, 8.0);
    QVERIFY(chart->TripAnalysis()->Alarm);
    const TRecordSetStore::TEvidence* e = rig.Main->Store().EvidenceOf(rig.Main->Store().CurrentName());
    QVERIFY(e != nullptr && !e->SavedPath.isEmpty());
    TAnalyRec saved;
    // The auto-saved file is loaded back to show the new limits were stored with the set, not only
    // kept in memory.
    QVERIFY(LoadHistoryFile(e->SavedPath.toStdString(), saved, 1033));
    QVERIFY(saved.Trip.has_value());
    QCOMPARE(saved.Trip->Ch1High, std::optional<int32_t>(8));
  }

  // Index 1 is written first, so the later 0 shows a change. Index -1 means no entry is selected,
  // and the logger must then get 0.
  void noStartModeSelectedSendsZero() {
    TSetupRig rig(Model('C'));
    QVERIFY(rig.Open());
    rig.Dlg->cbbStartModel->setCurrentIndex(1);
    QVERIFY(rig.Press(rig.Dlg->btnWriteInfo, TRequestKind::WriteParameters));
    QCOMPARE(int(rig.Logger().StartMode), 1);
    rig.Dlg->cbbStartModel->setCurrentIndex(-1);
    QVERIFY(rig.Press(rig.Dlg->btnWriteInfo, TRequestKind::WriteParameters));
    QCOMPARE(int(rig.Logger().StartMode), 0);
  }

  // Each field drops keystrokes outside its character set. In "AB c-1_2xyzXYZ99" the blank, hyphen
  // and underscore go and the first 10 of the rest remain. The interval keeps 12345678 of 11
  // digits. Channel 2 takes no minus sign. The offset keeps one point and drops the comma.
  void keystrokesOutsideAFieldsSetAreDiscarded() {
    TSetupRig rig(Model('C'));
    QVERIFY(rig.Open());
    TDeviceSetupFrm& d = *rig.Dlg;
    // Activated so that focus changes and key clicks reach the dialog's fields.
    d.activateWindow();
    const std::tuple<QLineEdit*, const char*, const char*> cases[] = {
        {d.edtUserName, "AB c-1_2xyzXYZ99", "ABc12xyzXY"},  // letters and digits, at most 10
        {d.edtLogInterval, "12a3-4.5678901", "12345678"},   // digits, at most 8
        {d.edtCH1High, "-4a0", "-40"},
        {d.edtCH2High, "-4a0", "40"},
        {d.edtTOffset, "-1,2.5x", "-12.5"},
    };
    for (const auto& [edit, typed, kept] : cases) {
      edit->clear();
      edit->setFocus();
      QTest::keyClicks(edit, QLatin1String(typed));
      QCOMPARE(edit->text(), QLatin1String(kept));
    }
    // Entering a field shows its hint in the status bar; a display field empties it.
    d.edtLogInterval->setFocus();
    // Waited on because the hint follows a focus change that may arrive after the call.
    QTRY_COMPARE(d.HintText(), Text(rig, "logIntervalHint"));
    d.edtCurT->setFocus();
    QTRY_COMPARE(d.HintText(), QString());
    // The start mode is chosen from the list only.
    d.cbbStartModel->setFocus();
    const int index = d.cbbStartModel->currentIndex();
    QTest::keyClicks(d.cbbStartModel, QStringLiteral("D"));
    // A typed letter must leave the selected start mode unchanged.
    QCOMPARE(d.cbbStartModel->currentIndex(), index);
  }

  // Offsets reach the logger as tenths within -6.0..6.0. Any field out of range refuses the whole
  // write, so the 0.5 set first (5 tenths) stays in all three channels. An empty field also keeps
  // its channel. A lone "-" or "." counts as 0. Further decimals are cut toward zero: 1.25 gives
  // 12 and -1.25 gives -12.
  void userOffsets_data() {
    QTest::addColumn<QString>("t");
    QTest::addColumn<QString>("h");
    QTest::addColumn<QString>("p");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("wireT");  // tenths the logger keeps
    QTest::addColumn<int>("wireH");
    QTest::addColumn<int>("wireP");
    QTest::newRow("limits -6.0 and 6.0") << "-6.0"
                                         << "6.0"
                                         << "0" << true << -60 << 60 << 0;
    QTest::newRow("-6.1 refused") << "-6.1"
                                  << "0"
                                  << "0" << false << 5 << 5 << 5;
    QTest::newRow("6.1 refused") << "0"
                                 << "6.1"
                                 << "0" << false << 5 << 5 << 5;
    QTest::newRow("empty keeps the channel") << "1.5"
                                             << ""
                                             << "-2" << true << 15 << 5 << -20;
    QTest::newRow("- and . read as 0") << "-"
                                       << "."
                                       << "0.7" << true << 0 << 0 << 7;
    QTest::newRow("two decimals are cut") << "1.25"
                                          << "-1.25"
                                          << "0.3" << true << 12 << -12 << 3;
  }

  void userOffsets() {
    QFETCH(QString, t);
    QFETCH(QString, h);
    QFETCH(QString, p);
    QFETCH(bool, sent);
    QFETCH(int, wireT);
    QFETCH(int, wireH);
    QFETCH(int, wireP);
    TSetupRig rig(Model('C'));
    QVERIFY(rig.Open());
    TDeviceSetupFrm& d = *rig.Dlg;
    // Start from offsets of 0.5 everywhere.
    for (QLineEdit* e : {d.edtTOffset, d.edtHOffset, d.edtPOffset}) e->setText(QStringLiteral("0.5"));
    QVERIFY(rig.Press(d.btnWriteoffset, TRequestKind::WriteUserOffsets));
    rig.Messages.clear();
    d.edtTOffset->setText(t);
    d.edtHOffset->setText(h);
    d.edtPOffset->setText(p);
    if (sent) {
      QVERIFY(rig.Press(d.btnWriteoffset, TRequestKind::WriteUserOffsets));
      QCOMPARE(rig.Messages, QStringList{QStringLiteral("msg:") + Text(rig, "offSetOk")});
    } else {
      QVERIFY(!rig.Press(d.btnWriteoffset, TRequestKind::WriteUserOffsets));
      QCOMPARE(rig.Messages, QStringList{QStringLiteral("msg:") + Text(rig, "offSetValueError")});
    }
    QCOMPARE(rig.Logger().UserOffset, (std::array<int8_t, 3>{int8_t(wireT), int8_t(wireH), int8_t(wireP)}));
    // A user offset write must leave the manufacturer offsets untouched.
    QCOMPARE(rig.Logger().MfrOffset, (std::array<int8_t, 3>{0, 0, 0}));
    // Reading fills the fields with one decimal.
    QVERIFY(rig.Press(d.btnReadOffSet, TRequestKind::ReadOffsets));
    // The field shows the tenths over ten with one decimal, for example -60 as "-6.0" and 12 as
    // "1.2".
    QCOMPARE(d.edtTOffset->text(), QString::number(wireT / 10.0, 'f', 1));
    QVERIFY(!d.edtCurT->text().isEmpty());
  }

  // Both reset buttons, the user one and the manufacturer one, only set their fields to "0" and
  // send nothing, as the unchanged request count shows.
  void resetButtonsOnlyChangeTheFields() {
    TSetupRig rig(Model('C'));
    QVERIFY(rig.Open());
    TDeviceSetupFrm& d = *rig.Dlg;
    d.edtTOffset->setText(QStringLiteral("1.0"));
    const int requests = EmulatedLine(rig.Setup.Bridge)->Logger.RequestCount();
    d.btnresetOffSet->click();
    QCOMPARE(d.edtTOffset->text(), QStringLiteral("0"));
    QCOMPARE(d.edtPOffset->text(), QStringLiteral("0"));
    d._btnresetOffSet->click();
    QCOMPARE(d._edtHOffset->text(), QStringLiteral("0"));
    QCOMPARE(EmulatedLine(rig.Setup.Bridge)->Logger.RequestCount(), requests);
  }

  // The password is compared without regard to case. A wrong one yields a message given literally
  // rather than from the language file. An empty or cancelled entry shows nothing and writes
  // nothing.
  void manufacturerOffsetsNeedThePassword_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("message");
    QTest::newRow("default in capitals") << "WEXA" << true << true << "offSetOk";
    QTest::newRow("mixed case") << "WeXa" << true << true << "offSetOk";
    QTest::newRow("wrong") << "wexb" << true << false << "密码错误！";
    QTest::newRow("empty") << "" << true << false << "";
    QTest::newRow("cancelled") << "wexa" << false << false << "";
  }

  // The program name puts the dialog in manufacturer mode. The offset button then asks for the
  // password and writes the underscored fields as manufacturer offsets: -1.5 gives -15, 2 gives
  // 20, and empty gives 0, which is also the logger's starting value.
  void manufacturerOffsetsNeedThePassword() {
    QFETCH(QString, typed);
    QFETCH(bool, confirmed);
    QFETCH(bool, written);
    QFETCH(QString, message);
    TGuiSetup s = Model('C');
    s.ExeName = QStringLiteral("lgr47abc_mfr");
    TSetupRig rig(s);
    QVERIFY(rig.Open());
    TDeviceSetupFrm& d = *rig.Dlg;
    QVERIFY(!d._grpCH2OffSet->isHidden());
    QVERIFY(d.btnFactoryReSet->isVisible());
    QString prompt;
    // The hook receives each dialog the code opens and returns its result in place of running it.
    // Here it records the prompt and types the row's password.
    rig.OtherDialog = [&](QDialog& dlg) -> std::optional<int> {
      if (auto* label = dlg.findChild<QLabel*>(QStringLiteral("lblPrompt"))) prompt = label->text();
      dlg.findChild<QLineEdit*>(QStringLiteral("edtPassword"))->setText(typed);
      return confirmed ? QDialog::Accepted : QDialog::Rejected;
    };
    d.edtTOffset->setText(QStringLiteral("3.0"));  // the user fields are not what is written
    d._edtTOffset->setText(QStringLiteral("-1.5"));
    d._edtHOffset->setText(QStringLiteral("2"));
    d._edtPOffset->setText(QString());
    QCOMPARE(rig.Press(d.btnWriteoffset, TRequestKind::WriteMfrOffsets), written);
    // The prompt is checked in every row, the cancelled and empty ones too, so the password dialog
    // always opens before any check of what was typed.
    QCOMPARE(prompt, QStringLiteral("deany"));
    if (message.isEmpty())
      QVERIFY(rig.Messages.isEmpty());
    else
      QCOMPARE(rig.Messages.last(),
               QStringLiteral("msg:") + (message == QLatin1String("offSetOk") ? Text(rig, "offSetOk") : message));
    QCOMPARE(rig.Logger().MfrOffset, written ? (std::array<int8_t, 3>{-15, 20, 0}) : (std::array<int8_t, 3>{0, 0, 0}));
    // The 3.0 in the user field must not reach the logger in manufacturer mode.
    QCOMPARE(rig.Logger().UserOffset, (std::array<int8_t, 3>{0, 0, 0}));
  }

  // The factory setup sequence in the factory program: restore, (delete), read, name = model,
  // clock, read, and one "CmdOk" at its end.
  void factorySequenceEndsWithOneCmdOk() {
    TGuiSetup s = Model('C', ",name=OLDNAME");
    s.ExeName = QStringLiteral("LGR47ABC_Factory");
    TSetupRig rig(s);
    QVERIFY(rig.Open());
    QVERIFY(rig.Main->FactoryMode());
    // The spy waits for the whole chain, which spans a disconnect and a reconnect.
    QSignalSpy chain(&rig.Main->Session(), &TComSession::ResetChainFinished);
    rig.Dlg->btnFactoryReSet->click();
    // The restore asks first; its acknowledgement ends the link in the factory program too, so the
    // sequence waits until the user connects again.
    QVERIFY(rig.WaitFinished(TRequestKind::RestoreDefaults));
    QCOMPARE(rig.Messages.first(), QStringLiteral("ask:") + Text(rig, "restoryfact"));
    QVERIFY(!rig.Main->Session().Connected());
    // Retried because the connect action becomes enabled only after the lost link has been
    // handled.
    QTRY_VERIFY(rig.Main->actConn->isEnabled());
    rig.Main->actConn->trigger();
    QVERIFY(chain.wait(10000));
    // Exactly one CmdOk, even though the chain's steps would each report success on their own.
    QCOMPARE(rig.Messages.count(QStringLiteral("msg:") + Text(rig, "CmdOk")), 1);
    QCOMPARE(rig.Messages.last(), QStringLiteral("msg:") + Text(rig, "CmdOk"));
    // The old name is replaced by the model name read from the logger.
    QCOMPARE(EmuNameText(rig.Logger().Name), std::string("R7052"));
    QVERIFY(std::abs(rig.Logger().ClockOffset) <= 2);
    // The chain kept its steps' success messages to itself; single commands show theirs again.
    QVERIFY(rig.Press(rig.Dlg->btnWriteTime, TRequestKind::SyncTime));
    QCOMPARE(rig.Messages.last(), QStringLiteral("msg:") + Text(rig, "SynChroTime"));
  }

  void openingNeedsASessionAndThePort() {
    TGuiRig rig(Model('C'));
    TMainFrm& m = *rig.Main;
    m.show();
    int opened = 0;
    // Counts every dialog the code tries to open and rejects it, so none stays open.
    rig.OtherDialog = [&](QDialog&) -> std::optional<int> {
      ++opened;
      return QDialog::Rejected;
    };
    m.actSetupExecute();  // no session: the port is not present yet
    QCOMPARE(opened, 0);
    QVERIFY(rig.Connect());
    m.actSetupExecute();
    QCOMPARE(opened, 1);
    // Simulates pulling the logger out while the session is connected.
    UnplugEmulatedPort(rig.Setup.Bridge);
    QTRY_VERIFY(!m.Session().Connected());
    QTRY_VERIFY(!rig.Messages.isEmpty() &&
                rig.Messages.last().startsWith(QStringLiteral("ask:Equipment has been pulled out")));
    rig.Messages.clear();
    m.actSetupExecute();
    QCOMPARE(opened, 1);
    // After the loss exactly one message is expected: the port error, with no setup dialog opened.
    QTRY_COMPARE(rig.Messages.size(), 1);
    QVERIFY(rig.Messages.first().startsWith(QStringLiteral("msg:The serial port communication error")));
  }

  // Two models in English (1033) and Chinese (2052), the model C rows in the factory program so
  // the manufacturer controls appear.
  void screenshots_data() {
    QTest::addColumn<QChar>("model");
    QTest::addColumn<int>("lang");
    QTest::addColumn<bool>("mfr");
    QTest::newRow("A en") << QChar('A') << 1033 << false;
    QTest::newRow("C en manufacturer") << QChar('C') << 1033 << true;
    QTest::newRow("A zh") << QChar('A') << 2052 << false;
    QTest::newRow("C zh manufacturer") << QChar('C') << 2052 << true;
  }

  // Reads the offsets first so the offset page shows logger values. Files are named like
  // "setup_C_2052_mfr_offsets". Page 2 holds the offset fields, and each field gets focus before
  // its shot so the status bar shows that field's hint.
  void screenshots() {
    QFETCH(QChar, model);
    QFETCH(int, lang);
    QFETCH(bool, mfr);
    TGuiSetup s = Model(model.toLatin1());
    s.LangCode = lang;
    if (mfr) s.ExeName = QStringLiteral("LGR47ABC_Factory");
    TSetupRig rig(s);
    QVERIFY(rig.Open());
    TDeviceSetupFrm& d = *rig.Dlg;
    QVERIFY(rig.Press(d.btnReadOffSet, TRequestKind::ReadOffsets));
    const QString base = QStringLiteral("setup_%1_%2%3").arg(model).arg(lang).arg(mfr ? "_mfr" : "");
    d.edtLogInterval->setFocus();
    SaveShot(&d, base + QStringLiteral("_info"));
    d.PageControl1->setCurrentIndex(2);
    d.edtTOffset->setFocus();
    SaveShot(&d, base + QStringLiteral("_offsets"));
  }
};

// Creates the application and runs every private slot. The moc include below is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDeviceSetup)
#include "test_device_setup.moc"

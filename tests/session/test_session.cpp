// TComSession against the in-process emulated logger, with short reply and step intervals.
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>

#include "uDateTime.h"
#include "uEmuState.h"
#include "uSessionRig.h"
#include "uSessionTexts.h"
#include "uSetupFields.h"

namespace {

TEmuState LoggerWith(int records) {
  TEmuState s;
  // Model 2 is what connectSequence and the read-info row compare CurrentModel against after the
  // info reply.
  s.Model = 2;
  s.LogInterval = 60;
  // The clock starts an hour off, so the sync-time row's check (offset within 2 s) can only pass
  // if the sync really reached the logger.
  s.ClockOffset = 3600;
  for (int i = 0; i < records; ++i)
    s.Records.push_back(TEmuRecord{CivilToSeconds({2024, 5, 1, 8, 0, 0}) + 60 * i, static_cast<int16_t>(215 + i % 7),
                                   static_cast<uint16_t>(480 + i % 5), static_cast<uint16_t>(10132)});
  return s;
}

// The view logs each shown message as "msg:" plus its key, so Msg("CmdFail") gives "msg:CmdFail"
// to count in View.Events.
QString Msg(const char* key) {
  return QStringLiteral("msg:") + QLatin1String(key);
}

// One row of the reply table: how to send the request and what an accepted reply must change.
struct TRow {
  // Used both as the data-row label and in the row's QTest names.
  const char* Name;
  // The request kind that WaitFinished and LastFinished look for in the rig's finished list.
  TRequestKind Type;
  // The command byte counted on the emulated line and aimed at by rig.Fault.
  uint8_t Code;
  // replyTable tests the first character, so an empty string skips the success-message count.
  const char* OkMessage;  // shown once on success; "" for none
  // Starts the request through the session or through the view, whichever path the user would
  // take.
  std::function<void(TSessionRig&)> Send;
  // Checked only in the accepted and retried scenarios, after the exchange has finished and
  // settled.
  std::function<bool(TSessionRig&)> Accepted;  // effects of an accepted reply
};

// A function-local static is built once on first call, so the _data functions and the test bodies
// index the same vector. The row index stored as QTest data stays valid only while the order here
// is unchanged.
const std::vector<TRow>& Rows() {
  static const std::vector<TRow> rows = {
      {"read-info", TRequestKind::ReadInfo, ccReadInfo, "", [](TSessionRig& r) { r.Session.DoReadInfo(); },
       [](TSessionRig& r) { return r.View.Count("setup-info") == 1 && r.View.CurrentModel == 2; }},
      {"sync-time", TRequestKind::SyncTime, ccSyncTime, "SynChroTime", [](TSessionRig& r) { r.Session.DoSyncTime(); },
       [](TSessionRig& r) { return std::abs(r.Line.Logger.State().ClockOffset) <= 2; }},
      {"password", TRequestKind::Password, ccPassword, "ChangePwsCmd", [](TSessionRig& r) { r.View.Password(); },
       [](TSessionRig& r) { return r.Cmd.Password == "123456"; }},
      {"read-offset", TRequestKind::ReadOffsets, ccReadOffset, "", [](TSessionRig& r) { r.Session.DoReadOffset(); },
       [](TSessionRig& r) { return r.View.Count("setup-offsets") == 1 && r.View.Count("calib-offsets") == 1; }},
      {"delete", TRequestKind::DeleteRecords, ccDeleteData, "DeleteDataOk",
       [](TSessionRig& r) { r.Session.DoDeleteData(); },
       [](TSessionRig& r) { return r.Line.Logger.State().Records.empty(); }},
      {"write-info", TRequestKind::WriteParameters, ccWriteInfo, "CmdOk",
       [](TSessionRig& r) {
         // The name is set on the view before WriteInfo so the parameter write carries it.
         r.View.UserName = QStringLiteral("NEWNAME");
         r.View.WriteInfo();
       },
       [](TSessionRig& r) {
         // Checks both the command side's copy of the info and the name stored by the emulator, so
         // a reply accepted without a stored change fails.
         return r.Cmd.Info.UserName == "NEWNAME" && EmuNameText(r.Line.Logger.State().Name) == "NEWNAME";
       }},
      {"restore", TRequestKind::RestoreDefaults, ccRestoreFactory, "CmdOk",
       [](TSessionRig& r) { r.View.RestoreFactory(); },
       [](TSessionRig& r) {
         // Applies the emulator's own defaults to a fresh state to get the expected interval,
         // instead of spelling the default out here.
         TEmuState expected = LoggerWith(0);
         RestoreEmuDefaults(expected);
         // replyTable puts the session in factory mode, so an accepted restore leaves it
         // unconnected rather than reconnecting. The confirmation is counted as at least one, and
         // the actions must be reported as "0,1" exactly once.
         return !r.Session.Connected() && r.View.Count("ask:restoryfact") >= 1 &&
                r.Line.Logger.State().LogInterval == expected.LogInterval && r.View.Count("actions:0,1") == 1;
       }},
      {"disconnect", TRequestKind::Disconnect, ccDisconnect, "", [](TSessionRig& r) { r.Session.DoDisconnect(); },
       [](TSessionRig& r) {
         // An ordered disconnect ends in Idle, not Removed as after a lost port, and the view sees
         // "closed" exactly once.
         return !r.Session.Connected() && !r.Session.IsPortOpen() && r.Session.LinkState() == TLinkState::Idle &&
                r.View.Count("closed") == 1;
       }},
  };
  return rows;
}

// kAccepted has no fault and sends one request. kRetried drops only the first reply, so two are
// sent. kReported drops every reply after the retry counter is cleared: two requests, then
// failure. kReportedAtOnce drops every reply without clearing the counter: one request, then
// failure.
enum TScenario { kAccepted, kRetried, kReported, kReportedAtOnce };

}  // namespace

// Each slot builds its own TSessionRig, so no session, emulator state or event list carries over
// from one test to the next.
class TestSession : public QObject {
  Q_OBJECT

 private slots:
  // ConnExecute sends connect and then read-info on its own. The test waits for read-info to
  // finish and then checks both commands in order.
  void connectSequence() {
    TSessionRig rig;
    rig.Session.ConnExecute();
    QVERIFY(rig.WaitFinished(TRequestKind::ReadInfo));
    QVERIFY(rig.LastFinished(TRequestKind::ReadInfo, true));
    QCOMPARE(rig.Line.Commands, (std::vector<uint8_t>{ccConnect, ccReadInfo}));
    QVERIFY(rig.Session.Connected());
    QCOMPARE(rig.Session.LinkState(), TLinkState::Connected);
    QCOMPARE(rig.View.CurrentModel, 2);
    // The exact list holds the port opening, two link-state steps and the enabled actions. No
    // "setup-info" appears because no setup dialog is open.
    const QStringList expected = {QStringLiteral("opened:emu0"), QStringLiteral("state:1"), QStringLiteral("state:2"),
                                  QStringLiteral("actions:1,1")};
    QCOMPARE(rig.View.Events, expected);  // setup dialog closed: no dialog filled
  }

  // One dropped connect reply is retried, and the retry's answer completes the connection.
  void connectRetriedOnceThenAccepted() {
    TSessionRig rig;
    rig.Fault(TEmuFaultKind::NoReply, ccConnect, 1);
    QVERIFY(rig.Connect());
    QCOMPARE(rig.Line.Count(ccConnect), 2);
  }

  // Every connect reply is dropped: one retry, then a single CmdFail. Settle(6) leaves time for a
  // third attempt that must not come, and the link is left in Connecting rather than Idle.
  void loggerNeverAnswers() {
    TSessionRig rig;
    rig.Fault(TEmuFaultKind::NoReply, ccConnect);
    rig.Session.ConnExecute();
    QVERIFY(rig.WaitFinished(TRequestKind::Connect));
    TSessionRig::Settle(6);
    QCOMPARE(rig.Line.Count(ccConnect), 2);
    QCOMPARE(rig.View.Count(Msg("CmdFail")), 1);
    QVERIFY(!rig.Session.Connected());
    QCOMPARE(rig.Session.LinkState(), TLinkState::Connecting);
  }

  // Each row and scenario also runs with every message and question running a nested event loop
  // (as a window's modal message box does), in which timers fire and replies arrive.
  void replyTable_data() {
    // Index into Rows().
    QTest::addColumn<int>("row");
    // A TScenario value stored as int.
    QTest::addColumn<int>("scenario");
    // True when message boxes and questions spin a nested event loop.
    QTest::addColumn<bool>("nested");
    // The whole table runs twice. With 8 rows, 4 scenarios and no retried case for the password
    // row, each pass adds 8*4-1 = 31 rows, 62 in all.
    for (bool nested : {false, true}) {
      const char* mode = nested ? ", nested loops" : "";
      for (int i = 0; i < static_cast<int>(Rows().size()); ++i) {
        const char* n = Rows()[i].Name;
        // Names read like "delete reported at once, nested loops".
        QTest::addRow("%s accepted%s", n, mode) << i << int(kAccepted) << nested;
        // The logger carries out a password change whose acknowledgement is lost, so a repeated
        // request names an old password it no longer has: no retry case for it.
        if (Rows()[i].Type != TRequestKind::Password)
          QTest::addRow("%s retried%s", n, mode) << i << int(kRetried) << nested;
        QTest::addRow("%s reported after a retry%s", n, mode) << i << int(kReported) << nested;
        QTest::addRow("%s reported at once%s", n, mode) << i << int(kReportedAtOnce) << nested;
      }
    }
  }

  // Sends one table row under one scenario and checks the outcome, the number of requests on the
  // line, the messages shown, and that no reply is awaited and the busy cursor is off.
  void replyTable() {
    QFETCH(int, row);
    QFETCH(int, scenario);
    QFETCH(bool, nested);
    const TRow& r = Rows()[row];
    TSessionRig rig(LoggerWith(5));
    // Each message or question then spins for three silence intervals, so reply bytes and silence
    // timers are handled while it is still open.
    if (nested) rig.View.NestedMs = 3 * kSilenceMs;
    rig.Session.SetFactoryMode(true);  // a restore does not reconnect here
    // Both dialogs are open so that the read-info and read-offset rows can see "setup-info",
    // "setup-offsets" and "calib-offsets".
    rig.View.OpenSetup(true);
    rig.View.OpenCalib(true);
    QVERIFY(rig.Connect());
    // The successful connect leaves the retry counter in a state where the next failure is
    // reported at once. Clearing it allows the one retry that kRetried and kReported rely on.
    if (scenario == kRetried || scenario == kReported) QVERIFY(rig.ClearRetryCounter());
    // Only the first reply to this code is dropped; the retry is answered.
    if (scenario == kRetried) rig.Fault(TEmuFaultKind::NoReply, r.Code, 1);
    // Every reply to this code is dropped, so the request can only fail.
    if (scenario == kReported || scenario == kReportedAtOnce) rig.Fault(TEmuFaultKind::NoReply, r.Code);
    // Connect has already sent commands (read-info among them), so counts are compared against
    // this baseline.
    const int requestsBefore = rig.Line.Count(r.Code);

    r.Send(rig);
    QVERIFY(rig.WaitFinished(r.Type));
    TSessionRig::Settle();

    // A scenario counts as accepted exactly when the logger answers in the end.
    const bool accepted = scenario == kAccepted || scenario == kRetried;
    QVERIFY(rig.LastFinished(r.Type, accepted));
    // For example, the read-info row retried: the baseline is 1 from Connect and the count ends at
    // 3, a difference of 2.
    QCOMPARE(rig.Line.Count(r.Code) - requestsBefore, (scenario == kAccepted || scenario == kReportedAtOnce) ? 1 : 2);
    if (accepted) {
      // On failure the whole event list is printed to show what happened instead.
      QVERIFY2(r.Accepted(rig), qPrintable(rig.View.Events.join(QLatin1Char(' '))));
      QCOMPARE(rig.View.Count(Msg("CmdFail")), 0);
      // Success messages are shown once, and only for rows that have one.
      if (*r.OkMessage) QCOMPARE(rig.View.Count(Msg(r.OkMessage)), 1);
    } else {
      QCOMPARE(rig.View.Count(Msg("CmdFail")), 1);
    }
    // Whatever the outcome, the session must no longer wait for a reply and the busy cursor must
    // be off.
    QVERIFY(!rig.Session.AwaitingReply());
    QVERIFY(!rig.View.Busy);
  }

  // Offset writes refused by the logger, for both offset kinds, with and without a cleared retry
  // counter.
  void offsetWriteRefused_data() {
    QTest::addColumn<bool>("manufacturer");
    QTest::addColumn<bool>("counterCleared");
    QTest::newRow("user, after successes") << false << false;
    QTest::newRow("user, retry allowed") << false << true;
    QTest::newRow("manufacturer, after successes") << true << false;
    QTest::newRow("manufacturer, retry allowed") << true << true;
  }

  // A Status1 fault answers every write of this kind. The command count stays at 1 in all four
  // rows, so a refusal is never retried, even when a retry is allowed.
  void offsetWriteRefused() {
    QFETCH(bool, manufacturer);
    QFETCH(bool, counterCleared);
    TSessionRig rig;
    QVERIFY(rig.Connect());
    if (counterCleared) QVERIFY(rig.ClearRetryCounter());
    const uint8_t code = manufacturer ? ccWriteMfrOffset : ccWriteUserOffset;
    const TRequestKind type = manufacturer ? TRequestKind::WriteMfrOffsets : TRequestKind::WriteUserOffsets;
    rig.Fault(TEmuFaultKind::Status1, code);
    if (manufacturer)
      rig.Session.DoWriteMfrOffset({0.5, -1.0, 0.0});
    else
      rig.Session.DoWriteUserOffset({0.5, -1.0, 0.0});
    QVERIFY(rig.WaitFinished(type));
    // Leaves room for a retry that must not be sent.
    TSessionRig::Settle(6);
    QVERIFY(rig.LastFinished(type, false));
    QCOMPARE(rig.Line.Count(code), 1);
    QCOMPARE(rig.View.Count(Msg("CmdFail")), 1);
    QVERIFY(!rig.Session.AwaitingReply());
    // A refusal does not clear the retry counter: the next failing request is reported at once.
    rig.Clear();
    const int reads = rig.Line.Count(ccReadInfo);
    rig.Fault(TEmuFaultKind::NoReply, ccReadInfo, 1);
    rig.Session.DoReadInfo();
    QVERIFY(rig.WaitFinished(TRequestKind::ReadInfo));
    TSessionRig::Settle();
    QVERIFY(rig.LastFinished(TRequestKind::ReadInfo, false));
    QCOMPARE(rig.Line.Count(ccReadInfo), reads + 1);
  }

  // Offsets are scaled by ten into signed bytes on the logger: 0.5 becomes 5, -1.0 becomes -10 and
  // 0.3 becomes 3.
  void offsetWriteAccepted() {
    TSessionRig rig;
    QVERIFY(rig.Connect());
    rig.Session.DoWriteUserOffset({0.5, -1.0, 0.3});
    QVERIFY(rig.WaitFinished(TRequestKind::WriteUserOffsets));
    QVERIFY(rig.LastFinished(TRequestKind::WriteUserOffsets, true));
    QCOMPARE(rig.View.Count(Msg("offSetOk")), 1);
    QCOMPARE(rig.Line.Logger.State().UserOffset, (std::array<int8_t, 3>{5, -10, 3}));
  }

  // Replies for the setup dialog are dropped without a word once it has been closed.
  void setupReplyAfterDialogClosed_data() {
    // Only the sync-time, password and parameter-write rows answer to the setup dialog.
    QTest::addColumn<int>("row");
    for (int i = 0; i < static_cast<int>(Rows().size()); ++i) {
      const TRequestKind type = Rows()[i].Type;
      if (type == TRequestKind::SyncTime || type == TRequestKind::Password || type == TRequestKind::WriteParameters)
        QTest::addRow("%s", Rows()[i].Name) << i;
    }
  }

  // The dialog is closed right after the request is sent. The request still goes out once, but its
  // reply neither finishes a request nor shows a message.
  void setupReplyAfterDialogClosed() {
    QFETCH(int, row);
    const TRow& r = Rows()[row];
    TSessionRig rig;
    rig.View.OpenSetup(true);
    QVERIFY(rig.Connect());
    r.Send(rig);
    rig.View.OpenSetup(false);
    // Eight settle rounds give the reply time to arrive and be dropped.
    TSessionRig::Settle(8);
    QCOMPARE(rig.Line.Count(r.Code), 1);
    QVERIFY(rig.Finished.isEmpty());
    QCOMPARE(rig.View.CountPrefix(QStringLiteral("msg:")), 0);
  }

  // With the setup dialog open, a read-info reply fills it once and leaves both actions enabled.
  void informationWithSetupOpenFillsIt() {
    TSessionRig rig;
    rig.View.OpenSetup(true);
    QVERIFY(rig.Connect());
    rig.Session.DoReadInfo();
    QVERIFY(rig.WaitFinished(TRequestKind::ReadInfo));
    QCOMPARE(rig.View.Count(QStringLiteral("setup-info")), 1);
    QVERIFY(rig.View.Actions == std::pair(true, true));
  }

  // Downloads 300 records and checks the progress figures, the status line, the order of view
  // events and the single hand-over of the record set.
  void download() {
    TSessionRig rig(LoggerWith(300));
    QVERIFY(rig.Connect());
    rig.Session.DownLoadExecute();
    QVERIFY(rig.WaitFinished(TRequestKind::Download));
    QVERIFY(rig.LastFinished(TRequestKind::Download, true));
    const QStringList& ev = rig.View.Events;
    // The progress counts the reply's bytes against the length its header announced.
    const int total = 8 + 12 * 300 + 2;
    // Here total is 8 + 12*300 + 2 = 3610 bytes, and both received and expected bytes must reach
    // it.
    QCOMPARE(rig.View.LastProgress.Stage, TDownloadProgress::TStage::Finished);
    QCOMPARE(rig.View.LastProgress.Bytes, total);
    QCOMPARE(rig.View.LastProgress.ExpectedBytes, total);
    QCOMPARE(rig.View.LastProgress.Records, 300);
    QCOMPARE(rig.View.LastProgress.ExpectedRecords, 300);
    QCOMPARE(rig.Cmd.RecordCount, 300);
    // The status line carries the byte total, here "status:DownLoadCount 3610".
    QCOMPARE(rig.View.Last(QStringLiteral("status:")), QStringLiteral("status:DownLoadCount %1").arg(total));
    QCOMPARE(rig.View.RecordCount, 300);
    QCOMPARE(rig.Cmd.AnalyRec.Count, 300);
    // Order: suspended actions and start hint, byte counts, then decoded and handed over.
    const int suspend = rig.View.IndexOf(QStringLiteral("suspend:1"));
    const int start = rig.View.IndexOf(QStringLiteral("hint:DownLoadStartHint:-1"));
    const int resume = rig.View.IndexOf(QStringLiteral("suspend:0"));
    const int analysis = rig.View.IndexOf(QStringLiteral("hint:Analysis 300:300"));
    const int records = rig.View.IndexOf(QStringLiteral("records:300"));
    QVERIFY2(suspend >= 0 && start > suspend && resume > start && analysis > resume && records > analysis,
             qPrintable(ev.join(QLatin1Char(' '))));
    // The data-ok hint comes only after the actions are resumed.
    QVERIFY(rig.View.IndexOf(QStringLiteral("hint:DownLoadDataOk:-1")) > resume);
    // A successful download shows no message box.
    QCOMPARE(rig.View.CountPrefix(QStringLiteral("msg:")), 0);
    // The set is handed over once: taken, not copied.
    QCOMPARE(rig.Session.TakeRecordSet().Values.size(), std::size_t(300));
    QVERIFY(rig.Session.TakeRecordSet().Values.empty());
  }

  // With no records the user gets an "Analysis 0" message instead of a record set. RecordCount
  // stays at -1, the hint is closed before the message, and the actions are resumed once.
  void downloadOfNoRecords() {
    TSessionRig rig(LoggerWith(0));
    QVERIFY(rig.Connect());
    rig.Session.DownLoadExecute();
    QVERIFY(rig.WaitFinished(TRequestKind::Download));
    QCOMPARE(rig.View.Count(Msg("Analysis 0")), 1);
    QCOMPARE(rig.View.RecordCount, -1);
    QVERIFY(rig.View.IndexOf(QStringLiteral("close-hint")) < rig.View.IndexOf(Msg("Analysis 0")));
    QVERIFY(rig.View.IndexOf(QStringLiteral("close-hint")) >= 0);
    QCOMPARE(rig.View.Count(QStringLiteral("suspend:0")), 1);
  }

  // "retry allowed" clears the retry counter first; "after successes" leaves it as the connect
  // left it.
  void downloadWithWrongChecksum_data() {
    QTest::addColumn<bool>("counterCleared");
    QTest::newRow("retry allowed") << true;
    QTest::newRow("after successes") << false;
  }

  // Every download reply carries a bad checksum. With a cleared counter the session retries once,
  // shows the CmdRestart hint and sends two downloads; otherwise it reports after one.
  void downloadWithWrongChecksum() {
    QFETCH(bool, counterCleared);
    TSessionRig rig(LoggerWith(20));
    QVERIFY(rig.Connect());
    if (counterCleared) QVERIFY(rig.ClearRetryCounter());
    rig.Fault(TEmuFaultKind::BadCrc, ccDownload);
    rig.Session.DownLoadExecute();
    QVERIFY(rig.WaitFinished(TRequestKind::Download));
    TSessionRig::Settle();
    QVERIFY(rig.LastFinished(TRequestKind::Download, false));
    QCOMPARE(rig.Line.Count(ccDownload), counterCleared ? 2 : 1);
    QCOMPARE(rig.View.Count(QStringLiteral("hint:CmdRestart:-1")), counterCleared ? 1 : 0);
    QCOMPARE(rig.View.Count(Msg("CmdFail")), 1);
    QCOMPARE(rig.View.RecordCount, -1);
    // After the report the hint is gone and the actions are back to normal.
    const int fail = rig.View.IndexOf(Msg("CmdFail"));
    // The last close-hint and the last resume both come after the failure message, so the view
    // does not stay in download mode.
    QVERIFY(rig.View.Events.lastIndexOf(QStringLiteral("close-hint")) > fail);
    QCOMPARE(rig.View.Last(QStringLiteral("suspend:")), QStringLiteral("suspend:0"));
    QVERIFY(rig.View.Events.lastIndexOf(QStringLiteral("suspend:0")) > fail);
  }

  // No request is outstanding, so injected bytes must produce no event and no finished request.
  void bytesBeforeAnyRequest() {
    TSessionRig rig;
    QVERIFY(rig.Connect());
    rig.Cmd.CmdType = ctNone;  // as before the first request
    rig.Device->Inject(QByteArray("\xAB\xCD\x03\x51\x70\xF3", 6));
    TSessionRig::Settle(6);
    QVERIFY(rig.View.Events.isEmpty());
    QVERIFY(rig.Finished.isEmpty());
    rig.Session.DoReadOffset();  // the next send empties the buffer; its own reply is accepted
    QVERIFY(rig.WaitFinished(TRequestKind::ReadOffsets));
    QVERIFY(rig.LastFinished(TRequestKind::ReadOffsets, true));
  }

  // A newer request forgets the older one: the older reply's bytes already received are dropped.
  void supersededRequest() {
    // A read-offset request is superseded by read-info while its reply is already arriving.
    TSessionRig rig;
    rig.View.OpenSetup(true);
    QVERIFY(rig.Connect());
    // The spy fires when reply bytes reach the device, so the second request is sent mid-reply.
    QSignalSpy arriving(rig.Device.data(), &QIODevice::readyRead);
    rig.Session.DoReadOffset();
    QVERIFY(arriving.wait(2000));  // the session has read the first bytes of the offsets' reply
    rig.Session.DoReadInfo();
    QVERIFY(rig.WaitFinished(TRequestKind::ReadInfo));
    TSessionRig::Settle();
    // Only the newer request finishes, and the offsets never reach the open setup dialog.
    QCOMPARE(rig.Finished.size(), 1);
    QVERIFY(rig.LastFinished(TRequestKind::ReadInfo, true));
    QCOMPARE(rig.View.Count(QStringLiteral("setup-offsets")), 0);
    QCOMPARE(rig.View.Count(QStringLiteral("setup-info")), 1);
    QCOMPARE(rig.View.CountPrefix(QStringLiteral("msg:")), 0);
  }

  void deleteAsksFirst_data() {
    QTest::addColumn<int>("answer");
    // The row names give 1 as the OK answer and 2 as Cancel.
    QTest::newRow("OK") << 1;
    QTest::newRow("Cancel") << 2;
  }

  // Delete always asks first. Only OK sends the command and empties the logger's records, and
  // either answer leaves the busy cursor off.
  void deleteAsksFirst() {
    QFETCH(int, answer);
    TSessionRig rig(LoggerWith(3));
    QVERIFY(rig.Connect());
    rig.View.Answer = answer;
    rig.View.DeleteExecute();
    TSessionRig::Settle();
    QCOMPARE(rig.View.Count(QStringLiteral("ask:deleteQry")), 1);
    QCOMPARE(rig.Line.Count(ccDeleteData), answer == 1 ? 1 : 0);
    QCOMPARE(rig.Line.Logger.State().Records.empty(), answer == 1);
    QVERIFY(!rig.View.Busy);
  }

  // Cancelling the restore question sends nothing and keeps the session connected.
  void restoreAsksFirstAndCancelSendsNothing() {
    TSessionRig rig;
    QVERIFY(rig.Connect());
    rig.View.Answer = 2;
    rig.View.RestoreFactory();
    TSessionRig::Settle();
    QCOMPARE(rig.View.Count(QStringLiteral("ask:restoryfact")), 1);
    QCOMPARE(rig.Line.Count(ccRestoreFactory), 0);
    QVERIFY(rig.Session.Connected());
  }

  // Outside factory mode the restore closes the port and the setup dialog and connects again.
  void restoreReconnects() {
    // No factory mode here, so the restore must close and reopen the port.
    TSessionRig rig(LoggerWith(0));
    rig.View.OpenSetup(true);
    QVERIFY(rig.Connect());
    rig.View.RestoreFactory();
    QVERIFY(rig.WaitFinished(TRequestKind::RestoreDefaults));
    // The read-info finished during Connect is cleared, so the wait below can only end on the
    // reconnect's read-info.
    rig.Finished.clear();
    QVERIFY(rig.WaitFinished(TRequestKind::ReadInfo));
    QVERIFY(rig.Session.Connected());
    QCOMPARE(rig.View.Count(Msg("CmdOk")), 1);
    // The port closes first, then the setup dialog, then the port is opened again, giving two
    // connect commands in all.
    const int closed = rig.View.IndexOf(QStringLiteral("closed"));
    QVERIFY(closed >= 0 && rig.View.IndexOf(QStringLiteral("setup-closed")) > closed);
    QVERIFY(rig.View.IndexOf(QStringLiteral("opened:emu0")) > closed);
    QCOMPARE(rig.Line.Count(ccConnect), 2);
  }

  // The disconnect action ends Idle, with actions reported as "0,1" once.
  void disconnectAction() {
    TSessionRig rig;
    QVERIFY(rig.Connect());
    rig.Session.DisConnExecute();
    QVERIFY(rig.WaitFinished(TRequestKind::Disconnect));
    QVERIFY(!rig.Session.Connected());
    QVERIFY(!rig.Session.IsPortOpen());
    QCOMPARE(rig.Session.LinkState(), TLinkState::Idle);
    QCOMPARE(rig.View.Count(QStringLiteral("actions:0,1")), 1);
  }

  // The reset chain: restore, delete (refused while the restore left the session unconnected),
  // then, once a reply is accepted again, read, write the product model as name, set the clock, read.
  void factoryResetChain() {
    // In factory mode a factory reset restores defaults and leaves the session unconnected; the
    // rest of the chain resumes after the next connect.
    TSessionRig rig(LoggerWith(4));
    rig.Session.SetFactoryMode(true);
    rig.View.OpenSetup(true);
    QVERIFY(rig.Connect());
    rig.View.FactoryReset();
    QVERIFY(rig.WaitFinished(TRequestKind::RestoreDefaults));
    QVERIFY(!rig.Session.Connected());
    // The chain waits until the user connects again.
    QTest::qWait(kStepMs * 4);
    QCOMPARE(rig.Line.Count(ccDeleteData), 0);
    QCOMPARE(rig.Line.Count(ccReadInfo), 1);
    QVERIFY(rig.Session.ResetChainActive());
    // The spy is attached before DoConnect so the chain's finished signal cannot be missed.
    QSignalSpy done(&rig.Session, &TComSession::ResetChainFinished);
    rig.Session.DoConnect();
    QVERIFY(done.wait(5000));
    TSessionRig::Settle();
    // The chain shows exactly one message, the restore's CmdOk, plus one restore question; its
    // other steps' success messages are held back.
    QCOMPARE(rig.View.Count(Msg("CmdOk")), 1);
    QCOMPARE(rig.View.CountPrefix(QStringLiteral("msg:")), 1);
    QCOMPARE(rig.View.Count(QStringLiteral("ask:restoryfact")), 1);
    QVERIFY(!rig.Session.ResetChainActive());
    // The write-info step leaves "R7052" as the emulator's name.
    QCOMPARE(EmuNameText(rig.Line.Logger.State().Name), std::string("R7052"));
    QVERIFY(std::abs(rig.Line.Logger.State().ClockOffset) <= 2);
    // The last six commands are the reconnect (connect, read-info) and then the chain's read,
    // parameter write, clock sync and final read.
    const std::vector<uint8_t> tail(rig.Line.Commands.end() - 6, rig.Line.Commands.end());
    QCOMPARE(tail, (std::vector<uint8_t>{ccConnect, ccReadInfo, ccReadInfo, ccWriteInfo, ccSyncTime, ccReadInfo}));
    // The chain kept its steps' success messages to itself; a single command shows its own again.
    rig.Clear();
    // Once the chain has ended, a single sync shows its own message again.
    rig.Session.DoSyncTime();
    QVERIFY(rig.WaitFinished(TRequestKind::SyncTime));
    QCOMPARE(rig.View.Count(Msg("SynChroTime")), 1);
  }

  // Requests made while unconnected send and show nothing. While a clock request is pending, an
  // offset write and a restore are refused without sending or asking.
  void preconditions() {
    TSessionRig rig;
    rig.Session.DoReadInfo();  // not connected: nothing sent, nothing shown
    rig.Session.DoDownload();
    TSessionRig::Settle();
    QVERIFY(rig.Line.Commands.empty());
    QVERIFY(rig.View.Events.isEmpty());

    QVERIFY(rig.Connect());
    rig.View.OpenSetup(true);
    rig.Session.DoSyncTime();  // clock request pending: it refuses the next two
    rig.Session.DoWriteMfrOffset({1, 1, 1});
    rig.View.RestoreFactory();
    QVERIFY(rig.WaitFinished(TRequestKind::SyncTime));
    QCOMPARE(rig.Line.Count(ccWriteMfrOffset), 0);
    QCOMPARE(rig.View.Count(QStringLiteral("ask:restoryfact")), 0);
  }

  void portCheck_data() {
    // A language code; the row names give 1033 as English, 2052 as Simplified Chinese and 1031 as
    // another language.
    QTest::addColumn<int>("lang");
    // True when the operation checks presence without a message.
    QTest::addColumn<bool>("silent");
    // The one event expected, or empty for none.
    QTest::addColumn<QString>("shown");
    const QString en = QStringLiteral(
        "msg:The serial port communication error, serial port does not support hot swappable, please restart the "
        "software!");
    // The English row expects the long port-error text.
    QTest::newRow("read offsets, English") << 1033 << false << en;
    QTest::newRow("read offsets, Simplified Chinese")
        << 2052 << false << QStringLiteral("msg:串口通讯错误,串口不支持热插拔,请重新启动软件!");
    // A language with no such text shows nothing at all.
    QTest::newRow("read offsets, other language") << 1031 << false << QString();
    // Delete checks presence silently even in English.
    QTest::newRow("delete, silent check") << 1033 << true << QString();
  }

  // The port is reported gone only after connecting, so only the check made when the operation
  // runs can notice. Nothing is sent, and the events are exactly the expected message or none.
  void portCheck() {
    QFETCH(int, lang);
    QFETCH(bool, silent);
    QFETCH(QString, shown);
    TSessionRig rig;
    // The lambda is called at once and its platform passed in; presence is read through
    // rig.Present at each call.
    rig.Session.SetPlatform([&] {
      // Presence is asked only when the operation runs; polling stays off.
      TSessionPlatform p;
      p.ListBridges = [] { return std::vector<TBridgeInfo>{{QStringLiteral("emu0"), 0, 0, {}}}; };
      p.PortPresent = [&rig](const QString&) { return rig.Present; };
      // Each open returns an emulator device on the rig's line, whatever name is asked for.
      p.OpenPort = [&rig](const QString&, QString*) -> std::unique_ptr<QIODevice> {
        return std::make_unique<TEmuDevice>(rig.Line);
      };
      // With the udev watch and polling off, nothing reports the loss before the operation itself.
      p.WatchUdev = false;
      p.PresencePollMs = 0;
      return p;
    }());
    QVERIFY(rig.Connect());
    rig.View.Lang = lang;
    rig.Present = false;
    const std::size_t before = rig.Line.Commands.size();
    if (silent)
      rig.Session.DoDeleteData();
    else
      rig.Session.DoReadOffset();
    // Delivers pending events so that anything the operation would send or show has happened
    // before the counts.
    rig.Deliver();
    QCOMPARE(rig.Line.Commands.size(), before);
    QCOMPARE(rig.View.Events, shown.isEmpty() ? QStringList() : QStringList{shown});
  }

  // Writes that fail while sending end the exchange with one retry at most.
  void failingWritesRetryOnce() {
    // Writes on the line fail. With a cleared counter the request is retried at most once and then
    // reported, giving one CmdFail and one finished request.
    TSessionRig rig;
    QVERIFY(rig.Connect());
    QVERIFY(rig.ClearRetryCounter());
    rig.Line.Down = true;
    rig.Session.DoReadOffset();
    QVERIFY(rig.WaitFinished(TRequestKind::ReadOffsets));
    TSessionRig::Settle(8);
    QCOMPARE(rig.View.Count(Msg("CmdFail")), 1);
    QCOMPARE(rig.Finished.size(), 1);
  }

  // The logger's line drops in the middle of a download.
  void hangUpDuringDownload() {
    // A hang-up fault on the download reply drops the line mid-transfer.
    TSessionRig rig(LoggerWith(200));
    QVERIFY(rig.Connect());
    rig.Fault(TEmuFaultKind::HangUp, ccDownload, 0, 500);
    QSignalSpy lost(&rig.Session, &TComSession::PortLost);
    rig.Session.DownLoadExecute();
    QVERIFY(lost.wait(3000));
    TSessionRig::Settle(6);
    QVERIFY(!rig.Session.Connected());
    QVERIFY(!rig.Session.IsPortOpen());
    // The rig's guarded pointer is null, so the device object has been deleted.
    QVERIFY(rig.Device.isNull());  // the dead handle is gone
    QCOMPARE(rig.Session.LinkState(), TLinkState::Removed);
    // The loss is a removal, not a failed command: one removal question, both actions off ("0,0"
    // against Idle's "0,1"), download mode ended, no CmdFail and no record set.
    QCOMPARE(rig.View.Count(QStringLiteral(
                 "ask:Equipment has been pulled out, the program does not close properly, please restart the program")),
             1);
    QCOMPARE(rig.View.Last(QStringLiteral("actions:")), QStringLiteral("actions:0,0"));
    QCOMPARE(rig.View.Last(QStringLiteral("suspend:")), QStringLiteral("suspend:0"));
    QVERIFY(rig.View.Count(QStringLiteral("close-hint")) >= 1);
    QCOMPARE(rig.View.Count(Msg("CmdFail")), 0);
    QCOMPARE(rig.View.RecordCount, -1);
  }

  // The row names say 1031 gets no message and 1033 does.
  void portNodeVanishes_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("lang");
    QTest::newRow("connected") << true << 1033;
    QTest::newRow("connected, other language: no message") << true << 1031;
    QTest::newRow("still connecting") << false << 1033;
  }

  // The port vanishes either after connecting or while the connect still goes unanswered. Only the
  // connected case ends in Removed with a question, and only in English; both close the port once.
  void portNodeVanishes() {
    QFETCH(bool, connected);
    QFETCH(int, lang);
    TSessionRig rig;
    rig.View.Lang = lang;
    if (connected) {
      QVERIFY(rig.Connect());
    } else {
      rig.Fault(TEmuFaultKind::NoReply, ccConnect);
      rig.Session.ConnExecute();
      // Drops events from the connect attempt so that only the loss's events are counted.
      rig.Clear();
    }
    QSignalSpy lost(&rig.Session, &TComSession::PortLost);
    rig.Present = false;
    // The loss is noticed within two seconds with no request from the test.
    QVERIFY(lost.wait(2000));
    TSessionRig::Settle(6);
    QVERIFY(!rig.Session.IsPortOpen());
    QVERIFY(!rig.Session.Connected());
    QCOMPARE(rig.Session.LinkState(), connected ? TLinkState::Removed : TLinkState::Idle);
    QCOMPARE(rig.View.CountPrefix(QStringLiteral("ask:")), connected && lang == 1033 ? 1 : 0);
    QCOMPARE(rig.View.CountPrefix(QStringLiteral("ask:Equipment has been pulled out")),
             connected && lang == 1033 ? 1 : 0);
    if (connected) QCOMPARE(rig.View.Last(QStringLiteral("actions:")), QStringLiteral("actions:0,0"));
    QCOMPARE(rig.View.Count(Msg("CmdFail")), 0);
    QCOMPARE(rig.View.Count(QStringLiteral("closed")), 1);
  }

  // A reply that never falls silent is given up at its deadline, not collected for ever.
  void tricklingReplyIsAbandonedAtItsDeadline() {
    // Bytes arrive more often than the silence interval, so the reply never ends by silence and
    // only its deadline can stop it.
    TSessionRig rig;
    QVERIFY(rig.Connect());
    // A short margin keeps the read-info deadline below one second.
    rig.Session.SetReplyMargin(300);
    // The real reply is dropped, so only the trickled bytes reach the session.
    rig.Fault(TEmuFaultKind::NoReply, ccReadInfo);
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] {
      if (rig.Device) rig.Device->Inject(QByteArray(1, '\x55'));
    });
    trickle.start(kSilenceMs / 4);
    rig.Session.DoReadInfo();
    const qint64 deadline = rig.Session.ReplyDeadlineMs(TRequestKind::ReadInfo);
    QVERIFY(deadline < 1000);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(rig.WaitFinished(TRequestKind::ReadInfo, 5000));
    QVERIFY(rig.LastFinished(TRequestKind::ReadInfo, false));
    // Allows 50 ms of timer slack below the deadline.
    QVERIFY(clock.elapsed() >= deadline - 50);
    QCOMPARE(rig.View.Count(QStringLiteral("msg:") + ReplyTooSlowText(1033)), 1);
    QVERIFY(!rig.View.Busy);
    // Further bytes of the abandoned reply are dropped: no second report, no growth.
    TSessionRig::Settle(10);
    trickle.stop();
    TSessionRig::Settle(4);
    QCOMPARE(rig.View.Count(QStringLiteral("msg:") + ReplyTooSlowText(1033)), 1);
    QCOMPARE(rig.View.CountPrefix(QStringLiteral("msg:")), 1);
    QCOMPARE(rig.Finished.size(), 1);
  }

  // A reply longer than any reply to its request is dropped at once, and so is what follows it.
  void floodIsCappedAtTheLongestReply_data() {
    QTest::addColumn<bool>("download");
    QTest::newRow("read offsets") << false;
    QTest::newRow("download") << true;
  }

  // 64 KiB are injected every millisecond, faster than the silence that would end the reply. Once
  // the buffered reply passes MaxReplyBytes it is failed with the too-long text and later bytes
  // are dropped.
  void floodIsCappedAtTheLongestReply() {
    QFETCH(bool, download);
    const TRequestKind type = download ? TRequestKind::Download : TRequestKind::ReadOffsets;
    TSessionRig rig(LoggerWith(3));
    QVERIFY(rig.Connect());
    const uint8_t code = download ? ccDownload : ccReadOffset;
    rig.Fault(TEmuFaultKind::NoReply, code);
    if (download)
      rig.Session.DownLoadExecute();
    else
      rig.Session.DoReadOffset();
    // The longest reply this request kind can have.
    const qint64 cap = MaxReplyBytes(type);
    // Nothing is buffered yet because the real reply is dropped.
    QVERIFY(rig.Device->bytesAvailable() == 0);
    // The flood comes in chunks, faster than the silence that would end the reply.
    QTimer flood;
    qint64 sent = 0;
    QObject::connect(&flood, &QTimer::timeout, [&] {
      if (!rig.Device) return;
      rig.Device->Inject(QByteArray(64 * 1024, '\x00'));
      sent += 64 * 1024;
    });
    flood.start(1);
    QVERIFY(rig.WaitFinished(type, 10000));
    // More than the cap was sent, so the failure came from the cap and not from a reply that
    // ended.
    QVERIFY(sent > cap);
    QVERIFY(rig.LastFinished(type, false));
    QCOMPARE(rig.View.Count(QStringLiteral("msg:") + ReplyTooLongText(1033)), 1);
    TSessionRig::Settle(4);
    flood.stop();
    TSessionRig::Settle(4);
    QCOMPARE(rig.View.CountPrefix(QStringLiteral("msg:")), 1);
    QCOMPARE(rig.Finished.size(), 1);
    if (download) {
      // The download's progress never counts past the cap, and the download view is closed as
      // after any failure.
      QVERIFY(rig.View.LastProgress.Bytes <= cap);
      QCOMPARE(rig.View.LastProgress.Stage, TDownloadProgress::TStage::Failed);
      QCOMPARE(rig.View.Last(QStringLiteral("suspend:")), QStringLiteral("suspend:0"));
      QVERIFY(rig.View.Events.contains(QStringLiteral("close-hint")));
      QCOMPARE(rig.View.RecordCount, -1);
    }
  }

  // The download's longest reply is 8 + 12*65535 + 2 = 786430 bytes, and read-info's is 258.
  // Deadlines are derived from these lengths.
  void deadlinesFollowTheLongestReply() {
    TSessionRig rig;
    QCOMPARE(MaxReplyBytes(TRequestKind::Download), 8 + 12 * 65535 + 2);
    QCOMPARE(MaxReplyBytes(TRequestKind::ReadInfo), 258);
    // The download's deadline covers its longest reply on the line, with room to spare.
    QVERIFY(rig.Session.ReplyDeadlineMs(TRequestKind::Download) >
            LineTimeMs(MaxReplyBytes(TRequestKind::Download)) + 5000);
    // A short reply gets a short deadline.
    QVERIFY(rig.Session.ReplyDeadlineMs(TRequestKind::ReadInfo) < 6000);
  }

  // A question's nested event loop may see the logger go away; the request is not sent then.
  void restoreQuestionWhileThePortVanishes() {
    // DuringQuestion runs inside the restore question and removes the port. RestoreFactory then
    // returns false, sends nothing and leaves the cursor off.
    TSessionRig rig;
    QVERIFY(rig.Connect());
    rig.View.DuringQuestion = [&] { rig.Present = false; };
    QVERIFY(!rig.View.RestoreFactory());
    TSessionRig::Settle();
    QCOMPARE(rig.Line.Count(ccRestoreFactory), 0);
    QVERIFY(!rig.View.Busy);
  }

  // The busy cursor goes off on every path that switched it on.
  void busyCursorNeverStaysOn_data() {
    // 0: the port vanishes during the delete question. 1: factory reset with no setup dialog open.
    // 2: factory reset whose restore question is answered Cancel.
    QTest::addColumn<int>("path");
    QTest::newRow("delete refused after the question") << 0;
    QTest::newRow("factory reset without the setup dialog") << 1;
    QTest::newRow("factory reset, restore declined") << 2;
  }

  void busyCursorNeverStaysOn() {
    QFETCH(int, path);
    TSessionRig rig;
    QVERIFY(rig.Connect());
    switch (path) {
      case 0:
        rig.View.DuringQuestion = [&] { rig.Present = false; };
        rig.View.DeleteExecute();
        QCOMPARE(rig.Line.Count(ccDeleteData), 0);
        break;
      case 1:
        // Without the setup dialog open, FactoryReset returns false.
        QVERIFY(!rig.View.FactoryReset());
        break;
      case 2:
        rig.View.OpenSetup(true);
        rig.View.Answer = 2;
        QVERIFY(rig.View.FactoryReset());
        // The question comes after FactoryReset has returned, so the test waits for it before
        // checking that no restore was sent.
        QVERIFY(QTest::qWaitFor([&] { return rig.View.Count(QStringLiteral("ask:restoryfact")) == 1; }, 2000));
        TSessionRig::Settle();
        QCOMPARE(rig.Line.Count(ccRestoreFactory), 0);
        break;
    }
    QVERIFY(!rig.View.Busy);
  }

  // Each change to the logger is recorded before it is sent (with the values read last and the
  // values sent) and after its reply; a change whose line cannot be written is not sent at all,
  // and the notice names the reason.
  void auditTrailBeforeAndAfterEachChange() {
    // The audit sink fails with an error text until `writable` is set. While it fails, each change
    // is refused before sending: no command goes out, the records stay, and the reason is shown
    // once per change.
    TSessionRig rig(LoggerWith(5));
    QVERIFY(rig.Connect());
    std::vector<TAuditEntry> lines;
    bool writable = false;
    // The sink fills the error text, if asked for one, and returns false to refuse the entry.
    rig.Session.SetAudit([&](const TAuditEntry& e, std::string* error) {
      if (!writable) {
        if (error != nullptr) *error = "audit.jsonl: No space left on device";
        return false;
      }
      lines.push_back(e);
      return true;
    });
    rig.Session.BeginSetup();

    const std::size_t before = rig.Line.Commands.size();
    QVERIFY(!rig.Session.DoSyncTime());
    QVERIFY(!rig.Session.DoDeleteData());
    QVERIFY(!rig.Session.DoWriteUserOffset({0.5, 0, 0}));
    TSessionRig::Settle(2);
    QCOMPARE(rig.Line.Commands.size(), before);
    QVERIFY(!rig.Line.Logger.State().Records.empty());
    const QString refused = rig.View.Text(TSessionMessage::BuiltIn(
        TSessionText::AuditRefused, {TFmtArg(std::string("audit.jsonl: No space left on device"))}));
    QVERIFY(refused.contains(QStringLiteral("No space left on device")));
    // Three refused changes give three identical notices.
    QCOMPARE(rig.View.Count(QStringLiteral("msg:") + refused), 3);

    writable = true;
    // With the sink writable, one offset write gives two entries: a request entry with serial and
    // three changes, and a result entry of "ok".
    QVERIFY(rig.Session.DoWriteUserOffset({0.5, 0, 0}));
    QVERIFY(rig.WaitFinished(TRequestKind::WriteUserOffsets));
    QCOMPARE(rig.Line.Count(ccWriteUserOffset), 1);
    QCOMPARE(lines.size(), std::size_t{2});
    QCOMPARE(lines[0].Action, std::string("write-user-offsets"));
    QCOMPARE(lines[0].Phase, std::string("request"));
    QCOMPARE(lines[0].Serial, rig.Cmd.Info.IdSerial);
    QVERIFY(!lines[0].Serial.empty());
    QCOMPARE(lines[0].Changes.size(), std::size_t{3});
    QCOMPARE(lines[0].Changes[0].Field, std::string("temperature-offset"));
    QCOMPARE(lines[0].Changes[0].New, std::string("0.5"));
    QCOMPARE(lines[1].Phase, std::string("result"));
    QCOMPARE(lines[1].Result, std::string("ok"));

    // Only the fields a parameter write changes are listed.
    TSetupFields fields = SetupFieldsOf(rig.Cmd.Info);
    fields.UserName = "FRIDGE2";
    QVERIFY(rig.Session.DoWriteInfo(fields));
    QVERIFY(rig.WaitFinished(TRequestKind::WriteParameters));
    QCOMPARE(lines.size(), std::size_t{4});
    QCOMPARE(lines[2].Action, std::string("write-parameters"));
    QCOMPARE(lines[2].Changes.size(), std::size_t{1});
    QCOMPARE(lines[2].Changes[0].Field, std::string("user-name"));
    QCOMPARE(lines[2].Changes[0].New, std::string("FRIDGE2"));
    QCOMPARE(lines[3].Result, std::string("ok"));

    // The password is recorded as changed, never as what it is.
    QVERIFY(rig.Session.DoPassword("654321"));
    QVERIFY(rig.WaitFinished(TRequestKind::Password));
    for (const TAuditEntry& e : lines) {
      QVERIFY(e.Detail.find("654321") == std::string::npos);
      for (const TAuditChange& c : e.Changes) QVERIFY(c.New != "654321");
    }
    // Entries 0-3 belong to the two earlier writes, so the password's request entry is entry 4.
    QCOMPARE(lines[4].Action, std::string("change-password"));
  }

  // What the session knows of its logger follows every acknowledged write before the write's success
  // is reported, so a download made right after a change is stamped with the logger as it now is.
  // A refused write leaves it as it was.
  void snapshotFollowsEveryAcknowledgedWrite() {
    // The snapshot is checked from inside RequestFinished, through `seen`, to show it is already
    // updated when success is reported.
    TSessionRig rig(LoggerWith(5));
    QVERIFY(rig.Connect());
    rig.Session.BeginSetup();
    QVERIFY(rig.Session.Snapshot().InfoReadAt > 0);
    QCOMPARE(rig.Session.Snapshot().Info.IdSerial, rig.Cmd.Info.IdSerial);
    QVERIFY(!rig.Session.Snapshot().Offsets);
    // What a listener of the finished signal sees of the snapshot at that very moment.
    TLoggerSnapshot seen;
    // The session is the context object, so the handler is dropped along with the session.
    QObject::connect(&rig.Session, &TComSession::RequestFinished, &rig.Session,
                     [&](TRequestKind, bool, const TSessionMessage&) { seen = rig.Session.Snapshot(); });

    TSetupFields fields = SetupFieldsOf(rig.Session.Snapshot().Info);
    // The new value must differ from the old one, so the check below proves a change.
    QVERIFY(fields.Ch1High != "8");
    fields.Ch1High = "8";
    fields.Ch1Low = "2";
    fields.LogInterval = "120";
    QVERIFY(rig.Session.DoWriteInfo(fields));
    QVERIFY(rig.WaitFinished(TRequestKind::WriteParameters));
    QVERIFY(rig.LastFinished(TRequestKind::WriteParameters, true));
    QCOMPARE(seen.Info.Ch1High, 8);
    QCOMPARE(seen.Info.Ch1Low, 2);
    QCOMPARE(seen.Info.LogInterval, 120);
    QVERIFY(seen.ChangedAt > 0);
    // The logger holds the same, as a fresh read tells.
    QCOMPARE(int(rig.Line.Logger.State().Ch1High), 8);

    // Offsets nobody read stay unknown after a write; read, they follow every write.
    QVERIFY(rig.Session.DoWriteUserOffset({0.2, 0.2, 0.2}));
    QVERIFY(rig.WaitFinished(TRequestKind::WriteUserOffsets));
    QVERIFY(!seen.Offsets.has_value());
    QVERIFY(rig.Session.DoReadOffset());
    QVERIFY(rig.WaitFinished(TRequestKind::ReadOffsets));
    QVERIFY(seen.Offsets.has_value());
    QCOMPARE(seen.Offsets->UserTOffset, 0.2);
    rig.Clear();
    QVERIFY(rig.Session.DoWriteUserOffset({0.5, -1.0, 0.3}));
    QVERIFY(rig.WaitFinished(TRequestKind::WriteUserOffsets));
    QVERIFY(seen.Offsets.has_value());
    QCOMPARE(seen.Offsets->UserTOffset, 0.5);
    QCOMPARE(seen.Offsets->UserHOffset, -1.0);
    QCOMPARE(seen.Offsets->UserPOffset, 0.3);

    // After a sync the clock time read equals the info's device time. Times are in days, so
    // multiplying by 86400 gives seconds, and the gap to now must stay under 5.
    QVERIFY(rig.Session.DoSyncTime());
    QVERIFY(rig.WaitFinished(TRequestKind::SyncTime));
    QCOMPARE(seen.ClockReadAt, ParseDateTime(seen.Info.DeviceTime).value_or(-1));
    QVERIFY(std::abs(seen.ClockReadAt - EncodeDateTime(LocalNow()).value_or(0)) * 86400.0 < 5);

    // An accepted delete sets the known record count to 0.
    QVERIFY(rig.Session.DoDeleteData());
    QVERIFY(rig.WaitFinished(TRequestKind::DeleteRecords));
    QCOMPARE(seen.Info.LogCount, 0);

    // A refused write changes nothing that is known.
    rig.Clear();
    // A Status1 refusal leaves the known Ch1High and the change time as they were before the
    // write.
    const TLoggerSnapshot before = rig.Session.Snapshot();
    rig.Fault(TEmuFaultKind::Status1, ccWriteInfo);
    fields.Ch1High = "30";
    QVERIFY(rig.Session.DoWriteInfo(fields));
    QVERIFY(QTest::qWaitFor([&] { return rig.LastFinished(TRequestKind::WriteParameters, false); }, 3000));
    QCOMPARE(rig.Session.Snapshot().Info.Ch1High, before.Info.Ch1High);
    QCOMPARE(rig.Session.Snapshot().ChangedAt, before.ChangedAt);

    // Another logger may be plugged in next: nothing of this one stays.
    rig.Session.ClosePort();
    QCOMPARE(rig.Session.Snapshot().InfoReadAt, 0.0);
    QVERIFY(rig.Session.Snapshot().Info.IdSerial.empty());
  }

  // The closed port and its watch are deleted even when no event loop runs after the close.
  void closedPortIsDeletedWithoutAnEventLoop() {
    // The guarded pointer turns null when the device is deleted. No event loop runs between
    // ClosePort, the rig's destruction and the check, so a deletion left for a later loop would
    // leave it set.
    QPointer<TEmuDevice> device;
    {
      TSessionRig rig;
      QVERIFY(rig.Connect());
      device = rig.Device;
      QVERIFY(device);
      rig.Session.ClosePort();
      QVERIFY(!rig.Session.IsPortOpen());
    }
    QVERIFY(device.isNull());
  }
};

// Runs every private slot under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestSession)
#include "test_session.moc"

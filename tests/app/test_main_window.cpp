// The main window: start, program modes, command bar, languages and styles, the session's actions
// against an emulated logger, the message and hint windows, closing.
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cstdio>

#include "uCaptions.h"
#include "uDataChart.h"
#include "uEmuDevice.h"
#include "uGuiRig.h"
#include "uLangIniObj.h"
#include "uMyDialogs.h"
#include "uPubShareInfo.h"

namespace {

// Actions that need a logger, by the connection state (fast calibration only where it is offered:
// an action that is not visible cannot be enabled).
QList<QAction*> DeviceActions(TMainFrm& m) {
  // The four actions here always need a logger, whatever the program mode; the connection test
  // walks this list to check that each is enabled only while connected.
  QList<QAction*> list{m.actSetup, m.actDownLoad, m.actDelete, m.actRestoryFact};
  // MfrMode decides whether fast calibration is checked at all; programModeByFileName shows that
  // actFastOffSet is visible exactly when MfrMode is set.
  if (m.Share().MfrMode) list << m.actFastOffSet;
  return list;
}

// Whether the tool bar shows a button for the action.
bool OnToolBar(TMainFrm& m, QAction* a) {
  // widgetForAction gives null when the action has no button on this tool bar. A button that
  // exists but is hidden also counts as absent, so the check follows what the user sees, not just
  // whether a widget was made.
  QWidget* w = m.dxToolBar->widgetForAction(a);
  return w != nullptr && w->isVisible();
}

// Reads sys.ini only after the rig has freed the window, because the settings are written then. A
// missing or unreadable file gives an empty string, so every contains() check on it fails instead
// of reading stale text.
QString ReadSysIni(const QString& settingsDir) {
  QFile f(settingsDir + QStringLiteral("/sys.ini"));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

class TestMainWindow : public QObject {
  Q_OBJECT

 private slots:
  // Takes the window from disconnected to connected and back. At each stage it checks the
  // visibility and enabling of the actions, the tool bar buttons, the connection status panel and
  // the title.
  void actionStatesFollowTheConnection() {
    TGuiRig rig;
    TMainFrm& m = *rig.Main;
    m.show();
    // Tool bar buttons only settle once the window is exposed; the QTRY_VERIFY checks below then
    // poll until the layout has caught up.
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    // Before connecting: Connect on the bar, every device action disabled.
    QVERIFY(m.actConn->isVisible() && m.actConn->isEnabled());
    QVERIFY(!m.actDisConn->isVisible());
    for (QAction* a : DeviceActions(m)) QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    // Export, bitmap export and open work on files, need no logger, and stay available while
    // disconnected.
    QVERIFY(m.actExport->isEnabled() && m.actExpBMP->isEnabled() && m.actOpen->isEnabled());
    QTRY_VERIFY(OnToolBar(m, m.actConn));
    QTRY_VERIFY(!OnToolBar(m, m.actDisConn));
    QCOMPARE(m.StatusText(QStringLiteral("staConnHint")), QStringLiteral("DisConn"));

    // rig.Connect triggers actConn and waits until the ReadInfo request has finished with the
    // session connected; it then clears the recorded finishes so later waits see only new
    // requests.
    QVERIFY(rig.Connect());
    QVERIFY(!m.actConn->isVisible());
    QVERIFY(m.actDisConn->isVisible() && m.actDisConn->isEnabled());
    for (QAction* a : DeviceActions(m)) QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    QTRY_VERIFY(!OnToolBar(m, m.actConn));
    QTRY_VERIFY(OnToolBar(m, m.actDisConn));
    QCOMPARE(m.StatusText(QStringLiteral("staConnHint")), QStringLiteral("Connected"));
    // The title gains the bridge name, which comes from TGuiSetup's default bridge
    // emu:C,records=30,interval=60.
    QVERIFY(m.windowTitle().endsWith(QStringLiteral(":emu:C,records=30,interval=60")));
    QCOMPARE(m.Share().Model, 2);

    // Disconnecting runs as a session request, so the checks below wait for its Disconnect
    // completion before looking at the actions.
    m.actDisConn->trigger();
    QVERIFY(rig.WaitFinished(TRequestKind::Disconnect));
    QVERIFY(m.actConn->isVisible() && m.actConn->isEnabled());
    QVERIFY(!m.actDisConn->isVisible());
    for (QAction* a : DeviceActions(m)) QVERIFY(!a->isEnabled());
    QTRY_VERIFY(OnToolBar(m, m.actConn));
    QCOMPARE(m.StatusText(QStringLiteral("staConnHint")), QStringLiteral("DisConn"));
    // Once disconnected, the title falls back to exactly the language file's SoftCaption, with the
    // bridge suffix removed.
    QCOMPARE(m.windowTitle(), QString::fromStdString(m.Lang().SoftCaption));
    // Respond records every message box in Messages, so an empty list means no message was shown
    // during the whole cycle.
    QVERIFY(rig.Messages.isEmpty());
  }

  // Samples the hint window during a download, collecting each distinct text. Whenever the hint
  // reports receiving, it checks that the actions are suspended and Open is disabled.
  void downloadSuspendsTheActionsAndShowsTheHints() {
    TGuiRig rig;
    TMainFrm& m = *rig.Main;
    m.show();
    QVERIFY(rig.Connect());
    QStringList hints;
    // Starts true and can only turn false, so a single sample taken while receiving with the
    // actions live fails the test.
    bool suspendedWhileReceiving = true;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (TMessageHintFrm* h = HintWindow(); h != nullptr && h->isVisible()) {
        // Only changes of text are appended, so hints holds the sequence of texts rather than one
        // entry per timer tick.
        if (hints.isEmpty() || hints.last() != h->HintText()) hints << h->HintText();
        if (h->HintText().startsWith(QStringLiteral("Receiving")) || h->HintText().contains(QStringLiteral("byte")))
          suspendedWhileReceiving = suspendedWhileReceiving && m.ActionsSuspended() && !m.actOpen->isEnabled();
      }
    });
    // A 1 ms period catches short-lived texts. The timer fires only while WaitFinished spins the
    // event loop.
    watch.start(1);
    m.actDownLoad->trigger();
    // Suspension takes effect as soon as the action is triggered: every action is already disabled
    // before any reply arrives.
    QVERIFY(m.ActionsSuspended());
    for (QAction* a : m.Actions()) QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(rig.WaitFinished(TRequestKind::Download));
    watch.stop();
    QVERIFY(!m.ActionsSuspended());
    QVERIFY(m.actDownLoad->isEnabled() && m.actOpen->isEnabled());
    QVERIFY(suspendedWhileReceiving);
    // The hint window went through its texts and is gone; the chart window holds the set.
    QVERIFY2(!hints.isEmpty() && hints.first() == QString::fromStdString(m.Lang().DownLoadStartHint),
             qPrintable(hints.join(QStringLiteral(" | "))));
    QVERIFY(HintWindow() != nullptr && !HintWindow()->isVisible());
    QVERIFY(m.ChartFrm() != nullptr);
    QVERIFY(m.ChartFrm()->CurrentRecordSet() != nullptr);
    // The 30 values come from records=30 in the default bridge.
    QCOMPARE(m.ChartFrm()->CurrentRecordSet()->Values.size(), std::size_t(30));
    QVERIFY(rig.Messages.isEmpty());
  }

  // Answer values follow TGuiRig: 1 answers OK and 2 answers Cancel to the exit question.
  void exitQuestion_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Cancel keeps everything") << 2 << false;
    QTest::newRow("OK closes the port and the window") << 1 << true;
  }

  void exitQuestion() {
    QFETCH(int, answer);
    QFETCH(bool, closes);
    TGuiRig rig;
    TMainFrm& m = *rig.Main;
    m.show();
    QVERIFY(rig.Connect());
    rig.Answer = answer;
    // The logger's request count is taken before closing; comparing it afterwards shows that
    // closing, answered either way, sends nothing on the line.
    const int requests = EmulatedLine(rig.Setup.Bridge)->Logger.RequestCount();
    // close() returns whether the window accepted the close event, so it is false when the
    // question is cancelled.
    QCOMPARE(m.close(), closes);
    QCOMPARE(rig.Messages, QStringList{QStringLiteral("ask:Are you sure exit program ?")});
    QCOMPARE(m.isVisible(), !closes);
    // The port stays open exactly as long as the window stays.
    QCOMPARE(m.Session().IsPortOpen(), !closes);
    // Leaving sends nothing to the logger.
    QCOMPARE(EmulatedLine(rig.Setup.Bridge)->Logger.RequestCount(), requests);
  }

  void unknownLanguageClosesWithoutAsking() {
    TGuiSetup s;
    // 1041 is a code for which the rig copies no language file; it copies only 1028, 1033 and
    // 2052.
    s.LangCode = 1041;
    TGuiRig rig(s);
    TMainFrm& m = *rig.Main;
    m.show();
    // Closing returns true with no exit question recorded.
    QVERIFY(m.close());
    QVERIFY(rig.Messages.isEmpty());
    // Without texts of its own language the built-in captions stay as designed.
    QCOMPARE(m.StatusText(QStringLiteral("staConnHint")), QStringLiteral("DisConn"));  // English, never blank
    QCOMPARE(m.actConn->text(), QStringLiteral("Connect"));  // no 1041.ini: the design caption
    QCOMPARE(m.actFastOffSet->text(), QStringLiteral("Fast Calibration"));
  }

  // A language code the program does not speak (and has no file for) keeps the design texts:
  // no menu, button or status panel is blank, so the user can still find his way.
  void unknownLanguageCodeKeepsTheDesignTexts_data() {
    QTest::addColumn<int>("code");
    QTest::newRow("9999") << 9999;
    QTest::newRow("0") << 0;
    QTest::newRow("-1") << -1;
  }

  // LangCode stays at its default, so the rig still writes sys.ini, and LangCodeText puts the raw
  // code into the file. This is how 0 reaches the file here instead of meaning that no sys.ini is
  // written.
  void unknownLanguageCodeKeepsTheDesignTexts() {
    QFETCH(int, code);
    TGuiSetup s;
    s.LangCodeText = QString::number(code);
    TGuiRig rig(s);
    TMainFrm& m = *rig.Main;
    m.show();
    // The code is kept exactly as read, even zero or negative, and is not replaced by the
    // desktop's choice.
    QCOMPARE(m.Share().LangCode, code);
    // Every action is checked rather than a sample, since one blank caption would already leave a
    // command unlabelled.
    for (QAction* a : m.Actions()) QVERIFY2(!a->text().isEmpty(), qPrintable(a->objectName()));
    QCOMPARE(m.actQuit->text(), QStringLiteral("QuitSys"));
    for (QMenu* menu : {m.menuFile, m.menuCommunction, m.menuView, m.menuAbout, m.mInterFace})
      QVERIFY2(!menu->title().isEmpty(), qPrintable(menu->objectName()));
    QCOMPARE(m.menuFile->title(), QStringLiteral("File(&F)"));
    for (QAction* a : {m.memExport, m.memBMP, m.memOriginalImage, m.memHelp, m.mXp_Style})
      QVERIFY2(!a->text().isEmpty(), qPrintable(a->objectName()));
    QCOMPARE(m.StatusText(QStringLiteral("stahelpHint")), QStringLiteral("For Help ! Press Key F1"));
    QVERIFY(m.windowTitle().startsWith(QStringLiteral("R7052 Analyzer Soft(")));
    QCOMPARE(QString::fromStdString(m.Lang().logFileError), QStringLiteral("Log File is Error,Unable to load"));
  }

  // A LangCode that is not a number is no choice: the desktop's language, as on a first start.
  void languageCodeThatIsNoNumberFollowsTheDesktop() {
    // The word replaces the number in sys.ini, so the zh_TW locale decides. It yields 1028, the
    // same code firstStartFollowsTheDesktopLanguage gives for zh_TW.
    TGuiSetup s;
    s.LangCodeText = QStringLiteral("chinese");
    s.Locale = QStringLiteral("zh_TW");
    TGuiRig rig(s);
    QCOMPARE(rig.Main->Share().LangCode, 1028);
    QCOMPARE(rig.Main->actOpen->text(), QString::fromStdString(rig.Main->Lang().actOpen));
    QVERIFY(!rig.Main->actOpen->text().isEmpty());
  }

  // The open and save dialogs are made when a command first needs them, and watch their folder
  // only while shown: a hidden dialog watching a folder of many files costs seconds of processor
  // time each time a file there changes.
  void fileDialogsAreMadeWhenUsedAndWatchOnlyWhileShown() {
    TGuiRig rig;
    rig.Main->show();
    // Counts every QFileDialog among all widgets, so a dialog made at start-up would show up as a
    // count above zero.
    const auto dialogs = [] {
      int n = 0;
      for (QWidget* w : QApplication::allWidgets()) n += qobject_cast<QFileDialog*>(w) != nullptr;
      return n;
    };
    QCOMPARE(dialogs(), 0);
    // The first call to the data module's accessor is what makes the dialog.
    QFileDialog* dlg = DMFrm()->dlgOpen1();
    QCOMPARE(dialogs(), 1);
    auto* model = dlg->findChild<QFileSystemModel*>();
    QVERIFY(model != nullptr);
    // The dialog's model is found as its child; DontWatchForChanges being set means the hidden
    // dialog runs no file watching.
    QVERIFY(model->testOption(QFileSystemModel::DontWatchForChanges));
    dlg->show();
    // Showing turns watching on and hiding turns it off again, so the option follows visibility in
    // both directions.
    QVERIFY(!model->testOption(QFileSystemModel::DontWatchForChanges));
    dlg->hide();
    QVERIFY(model->testOption(QFileSystemModel::DontWatchForChanges));
  }

  // Ending at a signal (SIGTERM, the end of the desktop session) with settings that cannot be
  // written: the reason goes to the standard error, no message box holds the process up.
  void endingAtASignalReportsAFailedSettingsWriteOnStandardError() {
    TGuiRig rig;
    rig.Main->show();
    // A settings file too large to read is never overwritten: the write fails.
    QFile big(rig.SettingsDir() + QStringLiteral("/sys.ini"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // 2 << 20 is 2,097,152 semicolons after the section header, a file well over 2 MiB.
    big.write(QByteArray("[sys]\n") + QByteArray(2 << 20, ';'));
    big.close();
    QTemporaryFile err;
    QVERIFY(err.open());
    // Standard error is pointed at a temporary file by duplicating descriptor 2, and restored
    // afterwards, so the reason written there can be read back.
    const int saved = ::dup(2);
    ::dup2(err.handle(), 2);
    // EndOfSession is called directly, and the rig then frees the window; freeing it is where the
    // settings write is attempted.
    rig.Main->EndOfSession();
    rig.Close();
    // stderr is flushed before the old descriptor returns, so buffered text lands in the file and
    // not on the terminal.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // No message box may appear on this path; any that did is listed in the failure text.
    QVERIFY2(rig.Messages.isEmpty(), qPrintable(rig.Messages.join(QLatin1Char('\n'))));
    err.seek(0);
    const QByteArray text = err.readAll();
    QVERIFY2(text.contains("cannot read the settings file"), text.constData());
  }

  // A language file may hold captions of any length; a control shows at most a line of one, so
  // no window grows beyond the screen.
  void hugeCaptionsAreCutForDisplay() {
    TGuiSetup s;
    // LangFiles false leaves the lang folder empty, so the file Prepare writes is the only
    // 1033.ini.
    s.LangFiles = false;
    s.Prepare = [](const QString& settings) {
      QFile f(settings + QStringLiteral("/lang/1033.ini"));
      QVERIFY(f.open(QIODevice::WriteOnly));
      // The file stays below the 1 MiB a language file may have.
      const QByteArray huge(600'000, 'W'), long_(100'000, 'W');
      f.write("[sys]\nSoftCaption=" + huge + "\nKQCopyright=" + long_ + "\nHelpHint=" + long_ +
              "\n[act]\nactOpen=" + long_ + "\n[menu]\nmFile=" + long_ + "\n");
    };
    TGuiRig rig(s);
    // StartFailed would mean the window gave up on the file; the test needs it loaded.
    QVERIFY(!rig.Main->StartFailed());
    TMainFrm& m = *rig.Main;
    m.show();
    // A cut caption holds at most kMaxCaptionChars characters plus the ellipsis U+2026, which is
    // the + 1 in each bound.
    QVERIFY(m.actOpen->text().size() <= kMaxCaptionChars + 1);
    QVERIFY(m.actOpen->text().endsWith(QChar(0x2026)));
    QVERIFY(m.menuFile->title().size() <= kMaxCaptionChars + 1);
    QVERIFY(m.windowTitle().size() <= kMaxCaptionChars + 1);
    QVERIFY(m.StatusText(QStringLiteral("staCompanyHint")).size() <= kMaxCaptionChars + 1);
    // Even with a 600,000-character title, the window's minimum width stays under 4000 pixels.
    QVERIFY2(m.minimumSizeHint().width() < 4000, qPrintable(QString::number(m.minimumSizeHint().width())));
  }

  // Qt's own dialogs (file, print, print setup) and standard buttons speak the program's language.
  void qtTextsFollowTheProgramsLanguage_data() {
    // Each row gives a language code and the texts Qt's standard button and file dialog should
    // show in it.
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("lookIn");
    QTest::newRow("2052") << 2052 << QStringLiteral("取消") << QStringLiteral("查找范围：");
    QTest::newRow("1028") << 1028 << QStringLiteral("取消") << QStringLiteral("查看：");
    QTest::newRow("1033") << 1033 << QStringLiteral("Cancel") << QStringLiteral("Look in:");
  }

  void qtTextsFollowTheProgramsLanguage() {
    QFETCH(int, lang);
    QFETCH(QString, cancel);
    QFETCH(QString, lookIn);
    TGuiSetup s;
    s.LangCode = lang;
    TGuiRig rig(s);
    // QPlatformTheme's Cancel is a standard-button text, so it depends on the translator the
    // window installs for its language.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
    // For 1028 only the button text is compared; the file dialog text is not checked.
    if (lang != 1028) QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), lookIn);
    // Freeing the window removes its translator, so the untranslated source text is expected
    // again.
    rig.Close();
    // Gone with the window.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
  }

  // F1 where no program opens PDF files: the user is told where the manual is and what is needed.
  void helpWithoutAViewerSaysWhereTheManualIs() {
    TGuiRig rig;
    TMainFrm& m = *rig.Main;
    m.show();
    // A manual that is there; the offscreen desktop has no program to open it.
    QDir().mkpath(QFileInfo(m.HelpFile()).path());
    QFile manual(m.HelpFile());
    QVERIFY(manual.open(QIODevice::WriteOnly));
    // Only a PDF header is written; the file's content is never read, because the offscreen
    // desktop cannot open it.
    manual.write("%PDF-1.4\n");
    manual.close();
    m.actHelp->trigger();
    // With the manual present there is exactly one message, and it must name the manual's path and
    // ask for a PDF viewer.
    QCOMPARE(rig.Messages.size(), 1);
    QVERIFY2(rig.Messages.first().contains(m.HelpFile()) && rig.Messages.first().contains(QStringLiteral("PDF viewer")),
             qPrintable(rig.Messages.first()));
    manual.remove();
    // After the file is deleted, the next F1 adds a second message, saying the manual is not
    // found.
    m.actHelp->trigger();
    QCOMPARE(rig.Messages.size(), 2);
    QVERIFY2(rig.Messages.last().contains(QStringLiteral("not found")), qPrintable(rig.Messages.last()));
  }

  // The plain name in any case gives neither mode. Only LGR47ABC_Factory with this exact case,
  // with or without .exe, gives factory mode. The lowercase _factory name and any other name give
  // manufacturer mode without factory.
  void programModeByFileName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("mfr");
    QTest::addColumn<bool>("factory");
    QTest::newRow("lgr47abc") << "lgr47abc" << false << false;
    QTest::newRow("LGR47ABC.EXE") << "LGR47ABC.EXE" << false << false;
    QTest::newRow("lgr47abc.exe") << "lgr47abc.exe" << false << false;
    QTest::newRow("LGR47ABC_Factory") << "LGR47ABC_Factory" << true << true;
    QTest::newRow("LGR47ABC_Factory.exe") << "LGR47ABC_Factory.exe" << true << true;
    QTest::newRow("lgr47abc_factory") << "lgr47abc_factory" << true << false;
    QTest::newRow("other") << "logger-tool" << true << false;
  }

  void programModeByFileName() {
    QFETCH(QString, name);
    QFETCH(bool, mfr);
    QFETCH(bool, factory);
    TGuiSetup s;
    s.ExeName = name;
    TGuiRig rig(s);
    TMainFrm& m = *rig.Main;
    // FactoryMode is settled in the constructor, before show, and the session reports the same
    // value as the window.
    QCOMPARE(m.FactoryMode(), factory);
    QCOMPARE(m.Session().FactoryMode(), factory);
    m.show();
    QCOMPARE(m.Share().MfrMode, mfr);
    // actFastOffSet is visible exactly when MfrMode is set, which DeviceActions relies on.
    QCOMPARE(m.actFastOffSet->isVisible(), mfr);
  }

  // With no language files, every caption the files would set stays blank, while captions built
  // into the design remain.
  void missingLanguageFileLeavesTheBuiltInTexts() {
    TGuiSetup s;
    s.LangFiles = false;
    TGuiRig rig(s);
    TMainFrm& m = *rig.Main;
    m.show();
    for (QAction* a : {m.actOpen, m.actConn, m.actDownLoad, m.actHelp, m.actQuit}) {
      QVERIFY2(a->text().isEmpty(), qPrintable(a->objectName()));
      // Tool tips come from the same files, so they are blank too.
      QVERIFY(a->toolTip().isEmpty());
    }
    QVERIFY(m.menuFile->title().isEmpty());
    QVERIFY(m.mInterFace->title().isEmpty());
    QVERIFY(m.windowTitle().isEmpty());
    QVERIFY(m.StatusText(QStringLiteral("stahelpHint")).isEmpty());
    QVERIFY(m.StatusText(QStringLiteral("staCompanyHint")).isEmpty());
    // The built-in texts are still there.
    QCOMPARE(m.actFastOffSet->text(), QStringLiteral("Fast Calibration"));
    QCOMPARE(m.StatusText(QStringLiteral("staConnHint")), QStringLiteral("DisConn"));
    QCOMPARE(m.memLangcn->text(), QStringLiteral("Chinese Simplified"));
    // The English item stays checked even with no language file loaded.
    QVERIFY(m.memLangEng->isChecked());
  }

  void languageFileTextsAreApplied() {
    TGuiRig rig;
    TMainFrm& m = *rig.Main;
    const TLangIniObj& l = m.Lang();
    QCOMPARE(m.actOpen->text(), QString::fromStdString(l.actOpen));
    QCOMPARE(m.actOpen->toolTip(), QString::fromStdString(l.actOpenHint));
    // Print has no hint key in the file, so its tool tip falls back to its caption.
    QCOMPARE(m.actPrint->toolTip(), m.actPrint->text());  // no hint key: the caption
    QCOMPARE(m.memExport->text(), QString::fromStdString(l.mExPort));
    QCOMPARE(m.windowTitle(), QString::fromStdString(l.SoftCaption));
    // The version in the title reads 0.0.0.0.
    QVERIFY(m.windowTitle().contains(QStringLiteral("(0.0.0.0)")));  // a test program carries no version
    QCOMPARE(m.StatusText(QStringLiteral("stahelpHint")), QString::fromStdString(l.HelpHint));
    QVERIFY(m.HelpFile().endsWith(QStringLiteral("/Help/Manual.PDF")));
  }

  // Starting from code 2 checks the XP item. Choosing Office stores code 3 and changes the sheet,
  // Classic clears the sheet, and Flat, chosen last, is written at exit as 1.
  void styleChosenTakesEffectAndIsWrittenAtExit() {
    TGuiSetup s;
    s.InterFaceCode = 2;
    TGuiRig rig(s);
    TMainFrm& m = *rig.Main;
    QVERIFY(m.mXp_Style->isChecked());
    const QString xpSheet = m.styleSheet();
    m.mOffice_Style->trigger();
    QVERIFY(m.mOffice_Style->isChecked());
    // The four style items act as one group: choosing one unchecks the other three.
    for (QAction* a : {m.mClass_tyle, m.mFlat_Style, m.mXp_Style}) QVERIFY(!a->isChecked());
    QCOMPARE(m.Share().InterFaceCode, 3);
    QVERIFY(m.styleSheet() != xpSheet);
    m.mClass_tyle->trigger();
    QVERIFY(m.styleSheet().isEmpty());
    m.mFlat_Style->trigger();
    const QString settings = rig.SettingsDir();
    rig.Close();
    QVERIFY2(ReadSysIni(settings).contains(QStringLiteral("InterFaceCode=1")), qPrintable(ReadSysIni(settings)));
  }

  void styleCodeOutsideTheFourChangesNothing() {
    TGuiSetup s;
    s.InterFaceCode = 7;
    TGuiRig rig(s);
    TMainFrm& m = *rig.Main;
    // Code 7 applies no style sheet at all.
    QVERIFY(m.styleSheet().isEmpty());  // the standard look
    QVERIFY(m.mXp_Style->isChecked());  // the items' design state
    QVERIFY(!m.mClass_tyle->isChecked() && !m.mFlat_Style->isChecked() && !m.mOffice_Style->isChecked());
  }

  // Choosing another language only records it. A message says it applies at the next start,
  // LangCode in memory stays 1033 with English checked, and sys.ini gets 1028 once the window is
  // freed.
  void languageSwitchTakesEffectAtTheNextStart() {
    TGuiRig rig;
    TMainFrm& m = *rig.Main;
    m.memLangTw->trigger();
    QCOMPARE(rig.Messages,
             QStringList{QStringLiteral("msg:The language switching,the next time you start after effect")});
    QVERIFY(m.memLangEng->isChecked());  // the language in effect stays checked
    QCOMPARE(m.Share().LangCode, 1033);
    const QString settings = rig.SettingsDir();
    rig.Close();
    QVERIFY(ReadSysIni(settings).contains(QStringLiteral("LangCode=1028")));
  }

  void firstStartFollowsTheDesktopLanguage_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("expected");
    QTest::newRow("zh_CN") << "zh_CN" << 2052;
    QTest::newRow("zh_TW") << "zh_TW" << 1028;
    QTest::newRow("de_DE") << "de_DE" << 1033;
  }

  void firstStartFollowsTheDesktopLanguage() {
    QFETCH(QString, locale);
    QFETCH(int, expected);
    TGuiSetup s;
    // LangCode 0 makes the rig skip sys.ini, so the desktop locale decides; a locale matching none
    // of the files, like de_DE, gives 1033.
    s.LangCode = 0;  // no sys.ini
    s.Locale = locale;
    TGuiRig rig(s);
    QCOMPARE(rig.Main->Share().LangCode, expected);
    const QString settings = rig.SettingsDir();
    rig.Close();
    // The chosen code is written at exit, so the next start no longer depends on the locale.
    QVERIFY(ReadSysIni(settings).contains(QStringLiteral("LangCode=%1").arg(expected)));
  }

  void aboutBoxAndHiddenItems() {
    TGuiRig rig;
    TMainFrm& m = *rig.Main;
    m.show();
    // The about box and the language switch exist but are not offered.
    QVERIFY(!m.memABoutItem->isVisible());
    // The about action has no tool bar button at all, not just a hidden one.
    QVERIFY(m.dxToolBar->widgetForAction(m.actAbout) == nullptr);
    QVERIFY(!m.memLang->menuAction()->isVisible());
    QString product, caption;
    // The about box is answered in code: its caption and product label are read and a picture is
    // saved before it is accepted.
    rig.OtherDialog = [&](QDialog& d) -> std::optional<int> {
      caption = d.windowTitle();
      if (auto* l = d.findChild<QLabel*>(QStringLiteral("lblProduct"))) product = l->text();
      d.show();
      SaveShot(&d, QStringLiteral("about_en"));
      return QDialog::Accepted;
    };
    m.actAbout->trigger();
    QCOMPARE(caption, QStringLiteral("About..."));
    QCOMPARE(product, QString::fromStdString(m.Lang().KQBrand));
  }

  void chartWindowComesAndGoes() {
    TGuiRig rig;
    TMainFrm& m = *rig.Main;
    QVERIFY(m.ChartFrm() == nullptr);
    // With no chart window yet, actOriginal leaves ChartFrm null; actFileList is what makes the
    // window.
    m.actOriginal->trigger();  // nothing without a chart window
    m.actFileList->trigger();
    QVERIFY(m.ChartFrm() != nullptr);
    // A QPointer turns null when the window object is deleted, which the wait below detects.
    QPointer<TDataChartFrm> chart = m.ChartFrm();
    // Answer 2 cancels the close question, so the window stays; Answer 1 then confirms it.
    rig.Answer = 2;
    m.CloseChartWindow();
    QCOMPARE(rig.Messages.last(), QStringLiteral("ask:Are you Sure to Close TChart form ? "));
    QVERIFY(m.ChartFrm() != nullptr);
    rig.Answer = 1;
    m.CloseChartWindow();
    QVERIFY(m.ChartFrm() == nullptr);
    // ChartFrm is null at once; the wait lets the object's own deletion finish.
    QVERIFY(QTest::qWaitFor([&] { return chart.isNull(); }));
    // actDataList makes a new chart window on demand.
    m.actDataList->trigger();
    QVERIFY(m.ChartFrm() != nullptr);
  }

  void setupNeedsTheLogger() {
    TGuiRig rig;
    TMainFrm& m = *rig.Main;
    m.show();
    int opened = 0;
    QString caption;
    rig.OtherDialog = [&](QDialog& d) -> std::optional<int> {
      ++opened;
      caption = d.windowTitle();
      return QDialog::Rejected;
    };
    // Calling the handler directly goes round the disabled action. With no port, a message appears
    // instead of a dialog.
    m.actSetupExecute();  // no port yet: the hot-plug message, no dialog
    QCOMPARE(opened, 0);
    // The message may arrive through the event loop, hence the polling compare.
    QTRY_COMPARE(rig.Messages.size(), 1);
    QVERIFY(rig.Messages.first().startsWith(QStringLiteral("msg:The serial port communication error")));
    QVERIFY(rig.Connect());
    m.actSetup->trigger();
    QCOMPARE(opened, 1);
    // The setup dialog opens only once connected, and its caption is built from the connected
    // device.
    QCOMPARE(caption, QStringLiteral("Device Setup: LGR47-C"));
    // The dialog is freed once its modal loop ends, and the session has left its setup state.
    QVERIFY(m.DeviceSetupFrm() == nullptr);  // freed after its modal loop
    QVERIFY(!m.Session().InSetup());
  }

  void loggerPulledOutWhileConnected() {
    TGuiRig rig;
    TMainFrm& m = *rig.Main;
    m.show();
    QVERIFY(rig.Connect());
    // The rig polls presence every 20 ms, so the removed port is noticed and the session
    // disconnects.
    UnplugEmulatedPort(rig.Setup.Bridge);
    QVERIFY(QTest::qWaitFor([&] { return !m.Session().Connected(); }));
    QTRY_VERIFY(!rig.Messages.isEmpty() &&
                rig.Messages.last().startsWith(QStringLiteral("ask:Equipment has been pulled out")));
    // Connect is visible but stays disabled, so no reconnect is offered after the logger is pulled
    // out.
    QVERIFY(!m.actConn->isEnabled());  // connecting again needs a restart
    QVERIFY(m.actConn->isVisible());
  }

  void messageButtonsArePlacedFromTheMiddle_data() {
    QTest::addColumn<bool>("withCancel");
    QTest::newRow("OK only") << false;
    QTest::newRow("OK and Cancel") << true;
  }

  // Replaces the rig's responder for one message window, reads the geometry of its two buttons,
  // and restores the previous responder before any check.
  void messageButtonsArePlacedFromTheMiddle() {
    QFETCH(bool, withCancel);
    TGuiRig rig;  // the language of the captions
    rig.Main->show();
    int width = 0, ok = 0, okWidth = 0, cancel = 0, cancelWidth = 0;
    bool cancelShown = false;
    QString okText, caption;
    // SetModalResponder hands back the responder in place, which is how the rig's one is put back
    // after the call.
    const TModalResponder rigResponder = SetModalResponder([&](QDialog& d) -> std::optional<int> {
      auto& hint = static_cast<TMessageHintFrm&>(d);
      d.show();
      width = d.frameGeometry().width();
      ok = hint.btn1->x();
      okWidth = hint.btn1->width();
      cancel = hint.btn2->x();
      cancelWidth = hint.btn2->width();
      cancelShown = hint.btn2->isVisible();
      okText = hint.btn1->text();
      caption = hint.windowTitle();
      SaveShot(&d, withCancel ? QStringLiteral("message_cancel") : QStringLiteral("message_ok"));
      // The close box answers Cancel.
      QTimer::singleShot(0, &d, [&d] { d.close(); });
      return std::nullopt;
    });
    const int result = ShowMessageHint(QStringLiteral("A question?"), withCancel);
    SetModalResponder(rigResponder);
    QCOMPARE(result, 2);
    QCOMPARE(cancelShown, withCancel);
    if (withCancel) {
      // For example, width 400 with both buttons 80 wide puts OK at 120 to 200 and Cancel at 210
      // to 290, with a 10-pixel gap.
      QCOMPARE(ok, width / 2 - cancelWidth);
      QCOMPARE(cancel, ok + okWidth + 10);
    } else {
      // A single button is centred: for width 400 and OK 80 wide, it sits at 160.
      QCOMPARE(ok, width / 2 - okWidth / 2);
    }
    QCOMPARE(okText, QStringLiteral("Ok"));
    QCOMPARE(caption, QStringLiteral("Message Hint"));
  }

  void hintWindowRefusesToClose() {
    TGuiRig rig;
    // The hint window is shared and may exist from earlier use, but it must not be shown yet.
    QVERIFY(HintWindow() == nullptr || !HintWindow()->isVisible());
    // Closing with no hint shown must simply return.
    CloseProgressHint();  // nothing to close yet
    ShowStatusHint(QStringLiteral("Working"));
    TMessageHintFrm* hint = HintWindow();
    QVERIFY(hint != nullptr && hint->isVisible());
    // close() returns false, and Escape leaves the window shown too.
    QVERIFY(!hint->close());
    QTest::keyClick(hint, Qt::Key_Escape);
    QVERIFY(hint->isVisible());
    // A second hint replaces text and bar in the same window; an empty text keeps the old one.
    ShowProgressHint(QString(), 4);
    QCOMPARE(HintWindow(), hint);
    QCOMPARE(hint->HintText(), QStringLiteral("Working"));
    QVERIFY(hint->cxProgressBar1->isVisible());
    QCOMPARE(hint->cxProgressBar1->value(), 4);
    ShowProgressHint(QStringLiteral("Next"), -1);
    QVERIFY(!hint->cxProgressBar1->isVisible());
    QCOMPARE(hint->mmo1->toPlainText(), QStringLiteral("Next"));
    CloseProgressHint();
    QVERIFY(!hint->isVisible());
  }

  void passwordPromptCancelled() {
    TGuiRig rig;
    rig.OtherDialog = [](QDialog& d) -> std::optional<int> {
      d.findChild<QLineEdit*>(QStringLiteral("edtPassword"))->setText(QStringLiteral("typed"));
      return QDialog::Rejected;
    };
    QString value;
    // A rejected prompt returns false and leaves value at the default passed in, even though text
    // was typed.
    QVERIFY(!InputPassword(QString(), QStringLiteral("deany"), QStringLiteral("default"), value));
    QCOMPARE(value, QStringLiteral("default"));
    bool masked = false;
    rig.OtherDialog = [&](QDialog& d) -> std::optional<int> {
      auto* edit = d.findChild<QLineEdit*>(QStringLiteral("edtPassword"));
      // The edit must mask its input and accept up to 255 characters.
      masked = edit->echoMode() == QLineEdit::Password && edit->maxLength() == 255;
      edit->setText(QStringLiteral("WeXa"));
      return QDialog::Accepted;
    };
    // An accepted prompt returns true with the typed text.
    QVERIFY(InputPassword(QString(), QStringLiteral("deany"), QString(), value));
    QCOMPARE(value, QStringLiteral("WeXa"));
    QVERIFY(masked);
  }

  // Makes twelve windows, three languages by four style codes, and saves a picture of each; the
  // style 2 pictures are taken while connected.
  void screenshotsInThreeLanguagesAndFourStyles() {
    for (int lang : {1033, 2052, 1028}) {
      for (int style = 0; style < 4; ++style) {
        TGuiSetup s;
        s.LangCode = lang;
        s.InterFaceCode = style;
        TGuiRig rig(s);
        TMainFrm& m = *rig.Main;
        m.resize(1100, 700);
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        if (style == 2) QVERIFY(rig.Connect());
        SaveShot(&m, QStringLiteral("main_%1_style%2").arg(lang).arg(style));
        // Answer 1 is set before the rig goes out of scope, so any message box raised while it
        // closes is confirmed.
        rig.Answer = 1;
      }
    }
  }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"

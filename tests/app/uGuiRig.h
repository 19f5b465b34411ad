#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "uComSession.h"
#include "uDM.h"
#include "uEmuBridges.h"
#include "uEmuPlatform.h"
#include "uMain.h"
#include "uMessageHint.h"
#include "uModal.h"

/// Reply silence and reset-chain step of the windows' sessions in tests, in milliseconds.
inline constexpr int kGuiSilenceMs = 40;
inline constexpr int kGuiStepMs = 60;

/// Options of a test program installation.
struct TGuiSetup {
  QString ExeName = QStringLiteral("lgr47abc");  ///< the program's file name (decides the mode)
  int LangCode = 1033;                           ///< LangCode written to sys.ini; 0 = no sys.ini
  QString LangCodeText;                          ///< LangCode written to sys.ini as this text instead (when not empty)
  int InterFaceCode = 2;                         ///< InterFaceCode written to sys.ini
  bool LangFiles = true;                         ///< copy the shipped language files
  QString Bridge = QStringLiteral("emu:C,records=30,interval=60");  ///< the one bridge; empty = none
  QString Locale = QStringLiteral("en_US");                         ///< the desktop's locale name
  /// Runs on the settings folder before the main window is made (extra files); may be empty.
  std::function<void(const QString& settingsDir)> Prepare;
  /// Makes the main window (a subclass that watches the view); empty = TMainFrm itself.
  std::function<std::unique_ptr<TMainFrm>(TMainFrm::TOptions)> MakeMain;
};

/// A program folder in a temporary place with its settings, the data module and the main window
/// running on an emulated logger. Every modal dialog is answered in code: a message box gets
/// Answer (or the next of Answers), and is recorded in Messages as "ask:" or "msg:" + its text.
class TGuiRig {
 public:
  explicit TGuiRig(TGuiSetup setup = {}) : Setup(std::move(setup)) {
    ResetEmulatedPorts();
    const QString settings = Dir.filePath(QStringLiteral("SystemIni"));
    QDir().mkpath(settings + QStringLiteral("/lang"));
    if (Setup.LangCode != 0) {
      QFile f(settings + QStringLiteral("/sys.ini"));
      if (f.open(QIODevice::WriteOnly))
        f.write(QStringLiteral("[sys]\nLangCode=%1\nInterFaceCode=%2\n")
                    .arg(Setup.LangCodeText.isEmpty() ? QString::number(Setup.LangCode) : Setup.LangCodeText)
                    .arg(Setup.InterFaceCode)
                    .toUtf8());
    }
    if (Setup.LangFiles)
      for (const char* code : {"1028", "1033", "2052"})
        QFile::copy(QStringLiteral(LGR47_BIN_DIR "/SystemIni/lang/%1.ini").arg(QLatin1String(code)),
                    settings + QStringLiteral("/lang/%1.ini").arg(QLatin1String(code)));
    if (Setup.Prepare) Setup.Prepare(settings);
    Previous = SetModalResponder([this](QDialog& dlg) { return Respond(dlg); });
    DM = std::make_unique<TDMFrm>();
    TMainFrm::TOptions o;
    o.ExePath = Dir.filePath(Setup.ExeName).toStdString();
    o.SilenceMs = kGuiSilenceMs;
    o.StepMs = kGuiStepMs;
    o.LocaleName = Setup.Locale;
    o.Platform = [this](TSessionPlatform& p) {
      UseEmulatedBridges(p);
      // The bridge as the setup names it when connecting (a test may change it before).
      p.ListBridges = [this] {
        const QString bridge = Setup.Bridge;
        return bridge.isEmpty() ? std::vector<TBridgeInfo>{} : std::vector<TBridgeInfo>{TBridgeInfo{bridge, 0, 0, {}}};
      };
      p.WatchUdev = false;
      p.PresencePollMs = 20;
    };
    Main = Setup.MakeMain ? Setup.MakeMain(o) : std::make_unique<TMainFrm>(o);
    if (!Main->StartFailed()) Finished = std::make_unique<QSignalSpy>(&Main->Session(), &TComSession::RequestFinished);
  }

  ~TGuiRig() {
    Close();
    SetModalResponder(Previous);
    ResetEmulatedPorts();
  }

  /// Frees the main window as the end of the program does (the settings file is written).
  void Close() {
    Finished.reset();
    Main.reset();
    DM.reset();
  }

  /// Waits until a request of this type was finished (accepted or reported); false on timeout.
  bool WaitFinished(TRequestKind kind, int timeoutMs = 5000) {
    return QTest::qWaitFor(
        [&] {
          for (const QList<QVariant>& args : *Finished)
            if (args.at(0).value<TRequestKind>() == kind) return true;
          return false;
        },
        timeoutMs);
  }

  /// Connects through the window's action and waits for the information reply.
  bool Connect() {
    Main->actConn->trigger();
    const bool ok = WaitFinished(TRequestKind::ReadInfo) && Main->Session().Connected();
    Finished->clear();
    return ok;
  }

  /// The settings folder of the installation.
  QString SettingsDir() const { return Dir.filePath(QStringLiteral("SystemIni")); }

  /// Number of recorded modal messages equal to e.
  int Count(const QString& e) const { return static_cast<int>(Messages.count(e)); }

  TGuiSetup Setup;
  QTemporaryDir Dir;
  std::unique_ptr<TDMFrm> DM;
  std::unique_ptr<TMainFrm> Main;
  std::unique_ptr<QSignalSpy> Finished;
  QStringList Messages;  ///< the modal messages answered so far
  int Answer = 1;        ///< answer to a message box (1 OK, 2 Cancel)
  QList<int> Answers;    ///< answers to the next message boxes, used before Answer
  /// Answers dialogs other than message boxes; nullopt runs the dialog's own loop.
  std::function<std::optional<int>(QDialog&)> OtherDialog;

 private:
  std::optional<int> Respond(QDialog& dlg) {
    if (auto* hint = qobject_cast<TMessageHintFrm*>(&dlg)) {
      Messages << (hint->btn2->isHidden() ? QStringLiteral("msg:") : QStringLiteral("ask:")) + hint->HintText();
      return Answers.isEmpty() ? Answer : Answers.takeFirst();
    }
    if (OtherDialog) return OtherDialog(dlg);
    return QDialog::Rejected;
  }

  TModalResponder Previous;
};

/// Saves a picture of w in the build tree's screenshot folder as name.png.
inline void SaveShot(QWidget* w, const QString& name) {
  // Tool bars and layouts settle in posted events.
  QTest::qWait(30);
  QDir().mkpath(QStringLiteral(LGR47_SCREENSHOT_DIR));
  w->grab().save(QStringLiteral(LGR47_SCREENSHOT_DIR "/%1.png").arg(name));
}

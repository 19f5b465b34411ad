// LaunchPad: its window, the installer paths from its own folder, the 64-bit choice and the start of
// the chosen installer, on test media whose installers are scripts that write a marker file.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "uLaunchPaths.h"
#include "uNativeArch.h"
#include "uSetup.h"

namespace {

const QString kDriverMissing = QStringLiteral("Driver programe is not Exists");
const QString kSoftMissing = QStringLiteral("Programe is not Exists");

// The installers a test medium carries.
enum TParts { pX64 = 1, pX86 = 2, pSoft = 4, pAll = pX64 | pX86 | pSoft };

/// A medium in a temporary folder: "<tmp>/LGR47 Setup/" (a blank in the path on purpose) with the
/// launcher's program file and the installers asked for. Installer x64, x86 or soft writes the marker
/// "<tmp>/markers/<name>" holding its argument count and its current folder; the marker appears whole.
class TTestMedium {
 public:
  explicit TTestMedium(int parts) {
    QVERIFY(FDir.isValid());
    QVERIFY(QDir().mkpath(Folder()));
    QVERIFY(QDir().mkpath(FDir.path() + QStringLiteral("/markers")));
    QFile program(ProgramFile());
    QVERIFY(program.open(QIODevice::WriteOnly));
    if (parts & pX64) AddInstaller(QStringLiteral("driver/CP210xVCPInstaller_x64"), QStringLiteral("x64"));
    if (parts & pX86) AddInstaller(QStringLiteral("driver/CP210xVCPInstaller_x86"), QStringLiteral("x86"));
    if (parts & pSoft) AddInstaller(QStringLiteral("soft/Setup"), QStringLiteral("soft"));
  }

  /// The launcher's folder, ending with "/".
  QString Folder() const { return FDir.path() + QStringLiteral("/LGR47 Setup/"); }
  QString ProgramFile() const { return Folder() + QStringLiteral("LaunchPad"); }
  QString Marker(const QString& name) const { return FDir.path() + QStringLiteral("/markers/") + name; }
  bool Started(const QString& name) const { return QFile::exists(Marker(name)); }
  /// Waits until installer name has written its marker (at most 10 s).
  bool WaitForStart(const QString& name) const {
    return QTest::qWaitFor([&] { return Started(name); }, 10000);
  }
  /// "<argument count> <current folder>" as the installer wrote it.
  QString MarkerText(const QString& name) const {
    QFile f(Marker(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
  }

  /// Makes relativePath below the launcher's folder a folder instead of an installer.
  void AddFolder(const QString& relativePath) { QVERIFY(QDir().mkpath(Folder() + relativePath)); }

 private:
  void AddInstaller(const QString& relativePath, const QString& name) {
    const QString path = Folder() + relativePath;
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QString marker = Marker(name);
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s %s\\n' \"$#\" \"$(pwd -P)\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                .arg(marker)
                .toUtf8());
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  }

  QTemporaryDir FDir;
};

/// Sets the current folder for one test and puts the old one back.
class TCurrentFolder {
 public:
  explicit TCurrentFolder(const QString& folder) : FOld(QDir::currentPath()) { QVERIFY(QDir::setCurrent(folder)); }
  ~TCurrentFolder() { QDir::setCurrent(FOld); }

 private:
  QString FOld;
};

/// Records what the launcher would have shown in its message box.
struct TMessages {
  QStringList Texts;
  QList<QWidget*> Parents;

  void AnswerFor(TSetupFrm& frm) {
    frm.SetMessageResponder([this](QWidget* parent, const QString& text) {
      Texts << text;
      Parents << parent;
    });
  }
};

/// Shows frm and waits until it is on the (offscreen) screen, so clicks reach its buttons.
bool ShowAndWait(TSetupFrm& frm) {
  frm.show();
  return QTest::qWaitForWindowExposed(&frm);
}

void Click(TSetupFrm& frm, const QString& button) {
  auto* b = frm.findChild<QPushButton*>(button);
  QVERIFY2(b, qPrintable(button));
  QTest::mouseClick(b, Qt::LeftButton);
}

TMachineQuery Machine(const QString& name) {
  return [name] { return name; };
}

}  // namespace

class TestLaunchPad : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void window() {
    TTestMedium medium(pAll);
    TSetupFrm frm(medium.ProgramFile());
    QVERIFY(ShowAndWait(frm));

    QCOMPARE(frm.windowTitle(), QStringLiteral("Setup"));
    QCOMPARE(frm.size(), QSize(568, 489));
    QCOMPARE(frm.minimumSize(), frm.maximumSize());
    QVERIFY(!(frm.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(frm.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(frm.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!frm.windowIcon().isNull());
    QCOMPARE(frm.font().pixelSize(), 11);
    const QPoint offCentre = frm.frameGeometry().center() - frm.screen()->availableGeometry().center();
    QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1,
             qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));

    auto* image = frm.findChild<QLabel*>(QStringLiteral("Image1"));
    QVERIFY(image);
    QCOMPARE(image->geometry(), QRect(0, 0, 568, 470));
    QVERIFY(image->hasScaledContents());
    QVERIFY(!image->pixmap().isNull());

    struct TButton {
      const char* Name;
      const char* Text;
      QRect Geometry;
    };
    for (const TButton& want : {TButton{"Button1", "Setup Device Driver", QRect(24, 40, 155, 33)},
                                TButton{"Button2", "Setup Soft", QRect(24, 84, 155, 33)},
                                TButton{"Button3", "Close", QRect(24, 127, 155, 33)}}) {
      auto* b = frm.findChild<QPushButton*>(QLatin1String(want.Name));
      QVERIFY2(b, want.Name);
      QCOMPARE(b->text(), QLatin1String(want.Text));
      QCOMPARE(b->geometry(), want.Geometry);
      QVERIFY(b->isVisible());
      // The caption fits with room for the button's frame.
      QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) < b->width() - 12, want.Name);
    }

    auto* status = frm.findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
    QVERIFY(status);
    QCOMPARE(status->geometry(), QRect(0, 470, 568, 19));
    QVERIFY(status->currentMessage().isEmpty());
    QVERIFY(status->isVisible());

    // For a person to look at.
    QVERIFY(QDir().mkpath(QStringLiteral(LGR47_SCREENSHOT_DIR)));
    QVERIFY(frm.grab().save(QStringLiteral(LGR47_SCREENSHOT_DIR "/launchpad.png")));
  }

  void machineNames_data() {
    QTest::addColumn<QString>("machine");
    QTest::addColumn<bool>("is64");
    QTest::newRow("x86_64") << "x86_64" << true;
    QTest::newRow("aarch64") << "aarch64" << true;
    QTest::newRow("ppc64le") << "ppc64le" << true;
    QTest::newRow("s390x") << "s390x" << true;
    QTest::newRow("riscv64") << "riscv64" << true;
    QTest::newRow("loongarch64") << "loongarch64" << true;
    QTest::newRow("i686") << "i686" << false;
    QTest::newRow("i386") << "i386" << false;
    QTest::newRow("armv7l") << "armv7l" << false;
    QTest::newRow("riscv32") << "riscv32" << false;
    QTest::newRow("unknown") << "" << false;
  }
  void machineNames() {
    QFETCH(QString, machine);
    QFETCH(bool, is64);
    QCOMPARE(IsMachine64Bit(machine), is64);
    QCOMPARE(IsWindows64(Machine(machine)), is64);
  }

  // The real query is the kernel's machine name, whatever this program was built for.
  void nativeMachineIsTheKernels() {
    QProcess uname;
    uname.start(QStringLiteral("uname"), {QStringLiteral("-m")});
    QVERIFY(uname.waitForFinished(10000));
    const QString kernel = QString::fromLocal8Bit(uname.readAllStandardOutput()).trimmed();
    QVERIFY(!kernel.isEmpty());
    QCOMPARE(NativeMachine(), kernel);
    QCOMPARE(IsWindows64(), IsMachine64Bit(kernel));
  }

  void installerPaths() {
    QCOMPARE(ExeFolderOf(QStringLiteral("/media/u/LGR47 Setup/LaunchPad")), QStringLiteral("/media/u/LGR47 Setup/"));
    QCOMPARE(ExeFolderOf(QStringLiteral("/LaunchPad")), QStringLiteral("/"));
    QCOMPARE(ExeFolderOf(QString()), QString());
    QCOMPARE(DriverInstallerPath(QStringLiteral("/m/"), true), QStringLiteral("/m/driver/CP210xVCPInstaller_x64"));
    QCOMPARE(DriverInstallerPath(QStringLiteral("/m/"), false), QStringLiteral("/m/driver/CP210xVCPInstaller_x86"));
    QCOMPARE(SoftInstallerPath(QStringLiteral("/m/")), QStringLiteral("/m/soft/Setup"));
    // Without the launcher's folder there is no path, rather than one relative to the current folder.
    QCOMPARE(DriverInstallerPath(QString(), true), QString());
    QCOMPARE(SoftInstallerPath(QString()), QString());

    TTestMedium medium(pSoft);
    TCurrentFolder current(medium.Folder());
    QVERIFY(InstallerExists(medium.Folder() + QStringLiteral("soft/Setup")));
    QVERIFY(!InstallerExists(QStringLiteral("soft/Setup")));
    QVERIFY(!InstallerExists(medium.Folder() + QStringLiteral("soft")));
  }

  void missingInstaller_data() {
    QTest::addColumn<int>("parts");
    QTest::addColumn<QString>("folderInstead");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("no driver folder") << int(pSoft) << ""
                                      << "x86_64"
                                      << "Button1" << kDriverMissing;
    QTest::newRow("no driver folder, 32-bit") << int(pSoft) << ""
                                              << "i686"
                                              << "Button1" << kDriverMissing;
    QTest::newRow("no soft folder") << int(pX64 | pX86) << ""
                                    << "x86_64"
                                    << "Button2" << kSoftMissing;
    QTest::newRow("64-bit without x64") << int(pX86 | pSoft) << ""
                                        << "x86_64"
                                        << "Button1" << kDriverMissing;
    QTest::newRow("32-bit without x86") << int(pX64 | pSoft) << ""
                                        << "i686"
                                        << "Button1" << kDriverMissing;
    QTest::newRow("Setup is a folder") << int(pX64 | pX86) << "soft/Setup"
                                       << "x86_64"
                                       << "Button2" << kSoftMissing;
  }
  void missingInstaller() {
    QFETCH(int, parts);
    QFETCH(QString, folderInstead);
    QFETCH(QString, machine);
    QFETCH(QString, button);
    QFETCH(QString, message);
    TTestMedium medium(parts);
    if (!folderInstead.isEmpty()) medium.AddFolder(folderInstead);
    TSetupFrm frm(medium.ProgramFile());
    TMessages messages;
    messages.AnswerFor(frm);
    frm.SetMachineQuery(Machine(machine));
    QVERIFY(ShowAndWait(frm));

    Click(frm, button);
    QCOMPARE(messages.Texts, QStringList{message});
    QCOMPARE(messages.Parents.value(0), &frm);
    // The launcher stays open, and asks again each time.
    QVERIFY(frm.isVisible());
    Click(frm, button);
    QCOMPARE(messages.Texts, (QStringList{message, message}));
  }

  void driverByArchitecture_data() {
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("other");
    QTest::newRow("64-bit") << "x86_64"
                            << "x64"
                            << "x86";
    QTest::newRow("64-bit ARM") << "aarch64"
                                << "x64"
                                << "x86";
    QTest::newRow("32-bit") << "i686"
                            << "x86"
                            << "x64";
    QTest::newRow("unknown") << ""
                             << "x86"
                             << "x64";
  }
  void driverByArchitecture() {
    QFETCH(QString, machine);
    QFETCH(QString, chosen);
    QFETCH(QString, other);
    TTestMedium medium(pAll);
    TSetupFrm frm(medium.ProgramFile());
    TMessages messages;
    messages.AnswerFor(frm);
    frm.SetMachineQuery(Machine(machine));
    QVERIFY(ShowAndWait(frm));

    Click(frm, QStringLiteral("Button1"));
    QVERIFY(medium.WaitForStart(chosen));
    QVERIFY(!medium.Started(other));
    QVERIFY(!medium.Started(QStringLiteral("soft")));
    QVERIFY(messages.Texts.isEmpty());
  }

  // Started from another current folder that has driver/ and soft/ of its own, the launcher still
  // starts the installers of its own folder; they get no arguments and the launcher's current folder.
  void pathsFromOwnFolder() {
    TTestMedium medium(pAll);
    TTestMedium elsewhere(pAll);
    TCurrentFolder current(elsewhere.Folder());
    const QString currentFolder = QDir::current().canonicalPath();

    TSetupFrm frm(medium.ProgramFile());
    TMessages messages;
    messages.AnswerFor(frm);
    frm.SetMachineQuery(Machine(QStringLiteral("x86_64")));
    QCOMPARE(frm.ExePath(), medium.Folder());
    QVERIFY(ShowAndWait(frm));

    Click(frm, QStringLiteral("Button1"));
    QVERIFY(medium.WaitForStart(QStringLiteral("x64")));
    QCOMPARE(medium.MarkerText(QStringLiteral("x64")), QStringLiteral("0 ") + currentFolder);
    Click(frm, QStringLiteral("Button2"));
    QVERIFY(medium.WaitForStart(QStringLiteral("soft")));
    QCOMPARE(medium.MarkerText(QStringLiteral("soft")), QStringLiteral("0 ") + currentFolder);

    QVERIFY(!elsewhere.Started(QStringLiteral("x64")));
    QVERIFY(!elsewhere.Started(QStringLiteral("soft")));
    QVERIFY(messages.Texts.isEmpty());
  }

  // The running program's window takes the folder of its program file, not the current folder.
  void exePathOfRunningProgram() {
    TTestMedium elsewhere(pAll);
    TCurrentFolder current(elsewhere.Folder());
    TSetupFrm frm;
    QCOMPARE(frm.ExePath(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    QVERIFY(frm.ExePath() != elsewhere.Folder());
  }

  // The message box shown outside the tests carries the text exactly.
  void defaultMessageBox() {
    QString shown;
    QTimer answer;
    answer.setInterval(10);
    connect(&answer, &QTimer::timeout, this, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shown = box->text();
        box->accept();
      }
    });
    answer.start();
    ShowLauncherMessage(nullptr, kDriverMissing);
    QCOMPARE(shown, kDriverMissing);
  }

  void closeButtonClosesWindow() {
    TTestMedium medium(pAll);
    TSetupFrm frm(medium.ProgramFile());
    QVERIFY(ShowAndWait(frm));
    Click(frm, QStringLiteral("Button3"));
    QVERIFY(!frm.isVisible());
  }
};

QTEST_MAIN(TestLaunchPad)
#include "test_launchpad.moc"

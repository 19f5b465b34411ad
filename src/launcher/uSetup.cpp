/*
 * Builds LaunchPad's fixed-size window by hand and wires its three buttons. The constructor first
 * creates the controls, then stores the launcher's folder. Each install button builds a path from
 * that folder and checks it with InstallerExists. It then either passes the missing-file text to
 * the replaceable responder or calls StartInstaller. The window is centred once, on its first
 * show.
 */
#include "uSetup.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

#include "uLaunchPaths.h"
#include "uSetupArt.h"
#include "uStartInstaller.h"

namespace {

// The status bar takes the bottom kStatusBarHeight pixels of the client area, and the picture
// fills the rest.
constexpr int kClientWidth = 568;
constexpr int kClientHeight = 489;
constexpr int kStatusBarHeight = 19;

}  // namespace

void ShowLauncherMessage(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
  box.exec();
}

// This delegates with the running program's own file path, so the folder never depends on the
// current folder.
TSetupFrm::TSetupFrm(QWidget* parent) : TSetupFrm(QCoreApplication::applicationFilePath(), parent) {}

TSetupFrm::TSetupFrm(const QString& programFile, QWidget* parent) : QWidget(parent) {
  CreateControls();
  FormCreate(programFile);
}

void TSetupFrm::CreateControls() {
  setObjectName(QStringLiteral("SetupFrm"));
  setWindowTitle(QStringLiteral("Setup"));
  // Only the close box: no minimise or maximise box.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowIcon(DrawSetupIcon());
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  setFont(font);
  // The buttons sit at fixed places on the picture, so the window keeps its size.
  setFixedSize(kClientWidth, kClientHeight);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  // The picture is 489 - 19 = 470 pixels high, and the status bar sits at y 470.
  Image1->setGeometry(0, 0, kClientWidth, kClientHeight - kStatusBarHeight);
  Image1->setScaledContents(true);
  Image1->setPixmap(QPixmap::fromImage(DrawSetupPicture()));

  // All buttons share x 24 and a size of 155 by 33; only the top differs.
  const auto makeButton = [this](const char* name, const QString& text, int top) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(24, top, 155, 33);
    return button;
  };
  Button1 = makeButton("Button1", QStringLiteral("Setup Device Driver"), 40);
  Button2 = makeButton("Button2", QStringLiteral("Setup Soft"), 84);
  Button3 = makeButton("Button3", QStringLiteral("Close"), 127);
  // The slots are public member functions, so tests can call Button1Click directly without any
  // clicks.
  connect(Button1, &QPushButton::clicked, this, &TSetupFrm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TSetupFrm::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TSetupFrm::Button3Click);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setGeometry(0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight);
}

void TSetupFrm::showEvent(QShowEvent* event) {
  // Centred on the desktop of the primary screen, frame included. The first show event comes before
  // the window appears, once the platform knows the frame, so the window does not jump.
  if (!FCentred) {
    // The flag is set before moving, so later shows after a hide keep the window where it is.
    FCentred = true;
    // Without a primary screen the window stays wherever the platform placed it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  QWidget::showEvent(event);
}

void TSetupFrm::FormCreate(const QString& programFile) {
  FExePath = ExeFolderOf(programFile);
}

void TSetupFrm::Button1Click() {
  // The machine query runs on each click, so a query set after construction takes effect.
  OpenInstaller(DriverInstallerPath(FExePath, IsWindows64(FMachineQuery)),
                QStringLiteral("Driver programe is not Exists"));
}

void TSetupFrm::Button2Click() {
  OpenInstaller(SoftInstallerPath(FExePath), QStringLiteral("Programe is not Exists"));
}

void TSetupFrm::Button3Click() {
  // Closing the only window ends QApplication::exec under Qt's default quit-on-last-window-closed
  // behaviour.
  close();
}

void TSetupFrm::OpenInstaller(const QString& path, const QString& missingText) {
  // A missing file, a folder or a relative path all lead to the message instead of a start.
  if (!InstallerExists(path)) {
    FShowMessage(this, missingText);
    return;
  }
  StartInstaller(path);
}

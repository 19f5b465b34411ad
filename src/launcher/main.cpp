// LaunchPad: the launcher on the installation medium. It starts the port-access installer or the
// application's installer found beside it, and installs nothing itself.
#include <QApplication>

#include "uSetup.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("LaunchPad"));
  TSetupFrm setupFrm;
  setupFrm.show();
  return QApplication::exec();
}

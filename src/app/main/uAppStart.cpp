#include "uAppStart.h"

#include <QApplication>
#include <QStyleFactory>

#include "uCommandImages.h"
#include "uDM.h"
#include "uMain.h"

int RunApplication(const std::string& exePath) {
  // One look on every desktop; the four bar styles are drawn over it.
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);
  QApplication::setWindowIcon(ApplicationIcon());
  QApplication::setApplicationName(QStringLiteral("lgr47abc"));
  TDMFrm dm;
  TMainFrm::TOptions options;
  options.ExePath = exePath;
  TMainFrm main(options);
  if (main.StartFailed()) return 1;
  main.show();
  return QApplication::exec();
}

#include "uStyles.h"

#include <QMainWindow>
#include <QString>

namespace {

// Each look is a style sheet over the command bar's widgets only; the rest of the window keeps
// the toolkit's look.
const char* const kFlat = R"(
QMenuBar { background: #fbfbfb; border: none; }
QMenuBar::item { padding: 4px 10px; background: transparent; }
QMenuBar::item:selected { background: #e6e6e6; }
QMenu { background: #ffffff; border: 1px solid #d0d0d0; }
QMenu::item { padding: 5px 28px 5px 24px; }
QMenu::item:selected { background: #e9e9e9; color: #000000; }
QToolBar { background: #fbfbfb; border: none; border-bottom: 1px solid #e3e3e3; spacing: 2px; padding: 2px; }
QToolBar::separator { background: #e3e3e3; width: 1px; margin: 6px 4px; }
QToolButton { border: none; border-radius: 0px; padding: 3px 6px; background: transparent; }
QToolButton:hover { background: #ececec; }
QToolButton:pressed { background: #dcdcdc; }
QToolButton:disabled { color: #a0a0a0; }
QStatusBar { background: #fbfbfb; border-top: 1px solid #e3e3e3; }
QStatusBar QLabel { padding: 0 6px; }
)";

const char* const kXp = R"(
QMenuBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfcf8, stop:1 #ece9d8); border-bottom: 1px solid #c5c2b2; }
QMenuBar::item { padding: 4px 10px; background: transparent; }
QMenuBar::item:selected { background: #c1d2ee; border: 1px solid #316ac5; }
QMenu { background: #fcfcf9; border: 1px solid #8a867a; }
QMenu::item { padding: 5px 28px 5px 24px; }
QMenu::item:selected { background: #c1d2ee; border: 1px solid #316ac5; color: #000000; }
QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfaf6, stop:1 #e3e0cf); border: 1px solid #c5c2b2; border-radius: 3px; spacing: 2px; padding: 2px; }
QToolBar::separator { background: #c5c2b2; width: 1px; margin: 5px 4px; }
QToolButton { border: 1px solid transparent; border-radius: 2px; padding: 3px 6px; background: transparent; }
QToolButton:hover { background: #c1d2ee; border: 1px solid #316ac5; }
QToolButton:pressed { background: #98b5e2; border: 1px solid #316ac5; }
QToolButton:disabled { color: #aca899; }
QStatusBar { background: #ece9d8; border-top: 1px solid #c5c2b2; }
QStatusBar QLabel { padding: 0 6px; border-left: 1px solid #d6d2c2; }
)";

const char* const kOffice = R"(
QMenuBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e3efff, stop:1 #c4daf7); border-bottom: 1px solid #6591cd; }
QMenuBar::item { padding: 4px 10px; background: transparent; }
QMenuBar::item:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff4cc, stop:1 #ffd58f); border: 1px solid #000080; }
QMenu { background: #f6f6f6; border: 1px solid #002d96; }
QMenu::item { padding: 5px 28px 5px 24px; }
QMenu::item:selected { background: #ffeec2; border: 1px solid #000080; color: #000000; }
QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ddecfe, stop:0.5 #c4daf7, stop:1 #8fb2e6); border: 1px solid #6591cd; border-radius: 4px; spacing: 2px; padding: 2px; }
QToolBar::separator { background: #6a8ccb; width: 1px; margin: 5px 4px; }
QToolButton { border: 1px solid transparent; border-radius: 2px; padding: 3px 6px; background: transparent; color: #00156e; }
QToolButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff4cc, stop:1 #ffd58f); border: 1px solid #000080; }
QToolButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fe9e57, stop:1 #ffd28f); border: 1px solid #000080; }
QToolButton:disabled { color: #8096bd; }
QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #c4daf7, stop:1 #8fb2e6); border-top: 1px solid #6591cd; }
QStatusBar QLabel { padding: 0 6px; color: #00156e; border-left: 1px solid #6a8ccb; }
)";

}  // namespace

bool IsInterfaceStyle(int code) {
  return code >= isStandard && code <= isOffice;
}

void ApplyBarStyle(QMainWindow& window, int code) {
  switch (code) {
    case isStandard:
      window.setStyleSheet(QString());
      break;
    case isFlat:
      window.setStyleSheet(QLatin1String(kFlat));
      break;
    case isXp:
      window.setStyleSheet(QLatin1String(kXp));
      break;
    case isOffice:
      window.setStyleSheet(QLatin1String(kOffice));
      break;
    default:
      break;
  }
}

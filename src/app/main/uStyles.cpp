/*
 * Styles the main window's command bar: the menu bar, tool bar, status bar and their menus and
 * buttons. ApplyBarStyle maps a TInterfaceStyle code to one of three style sheets set on the whole
 * window, or clears the sheet for isStandard; IsInterfaceStyle lets callers check a stored code
 * against that range first. MakeOverflowVisible works on one tool bar: it installs a proxy style
 * that widens the toolkit's overflow button and gives that button a drawn chevron icon and a name.
 * The two calls are independent, and a style sheet applied later does not undo the overflow
 * changes.
 */
#include "uStyles.h"

#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProxyStyle>
#include <QString>
#include <QToolBar>
#include <QToolButton>

namespace {

// Each look is a style sheet over the command bar's widgets only; the rest of the window keeps
// the toolkit's look. A look that paints its own backgrounds gives its own text colours with
// them: taken from a dark desktop's palette, light text on these light bars would vanish.
const char* const kFlat = R"(
QMenuBar { background: #fbfbfb; color: #000000; border: none; }
QMenuBar::item { padding: 4px 10px; background: transparent; color: #000000; }
QMenuBar::item:selected { background: #e6e6e6; color: #000000; }
QMenu { background: #ffffff; color: #000000; border: 1px solid #d0d0d0; }
QMenu::item { padding: 5px 28px 5px 24px; color: #000000; }
QMenu::item:disabled { color: #a0a0a0; }
QMenu::item:selected { background: #e9e9e9; color: #000000; }
QToolBar { background: #fbfbfb; border: none; border-bottom: 1px solid #e3e3e3; spacing: 2px; padding: 2px; }
QToolBar::separator { background: #e3e3e3; width: 1px; margin: 6px 4px; }
QToolButton { border: none; border-radius: 0px; padding: 3px 6px; background: transparent; color: #000000; }
QToolButton:hover { background: #ececec; }
QToolButton:pressed { background: #dcdcdc; }
QToolButton:disabled { color: #a0a0a0; }
QStatusBar { background: #fbfbfb; color: #000000; border-top: 1px solid #e3e3e3; }
QStatusBar QLabel { padding: 0 6px; color: #000000; }
)";

// Bars with gradient backgrounds and framed hover and selection states; every text colour is set
// beside its background, as the rule above requires.
const char* const kXp = R"(
QMenuBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfcf8, stop:1 #ece9d8); color: #000000; border-bottom: 1px solid #c5c2b2; }
QMenuBar::item { padding: 4px 10px; background: transparent; color: #000000; }
QMenuBar::item:selected { background: #c1d2ee; border: 1px solid #316ac5; color: #000000; }
QMenu { background: #fcfcf9; color: #000000; border: 1px solid #8a867a; }
QMenu::item { padding: 5px 28px 5px 24px; color: #000000; }
QMenu::item:disabled { color: #aca899; }
QMenu::item:selected { background: #c1d2ee; border: 1px solid #316ac5; color: #000000; }
QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfaf6, stop:1 #e3e0cf); border: 1px solid #c5c2b2; border-radius: 3px; spacing: 2px; padding: 2px; }
QToolBar::separator { background: #c5c2b2; width: 1px; margin: 5px 4px; }
QToolButton { border: 1px solid transparent; border-radius: 2px; padding: 3px 6px; background: transparent; color: #000000; }
QToolButton:hover { background: #c1d2ee; border: 1px solid #316ac5; }
QToolButton:pressed { background: #98b5e2; border: 1px solid #316ac5; }
QToolButton:disabled { color: #aca899; }
QStatusBar { background: #ece9d8; color: #000000; border-top: 1px solid #c5c2b2; }
QStatusBar QLabel { padding: 0 6px; color: #000000; border-left: 1px solid #d6d2c2; }
)";

// Like the look above, but the bar text has its own colour and the hover and pressed states use
// gradient backgrounds with a dark frame.
const char* const kOffice = R"(
QMenuBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e3efff, stop:1 #c4daf7); color: #00156e; border-bottom: 1px solid #6591cd; }
QMenuBar::item { padding: 4px 10px; background: transparent; color: #00156e; }
QMenuBar::item:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff4cc, stop:1 #ffd58f); border: 1px solid #000080; color: #000000; }
QMenu { background: #f6f6f6; color: #000000; border: 1px solid #002d96; }
QMenu::item { padding: 5px 28px 5px 24px; color: #000000; }
QMenu::item:disabled { color: #8096bd; }
QMenu::item:selected { background: #ffeec2; border: 1px solid #000080; color: #000000; }
QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ddecfe, stop:0.5 #c4daf7, stop:1 #8fb2e6); border: 1px solid #6591cd; border-radius: 4px; spacing: 2px; padding: 2px; }
QToolBar::separator { background: #6a8ccb; width: 1px; margin: 5px 4px; }
QToolButton { border: 1px solid transparent; border-radius: 2px; padding: 3px 6px; background: transparent; color: #00156e; }
QToolButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff4cc, stop:1 #ffd58f); border: 1px solid #000080; }
QToolButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fe9e57, stop:1 #ffd28f); border: 1px solid #000080; }
QToolButton:disabled { color: #8096bd; }
QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #c4daf7, stop:1 #8fb2e6); color: #00156e; border-top: 1px solid #6591cd; }
QStatusBar QLabel { padding: 0 6px; color: #00156e; border-left: 1px solid #6a8ccb; }
)";

// The overflow button's width: the toolkit's 12 pixels are too narrow to see or to hit.
constexpr int kOverflowExtent = 28;

// Proxy style for one tool bar and its overflow button; every metric except the overflow extent is
// passed through to the base style unchanged.
class TCommandBarStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    // The overflow extent is asked for with this metric; answering the constant makes the button
    // 28 pixels across instead of the toolkit's 12.
    if (metric == PM_ToolBarExtensionExtent) return kOverflowExtent;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

// A chevron ("»"), dark with a light rim so that it shows on any bar.
QIcon OverflowIcon() {
  QIcon icon;
  // One pixmap for each of three common icon sizes, so the icon can pick a pixmap drawn for the
  // size it is shown at instead of scaling one.
  for (int size : {16, 24, 32}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const double s = size;
    // Two open chevrons, each 0.25 of the side wide, sharing one path: at size 16 the first runs
    // from x 3.52 to 7.52 and the second from 8 to 12, both from y 4 to 12.
    for (double x0 : {0.22, 0.50}) {
      path.moveTo(x0 * s, 0.25 * s);
      path.lineTo((x0 + 0.25) * s, 0.5 * s);
      path.lineTo(x0 * s, 0.75 * s);
    }
    // A wide, nearly opaque white stroke goes down first (s/6, about 2.7 px at 16); the dark
    // stroke on top is half as wide, leaving a pale rim on each side.
    p.setPen(QPen(QColor(255, 255, 255, 220), s / 6.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(QColor(32, 32, 32), s / 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

void MakeOverflowVisible(QToolBar& bar, const QString& name) {
  auto* style = new TCommandBarStyle;
  // The bar owns the style, so the style is deleted with the bar; setting a widget's style does
  // not transfer ownership.
  style->setParent(&bar);
  bar.setStyle(style);
  // The overflow button is created by the toolkit and found only by this object name; if none is
  // found, only the bar's style changes.
  for (QToolButton* b : bar.findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
    // A style set on the bar does not reach its existing children, so the button is given the same
    // style for its own size and drawing.
    b->setStyle(style);
    b->setIcon(OverflowIcon());
    // The same name serves as the tooltip and as the screen reader's name.
    b->setToolTip(name);
    b->setAccessibleName(name);
  }
}

bool IsInterfaceStyle(int code) {
  // Relies on the enum values running contiguously from isStandard (0) to isOffice (3); for
  // example, 4 or -1 fails.
  return code >= isStandard && code <= isOffice;
}

void ApplyBarStyle(QMainWindow& window, int code) {
  switch (code) {
    case isStandard:
      // An empty sheet drops any earlier look and returns the bars to the toolkit's own look.
      window.setStyleSheet(QString());
      break;
    case isFlat:
      // The sheet is set on the whole window, but its selectors name only bar, menu and tool
      // button types, so other widgets keep their look.
      window.setStyleSheet(QLatin1String(kFlat));
      break;
    case isXp:
      window.setStyleSheet(QLatin1String(kXp));
      break;
    case isOffice:
      window.setStyleSheet(QLatin1String(kOffice));
      break;
    // An unknown code leaves whatever sheet the window already has.
    default:
      break;
  }
}

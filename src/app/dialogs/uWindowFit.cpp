/*
 * Sizes and places top-level windows against the available area of a screen. ScreenOf takes the
 * parent's screen, and otherwise the primary screen. FitFixedSizeWindow fixes the window at its
 * design size when that size plus kWindowFrameAllowance fits. Otherwise it moves the window's
 * layout into a scroll area of the design size and shrinks the window to the room. CentreWindowOn
 * centres the window on another window or on the screen, then pushes it back inside the available
 * area.
 */
#include "uWindowFit.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace {

// Returns null only when the parent has no screen and there is no primary screen.
QScreen* ScreenOf(const QWidget& window) {
  if (const QWidget* parent = window.parentWidget())
    if (QScreen* s = parent->screen()) return s;
  return QGuiApplication::primaryScreen();
}

}  // namespace

void FitFixedSizeWindow(QWidget& window, QSize designSize) {
  const QScreen* screen = ScreenOf(window);
  // With no screen the room equals the design size, so the test below passes. Example: 1366 x 728
  // available minus 16 x 40 is 1350 x 688, so an 800 x 700 design scrolls in an 800 x 688 window.
  const QSize room = screen != nullptr ? screen->availableGeometry().size() - kWindowFrameAllowance : designSize;
  if (designSize.width() <= room.width() && designSize.height() <= room.height()) {
    window.setFixedSize(designSize);
    return;
  }
  // The content goes into a scrolling area of its design size; the window takes what there is.
  auto* content = new QWidget;
  content->setObjectName(window.objectName() + QStringLiteral("_content"));
  // The layout must leave the window before the QVBoxLayout below, since Qt gives a widget only
  // one layout.
  if (QLayout* layout = window.layout()) content->setLayout(layout);  // takes the layout's widgets along
  content->setFixedSize(designSize);
  auto* scroll = new QScrollArea(&window);
  scroll->setObjectName(window.objectName() + QStringLiteral("_scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(content);
  auto* outer = new QVBoxLayout(&window);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  window.setFixedSize(std::min(designSize.width(), room.width()), std::min(designSize.height(), room.height()));
}

void CentreWindowOn(QWidget& window, const QWidget* other) {
  const QScreen* screen = other != nullptr ? other->screen() : ScreenOf(window);
  // Without a screen the window stays where it is.
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QRect over = other != nullptr ? other->frameGeometry() : area;
  QRect r(QPoint(0, 0), window.frameGeometry().size());
  // The clamps run right and bottom first, then left and top. Example: a 2000 px window on an area
  // 0 to 1919 ends with its left edge at 0; the right side runs past the screen.
  r.moveCenter(over.center());
  // Inside the available area, the top left corner first.
  r.moveRight(std::min(r.right(), area.right()));
  r.moveBottom(std::min(r.bottom(), area.bottom()));
  r.moveLeft(std::max(r.left(), area.left()));
  r.moveTop(std::max(r.top(), area.top()));
  window.move(r.topLeft());
}

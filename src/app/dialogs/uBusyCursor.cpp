#include "uBusyCursor.h"

#include <QApplication>
#include <QCursor>

namespace {

// The cursor is one setting, not a stack: switching it on twice and off once leaves it off.
bool gBusy = false;

}  // namespace

void BusyCursorOn() {
  if (gBusy) return;
  gBusy = true;
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void BusyCursorOff() {
  if (!gBusy) return;
  gBusy = false;
  QApplication::restoreOverrideCursor();
}

bool IsBusyCursorOn() {
  return gBusy;
}

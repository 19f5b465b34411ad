#include "uDateTimeEdit.h"

#include <QKeyEvent>
#include <QLineEdit>

void TDateTimeEdit::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  QLineEdit* edit = lineEdit();
  if (typed.size() == 1 && edit != nullptr) {
    const QChar c = typed.at(0);
    if (c.isDigit() && edit->hasSelectedText() && edit->selectedText() == edit->text()) {
      // The whole text selected: typing starts the first field (the editor would refuse the
      // digit as a replacement of the whole text).
      setSelectedSection(sectionAt(0));
    } else if (!c.isLetterOrNumber()) {
      // The field entered starts right after this very separator (a blank between date and time
      // counts too): the editor moved past it on its own when the field before was complete.
      const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
      if (start > 0 && edit->text().at(start - 1) == c) {
        event->accept();
        return;
      }
    }
  }
  QDateTimeEdit::keyPressEvent(event);
}

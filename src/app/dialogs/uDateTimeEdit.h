#pragma once

#include <QDateTimeEdit>

/// A date-time editor that keeps a date-time typed in full exactly as typed.
///
/// QDateTimeEdit moves on to the next field by itself once a field is complete; a separator
/// typed after that ("08" then ":") moved once more, so "08:30:00" put 30 into the seconds. Here
/// a separator typed right after the editor moved past that same separator is taken as already
/// done. And a digit typed over the whole selected text starts the first field, where the
/// editor refused it.
class TDateTimeEdit : public QDateTimeEdit {
  Q_OBJECT

 public:
  using QDateTimeEdit::QDateTimeEdit;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

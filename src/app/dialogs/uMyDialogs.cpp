/*
 * Builds a password dialog laid out in units derived from its font, plus the rounding MulDiv used
 * to convert those units to pixels. The dialog runs through ExecModal, so an installed responder
 * can answer it. value is set to the default first and replaced by the typed text only on OK.
 */
#include "uMyDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <cmath>

#include "uModal.h"

// A zero divisor gives -1. Otherwise the product is formed in double so a * b cannot overflow int,
// then rounded half away from zero.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

bool InputPassword(const QString& caption, const QString& prompt, const QString& defaultText, QString& value,
                   QChar mask) {
  value = defaultText;
  QDialog form(QApplication::activeWindow());
  form.setObjectName(QStringLiteral("PasswordDlg"));
  form.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  form.setWindowTitle(caption);

  // Sizes follow the dialog font: the average width of the letters and their height.
  const QFontMetrics fm(form.font());
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The average letter width is the advance of all 52 letters divided by 52, truncated.
  const int wc = fm.horizontalAdvance(letters) / 52;
  const int hc = fm.height();

  auto* label = new QLabel(prompt, &form);
  label->setObjectName(QStringLiteral("lblPrompt"));
  label->setWordWrap(true);
  // Horizontal values are quarters of wc and vertical ones eighths of hc. For example, with wc 6
  // and hc 16 the prompt sits at (12, 16).
  label->move(MulDiv(8, wc, 4), MulDiv(8, hc, 8));
  label->setMaximumWidth(MulDiv(164, wc, 4));
  label->adjustSize();

  auto* edit = new QLineEdit(&form);
  edit->setObjectName(QStringLiteral("edtPassword"));
  edit->setEchoMode(QLineEdit::Password);
  // The style draws the mask character; the style sheet makes it the one asked for.
  edit->setStyleSheet(QStringLiteral("lineedit-password-character: %1").arg(mask.unicode()));
  edit->setMaxLength(255);
  edit->setText(value);
  edit->selectAll();
  // The edit sits 5 pixels below the label, using the wrapped height that adjustSize gave the
  // label.
  edit->setGeometry(label->x(), label->y() + label->height() + 5, MulDiv(164, wc, 4), edit->sizeHint().height());

  const int buttonTop = edit->y() + edit->height() + 15;
  const int buttonWidth = MulDiv(50, wc, 4);
  const int buttonHeight = MulDiv(14, hc, 8);
  auto* ok = new QPushButton(QStringLiteral("OK"), &form);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  ok->setGeometry(MulDiv(38, wc, 4), buttonTop, buttonWidth, buttonHeight);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), &form);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  cancel->setGeometry(MulDiv(92, wc, 4), buttonTop, buttonWidth, buttonHeight);
  QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &form, &QDialog::reject);

  // The height follows the buttons' bottom edge, so the dialog grows with a prompt that wraps onto
  // several lines.
  form.setFixedSize(MulDiv(180, wc, 4), cancel->y() + cancel->height() + 13);
  if (QScreen* s = QGuiApplication::primaryScreen())
    form.move(s->availableGeometry().center() - QPoint(form.width() / 2, form.height() / 2));
  edit->setFocus();

  if (ExecModal(form) != QDialog::Accepted) return false;
  value = edit->text();
  return true;
}

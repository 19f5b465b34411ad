/*
 * Builds a fixed-size port dialog with a label, a port list that cannot be typed into, and OK and
 * Cancel buttons wired to accept and reject. Choose refills the list, clears the selection and
 * runs the dialog modally. It returns the picked text, or nullopt when the dialog is not accepted.
 * The label is set from SelectPortLabel for the language code both in Choose and on every show, so
 * one dialog object can be reused for each choice.
 */
#include "uSelectPort.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "uModal.h"
#include "uSessionTexts.h"

TSelectPortFrm::TSelectPortFrm(int langCode, QWidget* parent) : QDialog(parent), FLangCode(langCode) {
  setObjectName(QStringLiteral("SelectPortFrm"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(SelectPortCaption());
  lbl1 = new QLabel(QStringLiteral("Please Select CommPort"), this);
  lbl1->setObjectName(QStringLiteral("lbl1"));
  cbb1 = new QComboBox(this);
  cbb1->setObjectName(QStringLiteral("cbb1"));
  cbb1->setEditable(false);  // the user picks from the list; keys do not type
  cbb1->setMinimumWidth(260);
  btn1 = new QPushButton(QStringLiteral("OK"), this);
  btn1->setObjectName(QStringLiteral("btn1"));
  btn1->setDefault(true);
  btn2 = new QPushButton(QStringLiteral("Cancel"), this);
  btn2->setObjectName(QStringLiteral("btn2"));
  connect(btn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(btn2, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btn1);
  buttons->addWidget(btn2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbl1);
  layout->addWidget(cbb1);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  setFixedSize(sizeHint());
}

void TSelectPortFrm::showEvent(QShowEvent* event) {
  // Runs on every show, so the label is in the dialog's language however the dialog was opened.
  lbl1->setText(SelectPortLabel(FLangCode));
  QDialog::showEvent(event);
}

std::optional<QString> TSelectPortFrm::Choose(const QStringList& ports) {
  cbb1->clear();
  cbb1->addItems(ports);
  // Index -1 leaves nothing selected, so currentText is empty until the user picks a port; OK
  // pressed with no pick returns an empty string, not nullopt.
  cbb1->setCurrentIndex(-1);
  lbl1->setText(SelectPortLabel(FLangCode));
  // Any result other than Accepted gives nullopt.
  if (ExecModal(*this) != QDialog::Accepted) return std::nullopt;
  return cbb1->currentText();
}

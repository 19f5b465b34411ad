/*
 * One dialog class is used in two ways: as a modal message box built fresh for each
 * ShowMessageHint call, and as a single shared non-modal hint window held in a guarded pointer.
 * The status and progress functions create the shared window on first use, set its text and
 * progress bar, and force an immediate repaint. They also clear AllowClose, so close requests are
 * ignored until CloseProgressHint sets it again and closes the window. Captions follow the
 * language code set by SetHintLanguage, read when a window is constructed, so a change only
 * affects windows built afterwards.
 */
#include "uMessageHint.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "uCaptions.h"
#include "uModal.h"

namespace {

constexpr int kClientWidth = 427;
constexpr int kClientHeight = 222;
constexpr int kButtonPanelHeight = 41;

// The QPointer becomes null when the window is deleted, so EnsureHintWindow rebuilds it and
// CloseProgressHint does nothing after FreeHintWindow.
QPointer<TMessageHintFrm> gHintWindow;
// The language of the hint window's captions; 0 (none) keeps the design captions.
int gHintLangCode = 0;

QFont FontOfPixelSize(int pixels) {
  QFont f(QStringLiteral("Tahoma"));
  // Tahoma is rare on this platform: fall back to the desktop's sans serif, which covers CJK.
  f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC"),
                 QStringLiteral("Noto Sans CJK TC")});
  f.setPixelSize(pixels);
  return f;
}

void CentreOn(QWidget* w, QWidget* over) {
  // With no window to centre on, or one with an empty frame, the primary screen's free area is
  // used instead. With neither, the window stays where it is.
  QRect area = over != nullptr ? over->frameGeometry() : QRect();
  if (area.isEmpty()) {
    if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
  }
  if (!area.isEmpty()) w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}

QWidget* MainWindowOf() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("MainFrm") && w->isVisible()) return w;
  return QApplication::activeWindow();
}

TMessageHintFrm& EnsureHintWindow() {
  if (!gHintWindow) {
    // The window has no parent and lives on between hints, closed but not deleted, until
    // FreeHintWindow.
    gHintWindow = new TMessageHintFrm(nullptr);
    gHintWindow->setObjectName(QStringLiteral("HintWindow"));
    gHintWindow->setModal(false);
    gHintWindow->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Its buttons do nothing while it shows progress.
    gHintWindow->btn1->setEnabled(false);
    gHintWindow->btn2->setEnabled(false);
  }
  return *gHintWindow;
}

void ShowHint(TMessageHintFrm& w) {
  w.AllowClose = false;
  if (!w.isVisible()) {
    CentreOn(&w, MainWindowOf());
    w.show();
  }
  w.raise();
  // The window must paint now: the caller keeps the event loop busy until its work is done.
  w.repaint();
}

}  // namespace

TMessageHintFrm::TMessageHintFrm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MessageHintFrm"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFont(FontOfPixelSize(11));
  setFixedSize(kClientWidth, kClientHeight);

  auto* main = new QWidget(this);
  main->setObjectName(QStringLiteral("pnlMain"));
  mmo1 = new QPlainTextEdit(main);
  mmo1->setObjectName(QStringLiteral("mmo1"));
  mmo1->setReadOnly(true);
  mmo1->setFont(FontOfPixelSize(20));
  mmo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmo1->setFrameShape(QFrame::NoFrame);
  mmo1->setFocusPolicy(Qt::NoFocus);
  // The memo takes the background of its parent.
  QPalette pal = mmo1->palette();
  pal.setColor(QPalette::Base, palette().color(QPalette::Window));
  mmo1->setPalette(pal);
  cxProgressBar1 = new QProgressBar(main);
  cxProgressBar1->setObjectName(QStringLiteral("cxProgressBar1"));
  cxProgressBar1->setRange(0, 10);
  cxProgressBar1->setTextVisible(true);
  cxProgressBar1->setStyleSheet(QStringLiteral(
      "QProgressBar { border: 1px solid #8a8a8a; border-radius: 2px; background: #f4f4f4; text-align: center; "
      "min-height: 18px; } QProgressBar::chunk { background-color: rgb(40, 211, 0); width: 8px; margin: 1px; }"));
  cxProgressBar1->hide();
  auto* mainLayout = new QVBoxLayout(main);
  mainLayout->setContentsMargins(6, 6, 6, 4);
  mainLayout->addWidget(mmo1, 1);
  mainLayout->addWidget(cxProgressBar1);

  auto* bottom = new QWidget(this);
  bottom->setObjectName(QStringLiteral("pnlBottom"));
  bottom->setFixedHeight(kButtonPanelHeight);
  btn1 = new QPushButton(bottom);
  btn1->setObjectName(QStringLiteral("btn1"));
  btn1->setGeometry(79, 6, 75, 25);
  btn1->setDefault(true);
  btn2 = new QPushButton(bottom);
  btn2->setObjectName(QStringLiteral("btn2"));
  btn2->setGeometry(174, 6, 75, 25);
  connect(btn1, &QPushButton::clicked, this, [this] { done(1); });
  connect(btn2, &QPushButton::clicked, this, [this] { done(2); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(main, 1);
  layout->addWidget(bottom);

  const int lang = gHintLangCode;
  // Codes other than the three known ones, 0 included, take the English captions of the else
  // branch.
  if (IsKnownLanguage(lang)) {
    setWindowTitle(QString::fromUtf8(LangChoiceOf(lang, "提示資訊", "Message Hint", "提示信息")));
    btn1->setText(QString::fromUtf8(LangChoiceOf(lang, "確定", "Ok", "确定")));
    btn2->setText(QString::fromUtf8(LangChoiceOf(lang, "取消", "Cancel", "取消")));
  } else {
    setWindowTitle(QStringLiteral("Veltro Message Hint"));
    btn1->setText(QStringLiteral("OK"));
    btn2->setText(QStringLiteral("Cancel"));
  }
}

void TMessageHintFrm::SetHintText(const QString& text) {
  FHintText = text;
  mmo1->setPlainText(text);
}

void TMessageHintFrm::PlaceButtons() {
  // Positions come from the outer frame width. For example, a width of 433 with 75-pixel buttons
  // puts btn1 at 141 and btn2 at 141 + 75 + 10 = 226.
  const int w = frameGeometry().width();
  if (!btn2->isHidden()) {
    btn1->move(w / 2 - btn2->width(), btn1->y());
    btn2->move(btn1->x() + btn1->width() + 10, btn2->y());
  } else {
    btn1->move(w / 2 - btn1->width() / 2, btn1->y());
  }
}

void TMessageHintFrm::showEvent(QShowEvent* event) {
  mmo1->setPlainText(FHintText);
  // Placement runs on every show, after Cancel may have been hidden or shown, so the layout
  // matches the buttons currently visible.
  PlaceButtons();
  QDialog::showEvent(event);
}

void TMessageHintFrm::closeEvent(QCloseEvent* event) {
  if (!AllowClose) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TMessageHintFrm::reject() {
  // The close box and Escape both come here; a closed message box answers Cancel.
  if (!AllowClose) return;
  // A modal box ends with code 2, the same code as its Cancel button. The shared non-modal window
  // takes the plain reject.
  if (isModal())
    done(2);
  else
    QDialog::reject();
}

int ShowMessageHint(const QString& text, bool withCancel) {
  TMessageHintFrm dlg(nullptr);
  dlg.setModal(true);
  dlg.SetHintText(text);
  dlg.cxProgressBar1->hide();
  dlg.btn2->setVisible(withCancel);
  CentreOn(&dlg, MainWindowOf());
  const int result = ExecModal(dlg);
  // Every result other than 1, including any other code a responder gives, is reported as 2.
  return result == 1 ? 1 : 2;
}

void ShowStatusHint(const QString& text) {
  TMessageHintFrm& w = EnsureHintWindow();
  w.cxProgressBar1->hide();
  w.btn2->hide();
  if (!text.isEmpty()) w.SetHintText(text);
  ShowHint(w);
}

void ShowProgressHint(const QString& text, int position) {
  TMessageHintFrm& w = EnsureHintWindow();
  if (!text.isEmpty()) w.SetHintText(text);
  // Only -1 hides the bar; any other position shows it.
  if (position != -1) {
    w.cxProgressBar1->setValue(position);
    w.cxProgressBar1->show();
  } else {
    w.cxProgressBar1->hide();
  }
  ShowHint(w);
}

void SetProgressHintMaximum(int maximum) {
  TMessageHintFrm& w = EnsureHintWindow();
  // This replaces the bar's design range of 0 to 10 for the next run.
  w.cxProgressBar1->setRange(0, maximum);
  w.cxProgressBar1->setValue(0);
}

void CloseProgressHint() {
  if (!gHintWindow) return;
  // AllowClose must be set first, or closeEvent would ignore the close.
  gHintWindow->AllowClose = true;
  gHintWindow->close();
}

void SetHintLanguage(int langCode) {
  gHintLangCode = langCode;
}

TMessageHintFrm* HintWindow() {
  return gHintWindow.data();
}

void FreeHintWindow() {
  // Deleting the window nulls the guarded pointer, so a later hint builds a new window.
  delete gHintWindow.data();
}

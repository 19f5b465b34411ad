/*
 * Picker dialog for reference lines. A text file opens into the left read-only memo, and a single
 * click in either memo selects the whole line and keeps its index. A double click, or the arrow
 * button, copies the selected left line to the end of the right memo. After the dialog is
 * accepted, the caller reads the right memo's lines with ChosenLines; lines can be removed one at
 * a time or all at once. Each show clears both memos and both indices.
 */
#include "uLoadLGR47Data.h"

#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "uModal.h"
#include "uWindowFit.h"

namespace {

constexpr int kWidth = 818;
constexpr int kHeight = 415;
// A standard instrument's export is a few thousand lines; anything far larger is no such file.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

QPlainTextEdit* Memo(const char* name, const QString& hint, QWidget* parent) {
  auto* m = new QPlainTextEdit(parent);
  m->setObjectName(QLatin1String(name));
  m->setReadOnly(true);
  m->setLineWrapMode(QPlainTextEdit::NoWrap);
  m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m->setToolTip(hint);
  return m;
}

QPushButton* Button(const char* name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

}  // namespace

TLoadLGR47DataFrm::TLoadLGR47DataFrm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("LoadLGR47DataFrm"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("加载LGR52测量数据..."));

  auto* source = new QGroupBox(QStringLiteral("LGR52源数据"), this);
  btn1 = Button("btn1", QStringLiteral("Open LGR52 Data(.txt)"), source);
  mmo1 = Memo("mmo1", QStringLiteral("双击选中并添加记录！"), source);
  auto* sl = new QVBoxLayout(source);
  sl->addWidget(btn1, 0, Qt::AlignLeft);
  sl->addWidget(mmo1, 1);

  auto* middle = new QWidget(this);
  btn3 = Button("btn3", QStringLiteral("选中源记录>>"), middle);
  btn4 = Button("btn4", QStringLiteral("清除目标记录"), middle);
  btn5 = Button("btn5", QStringLiteral("清除目标记录All"), middle);
  btn6 = Button("btn6", QStringLiteral("确定"), middle);
  btn7 = Button("btn7", QStringLiteral("取消"), middle);
  auto* ml = new QVBoxLayout(middle);
  ml->addStretch(1);
  for (QPushButton* b : {btn3, btn4, btn5}) ml->addWidget(b);
  ml->addSpacing(24);
  ml->addWidget(btn6);
  ml->addWidget(btn7);
  ml->addStretch(1);

  auto* target = new QGroupBox(QStringLiteral("目标数据"), this);
  btn2 = Button("btn2", QStringLiteral("Open LGR47 Data"), target);  // kept without an action
  mmo2 = Memo("mmo2", QStringLiteral("前6条记录有效！"), target);
  auto* tl = new QVBoxLayout(target);
  tl->addWidget(btn2, 0, Qt::AlignLeft);
  tl->addWidget(mmo2, 1);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(source, 1);
  layout->addWidget(middle);
  layout->addWidget(target, 1);
  FitFixedSizeWindow(*this, QSize(kWidth, kHeight));

  connect(btn1, &QPushButton::clicked, this, &TLoadLGR47DataFrm::btn1Click);
  connect(btn3, &QPushButton::clicked, this, &TLoadLGR47DataFrm::btn3Click);
  connect(btn4, &QPushButton::clicked, this, &TLoadLGR47DataFrm::btn4Click);
  connect(btn5, &QPushButton::clicked, this, &TLoadLGR47DataFrm::btn5Click);
  connect(btn6, &QPushButton::clicked, this, &QDialog::accept);
  connect(btn7, &QPushButton::clicked, this, &QDialog::reject);
  // The filters go on the viewports because mouse events arrive at a QPlainTextEdit's viewport,
  // not at the widget itself.
  mmo1->viewport()->installEventFilter(this);
  mmo2->viewport()->installEventFilter(this);
  // Any change to the right memo, an append or a removal, selects the line at its cursor again and
  // updates FTargetIndex.
  connect(mmo2, &QPlainTextEdit::textChanged, this, [this] { SelectLineAtCursor(mmo2, FTargetIndex); });
}

void TLoadLGR47DataFrm::showEvent(QShowEvent* event) {
  mmo1->clear();
  mmo2->clear();
  // Reset after the clears, because clearing mmo2 fires textChanged, which sets FTargetIndex to
  // the cursor's block, 0.
  FSourceIndex = FTargetIndex = -1;
  QDialog::showEvent(event);
}

bool TLoadLGR47DataFrm::LoadFile(const QString& path) {
  QFile f(path);
  // A file that cannot be opened or is larger than kMaxFileBytes returns false before mmo1 is
  // touched.
  if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileBytes) return false;
  const QByteArray bytes = f.readAll();
  // Exports are UTF-8 or plain ASCII; anything else is taken byte for byte.
  QString text = QString::fromUtf8(bytes);
  if (text.contains(QChar::ReplacementCharacter)) text = QString::fromLatin1(bytes);
  // Windows line ends become single newlines, so every line is one block.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  mmo1->setPlainText(text);
  // The old selection index would point into the previous text.
  FSourceIndex = -1;
  return true;
}

QStringList TLoadLGR47DataFrm::ChosenLines() const {
  const QString text = mmo2->toPlainText();
  // An empty memo gives no lines instead of one empty line, so the caller's isEmpty check stops
  // there.
  if (text.isEmpty()) return {};
  return text.split(QLatin1Char('\n'));
}

void TLoadLGR47DataFrm::btn1Click() {
  QFileDialog dlg(this, QString(), QString(), QStringLiteral("Text (*.txt);;All files (*)"));
  dlg.setObjectName(QStringLiteral("dlgOpenText"));
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setDefaultSuffix(QStringLiteral("txt"));
  // A cancelled dialog changes nothing, and the result of LoadFile is ignored, so an unreadable
  // file leaves the memo as it was.
  if (ExecModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  LoadFile(dlg.selectedFiles().first());
}

void TLoadLGR47DataFrm::btn3Click() {
  // A line must be selected; findBlockByNumber gives an invalid block when the index is past the
  // last line.
  if (mmo1->document()->isEmpty() || FSourceIndex < 0) return;
  const QTextBlock block = mmo1->document()->findBlockByNumber(FSourceIndex);
  if (!block.isValid()) return;
  mmo2->appendPlainText(block.text());
}

void TLoadLGR47DataFrm::btn4Click() {
  if (FTargetIndex < 0) return;
  QTextCursor c(mmo2->document()->findBlockByNumber(FTargetIndex));
  if (c.isNull()) return;
  c.select(QTextCursor::BlockUnderCursor);
  // The first line has no line end before it: take the one after it instead.
  if (FTargetIndex == 0) {
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    if (c.selectedText().isEmpty()) c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  }
  c.removeSelectedText();
  // Runs after the textChanged handler, so a second click removes nothing until a line is selected
  // again.
  FTargetIndex = -1;
}

void TLoadLGR47DataFrm::btn5Click() {
  mmo2->clear();
  FTargetIndex = -1;
}

// Selects the whole block under the memo's cursor and stores its number; a click on the third line
// stores 2.
void TLoadLGR47DataFrm::SelectLineAtCursor(QPlainTextEdit* memo, int& index) {
  QTextCursor c = memo->textCursor();
  index = c.blockNumber();
  c.movePosition(QTextCursor::StartOfBlock);
  c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  memo->setTextCursor(c);
}

bool TLoadLGR47DataFrm::eventFilter(QObject* watched, QEvent* event) {
  QPlainTextEdit* memo = watched == mmo1->viewport() ? mmo1 : watched == mmo2->viewport() ? mmo2 : nullptr;
  if (memo != nullptr) {
    if (event->type() == QEvent::MouseButtonRelease) {
      // Each memo keeps its own index: mmo1 uses FSourceIndex and mmo2 uses FTargetIndex.
      SelectLineAtCursor(memo, memo == mmo1 ? FSourceIndex : FTargetIndex);
    } else if (event->type() == QEvent::MouseButtonDblClick && memo == mmo1) {
      // A double click chooses the line under the mouse.
      const bool handled = QDialog::eventFilter(watched, event);
      SelectLineAtCursor(mmo1, FSourceIndex);
      btn3Click();
      return handled;
    }
  }
  return QDialog::eventFilter(watched, event);
}

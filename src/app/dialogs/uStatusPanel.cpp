/*
 * Two status bar widgets that ask for their design width but accept a smaller minimum, so the
 * bar's layout can shrink them. TStatusPanel paints its own text, cut with "…" to fit its contents
 * width, while text() keeps the whole string. TStatusBox only changes the size hints of whatever
 * layout it is given.
 */
#include "uStatusPanel.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace {

// The narrowest a panel becomes: room for a few characters and the "…".
constexpr int kMinimumCharacters = 4;

}  // namespace

TStatusPanel::TStatusPanel(const QString& text, int designWidth, QWidget* parent)
    : QLabel(text, parent), FDesignWidth(designWidth) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize TStatusPanel::sizeHint() const {
  const QSize text = QLabel::sizeHint();
  // A design width of 0 or less falls back to the text's width; the height is always the label's.
  return {FDesignWidth > 0 ? FDesignWidth : text.width(), text.height()};
}

QSize TStatusPanel::minimumSizeHint() const {
  const int chars = fontMetrics().averageCharWidth() * kMinimumCharacters;
  const QMargins m = contentsMargins();
  // Example: an average character of 7 px and no margins gives 28 px, so a 180 px panel may shrink
  // to 28. A panel designed narrower than that keeps its design width as its minimum.
  return {std::min(sizeHint().width(), chars + m.left() + m.right()), QLabel::minimumSizeHint().height()};
}

void TStatusPanel::paintEvent(QPaintEvent* event) {
  // QFrame's paint is called instead of QLabel's so the label never draws the full text under the
  // shortened one.
  QFrame::paintEvent(event);  // the frame and whatever a style sheet draws; the text follows
  QPainter painter(this);
  const QRect area = contentsRect();
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
  style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

TStatusBox::TStatusBox(int designWidth, QWidget* parent) : QWidget(parent), FDesignWidth(designWidth) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize TStatusBox::sizeHint() const {
  return {FDesignWidth, QWidget::sizeHint().height()};
}

QSize TStatusBox::minimumSizeHint() const {
  // The minimum is the layout's own minimum, but never more than the design width.
  return {std::min(FDesignWidth, QWidget::minimumSizeHint().width()), QWidget::minimumSizeHint().height()};
}

/*
 * Implements the chart's painted parts and its widget. TAxisCaptions paints two columns of axis
 * words beside the plotting rectangle. TStatsText lays out the subtitle's statistics in columns
 * measured in its font. TChartPlot turns mouse, wheel and key input into signals for its window
 * while navigation is on. SetLines must run before drawing or size hints, because Measure fills
 * the column starts and the width that both of them read. TBatch objects share the FBatches count
 * with resizeEvent, which holds back the replot while any batch is alive.
 */
#include "uChartPlot.h"

#include <algorithm>

namespace {

// Colours of the captions: °C red, %RH green, °F as its series; hPa blue; the words black.
QColor LeftColour(int item) {
  // The item is the word's index in the left column; indices 0 and 1 are the axis words, which
  // stay black.
  switch (item) {
    case 2:
      return QColor(255, 0, 0);
    case 3:
      return QColor(0, 128, 0);
    case 5:
      return QColor(43, 64, 107);
    default:
      return Qt::black;
  }
}

QColor RightColour(int item) {
  // Index 2 is the right column's unit, hPa; every other word is black.
  return item == 2 ? QColor(0, 0, 255) : QColor(Qt::black);
}

constexpr int kLeftX = 2;
constexpr int kRightFromEdge = 33;
constexpr int kBelowRectTop = 30;
constexpr int kUnitSpacing = 10;

}  // namespace

TAxisCaptions::TAxisCaptions(QCustomPlot* plot, QCPAxisRect* rect) : QCPLayerable(plot), FRect(rect) {
  FFont.setBold(true);
}

void TAxisCaptions::SetTexts(const QStringList& left, const QStringList& right) {
  FLeft = left;
  FRight = right;
}

void TAxisCaptions::applyDefaultAntialiasingHint(QCPPainter* painter) const {
  // The captions are always drawn without antialiasing, whatever the plot's own hint is.
  painter->setAntialiasing(false);
}

void TAxisCaptions::draw(QCPPainter* painter) {
  const QRect viewport = mParentPlot->viewport();
  painter->setFont(FFont);
  const QFontMetrics fm(FFont);
  auto column = [&](const QStringList& words, int x, QColor (*colour)(int)) {
    int y = FRect->top() + kBelowRectTop;
    for (int i = 0; i < words.size(); ++i) {
      const QRect r = fm.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, words[i]);
      painter->setPen(colour(i));
      painter->drawText(QRect(x, y, r.width() + 2, r.height()), Qt::AlignLeft | Qt::AlignTop, words[i]);
      y += r.height() + (i == 0 ? 0 : kUnitSpacing);
    }
  };
  column(FLeft, viewport.left() + kLeftX, LeftColour);
  int widest = 0;
  for (const QString& w : FRight) widest = std::max(widest, fm.horizontalAdvance(w));
  // The right column keeps its distance from the edge unless its widest word would be cut.
  const int right = viewport.left() + viewport.width() - std::max(kRightFromEdge, widest + 2);
  column(FRight, right, RightColour);
}

TStatsText::TStatsText(QCustomPlot* plot, const QFont& font) : QCPTextElement(plot, QString(), font) {}

void TStatsText::SetLines(const QString& summary, const std::vector<TRow>& rows, const QString& joined) {
  FSummary = summary;
  FRows = rows;
  // Measure must follow the new rows, because draw and the size hints read FLeft and FTextWidth.
  setText(joined);
  Measure();
}

void TStatsText::Clear() {
  SetLines(QString(), {}, QString());
}

int TStatsText::FieldWidth(std::size_t row, int k) const {
  return QFontMetrics(mFont).horizontalAdvance(FRows[row][static_cast<std::size_t>(k)]);
}

void TStatsText::Measure() {
  const QFontMetrics fm(mFont);
  FLeft.fill(0);
  int x = 0;
  // Each column starts after the widest field of every column before it. With names up to 60
  // pixels and maxima up to 50, the starts are 0, 60 and 110.
  for (std::size_t k = 0; k < 4; ++k) {
    FLeft[k] = x;
    int widest = 0;
    for (const TRow& r : FRows) widest = std::max(widest, fm.horizontalAdvance(r[k]));
    x += widest;
  }
  // The text is as wide as the longer of the summary and the row of columns.
  FTextWidth = std::max(fm.horizontalAdvance(FSummary), x);
}

void TStatsText::draw(QCPPainter* painter) {
  painter->setFont(mFont);
  painter->setPen(QPen(mTextColor));
  const QFontMetrics fm(mFont);
  const int line = fm.lineSpacing();
  const QRect area = mRect;
  int y = area.top();
  // The summary's rectangle is widened to the measured width, so a narrow layout does not cut it.
  painter->drawText(QRect(area.left(), y, std::max(area.width(), FTextWidth), line), Qt::AlignLeft | Qt::AlignTop,
                    FSummary);
  for (const TRow& r : FRows) {
    y += line;
    for (std::size_t k = 0; k < 4; ++k)
      painter->drawText(QRect(area.left() + FLeft[k], y, fm.horizontalAdvance(r[k]) + 1, line),
                        Qt::AlignLeft | Qt::AlignTop, r[k]);
  }
}

QSize TStatsText::minimumOuterSizeHint() const {
  const QFontMetrics fm(mFont);
  // An empty subtitle asks for no height; otherwise it asks for the summary line plus one line per
  // row.
  const int lines = FSummary.isEmpty() && FRows.empty() ? 0 : 1 + static_cast<int>(FRows.size());
  return QSize(FTextWidth + mMargins.left() + mMargins.right(),
               lines * fm.lineSpacing() + mMargins.top() + mMargins.bottom());
}

QSize TStatsText::maximumOuterSizeHint() const {
  // The subtitle may stretch sideways but keeps exactly the height of its lines.
  return QSize(QWIDGETSIZE_MAX, minimumOuterSizeHint().height());
}

void TChartPlot::SetNavigation(bool on) {
  FNavigation = on;
  // Strong focus lets the chart take the arrow keys while navigating; the pan in progress is
  // dropped on any change.
  setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
  FPanFrom.reset();
}

void TChartPlot::mousePressEvent(QMouseEvent* event) {
  // The middle button's x becomes the pan's origin and is not passed on to QCustomPlot.
  if (FNavigation && event->button() == Qt::MiddleButton) {
    FPanFrom = event->position().toPoint().x();
    event->accept();
    return;
  }
  // The right button is swallowed here, so it never starts the selection rectangle.
  if (event->button() == Qt::RightButton) {
    emit RightButtonPressed();
    event->accept();
    return;
  }
  QCustomPlot::mousePressEvent(event);
}

void TChartPlot::mouseMoveEvent(QMouseEvent* event) {
  if (FPanFrom && (event->buttons() & Qt::MiddleButton)) {
    const int x = event->position().toPoint().x();
    // Each move reports only the distance since the last position, then moves the origin there, so
    // the steps add up to the whole drag.
    emit PannedBy(x - *FPanFrom);
    FPanFrom = x;
  }
  QCustomPlot::mouseMoveEvent(event);
  // The move is reported on every event, with or without a button held, after QCustomPlot has
  // handled it.
  emit MouseMoved(event->position().toPoint());
}

void TChartPlot::enterEvent(QEnterEvent* event) {
  QCustomPlot::enterEvent(event);
  emit MouseEnteredOrLeft();
}

void TChartPlot::leaveEvent(QEvent* event) {
  QCustomPlot::leaveEvent(event);
  emit MouseEnteredOrLeft();
}

void TChartPlot::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) FPanFrom.reset();
  QCustomPlot::mouseReleaseEvent(event);
}

void TChartPlot::wheelEvent(QWheelEvent* event) {
  // While not navigating, the event is ignored, so the wheel passes on to the parent, such as a
  // scroll area.
  if (!FNavigation) {
    event->ignore();
    return;
  }
  // One notch of an ordinary wheel is 120; touch pads send smaller steps.
  const QPoint d = event->angleDelta();
  // A vertical delta of 240 gives 2 steps, and -60 gives -0.5. A purely horizontal wheel uses x
  // instead and always counts as a pan.
  const double steps = (d.y() != 0 ? d.y() : d.x()) / 120.0;
  if (steps != 0)
    emit WheelTurned(event->position().toPoint(), steps, (event->modifiers() & Qt::ShiftModifier) || d.y() == 0);
  event->accept();
}

void TChartPlot::keyPressEvent(QKeyEvent* event) {
  if (!FNavigation) {
    // Keys reach the base class only while not navigating; otherwise every key goes to the window
    // as KeyPressed.
    QCustomPlot::keyPressEvent(event);
    return;
  }
  emit KeyPressed(event->key());
  event->accept();
}

void TChartPlot::resizeEvent(QResizeEvent* event) {
  // With no batch alive, the base class resizes and replots as usual.
  if (FBatches == 0) {
    QCustomPlot::resizeEvent(event);
    return;
  }
  // The size is taken now; the batch's end draws the chart at it.
  setViewport(rect());
}

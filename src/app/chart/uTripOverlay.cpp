/*
 * Paints the trip overlay over one axis rect: translucent bands across the full height for each
 * key range, then a dashed horizontal line for each limit. Set replaces both lists. draw maps band
 * keys through the bottom axis and line values through the left or right axis, and skips whatever
 * falls outside the rect.
 */
#include "uTripOverlay.h"

TTripOverlay::TTripOverlay(QCustomPlot* plot, QCPAxisRect* rect) : QCPLayerable(plot), FRect(rect) {}

void TTripOverlay::Set(std::vector<std::pair<double, double>> bands, std::vector<TLine> lines) {
  FBands = std::move(bands);
  FLines = std::move(lines);
}

void TTripOverlay::applyDefaultAntialiasingHint(QCPPainter* painter) const {
  painter->setAntialiasing(false);
}

QRect TTripOverlay::clipRect() const {
  return FRect->rect();
}

void TTripOverlay::draw(QCPPainter* painter) {
  const QRect area = FRect->rect();
  QCPAxis* keys = FRect->axis(QCPAxis::atBottom);
  painter->setPen(Qt::NoPen);
  painter->setBrush(QColor(255, 160, 160, 70));
  for (const auto& [from, to] : FBands) {
    const double x1 = keys->coordToPixel(from), x2 = keys->coordToPixel(to);
    if (x2 < area.left() || x1 > area.right()) continue;
    // A band narrower than one pixel, or one whose end maps left of its start, is widened to a
    // pixel so it still shows.
    painter->drawRect(QRectF(QPointF(x1, area.top()), QPointF(std::max(x2, x1 + 1), area.bottom())));
  }
  for (const TLine& l : FLines) {
    QCPAxis* axis = FRect->axis(l.RightAxis ? QCPAxis::atRight : QCPAxis::atLeft);
    const double y = axis->coordToPixel(l.Value);
    if (y < area.top() || y > area.bottom()) continue;
    painter->setPen(QPen(l.Colour, 1.5, Qt::DashLine));
    painter->drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
  }
}

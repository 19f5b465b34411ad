#pragma once

#include <qcustomplot.h>

#include <QStringList>

/// The captions of the two vertical axes, painted on the chart after everything else (so they are
/// part of every paint, print and picture of the chart).
///
/// The left column starts at x 2, the right one at the chart's width - 33 (further left when its
/// widest word would be cut by the edge); both at the top of the plotting rectangle + 30. The first
/// two words of a column stand together, the units follow spaced by 10 pixels.
class TAxisCaptions : public QCPLayerable {
  Q_OBJECT

 public:
  /// Captions over plot, placed by rect.
  TAxisCaptions(QCustomPlot* plot, QCPAxisRect* rect);
  /// The words of the two columns (empty lists paint nothing).
  void SetTexts(const QStringList& left, const QStringList& right);
  /// The font the captions are painted in (bold).
  void SetFont(const QFont& font) { FFont = font; }
  /// The left column's words.
  const QStringList& LeftTexts() const { return FLeft; }
  /// The right column's words.
  const QStringList& RightTexts() const { return FRight; }

 protected:
  void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
  void draw(QCPPainter* painter) override;

 private:
  QCPAxisRect* FRect;
  QStringList FLeft, FRight;
  QFont FFont;
};

/// The chart widget: QCustomPlot that reports the right button, the mouse's moves for the value
/// cursor and the mouse entering and leaving it.
class TChartPlot : public QCustomPlot {
  Q_OBJECT

 public:
  using QCustomPlot::QCustomPlot;

 signals:
  /// The right mouse button was pressed (it does not start a zoom rectangle).
  void RightButtonPressed();
  /// The mouse moved to pos (widget pixels), with or without a button held.
  void MouseMoved(const QPoint& pos);
  /// The mouse entered or left the chart.
  void MouseEnteredOrLeft();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

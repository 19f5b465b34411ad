#pragma once

#include <QColor>
#include <utility>
#include <vector>

#include "qcustomplot.h"

/// What a trip analysis adds to the chart: the excursions shaded across the plotting rectangle
/// and each alarm limit as a dashed line in its quantity's colour. It is painted on the grid's
/// layer, under the series.
class TTripOverlay : public QCPLayerable {
 public:
  /// A limit line: its value on the left axis or the right (pressure) one, and its colour.
  struct TLine {
    double Value = 0;
    bool RightAxis = false;
    QColor Colour;
  };

  /// An empty overlay over rect of plot.
  TTripOverlay(QCustomPlot* plot, QCPAxisRect* rect);

  /// Sets the shaded key ranges (shown-record keys) and the limit lines; nothing is drawn for empty ones.
  void Set(std::vector<std::pair<double, double>> bands, std::vector<TLine> lines);
  /// Number of shaded ranges.
  std::size_t BandCount() const { return FBands.size(); }
  /// Number of limit lines.
  std::size_t LineCount() const { return FLines.size(); }

 protected:
  void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
  void draw(QCPPainter* painter) override;
  QRect clipRect() const override;

 private:
  QCPAxisRect* FRect;
  std::vector<std::pair<double, double>> FBands;
  std::vector<TLine> FLines;
};

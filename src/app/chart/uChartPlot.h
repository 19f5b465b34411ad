#pragma once

#include <qcustomplot.h>

#include <QStringList>
#include <array>
#include <optional>
#include <vector>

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

/// The chart's subtitle: the summary line, then the statistics lines with their fields (name,
/// maximum, minimum, average) in columns. Each column starts where the widest field before it
/// ends, as measured in the font it is drawn in: the fields are padded with blanks for a
/// fixed-pitch face, but a sign such as ℃ may come from a fallback font of another width, and
/// the columns must stay in line in every language. text() is the whole subtitle as one text.
class TStatsText : public QCPTextElement {
  Q_OBJECT

 public:
  /// The four fields of a statistics line.
  using TRow = std::array<QString, 4>;

  /// An empty subtitle of plot in font.
  TStatsText(QCustomPlot* plot, const QFont& font);
  /// The summary line and the statistics lines; joined is the whole text (text()).
  void SetLines(const QString& summary, const std::vector<TRow>& rows, const QString& joined);
  /// Nothing shown.
  void Clear();
  /// Where column k (0..3) starts, in pixels from the left edge of the text.
  int ColumnLeft(int k) const { return FLeft[static_cast<std::size_t>(k)]; }
  /// The measured width of field k of a row, in pixels.
  int FieldWidth(std::size_t row, int k) const;
  /// The statistics lines shown.
  const std::vector<TRow>& Rows() const { return FRows; }

 protected:
  void draw(QCPPainter* painter) override;
  QSize minimumOuterSizeHint() const override;
  QSize maximumOuterSizeHint() const override;

 private:
  void Measure();

  QString FSummary;
  std::vector<TRow> FRows;
  std::array<int, 4> FLeft{};
  int FTextWidth = 0;
};

/// The chart widget: QCustomPlot that reports the right button, the mouse's moves for the value
/// cursor and the mouse entering and leaving it.
class TChartPlot : public QCustomPlot {
  Q_OBJECT

 public:
  using QCustomPlot::QCustomPlot;

  /// Whether the wheel, the middle button and the keys are given to the window (WheelTurned,
  /// PannedBy, KeyPressed) instead of doing nothing.
  void SetNavigation(bool on);
  /// Whether the wheel, the middle button and the keys navigate.
  bool Navigation() const { return FNavigation; }

  /// While one lives, a resize of the chart only takes the new size and the chart is replotted
  /// once when the last one ends: a window that changes the data, the captions and the strips
  /// around the chart in one go draws its records once and not at each step of its layout.
  class TBatch {
   public:
    /// Starts holding the replots of plot.
    explicit TBatch(TChartPlot& plot) : FPlot(plot) { ++FPlot.FBatches; }
    /// Replots the chart when it is the last batch.
    ~TBatch() {
      if (--FPlot.FBatches == 0) FPlot.replot();
    }
    TBatch(const TBatch&) = delete;
    TBatch& operator=(const TBatch&) = delete;

   private:
    TChartPlot& FPlot;
  };

 signals:
  /// The wheel turned by steps (positive away from the user) at pos; pan when Shift is held.
  void WheelTurned(const QPoint& pos, double steps, bool pan);
  /// The middle button dragged the view by dx pixels.
  void PannedBy(int dx);
  /// A key was pressed on the chart while navigating.
  void KeyPressed(int key);
  /// The right mouse button was pressed (it does not start a zoom rectangle).
  void RightButtonPressed();
  /// The mouse moved to pos (widget pixels), with or without a button held.
  void MouseMoved(const QPoint& pos);
  /// The mouse entered or left the chart.
  void MouseEnteredOrLeft();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool FNavigation = false;
  int FBatches = 0;             // TBatch objects alive
  std::optional<int> FPanFrom;  // the x of the middle button's last position while it pans
};

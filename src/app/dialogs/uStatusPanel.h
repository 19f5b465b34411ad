#pragma once

#include <QLabel>

/// A panel of the status bar: a label of its design width that gives way when the window is
/// narrower (large fonts, a scale factor, a small screen) instead of overlapping its neighbours,
/// and then shows its text cut with "…"; `text()` stays the whole text.
class TStatusPanel : public QLabel {
  Q_OBJECT

 public:
  /// A panel of designWidth pixels (0: as wide as its text) showing text.
  TStatusPanel(const QString& text, int designWidth, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int FDesignWidth;
};

/// A status bar panel that holds other widgets (an image and a label): its design width while the
/// window has room, narrower when it has not.
class TStatusBox : public QWidget {
  Q_OBJECT

 public:
  /// An empty box of designWidth pixels; give it a layout.
  TStatusBox(int designWidth, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  int FDesignWidth;
};

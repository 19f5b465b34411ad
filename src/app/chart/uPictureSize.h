#pragma once

#include <QDialog>
#include <QSize>

class QRadioButton;
class QSpinBox;
class TAppServices;

/// Asks the size of a saved chart picture: the chart's size on screen, or one the user types.
class TPictureSizeFrm : public QDialog {
  Q_OBJECT

 public:
  /// The dialog for a chart shown at windowSize; chosen is the size typed last time (empty: none,
  /// the window's size is offered).
  TPictureSizeFrm(const TAppServices& services, QSize windowSize, QSize chosen, QWidget* parent = nullptr);

  /// The size the picture gets: the window's, or the one typed.
  QSize PictureSize() const;
  /// Whether the user typed a size (kept for the next time).
  bool SizeChosen() const;

  QRadioButton *rbWindowSize = nullptr, *rbChosenSize = nullptr;
  QSpinBox *spnWidth = nullptr, *spnHeight = nullptr;

 private:
  QSize FWindowSize;
};

#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TAppServices;

/// The about box: a picture across the top, the product, version, copyright and comments.
class TAboutBoxFrm : public QDialog {
  Q_OBJECT

 public:
  /// Fills the labels from the language table and the captions from the language in effect.
  explicit TAboutBoxFrm(const TAppServices& services, QWidget* parent = nullptr);

  QLabel* lblProduct = nullptr;    ///< `sys`/`KQBrand`
  QLabel* lblVersion = nullptr;    ///< the program's four-part version
  QLabel* lblCopyright = nullptr;  ///< `sys`/`KQCopyright`
  QLabel* lblComments = nullptr;   ///< `sys`/`KQComments`, wrapped
  QPushButton* OKButton = nullptr;
};

#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

/// The reference data picker of fast calibration: the standard instrument's exported text on the
/// left, the chosen lines (one per calibration group, in order) on the right.
class TLoadLGR47DataFrm : public QDialog {
  Q_OBJECT

 public:
  /// An empty picker.
  explicit TLoadLGR47DataFrm(QWidget* parent = nullptr);

  /// Loads the lines of a text file into the left memo; false (memo unchanged) when it cannot be read.
  bool LoadFile(const QString& path);
  /// The lines of the right memo.
  QStringList ChosenLines() const;

  QPlainTextEdit* mmo1;  ///< the standard instrument's lines
  QPlainTextEdit* mmo2;  ///< the chosen lines
  QPushButton *btn1, *btn2, *btn3, *btn4, *btn5, *btn6, *btn7;

  void btn1Click();
  void btn3Click();
  void btn4Click();
  void btn5Click();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SelectLineAtCursor(QPlainTextEdit* memo, int& index);

  int FSourceIndex = -1;  // last line chosen in mmo1
  int FTargetIndex = -1;  // last line chosen in mmo2
};

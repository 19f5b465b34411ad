#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

/// The program's one message window: a modal message box with OK or OK and Cancel, and the
/// shared non-modal hint window of long operations, which the user cannot close.
class TMessageHintFrm : public QDialog {
  Q_OBJECT

 public:
  /// A window with the captions of the language in effect; parent only centres it.
  explicit TMessageHintFrm(QWidget* parent = nullptr);

  /// Shows text in the memo.
  void SetHintText(const QString& text);
  /// The text shown.
  const QString& HintText() const { return FHintText; }
  /// Whether a close request (close box, Escape) is granted.
  bool AllowClose = true;

  QPushButton* btn1 = nullptr;             ///< OK, result 1
  QPushButton* btn2 = nullptr;             ///< Cancel, result 2
  QPlainTextEdit* mmo1 = nullptr;          ///< the text
  QProgressBar* cxProgressBar1 = nullptr;  ///< progress of long operations, hidden by default

  /// Places the buttons from the window's outer width: one centred, two side by side from the middle.
  void PlaceButtons();

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QString FHintText;
};

/// Modal message with OK, or OK and Cancel: 1 when OK was pressed, 2 for Cancel or the close box.
int ShowMessageHint(const QString& text, bool withCancel);

/// Shows text in the shared hint window (no progress bar, no Cancel); an empty text keeps the old one.
void ShowStatusHint(const QString& text);

/// Shows text and, unless position is -1, the progress bar at position in the shared hint window.
void ShowProgressHint(const QString& text, int position);

/// Sets the range of the hint window's progress bar (0 .. maximum) and its position to 0.
void SetProgressHintMaximum(int maximum);

/// Closes the shared hint window, if there is one.
void CloseProgressHint();

/// Sets the language of the hint window's captions (set by the main window; 0 for none).
void SetHintLanguage(int langCode);

/// The shared hint window, or null before its first use.
TMessageHintFrm* HintWindow();

/// Frees the shared hint window (at the end of the program).
void FreeHintWindow();

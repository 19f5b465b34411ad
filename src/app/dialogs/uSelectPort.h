#pragma once

#include <QDialog>
#include <QStringList>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

/// The port choice shown when several bridges are attached: a list to pick from (typing is not
/// possible), OK and Cancel.
class TSelectPortFrm : public QDialog {
  Q_OBJECT

 public:
  /// The dialog in the language langCode, centred on parent.
  explicit TSelectPortFrm(int langCode, QWidget* parent = nullptr);

  QLabel* lbl1 = nullptr;       ///< "Please Select CommPort:"
  QComboBox* cbb1 = nullptr;    ///< the ports, in device order
  QPushButton* btn1 = nullptr;  ///< OK
  QPushButton* btn2 = nullptr;  ///< Cancel

  /// Lists ports (nothing selected) and lets the user choose; nullopt when cancelled.
  std::optional<QString> Choose(const QStringList& ports);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  int FLangCode;
};

#pragma once

#include <QIcon>
#include <QObject>
#include <memory>
#include <vector>

class QFileDialog;
class QPrintDialog;
class QPrinter;

/// The shared non-visual parts of several commands: the open and save dialogs (one object each,
/// so a setting made by one command stays for the next), the print dialog and the command images.
class TDMFrm : public QObject {
  Q_OBJECT

 public:
  /// Creates the dialogs and loads the command images.
  explicit TDMFrm(QObject* parent = nullptr);
  ~TDMFrm() override;

  /// The open dialog: "Log File|*.log", default extension "log".
  QFileDialog* dlgOpen1() const { return FOpen.get(); }
  /// The save dialog; each command sets its filter, extension and folder before use.
  QFileDialog* dlgSave1() const { return FSave.get(); }
  /// The printer the print dialog and printing use (made on first use).
  QPrinter* Printer();
  /// The print dialog with default settings (made on first use).
  QPrintDialog* dlgPnt1();
  /// The 23 command images.
  const std::vector<QIcon>& cxILValid() const { return FImages; }

 private:
  std::unique_ptr<QFileDialog> FOpen;
  std::unique_ptr<QFileDialog> FSave;
  std::unique_ptr<QPrinter> FPrinter;
  std::unique_ptr<QPrintDialog> FPrint;
  std::vector<QIcon> FImages;
};

/// The program's data module (null before it is made and after it is freed).
TDMFrm* DMFrm();

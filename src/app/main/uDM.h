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
  /// Loads the command images; the dialogs are made when first used.
  explicit TDMFrm(QObject* parent = nullptr);
  ~TDMFrm() override;

  /// The open dialog: "Log File|*.log", default extension "log" (made on first use).
  QFileDialog* dlgOpen1();
  /// The save dialog; each command sets its filter, extension and folder before use (made on
  /// first use).
  QFileDialog* dlgSave1();
  /// The printer the print dialog and printing use (made on first use).
  QPrinter* Printer();
  /// The print dialog with default settings (made on first use).
  QPrintDialog* dlgPnt1();
  /// The 23 command images.
  const std::vector<QIcon>& cxILValid() const { return FImages; }

 private:
  // A file dialog watches the folder it shows, even while hidden: in a folder of many files that
  // costs seconds of processor time and megabytes each time a file there changes. So the
  // dialogs are made when first used and watch only while they are shown.
  static void WatchOnlyWhileShown(QFileDialog& dlg);

  std::unique_ptr<QFileDialog> FOpen;
  std::unique_ptr<QFileDialog> FSave;
  std::unique_ptr<QPrinter> FPrinter;
  std::unique_ptr<QPrintDialog> FPrint;
  std::vector<QIcon> FImages;
};

/// The program's data module (null before it is made and after it is freed).
TDMFrm* DMFrm();

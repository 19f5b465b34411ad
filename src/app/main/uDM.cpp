#include "uDM.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPrintDialog>
#include <QPrinter>

#include "uCommandImages.h"

namespace {

TDMFrm* gDM = nullptr;

// Switches a file dialog's folder watching on while the dialog is shown and off when it hides.
class TShowWatcher : public QObject {
 public:
  TShowWatcher(QFileSystemModel* model, QObject* parent) : QObject(parent), FModel(model) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) FModel->setOption(QFileSystemModel::DontWatchForChanges, false);
    if (event->type() == QEvent::Hide) FModel->setOption(QFileSystemModel::DontWatchForChanges, true);
    return QObject::eventFilter(watched, event);
  }

 private:
  QFileSystemModel* FModel;
};

}  // namespace

TDMFrm::TDMFrm(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("DMFrm"));
  for (int i = 0; i < kCommandImageCount; ++i) FImages.push_back(CommandImage(i));
  gDM = this;
}

void TDMFrm::WatchOnlyWhileShown(QFileDialog& dlg) {
  // Qt's own dialogs: the same on every desktop, and tests can fill them in.
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  // The name chosen stays the name given: a link is judged by the writer's link rule, not replaced
  // by the file it names (which would bypass that rule).
  dlg.setOption(QFileDialog::DontResolveSymlinks, true);
  auto* model = dlg.findChild<QFileSystemModel*>();
  if (model == nullptr) return;
  model->setOption(QFileSystemModel::DontWatchForChanges, true);
  auto* filter = new TShowWatcher(model, &dlg);
  dlg.installEventFilter(filter);
}

QFileDialog* TDMFrm::dlgOpen1() {
  if (!FOpen) {
    FOpen = std::make_unique<QFileDialog>();
    FOpen->setObjectName(QStringLiteral("dlgOpen1"));
    WatchOnlyWhileShown(*FOpen);
    FOpen->setAcceptMode(QFileDialog::AcceptOpen);
    FOpen->setFileMode(QFileDialog::ExistingFile);
    FOpen->setNameFilter(QStringLiteral("Log File (*.log)"));
    FOpen->setDefaultSuffix(QStringLiteral("log"));
  }
  return FOpen.get();
}

QFileDialog* TDMFrm::dlgSave1() {
  if (!FSave) {
    FSave = std::make_unique<QFileDialog>();
    FSave->setObjectName(QStringLiteral("dlgSave1"));
    WatchOnlyWhileShown(*FSave);
    FSave->setAcceptMode(QFileDialog::AcceptSave);
    FSave->setFileMode(QFileDialog::AnyFile);
  }
  return FSave.get();
}

TDMFrm::~TDMFrm() {
  if (gDM == this) gDM = nullptr;
}

QPrinter* TDMFrm::Printer() {
  if (!FPrinter) FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return FPrinter.get();
}

QPrintDialog* TDMFrm::dlgPnt1() {
  if (!FPrint) {
    FPrint = std::make_unique<QPrintDialog>(Printer());
    FPrint->setObjectName(QStringLiteral("dlgPnt1"));
  }
  return FPrint.get();
}

TDMFrm* DMFrm() {
  return gDM;
}

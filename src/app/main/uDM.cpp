#include "uDM.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

#include "uCommandImages.h"

namespace {

TDMFrm* gDM = nullptr;

}  // namespace

TDMFrm::TDMFrm(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("DMFrm"));
  // Qt's own dialogs: the same on every desktop, and tests can fill them in.
  FOpen = std::make_unique<QFileDialog>();
  FOpen->setObjectName(QStringLiteral("dlgOpen1"));
  FOpen->setOption(QFileDialog::DontUseNativeDialog, true);
  FOpen->setAcceptMode(QFileDialog::AcceptOpen);
  FOpen->setFileMode(QFileDialog::ExistingFile);
  FOpen->setNameFilter(QStringLiteral("Log File (*.log)"));
  FOpen->setDefaultSuffix(QStringLiteral("log"));
  FSave = std::make_unique<QFileDialog>();
  FSave->setObjectName(QStringLiteral("dlgSave1"));
  FSave->setOption(QFileDialog::DontUseNativeDialog, true);
  FSave->setAcceptMode(QFileDialog::AcceptSave);
  FSave->setFileMode(QFileDialog::AnyFile);
  for (int i = 0; i < kCommandImageCount; ++i) FImages.push_back(CommandImage(i));
  gDM = this;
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

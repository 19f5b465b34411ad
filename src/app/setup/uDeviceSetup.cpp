#include "uDeviceSetup.h"

#include "uComSession.h"

TDeviceSetupFrm::TDeviceSetupFrm(TComSession& session, QWidget* parent) : QDialog(parent), FSession(session) {
  setObjectName(QStringLiteral("DeviceSetupFrm"));
  setWindowTitle(QStringLiteral("DeviceSetupFrm"));
  resize(792, 463);
  FSession.AttachSetupForm(this);
}

TDeviceSetupFrm::~TDeviceSetupFrm() {
  FSession.DetachSetupForm(this);
}

void TDeviceSetupFrm::ShowDeviceInfo(const TDeviceInfo& info) {
  FUserName = QString::fromStdString(info.UserName);
}

void TDeviceSetupFrm::ShowOffsets(const TDeviceOffsets&) {}

void TDeviceSetupFrm::PressButton(TSetupButton button) {
  switch (button) {
    case TSetupButton::Read:
      FSession.DoReadInfo();
      break;
    case TSetupButton::WriteTime:
      FSession.DoSyncTime();
      break;
    case TSetupButton::Restore:
      FSession.DoRestoreFactory();
      break;
    case TSetupButton::WriteInfo:
      break;
  }
}

void TDeviceSetupFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  PressButton(TSetupButton::Read);
}

void TDeviceSetupFrm::done(int result) {
  FSession.DetachSetupForm(this);
  QDialog::done(result);
}

#pragma once

#include <QDialog>

#include "uSessionView.h"

class TComSession;

/// The device setup dialog: it attaches itself to the session while it is open and reads the
/// device information each time it is shown.
class TDeviceSetupFrm : public QDialog, public TSetupForm {
  Q_OBJECT

 public:
  /// The dialog working on session (not owned).
  explicit TDeviceSetupFrm(TComSession& session, QWidget* parent = nullptr);
  ~TDeviceSetupFrm() override;

  void ShowDeviceInfo(const TDeviceInfo& info) override;
  void ShowOffsets(const TDeviceOffsets& offsets) override;
  QString NewPasswordText() const override { return {}; }
  QString UserNameText() const override { return FUserName; }
  void CopyModelToUserName() override {}
  void PressButton(TSetupButton button) override;
  void CloseForm() override { reject(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  TComSession& FSession;
  QString FUserName;
};

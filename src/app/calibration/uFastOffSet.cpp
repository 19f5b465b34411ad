#include "uFastOffSet.h"

#include "uComSession.h"

TfastOffsetFrm::TfastOffsetFrm(TComSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), FSession(session) {
  setObjectName(QStringLiteral("fastOffsetFrm"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Fast Calibration"));
  FSession.AttachCalibForm(this);
}

TfastOffsetFrm::~TfastOffsetFrm() {
  FSession.DetachCalibForm(this);
}

void TfastOffsetFrm::ShowMfrOffsets(const TDeviceOffsets&) {}

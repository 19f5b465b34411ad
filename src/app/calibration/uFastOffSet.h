#pragma once

#include <QWidget>

#include "uSessionView.h"

class TComSession;

/// The fast calibration window: non-modal, on top, freed when closed; attached to the session
/// while it is open.
class TfastOffsetFrm : public QWidget, public TCalibForm {
  Q_OBJECT

 public:
  /// The window working on session (not owned).
  explicit TfastOffsetFrm(TComSession& session, QWidget* parent = nullptr);
  ~TfastOffsetFrm() override;

  void ShowMfrOffsets(const TDeviceOffsets& offsets) override;

 private:
  TComSession& FSession;
};

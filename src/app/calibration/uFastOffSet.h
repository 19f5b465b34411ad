#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "uAnalyRec.h"
#include "uDeviceValues.h"

class QButtonGroup;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TAppServices;
class TComSession;
class TRecordSetStore;

/// The fast calibration window: up to six moments with the standard instrument's readings, the
/// logger's records of those minutes, the deviations judged against the pass limits, and the
/// one-key write of a group's (or custom) deviations as the logger's manufacturer offsets.
///
/// Not modal, on top, freed when closed; attached to the session while it exists, so the
/// session fills its offset fields after a read. The deviation, rounding and judgement are the
/// core's (uCalibDeviation); the window only shows them.
class TfastOffsetFrm : public QWidget {
  Q_OBJECT

 public:
  /// The window working on session, reading the logger's records from the store's set on
  /// display (none of them owned).
  TfastOffsetFrm(const TAppServices& services, TComSession& session, const TRecordSetStore& store,
                 QWidget* parent = nullptr);
  ~TfastOffsetFrm() override;

  /// Fills the manufacturer offset fields from a read-offsets reply.
  void ShowMfrOffsets(const TDeviceOffsets& offsets);

  /// Controls of one calibration group.
  struct TGroup {
    QGroupBox* Box;
    QDateTimeEdit* dtpStdTime;
    QLineEdit *edtStdT, *edtStdRH, *edtStdHpa;     ///< standard values (Tag 10)
    QLineEdit *edtTestT, *edtTestRh, *edtTesthPa;  ///< the logger's values
    QLineEdit *edtPCT, *edtPCRh, *edtPCHPa;        ///< deviations
    QLabel *lblT, *lblRh, *lblpha;                 ///< judgements
  };
  std::array<TGroup, 6> Groups;
  QGroupBox *grp7, *grp8;
  QLineEdit *edtMinT, *edtMaxT, *edtMinRh, *edtMaxRH, *edtMinHpc, *edtmaxHpc;
  QPushButton *btnPara, *btn2, *btn1;
  QGroupBox* rg1;
  QButtonGroup* rg1Items;  ///< ids 0..5 for the groups, 6 for custom
  QLineEdit *edtPCT, *edtPCRH, *edtPCHPa;
  QLineEdit *_edtTOffset, *_edtHOffset, *_edtPOffset;
  QPushButton *Button1, *calcPc, *oneKeyoffset, *BitBtn1, *btnclose;
  QLabel* StatusBar1;

  void btnParaClick();
  void btn2Click();
  void btn1Click();
  void calcPcClick();
  void oneKeyoffsetClick();
  void BitBtn1Click();
  void Button1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildGroups();
  void BuildSettings();
  void BuildBottomRow();
  void FormShow();
  bool AskMfrPassword();
  QLineEdit* MakeEdit(const char* name, bool deviation);
  double Number(const QLineEdit* e) const;
  QString Tenth(double v) const;

  const TAppServices& FServices;
  TComSession& FSession;
  const TRecordSetStore& FStore;
  bool FPlaced = false;  // centred on the main window at the first show
};

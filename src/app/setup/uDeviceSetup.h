#pragma once

#include <QDialog>
#include <functional>

#include "uDeviceValues.h"
#include "uSetupFields.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class QToolButton;
class QWidget;
class TAppServices;
class TComSession;

/// The device setup dialog: the logger's identity, logging parameters, alarm thresholds and clock
/// (first page), a password page that is never shown, and the offsets page with the manufacturer
/// offsets and the factory setup sequence in manufacturer mode.
///
/// The dialog never touches the port: its buttons ask their questions and call the session, and
/// it shows what the session's signals report while it is open (the session knows it is open).
class TDeviceSetupFrm : public QDialog {
  Q_OBJECT

 public:
  /// The dialog working on session (not owned); the manufacturer controls show in manufacturer mode.
  TDeviceSetupFrm(const TAppServices& services, TComSession& session, QWidget* parent = nullptr);
  ~TDeviceSetupFrm() override;

  /// Fills the form from a device-information reply.
  void ShowDeviceInfo(const TDeviceInfo& info);
  /// Fills the reading and offset fields from a read-offsets reply.
  void ShowOffsets(const TDeviceOffsets& offsets);

  /// The fields of the first page as the Write Info checks read them.
  TSetupFields Fields() const;
  /// Text of the status bar's hint panel.
  QString HintText() const;

  // Button handlers
  void btnReadClick();
  void btnWriteInfoClick();
  void btnWriteTimeClick();
  void btnRestClick();
  void btnSendPwsClick();
  void btnReadOffSetClick();
  void btnWriteoffsetClick();
  void btnresetOffSetClick();
  void _btnresetOffSetClick();
  void btnFactoryReSetClick();
  void btnconnClick();
  void btndisconnClick();

  QTabWidget* PageControl1;
  QWidget *TabSheet1, *TabSheet2, *TabSheet3;
  QLabel* stat1;
  // First page
  QToolButton *btnRead, *btnWriteInfo, *btnRest, *btnWriteTime, *btnFactoryReSet;
  QGroupBox *grp1, *grp2, *grp3;
  QLineEdit *edtUserName, *edtProductModel, *edtIDSerial, *edtLogInterval, *edtLogCount, *edtCurDateTime;
  QPlainTextEdit* edtProductType;
  QProgressBar* processFlashTime;
  QLabel* lblFlashTimeValue;  ///< the flash time's number beside its bar
  QComboBox* cbbStartModel;
  QLineEdit* edtDelayTimer;
  QCheckBox* chk_RecModel;
  QLineEdit *edtCH1High, *edtCH1Low, *edtCH2High, *edtCH2Low;
  QLabel *lblUserName, *lblProductType, *lblProductModel, *lblIDSerial, *lblLogInterval, *lblLogCount, *lblFlashTime,
      *lblCurDateTime, *lblStartModel, *lblDelayTimer, *lblRecModel, *lblCH1High, *lblCH1Low, *lblCH2High, *lblCH2Low;
  // Password page
  QLineEdit *edtDeviceoldPws, *edtPWsA, *edtPwsB;
  QLabel *lblDeviceoldPws, *lblDevicePws1, *lblDevicePws2;
  QToolButton* btnSendPws;
  // Offsets page
  QToolButton *btnReadOffSet, *btnWriteoffset, *btnresetOffSet, *_btnresetOffSet;
  QGroupBox *grp4, *grpCH2OffSet, *_grpCH2OffSet;
  QLineEdit *edtCurT, *edtCurH, *edtCurP;
  QLabel *lblCurT, *lblCurH, *lblCurP;
  QToolButton *btnconn, *btndisconn;
  QLineEdit *edtTOffset, *edtHOffset, *edtPOffset, *_edtTOffset, *_edtHOffset, *_edtPOffset;
  QLabel *lblCH1OffSet, *lblCh2Offset, *lblCH3OffSet, *_lblCH1OffSet, *_lblCh2Offset, *_lblCH3OffSet;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildFirstPage();
  void BuildPasswordPage();
  void BuildOffsetsPage();
  void FormShow();
  void ApplyTexts();
  QLineEdit* MakeField(const char* name, TSetupField rule);
  QLineEdit* MakeReadOnly(const char* name);
  QLabel* MakeLabel(const char* name, const char* design);
  QToolButton* MakeButton(const char* name, const char* design, int image);
  void ShowHint(const QString& key);
  QString Message(const char* key) const;
  // Asks the question of a message key with OK and Cancel; true for OK.
  bool Ask(const char* key) const;

  const TAppServices& FServices;
  TComSession& FSession;
  bool FOpen = false;  // shown and not yet closed
};

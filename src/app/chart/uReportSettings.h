#pragma once

#include <QDialog>
#include <array>

#include "uLoggerModel.h"
#include "uTripInfo.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class TAppServices;

/// The report settings of the record set on display: its alarm limits (those of the channels its
/// model has), the alarm delay and kind, ΔH of the mean kinetic temperature and the rolling
/// window; optionally kept as the user's defaults, with the organisation the report names.
/// The message for a high limit at or below its low limit.
QString InvertedLimitsText(const TAppServices& services);

class TReportSettingsFrm : public QDialog {
  Q_OBJECT

 public:
  /// The dialog showing settings for a set of a model with channels.
  TReportSettingsFrm(const TAppServices& services, const TReportSettings& settings, TChannels channels,
                     QWidget* parent = nullptr);

  /// The settings as the dialog holds them.
  TReportSettings Settings() const;
  /// OK: refused, with the reason, while a high limit is at or below its low limit.
  void accept() override;
  /// Whether they are to become the user's defaults too.
  bool SaveAsDefaults() const;
  /// The organisation as typed (kept with the defaults).
  QString Organisation() const;

  /// Limit boxes and values: temperature high, low, humidity high, low, pressure high, low.
  std::array<QCheckBox*, 6> chkLimits{};
  std::array<QDoubleSpinBox*, 6> spnLimits{};
  QDoubleSpinBox *spnDelay = nullptr, *spnDh = nullptr;
  QComboBox *cbbKind = nullptr, *cbbWindow = nullptr, *cbbRecords = nullptr;
  QLineEdit* edtOrganisation = nullptr;
  QCheckBox* chkDefaults = nullptr;

 private:
  const TAppServices& FServices;
};

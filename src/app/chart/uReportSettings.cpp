/*
 * Builds the report settings dialog from a TReportSettings and the logger's channels, and reads
 * the edited values back into a new TReportSettings. The six alarm-limit rows come from the kRows
 * table. Each row's member pointer Field ties it to its optional limit, so the constructor and
 * Settings walk the same table in the same order, and a ticked box means the limit is set. accept
 * checks the read-back settings before closing. SaveAsDefaults and Organisation are read by the
 * caller after the dialog closes.
 */
#include "uReportSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "uAppServices.h"
#include "uMessageHint.h"

namespace {

// One alarm-limit row: the name used in the widgets' object names, its caption in the three
// built-in languages, the unit suffix, the spin box range and the TReportSettings member it edits.
struct TLimitRow {
  const char* Name;
  const char *Tw, *En, *Cn;
  const char* Unit;
  double Lo, Hi;
  std::optional<double> TReportSettings::*Field;
};

// The order matters: a row's index here is its index in chkLimits and spnLimits, and the
// constructor takes rows 0–1 as temperature, 2–3 as humidity and 4–5 as pressure.
const TLimitRow kRows[6] = {
    {"THigh", "溫度上限", "Temperature high", "温度上限", " °C", -40, 125, &TReportSettings::THigh},
    {"TLow", "溫度下限", "Temperature low", "温度下限", " °C", -40, 125, &TReportSettings::TLow},
    {"HHigh", "濕度上限", "Humidity high", "湿度上限", " %RH", 0, 100, &TReportSettings::HHigh},
    {"HLow", "濕度下限", "Humidity low", "湿度下限", " %RH", 0, 100, &TReportSettings::HLow},
    {"PHigh", "氣壓上限", "Pressure high", "气压上限", " hPa", 300, 1200, &TReportSettings::PHigh},
    {"PLow", "氣壓下限", "Pressure low", "气压下限", " hPa", 300, 1200, &TReportSettings::PLow},
};

}  // namespace

TReportSettingsFrm::TReportSettingsFrm(const TAppServices& services, const TReportSettings& s, TChannels channels,
                                       QWidget* parent)
    : QDialog(parent), FServices(services) {
  setObjectName(QStringLiteral("ReportSettingsFrm"));
  setWindowTitle(services.Text("報告設置", "Report settings", "报告设置"));
  auto* limits = new QGroupBox(services.Text("報警限值", "Alarm limits", "报警限值"), this);
  auto* grid = new QGridLayout(limits);
  for (int i = 0; i < 6; ++i) {
    const TLimitRow& r = kRows[i];
    // Temperature rows always apply, rows 2 and 3 need the humidity channel and rows 4 and 5 the
    // pressure one; for example, i = 3 on a model without humidity gives false.
    const bool present = i < 2 || (i < 4 ? channels.Humidity : channels.Pressure);
    auto* box = new QCheckBox(services.Text(r.Tw, r.En, r.Cn), limits);
    box->setObjectName(QStringLiteral("chk") + QLatin1String(r.Name));
    auto* spin = new QDoubleSpinBox(limits);
    spin->setObjectName(QStringLiteral("spn") + QLatin1String(r.Name));
    spin->setRange(r.Lo, r.Hi);
    spin->setDecimals(1);
    spin->setSuffix(QString::fromUtf8(r.Unit));
    spin->setAccessibleName(box->text());
    const std::optional<double> value = s.*r.Field;
    box->setChecked(value.has_value());
    // An unset limit shows the low end of its range, for example -40 °C, so the spin box already
    // holds a value in range when the user ticks the box.
    spin->setValue(value.value_or(r.Lo));
    spin->setEnabled(value.has_value());
    // A model without the channel keeps the row visible, disabled.
    box->setEnabled(present);
    // Unticking here means Settings leaves this limit unset even if the given settings had one.
    if (!present) {
      box->setChecked(false);
      spin->setEnabled(false);
    }
    // Ticking a box enables its spin box; a box disabled for a missing channel cannot be toggled,
    // so its spin box stays off.
    connect(box, &QCheckBox::toggled, spin, &QWidget::setEnabled);
    grid->addWidget(box, i, 0);
    grid->addWidget(spin, i, 1);
    chkLimits[static_cast<std::size_t>(i)] = box;
    spnLimits[static_cast<std::size_t>(i)] = spin;
  }

  auto* form = new QFormLayout;
  spnDelay = new QDoubleSpinBox(this);
  spnDelay->setObjectName(QStringLiteral("spnDelay"));
  spnDelay->setRange(0, kMaxAlarmDelayMinutes);
  spnDelay->setDecimals(0);
  spnDelay->setSuffix(QStringLiteral(" min"));
  spnDelay->setValue(s.AlarmDelayMinutes);
  cbbKind = new QComboBox(this);
  cbbKind->setObjectName(QStringLiteral("cbbKind"));
  cbbKind->addItems(
      {services.Text("單次超限", "single excursion", "单次超限"), services.Text("累計", "cumulative", "累计")});
  cbbKind->setCurrentIndex(s.AlarmKind == TAlarmKind::Cumulative ? 1 : 0);
  spnDh = new QDoubleSpinBox(this);
  spnDh->setObjectName(QStringLiteral("spnDh"));
  spnDh->setRange(60, 100);
  spnDh->setDecimals(3);
  spnDh->setSuffix(QStringLiteral(" kJ/mol"));
  spnDh->setValue(s.ActivationEnergyKJ);
  cbbWindow = new QComboBox(this);
  cbbWindow->setObjectName(QStringLiteral("cbbWindow"));
  cbbWindow->addItems({services.Text("24 小時", "24 hours", "24 小时"), services.Text("30 天", "30 days", "30 天")});
  // Any stored window longer than 24 hours selects the second item, and Settings writes back 720
  // or 24, so a stored 48 comes back as 720.
  cbbWindow->setCurrentIndex(s.RollingWindowHours > 24 ? 1 : 0);
  cbbRecords = new QComboBox(this);
  cbbRecords->setObjectName(QStringLiteral("cbbRecords"));
  cbbRecords->addItems({services.Text("不列出", "none", "不列出"),
                        services.Text("超限記錄", "those beyond a limit", "超限记录"),
                        services.Text("全部記錄", "all", "全部记录")});
  // The index is cast straight from TRecordList, so the item order must follow the enumerator
  // order.
  cbbRecords->setCurrentIndex(static_cast<int>(s.RecordList));
  // The organisation comes from the user's report defaults, not from the settings passed in.
  edtOrganisation = new QLineEdit(QString::fromStdString(services.ReportDefaults().Organisation), this);
  edtOrganisation->setObjectName(QStringLiteral("edtOrganisation"));
  edtOrganisation->setMaxLength(120);
  form->addRow(services.Text("報警延時", "Alarm delay", "报警延时"), spnDelay);
  form->addRow(services.Text("延時計算", "Delay counts", "延时计算"), cbbKind);
  form->addRow(services.Text("活化能 ΔH", "Activation energy ΔH", "活化能 ΔH"), spnDh);
  form->addRow(services.Text("滾動視窗", "Rolling MKT window", "滚动窗口"), cbbWindow);
  form->addRow(services.Text("報告中的記錄", "Records in the report", "报告中的记录"), cbbRecords);
  form->addRow(services.Text("單位", "Organisation", "单位"), edtOrganisation);
  // The labels name their fields for a screen reader too.
  for (int row = 0; row < form->rowCount(); ++row)
    if (auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget()))
      form->itemAt(row, QFormLayout::FieldRole)->widget()->setAccessibleName(label->text());

  chkDefaults = new QCheckBox(services.Text("作為我的預設值", "Keep as my defaults", "作为我的默认值"), this);
  chkDefaults->setObjectName(QStringLiteral("chkDefaults"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(limits);
  layout->addLayout(form);
  layout->addWidget(chkDefaults);
  layout->addWidget(buttons);
}

TReportSettings TReportSettingsFrm::Settings() const {
  // Fields the dialog does not show, and limits left unticked, keep the values of a freshly made
  // TReportSettings.
  TReportSettings s;
  for (int i = 0; i < 6; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (chkLimits[k]->isChecked()) s.*kRows[i].Field = spnLimits[k]->value();
  }
  s.AlarmDelayMinutes = spnDelay->value();
  s.AlarmKind = cbbKind->currentIndex() == 1 ? TAlarmKind::Cumulative : TAlarmKind::Single;
  s.ActivationEnergyKJ = spnDh->value();
  s.RollingWindowHours = cbbWindow->currentIndex() == 1 ? 720 : 24;
  // The clamp keeps an index of -1 (nothing selected) or one past the items inside the three
  // TRecordList values.
  s.RecordList = static_cast<TRecordList>(std::clamp(cbbRecords->currentIndex(), 0, 2));
  return s;
}

QString InvertedLimitsText(const TAppServices& services) {
  return services.Text("上限必須高於下限。", "A high limit must be above its low limit.", "上限必须高于下限。");
}

void TReportSettingsFrm::accept() {
  // Only the read-back settings are checked, so an unticked or disabled limit takes no part. On
  // failure the dialog stays open with the hint shown.
  if (InvertedLimits(Settings())) {
    ShowMessageHint(InvertedLimitsText(FServices), false);
    return;
  }
  QDialog::accept();
}

bool TReportSettingsFrm::SaveAsDefaults() const {
  return chkDefaults->isChecked();
}

// Surrounding whitespace is dropped, so a name typed as spaces only comes back empty.
QString TReportSettingsFrm::Organisation() const {
  return edtOrganisation->text().trimmed();
}

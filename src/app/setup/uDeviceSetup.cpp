/*
 * Dialog that reads and writes a logger's settings through a shared TComSession. The constructor
 * builds three tab pages: device info and thresholds, password, and offsets. It connects the
 * session's DeviceInfoRead and OffsetsRead signals to fill the fields, and SetupEnded to close the
 * dialog. Every show runs FormShow, which calls BeginSetup, refreshes the texts, enables fields by
 * the model's channels and triggers a read. done() and, for a dialog destroyed while still open,
 * the destructor call EndSetup, with FOpen keeping it to one call per opening. Button handlers
 * gather field texts, check them and hand them to the session's Do methods. An event filter on the
 * fields puts the focused field's hint into the status panel.
 */
#include "uDeviceSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <tuple>

#include "uAppServices.h"
#include "uCaptions.h"
#include "uComSession.h"
#include "uCommandImages.h"
#include "uLangIniObj.h"
#include "uLoggerModel.h"
#include "uMessageHint.h"
#include "uMfrPassword.h"
#include "uMyDialogs.h"
#include "uPubShareInfo.h"
#include "uRecordGrid.h"
#include "uWindowFit.h"

namespace {

// The client area's fixed size, handed to FitFixedSizeWindow once all pages are built.
constexpr int kClientWidth = 792;
constexpr int kClientHeight = 463;

// A least width gives each grid's unit column the same width whatever the unit text ("(s)", "℃",
// "%RH", "hPa").
QLabel* UnitLabel(const char* text, QWidget* parent) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setMinimumWidth(34);
  return l;
}

// The object name stays fixed while the shown title may be replaced later by ApplyTexts.
QGroupBox* Group(const char* name, const char* design, QWidget* parent) {
  auto* g = new QGroupBox(QString::fromUtf8(design), parent);
  g->setObjectName(QLatin1String(name));
  return g;
}

}  // namespace

// The session is held by reference and used again in the destructor, so it must outlive the
// dialog.
TDeviceSetupFrm::TDeviceSetupFrm(const TAppServices& services, TComSession& session, QWidget* parent)
    : QDialog(parent), FServices(services), FSession(session) {
  setObjectName(QStringLiteral("DeviceSetupFrm"));
  // Explicit hints limit the frame to a title and a close button.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("DeviceSetupFrm"));

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  // The pages are created without a parent; addTab makes the tab widget their parent.
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  TabSheet3 = new QWidget;
  TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
  // Tab order matters: ApplyTexts sets texts by index 0 to 2, and FormShow finds the password page
  // by its widget.
  PageControl1->addTab(TabSheet1, QStringLiteral("DevInfo"));
  PageControl1->addTab(TabSheet2, QStringLiteral("PassWord"));
  PageControl1->addTab(TabSheet3, QStringLiteral("OffSet"));
  // The status bar's one panel carries the hint of the field being edited.
  stat1 = new QLabel(this);
  stat1->setObjectName(QStringLiteral("stat1"));
  stat1->setFrameShape(QFrame::StyledPanel);
  stat1->setFrameShadow(QFrame::Sunken);
  stat1->setMinimumHeight(22);
  stat1->setContentsMargins(4, 0, 4, 0);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 2);
  layout->setSpacing(3);
  layout->addWidget(PageControl1, 1);
  layout->addWidget(stat1);
  // A hint belongs to a field of the page shown: another page starts without one.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { ShowHint(QString()); });
  // Flat buttons show no focus by themselves: the Tab key must never stop on something unseen.
  setStyleSheet(QStringLiteral("QToolButton:focus { border: 1px solid palette(highlight); border-radius: 2px; }"));

  // All three pages must exist before ApplyTexts or FormShow run, as both touch widgets from every
  // page.
  BuildFirstPage();
  BuildPasswordPage();
  BuildOffsetsPage();

  // Every single-line edit starts empty; the first page is the active one.
  for (QLineEdit* e : findChildren<QLineEdit*>()) e->clear();
  // Sizing comes after the pages so the fixed size is applied with every widget in place.
  PageControl1->setCurrentIndex(0);
  FitFixedSizeWindow(*this, QSize(kClientWidth, kClientHeight));

  // What the session reads is shown while the dialog is open; a restore closes it.
  connect(&FSession, &TComSession::DeviceInfoRead, this, &TDeviceSetupFrm::ShowDeviceInfo);
  connect(&FSession, &TComSession::OffsetsRead, this, &TDeviceSetupFrm::ShowOffsets);
  // Closing through reject runs done(), which ends the setup; a hidden dialog has already done so.
  connect(&FSession, &TComSession::SetupEnded, this, [this] {
    if (isVisible()) reject();
  });
}

TDeviceSetupFrm::~TDeviceSetupFrm() {
  // FOpen is true only from FormShow until done(), so a dialog destroyed while open still ends its
  // setup, and a closed one does not end it twice.
  if (FOpen) FSession.EndSetup();
}

// Every button is flat (auto-raise), which is why the constructor's focus rule is needed; a
// negative image means no icon.
QToolButton* TDeviceSetupFrm::MakeButton(const char* name, const char* design, int image) {
  auto* b = new QToolButton(this);
  b->setObjectName(QLatin1String(name));
  b->setText(QString::fromUtf8(design));
  b->setAutoRaise(true);
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  b->setIconSize(QSize(20, 20));
  // The image number is handed to CommandImage as it stands.
  if (image >= 0) b->setIcon(CommandImage(image));
  return b;
}

QLabel* TDeviceSetupFrm::MakeLabel(const char* name, const char* design) {
  auto* l = new QLabel(QString::fromUtf8(design), this);
  l->setObjectName(QLatin1String(name));
  return l;
}

QLineEdit* TDeviceSetupFrm::MakeField(const char* name, TSetupField rule) {
  auto* e = new QLineEdit(this);
  e->setObjectName(QLatin1String(name));
  // The characters a field accepts and its length, as the checks and the command line know them:
  // anything else typed is discarded.
  const TFieldRule& r = FieldRule(rule);
  if (r.MaxLength > 0) e->setMaxLength(r.MaxLength);
  // The validator is parented to the edit and is deleted with it.
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QString::fromStdString(FieldPattern(rule))), e));
  // The hint key is stored as a string property and read back by eventFilter on focus.
  e->setProperty("hintKey", QLatin1String(r.HintKey));
  e->installEventFilter(this);
  return e;
}

QLineEdit* TDeviceSetupFrm::MakeReadOnly(const char* name) {
  auto* e = new QLineEdit(this);
  e->setObjectName(QLatin1String(name));
  // Disabled, so normally it cannot take the focus.
  e->setEnabled(false);
  // The property holds an empty key that is still valid: if such a field gets the focus,
  // eventFilter clears the hint panel.
  e->setProperty("hintKey", QString());
  e->installEventFilter(this);
  return e;
}

void TDeviceSetupFrm::BuildFirstPage() {
  btnRead = MakeButton("btnRead", "Read Info", 6);
  btnWriteInfo = MakeButton("btnWriteInfo", "Write Info", 17);
  btnRest = MakeButton("btnRest", "reset", 20);
  btnRest->setToolTip(QStringLiteral("Default Setting"));
  btnWriteTime = MakeButton("btnWriteTime", "sync Time", 19);
  // This design text is replaced by ApplyTexts only when the language is known.
  btnFactoryReSet = MakeButton("btnFactoryReSet", "生产出厂设置", 4);
  auto* pnl1 = new QWidget(TabSheet1);
  pnl1->setObjectName(QStringLiteral("pnl1"));
  auto* bar = new QHBoxLayout(pnl1);
  bar->setContentsMargins(0, 0, 0, 0);
  for (QToolButton* b : {btnRead, btnWriteInfo, btnRest, btnWriteTime, btnFactoryReSet}) bar->addWidget(b);
  bar->addStretch(1);
  connect(btnRead, &QToolButton::clicked, this, &TDeviceSetupFrm::btnReadClick);
  connect(btnWriteInfo, &QToolButton::clicked, this, &TDeviceSetupFrm::btnWriteInfoClick);
  connect(btnRest, &QToolButton::clicked, this, &TDeviceSetupFrm::btnRestClick);
  connect(btnWriteTime, &QToolButton::clicked, this, &TDeviceSetupFrm::btnWriteTimeClick);
  connect(btnFactoryReSet, &QToolButton::clicked, this, &TDeviceSetupFrm::btnFactoryReSetClick);

  grp1 = Group("grp1", "Configuration", TabSheet1);
  grp1->setAlignment(Qt::AlignLeft);
  edtUserName = MakeField("edtUserName", TSetupField::UserName);
  // A multi-line box for the product type; it has no hint key, so eventFilter clears the hint for
  // it by name.
  edtProductType = new QPlainTextEdit(this);
  edtProductType->setObjectName(QStringLiteral("edtProductType"));
  edtProductType->setEnabled(false);
  edtProductType->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edtProductType->setFixedHeight(48);
  edtProductType->installEventFilter(this);
  edtProductModel = MakeReadOnly("edtProductModel");
  edtIDSerial = MakeReadOnly("edtIDSerial");
  edtLogInterval = MakeField("edtLogInterval", TSetupField::LogInterval);
  edtLogCount = MakeReadOnly("edtLogCount");
  processFlashTime = new QProgressBar(this);
  processFlashTime->setObjectName(QStringLiteral("processFlashTime"));
  // Flash time is shown on a 0 to 10 scale; ShowDeviceInfo clamps read values into it.
  processFlashTime->setRange(0, 10);
  processFlashTime->setValue(0);
  // The value stands beside the bar: drawn on it, the bar's chunk hid half of the number.
  processFlashTime->setFormat(QStringLiteral("%v"));
  processFlashTime->setTextVisible(false);
  processFlashTime->installEventFilter(this);
  lblFlashTimeValue = new QLabel(QStringLiteral("0"), this);
  lblFlashTimeValue->setObjectName(QStringLiteral("lblFlashTimeValue"));
  // The number beside the bar follows every value change; its starting "0" matches the value set
  // above, before this connection.
  connect(processFlashTime, &QProgressBar::valueChanged, lblFlashTimeValue,
          [this](int v) { lblFlashTimeValue->setText(QString::number(v)); });
  edtCurDateTime = MakeReadOnly("edtCurDateTime");
  lblUserName = MakeLabel("lblUserName", "User Name");
  lblProductType = MakeLabel("lblProductType", "Device Type");
  lblProductModel = MakeLabel("lblProductModel", "Device Model");
  lblIDSerial = MakeLabel("lblIDSerial", "ID Serial");
  lblLogInterval = MakeLabel("lblLogInterval", "Log Interval");
  lblLogCount = MakeLabel("lblLogCount", "Log Count");
  lblFlashTime = MakeLabel("lblFlashTime", "Flash Time");
  lblCurDateTime = MakeLabel("lblCurDateTime", "Device DateTime");
  // The serial number is read but not shown.
  lblIDSerial->setVisible(false);
  edtIDSerial->setVisible(false);
  auto* g1 = new QGridLayout(grp1);
  g1->setColumnStretch(1, 1);
  g1->addWidget(lblUserName, 0, 0);
  g1->addWidget(edtUserName, 0, 1);
  // The type box is 48 px tall and spans two columns, so its label is pinned to the top.
  g1->addWidget(lblProductType, 1, 0, Qt::AlignTop);
  g1->addWidget(edtProductType, 1, 1, 1, 2);
  g1->addWidget(lblProductModel, 2, 0);
  g1->addWidget(edtProductModel, 2, 1);
  g1->addWidget(lblIDSerial, 3, 0);
  g1->addWidget(edtIDSerial, 3, 1);
  g1->addWidget(lblLogInterval, 4, 0);
  g1->addWidget(edtLogInterval, 4, 1);
  g1->addWidget(UnitLabel("(s)", grp1), 4, 2);
  g1->addWidget(lblLogCount, 5, 0);
  g1->addWidget(edtLogCount, 5, 1);
  g1->addWidget(lblFlashTime, 6, 0);
  g1->addWidget(processFlashTime, 6, 1);
  g1->addWidget(lblFlashTimeValue, 6, 2);
  g1->addWidget(lblCurDateTime, 7, 0);
  g1->addWidget(edtCurDateTime, 7, 1);
  // An empty stretching row under the last field keeps the rows packed at the top.
  g1->setRowStretch(8, 1);

  grp2 = Group("grp2", "StartModel", TabSheet1);
  cbbStartModel = new QComboBox(this);
  cbbStartModel->setObjectName(QStringLiteral("cbbStartModel"));
  cbbStartModel->addItems({QStringLiteral("No Delay"), QStringLiteral("Delay")});
  // No start mode is selected until a read fills it; Fields() then reports -1.
  cbbStartModel->setCurrentIndex(-1);
  // Filtered for the focus hint and for key presses, which eventFilter limits to list picking.
  cbbStartModel->installEventFilter(this);
  edtDelayTimer = MakeField("edtDelayTimer", TSetupField::DelayTimer);
  // The check box has no text; the Record Model label beside it names it.
  chk_RecModel = new QCheckBox(this);
  chk_RecModel->setObjectName(QStringLiteral("chk_RecModel"));
  lblStartModel = MakeLabel("lblStartModel", "StartModel");
  lblDelayTimer = MakeLabel("lblDelayTimer", "DelayTimer");
  lblRecModel = MakeLabel("lblRecModel", "Record Model");
  auto* g2 = new QGridLayout(grp2);
  g2->setColumnStretch(1, 1);
  g2->addWidget(lblStartModel, 0, 0);
  g2->addWidget(cbbStartModel, 0, 1);
  g2->addWidget(lblDelayTimer, 1, 0);
  g2->addWidget(edtDelayTimer, 1, 1);
  g2->addWidget(UnitLabel("(s)", grp2), 1, 2);
  g2->addWidget(lblRecModel, 2, 0);
  g2->addWidget(chk_RecModel, 2, 1);

  grp3 = Group("grp3", "Alarming ThresHold", TabSheet1);
  edtCH1High = MakeField("edtCH1High", TSetupField::Ch1);
  edtCH1Low = MakeField("edtCH1Low", TSetupField::Ch1);
  edtCH2High = MakeField("edtCH2High", TSetupField::Ch2);
  edtCH2Low = MakeField("edtCH2Low", TSetupField::Ch2);
  lblCH1High = MakeLabel("lblCH1High", "Ch1 High");
  lblCH1Low = MakeLabel("lblCH1Low", "Ch1 Low");
  lblCH2High = MakeLabel("lblCH2High", "Ch2 High");
  lblCH2Low = MakeLabel("lblCH2Low", "Ch2 Low");
  auto* g3 = new QGridLayout(grp3);
  g3->setColumnStretch(1, 1);
  const std::pair<QLabel*, QLineEdit*> rows[] = {
      {lblCH1High, edtCH1High}, {lblCH1Low, edtCH1Low}, {lblCH2High, edtCH2High}, {lblCH2Low, edtCH2Low}};
  for (int i = 0; i < 4; ++i) {
    g3->addWidget(rows[i].first, i, 0);
    g3->addWidget(rows[i].second, i, 1);
    // Rows 0 and 1 are the temperature (Ch1) limits in ℃; rows 2 and 3 are the Ch2 limits in %RH.
    g3->addWidget(UnitLabel(i < 2 ? "℃" : "%RH", grp3), i, 2);
  }

  auto* right = new QVBoxLayout;
  right->addWidget(grp2);
  right->addWidget(grp3);
  right->addStretch(1);
  auto* columns = new QHBoxLayout;
  columns->addWidget(grp1, 1);
  columns->addLayout(right, 1);
  auto* page = new QVBoxLayout(TabSheet1);
  page->addWidget(pnl1);
  page->addLayout(columns, 1);
}

// The page is hidden and disabled in FormShow, but it is still built because ApplyTexts sets its
// labels and button.
void TDeviceSetupFrm::BuildPasswordPage() {
  edtDeviceoldPws = MakeField("edtDeviceoldPws", TSetupField::Password);
  edtPWsA = MakeField("edtPWsA", TSetupField::Password);
  edtPwsB = MakeField("edtPwsB", TSetupField::Password);
  for (QLineEdit* e : {edtDeviceoldPws, edtPWsA, edtPwsB}) e->setEchoMode(QLineEdit::Password);
  lblDeviceoldPws = MakeLabel("lblDeviceoldPws", "Original password");
  lblDevicePws1 = MakeLabel("lblDevicePws1", "Device PassWord");
  lblDevicePws2 = MakeLabel("lblDevicePws2", "repetition Device PassWord");
  btnSendPws = MakeButton("btnSendPws", "Change PWs", 17);
  connect(btnSendPws, &QToolButton::clicked, this, &TDeviceSetupFrm::btnSendPwsClick);
  auto* Panel2 = new QWidget(TabSheet2);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  auto* bar = new QHBoxLayout(Panel2);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->addWidget(btnSendPws);
  bar->addStretch(1);
  auto* grid = new QGridLayout;
  // Column 2 holds no widget; its stretch keeps the labels and fields at their natural width on
  // the left.
  grid->setColumnStretch(2, 1);
  const std::pair<QLabel*, QLineEdit*> rows[] = {
      {lblDeviceoldPws, edtDeviceoldPws}, {lblDevicePws1, edtPWsA}, {lblDevicePws2, edtPwsB}};
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(rows[i].first, i, 0);
    grid->addWidget(rows[i].second, i, 1);
  }
  auto* page = new QVBoxLayout(TabSheet2);
  page->addWidget(Panel2);
  page->addLayout(grid);
  page->addStretch(1);
}

void TDeviceSetupFrm::BuildOffsetsPage() {
  btnReadOffSet = MakeButton("btnReadOffSet", "Read OffSet", 6);
  btnWriteoffset = MakeButton("btnWriteoffset", "Write OffSet", 17);
  auto* Panel3 = new QWidget(TabSheet3);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  auto* bar = new QHBoxLayout(Panel3);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->addWidget(btnReadOffSet);
  bar->addWidget(btnWriteoffset);
  bar->addStretch(1);
  connect(btnReadOffSet, &QToolButton::clicked, this, &TDeviceSetupFrm::btnReadOffSetClick);
  connect(btnWriteoffset, &QToolButton::clicked, this, &TDeviceSetupFrm::btnWriteoffsetClick);

  grp4 = Group("grp4", "Current Data", TabSheet3);
  grp4->setAlignment(Qt::AlignLeft);
  edtCurT = MakeReadOnly("edtCurT");
  edtCurH = MakeReadOnly("edtCurH");
  edtCurP = MakeReadOnly("edtCurP");
  // Read-only, but still able to take the focus (their hint is the empty text).
  for (QLineEdit* e : {edtCurT, edtCurH, edtCurP}) {
    // MakeReadOnly disabled them; enabled but read-only, they take the focus and their text can be
    // selected.
    e->setEnabled(true);
    e->setReadOnly(true);
  }
  lblCurT = MakeLabel("lblCurT", "Current temperature");
  lblCurH = MakeLabel("lblCurH", "Current humidity");
  lblCurP = MakeLabel("lblCurP", "Current atmospheric");
  btnconn = MakeButton("btnconn", "Conn", 15);
  btndisconn = MakeButton("btndisconn", "DisConn", 16);
  // Connecting from here is not offered.
  btnconn->setVisible(false);
  btndisconn->setVisible(false);
  // The hidden buttons stay wired, so showing them again is enough to offer connecting.
  connect(btnconn, &QToolButton::clicked, this, &TDeviceSetupFrm::btnconnClick);
  connect(btndisconn, &QToolButton::clicked, this, &TDeviceSetupFrm::btndisconnClick);
  auto* g4 = new QGridLayout(grp4);
  g4->setColumnStretch(1, 1);
  const std::tuple<QLabel*, QLineEdit*, const char*> current[] = {
      {lblCurT, edtCurT, "℃"}, {lblCurH, edtCurH, "%RH"}, {lblCurP, edtCurP, "hPa"}};
  for (int i = 0; i < 3; ++i) {
    g4->addWidget(std::get<0>(current[i]), i, 0);
    g4->addWidget(std::get<1>(current[i]), i, 1);
    g4->addWidget(UnitLabel(std::get<2>(current[i]), grp4), i, 2);
  }
  g4->addWidget(btnconn, 3, 0);
  g4->addWidget(btndisconn, 3, 1);

  // The user and the manufacturer offsets: the same group, their names told apart by a "_" in front.
  auto offsetGroup = [this](const char* prefix, const char* design, QGroupBox*& group, QLineEdit*& t, QLineEdit*& h,
                            QLineEdit*& p, QLabel*& lt, QLabel*& lh, QLabel*& lp, QToolButton*& reset) {
    // The prefix is joined to each base name: "_" and "edtTOffset" give "_edtTOffset". The bytes
    // from constData() last only to the end of each statement, and the callees copy them into a
    // QString before then.
    auto name = [prefix](const char* base) { return (QLatin1String(prefix) + QLatin1String(base)).toLatin1(); };
    group = Group(name("grpCH2OffSet").constData(), design, TabSheet3);
    t = MakeField(name("edtTOffset").constData(), TSetupField::Offset);
    h = MakeField(name("edtHOffset").constData(), TSetupField::Offset);
    p = MakeField(name("edtPOffset").constData(), TSetupField::Offset);
    // Only the temperature fields show the offsets' hint.
    h->setProperty("hintKey", QVariant());
    p->setProperty("hintKey", QVariant());
    lt = MakeLabel(name("lblCH1OffSet").constData(), "Ch1 OffSet");
    lh = MakeLabel(name("lblCh2Offset").constData(), "Ch2 Offset");
    lp = MakeLabel(name("lblCH3OffSet").constData(), "Ch3 Offset");
    reset = MakeButton(name("btnresetOffSet").constData(), "reset OffSet", 20);
    auto* g = new QGridLayout(group);
    g->setColumnStretch(1, 1);
    const std::tuple<QLabel*, QLineEdit*, const char*> rows[] = {{lt, t, "℃"}, {lh, h, "%RH"}, {lp, p, "hPa"}};
    for (int i = 0; i < 3; ++i) {
      g->addWidget(std::get<0>(rows[i]), i, 0);
      g->addWidget(std::get<1>(rows[i]), i, 1);
      g->addWidget(UnitLabel(std::get<2>(rows[i]), group), i, 2);
    }
    // The reset button sits under the fields, spanning the field and unit columns, right-aligned.
    g->addWidget(reset, 3, 1, 1, 2, Qt::AlignRight);
  };
  // The lambda assigns the new widgets to these members through its reference parameters, so they
  // are set only after each call returns.
  offsetGroup("", "User Off Set", grpCH2OffSet, edtTOffset, edtHOffset, edtPOffset, lblCH1OffSet, lblCh2Offset,
              lblCH3OffSet, btnresetOffSet);
  offsetGroup("_", "Manufacturer Off Set", _grpCH2OffSet, _edtTOffset, _edtHOffset, _edtPOffset, _lblCH1OffSet,
              _lblCh2Offset, _lblCH3OffSet, _btnresetOffSet);
  // The reset buttons exist only once the lambda has run, so they are connected here.
  connect(btnresetOffSet, &QToolButton::clicked, this, &TDeviceSetupFrm::btnresetOffSetClick);
  connect(_btnresetOffSet, &QToolButton::clicked, this, &TDeviceSetupFrm::_btnresetOffSetClick);

  auto* offsets = new QHBoxLayout;
  offsets->addWidget(grpCH2OffSet, 1);
  offsets->addWidget(_grpCH2OffSet, 1);
  auto* page = new QVBoxLayout(TabSheet3);
  page->addWidget(Panel3);
  page->addWidget(grp4);
  page->addLayout(offsets);
  page->addStretch(1);
}

// -------------------------------------------------------------------------------------------------
// Showing

void TDeviceSetupFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Runs on every show, so each reopening begins a new setup and a new read.
  FormShow();
}

void TDeviceSetupFrm::done(int result) {
  // Once closed, the session drops the replies only the dialog takes.
  FOpen = false;
  FSession.EndSetup();
  QDialog::done(result);
}

void TDeviceSetupFrm::FormShow() {
  FOpen = true;
  // Setup begins before the read triggered below, so the replies reach this dialog.
  FSession.BeginSetup();
  // Texts are refreshed on each opening, so a language change made between openings shows up.
  ApplyTexts();
  edtProductType->clear();
  // Channel 2 (humidity) exists on models B and C, the pressure channel on model C only; the
  // fields of missing channels stay visible, disabled.
  const TChannels channels = ChannelsOf(FServices.Model());
  edtCH2High->setEnabled(channels.Humidity);
  edtCH2Low->setEnabled(channels.Humidity);
  edtHOffset->setEnabled(channels.Humidity);
  edtPOffset->setEnabled(channels.Pressure);
  // The manufacturer fields follow the enabled state of the user fields just set.
  _edtHOffset->setEnabled(edtHOffset->isEnabled());
  _edtPOffset->setEnabled(edtPOffset->isEnabled());
  // The password page is not offered: hidden, and disabled so that Ctrl+Tab skips it too.
  PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), false);
  PageControl1->setTabEnabled(PageControl1->indexOf(TabSheet2), false);
  // The manufacturer offset group and the factory reset button are shown only in manufacturer
  // mode.
  const bool mfr = FServices.MfrMode();
  _grpCH2OffSet->setVisible(mfr);
  btnFactoryReSet->setVisible(mfr);
  // Each opening reads the logger's information afresh.
  btnRead->click();
}

void TDeviceSetupFrm::ApplyTexts() {
  // Built-in titles are set only for a known language; the language-file captions below apply in
  // every case.
  if (IsKnownLanguage(FServices.LangCode())) {
    grp1->setTitle(FServices.BuiltinText("配置資訊", "Configuration", "配置信息"));
    grp2->setTitle(FServices.BuiltinText("啟動模式", "StartModel", "启动模式"));
    grp3->setTitle(FServices.BuiltinText("報警值", "Alarming ThresHold", "报警值"));
    grp4->setTitle(FServices.BuiltinText("當前資料", "Current Data", "当前数据"));
    grpCH2OffSet->setTitle(FServices.BuiltinText("偏移量設置", "User OffSet", "偏移量设置"));
    _grpCH2OffSet->setTitle(FServices.BuiltinText("出廠偏移設置", "Manufacturer OffSet", "出厂偏移设置"));
    // Clearing the combo box loses its selection, so the index is kept and set again: 1 stays 1,
    // and -1 (nothing read yet) stays -1.
    const int index = cbbStartModel->currentIndex();
    cbbStartModel->clear();
    cbbStartModel->addItems(
        {FServices.BuiltinText("無延時", "No Delay", "无延时"), FServices.BuiltinText("延時", "Delay", "延时")});
    cbbStartModel->setCurrentIndex(index);
    PageControl1->setTabText(0, FServices.BuiltinText("設備參數", "Device Info", "设备参数"));
    PageControl1->setTabText(1, FServices.BuiltinText("設備密碼", "PassWord", "设备密码"));
    PageControl1->setTabText(2, FServices.BuiltinText("偏移設置", "OffSet", "偏移设置"));
    btnresetOffSet->setText(FServices.BuiltinText("恢復默認", "Reset OffSet", "恢复默认"));
    // Both reset buttons show the same text.
    _btnresetOffSet->setText(btnresetOffSet->text());
    btnFactoryReSet->setText(FServices.BuiltinText("廠商出廠設置", "Factory ReSet", "厂商出厂设置"));
  }
  const TLangIniObj& l = FServices.Lang();
  // A button's text is its caption and its hint.
  auto button = [](QToolButton* b, const std::string& text) {
    b->setText(ShownCaption(Q(text)));
    b->setToolTip(ShownCaption(Q(text), 1000));
  };
  // The two read buttons share one caption, as do the two write buttons.
  button(btnRead, l.btnRead);
  button(btnWriteInfo, l.bthWrite);
  button(btnWriteTime, l.btnTime);
  button(btnRest, l.btnDefault);
  button(btnSendPws, l.btnSendPws);
  button(btnReadOffSet, l.btnRead);
  button(btnWriteoffset, l.bthWrite);
  // Each label and its language entry; the user and manufacturer offset labels share entries.
  // Buttons not listed keep their built-in or design text.
  const std::pair<QLabel*, const std::string*> labels[] = {
      {lblUserName, &l.lblUserName},
      {lblProductType, &l.lblproductType},
      {lblProductModel, &l.lblproductModel},
      {lblIDSerial, &l.lblIDSerial},
      {lblLogInterval, &l.lblLogInterval},
      {lblLogCount, &l.lblLogCount},
      {lblFlashTime, &l.lblFlashTime},
      {lblDeviceoldPws, &l.lblDeviceOldPws},
      {lblDevicePws1, &l.lblDevicePws},
      {lblDevicePws2, &l.lblDevicePws2},
      {lblStartModel, &l.lblStartModel},
      {lblDelayTimer, &l.lblDelayTime},
      {lblRecModel, &l.lblRecModel},
      {lblCH1High, &l.lblCH1high},
      {lblCH1Low, &l.lblCH1low},
      {lblCH2High, &l.lblCH2High},
      {lblCH2Low, &l.lblCH2low},
      {lblCurDateTime, &l.lblCurDateStr},
      {lblCH1OffSet, &l.lblCH1offset},
      {_lblCH1OffSet, &l.lblCH1offset},
      {lblCh2Offset, &l.lblCH2offset},
      {_lblCh2Offset, &l.lblCH2offset},
      {lblCH3OffSet, &l.lblCH3offset},
      {_lblCH3OffSet, &l.lblCH3offset},
      {lblCurT, &l.lblCurT},
      {lblCurH, &l.lblCurH},
      {lblCurP, &l.lblCurP},
  };
  for (const auto& [label, text] : labels) label->setText(ShownCaption(Q(*text)));
}

// -------------------------------------------------------------------------------------------------
// What the session hands over

void TDeviceSetupFrm::ShowDeviceInfo(const TDeviceInfo& info) {
  edtUserName->setText(Q(info.UserName));
  edtProductType->clear();
  // For a model with no text, the type box stays cleared and the model field keeps its previous
  // text.
  if (const auto model = ProductModelText(info.Model)) {
    edtProductModel->setText(Q(*model));
    edtProductType->setPlainText(Q(*ProductTypeText(info.Model)));
  }
  edtIDSerial->setText(Q(info.IdSerial));
  edtLogInterval->setText(QString::number(info.LogInterval));
  edtLogCount->setText(Q(LogCountText(info.LogCount, info.LogCapacity)));
  // Clamped into the bar's range: a flash time of 15 shows 10, and -2 shows 0.
  processFlashTime->setValue(std::clamp(info.FlashTime, processFlashTime->minimum(), processFlashTime->maximum()));
  // A start mode outside the list, such as 2 with two items, leaves nothing selected.
  cbbStartModel->setCurrentIndex(info.StartMode >= 0 && info.StartMode < cbbStartModel->count() ? info.StartMode : -1);
  edtDelayTimer->setText(QString::number(info.DelayTime));
  // Any nonzero record mode checks the box.
  chk_RecModel->setChecked(info.RecordMode != 0);
  edtCH1High->setText(QString::number(info.Ch1High));
  edtCH1Low->setText(QString::number(info.Ch1Low));
  edtCH2High->setText(QString::number(info.Ch2High));
  edtCH2Low->setText(QString::number(info.Ch2Low));
  edtCurDateTime->setText(Q(info.DeviceTime));
}

void TDeviceSetupFrm::ShowOffsets(const TDeviceOffsets& o) {
  // All nine values are formatted with the same decimal separator that the offset write parses
  // with.
  const char sep = FServices.DecimalSeparator();
  auto put = [sep](QLineEdit* e, double v) { e->setText(Q(FormatValue(v, sep))); };
  put(edtCurT, o.CurTemp);
  put(edtCurH, o.CurHumidity);
  put(edtCurP, o.CurPressure);
  put(edtTOffset, o.UserTOffset);
  put(edtHOffset, o.UserHOffset);
  put(edtPOffset, o.UserPOffset);
  put(_edtTOffset, o.MfrTOffset);
  put(_edtHOffset, o.MfrHOffset);
  put(_edtPOffset, o.MfrPOffset);
}

// -------------------------------------------------------------------------------------------------
// Buttons

QString TDeviceSetupFrm::Message(const char* key) const {
  return FServices.Message(key);
}

bool TDeviceSetupFrm::Ask(const char* key) const {
  // True only when ShowMessageHint returns 1; the key is looked up through the session's message
  // table, not through Message().
  return ShowMessageHint(FServices.SessionText(TSessionMessage::Table(key)), true) == 1;
}

// Raw texts, unchecked; StartMode can be -1 when nothing is selected.
TSetupFields TDeviceSetupFrm::Fields() const {
  TSetupFields f;
  f.UserName = edtUserName->text().toStdString();
  f.LogInterval = edtLogInterval->text().toStdString();
  f.RecordMode = chk_RecModel->isChecked();
  f.StartMode = cbbStartModel->currentIndex();
  f.DelayTimer = edtDelayTimer->text().toStdString();
  f.Ch1High = edtCH1High->text().toStdString();
  f.Ch1Low = edtCH1Low->text().toStdString();
  f.Ch2High = edtCH2High->text().toStdString();
  f.Ch2Low = edtCH2Low->text().toStdString();
  return f;
}

void TDeviceSetupFrm::btnReadClick() {
  FSession.DoReadInfo();
}

void TDeviceSetupFrm::btnWriteInfoClick() {
  const TSetupFields f = Fields();
  // The channel 2 fields are checked whatever the model, disabled or not.
  if (const std::string key = CheckSetupFields(f); !key.empty()) {
    ShowMessageHint(Message(key.c_str()), false);
    return;
  }
  FSession.DoWriteInfo(f);
}

void TDeviceSetupFrm::btnWriteTimeClick() {
  FSession.DoSyncTime();
}

void TDeviceSetupFrm::btnRestClick() {
  // Availability is checked before asking, so no question appears when a restore cannot run; the
  // same question key serves the factory reset.
  if (!FSession.CanRestoreFactory() || !Ask("restoryfact")) return;
  FSession.DoRestoreFactory();
}

void TDeviceSetupFrm::btnSendPwsClick() {
  const std::string known = FServices.Share().DevicePassword;
  // The old password must be the one the program knows, which is always empty.
  if (edtDeviceoldPws->text().toStdString() != known ||
      !CheckPasswordFields(std::string(), edtPWsA->text().toStdString(), edtPwsB->text().toStdString()).empty()) {
    ShowMessageHint(Message("PwsError"), false);
    return;
  }
  // The first new-password field is what gets sent.
  FSession.DoPassword(edtPWsA->text().toStdString());
}

void TDeviceSetupFrm::btnReadOffSetClick() {
  FSession.DoReadOffset();
}

void TDeviceSetupFrm::btnWriteoffsetClick() {
  // When not connected, the click does nothing and shows no message.
  if (!FSession.Connected()) return;
  const bool mfr = FServices.MfrMode();
  if (mfr) {
    QString typed;
    const bool given = InputPassword(QString(), QLatin1String(kMfrPasswordPrompt), QString(), typed, QLatin1Char('*'));
    switch (CheckMfrPassword(FServices.Share().SettingsDir,
                             given ? std::optional<std::string>(typed.toStdString()) : std::nullopt)) {
      case TMfrPasswordCheck::NotGiven:
        return;
      case TMfrPasswordCheck::Wrong:
        ShowMessageHint(QString::fromUtf8(kWrongMfrPasswordText), false);
        return;
      case TMfrPasswordCheck::Accepted:
        break;
    }
  }
  // Manufacturer mode writes the manufacturer fields; otherwise the user fields are written.
  const TOffsetTexts texts = mfr ? TOffsetTexts{_edtTOffset->text().toStdString(), _edtHOffset->text().toStdString(),
                                                _edtPOffset->text().toStdString()}
                                 : TOffsetTexts{edtTOffset->text().toStdString(), edtHOffset->text().toStdString(),
                                                edtPOffset->text().toStdString()};
  const TOffsetRequest request = OffsetRequestOf(texts, FServices.DecimalSeparator());
  if (!request.ErrorKey.empty()) {
    ShowMessageHint(Message(request.ErrorKey.c_str()), false);
    return;
  }
  // An empty field is sent as 10.0: the logger keeps that channel's offset.
  if (mfr)
    FSession.DoWriteMfrOffset(request.Values);
  else
    FSession.DoWriteUserOffset(request.Values);
}

void TDeviceSetupFrm::btnresetOffSetClick() {
  // Only the fields are set to zero; nothing reaches the logger until Write OffSet.
  for (QLineEdit* e : {edtTOffset, edtHOffset, edtPOffset}) e->setText(QStringLiteral("0"));
}

void TDeviceSetupFrm::_btnresetOffSetClick() {
  for (QLineEdit* e : {_edtTOffset, _edtHOffset, _edtPOffset}) e->setText(QStringLiteral("0"));
}

void TDeviceSetupFrm::btnFactoryReSetClick() {
  // The chain begins with a restore, so its question comes first.
  if (!FSession.CanFactoryReset() || !Ask("restoryfact")) return;
  FSession.DoFactoryReset();
}

void TDeviceSetupFrm::btnconnClick() {
  for (QLineEdit* e : {edtCurT, edtCurH, edtCurP}) e->clear();
  // The readings are asked for once the logger answered the connect request.
  FSession.ConnectAndReadOffsets();
}

void TDeviceSetupFrm::btndisconnClick() {
  // The readings are cleared first, so stale values are not left showing after the disconnect.
  for (QLineEdit* e : {edtCurT, edtCurH, edtCurP}) e->clear();
  FSession.DisConnExecute();
}

// -------------------------------------------------------------------------------------------------
// Hints and keys

QString TDeviceSetupFrm::HintText() const {
  // Returns whatever the panel currently shows, which is an already looked-up message and not a
  // key.
  return stat1->text();
}

void TDeviceSetupFrm::ShowHint(const QString& key) {
  // A non-empty key is converted to Latin-1 and looked up through Message; an empty key empties
  // the panel.
  stat1->setText(key.isEmpty() ? QString() : Message(key.toLatin1().constData()));
}

bool TDeviceSetupFrm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // Entering a field shows its hint; entering a display field empties the hint panel.
    const QVariant key = watched->property("hintKey");
    // Any valid key is shown, and an empty one clears the panel; a field without the property, or
    // with an invalid one, leaves the panel unchanged.
    if (key.isValid()) ShowHint(key.toString());
    // These three have no hint key, so they clear the panel by name.
    if (watched == cbbStartModel || watched == edtProductType || watched == processFlashTime) ShowHint(QString());
  } else if (event->type() == QEvent::KeyPress && watched == cbbStartModel) {
    // The start mode is picked from the list; typed characters are discarded.
    const auto* key = static_cast<QKeyEvent*>(event);
    // Returning true consumes printable characters; Tab ("\t") and arrow keys are not printable or
    // have no text, so they still reach the list.
    if (!key->text().isEmpty() && key->text().at(0).isPrint()) return true;
  }
  // Other events go on to the base filter.
  return QDialog::eventFilter(watched, event);
}

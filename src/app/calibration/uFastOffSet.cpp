/*
 * Builds the fast calibration window and runs its buttons. Six groups each pair a standard time
 * and standard temperature, humidity and pressure with the logger's record of that minute, the
 * deviations and the pass judgements. Each show fills the groups and limits from the shared
 * standard parameters, and the save button writes them back; loading reference lines fills groups
 * in order and then saves. The deviation button looks up records in the store's current set. The
 * one-key and clear buttons ask for the manufacturer password before handing channel offsets to
 * the session, whose offset-read signal fills the bottom offset fields.
 */
#include "uFastOffSet.h"

#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "uAppServices.h"
#include "uCalibDeviation.h"
#include "uComSession.h"
#include "uDateTimeEdit.h"
#include "uLangIniObj.h"
#include "uLoadLGR47Data.h"
#include "uMessageHint.h"
#include "uMfrPassword.h"
#include "uModal.h"
#include "uMyDialogs.h"
#include "uPubShareInfo.h"
#include "uQtDateTime.h"
#include "uRecordGrid.h"
#include "uRecordSetAnalysis.h"
#include "uRecordSetStore.h"
#include "uSetupFields.h"
#include "uStdInstrumentData.h"
#include "uStdParaObj.h"
#include "uWindowFit.h"

namespace {

constexpr int kWidth = 1056;
constexpr int kHeight = 610;
// Standard-value edits carry this tag: saving fills them and clearing empties them.
constexpr int kStdTag = 10;
// Put in the status bar by eventFilter whenever one of the three custom deviation edits gets
// focus.
const char* const kOffsetRangeHint = "标准偏移范围:-6 TO +6;保留一位小数";

QLabel* Caption(const char* text, QWidget* parent) {
  return new QLabel(QString::fromUtf8(text), parent);
}

QPushButton* Button(const char* name, const char* text, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

// Writes a bold green "pass" or a bold red "No_Pass"; before the first judgement the labels show
// the dark red "*" set in BuildGroups.
void Judge(QLabel* label, bool pass) {
  label->setText(pass ? QStringLiteral("pass") : QStringLiteral("No_Pass"));
  label->setStyleSheet(pass ? QStringLiteral("color: rgb(0, 128, 0); font-weight: bold;")
                            : QStringLiteral("color: rgb(255, 0, 0); font-weight: bold;"));
}

}  // namespace

// The flags make a separate top-level window that stays above others and has only a title and a
// close button; WA_DeleteOnClose deletes it when it closes.
TfastOffsetFrm::TfastOffsetFrm(const TAppServices& services, TComSession& session, const TRecordSetStore& store,
                               QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FServices(services),
      FSession(session),
      FStore(store) {
  setObjectName(QStringLiteral("fastOffsetFrm"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("fastOffsetFrm"));
  // The three Build steps must run before the layout code below, which places the widgets they
  // create; for example, offsets[] reads the edits made by BuildBottomRow.
  BuildGroups();
  BuildSettings();
  BuildBottomRow();
  StatusBar1 = new QLabel(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setFrameShape(QFrame::StyledPanel);
  StatusBar1->setFrameShadow(QFrame::Sunken);
  StatusBar1->setMinimumHeight(22);

  auto* groups = new QGridLayout;
  // The groups fill two rows of three: g = 4 goes to row 1, column 1.
  for (int g = 0; g < 6; ++g) groups->addWidget(Groups[static_cast<std::size_t>(g)].Box, g / 3, g % 3);
  auto* settingsColumn = new QVBoxLayout;
  settingsColumn->addWidget(grp7);
  settingsColumn->addWidget(btn1);
  auto* middle = new QHBoxLayout;
  middle->addLayout(settingsColumn);
  middle->addWidget(rg1, 1);
  middle->addWidget(grp8);
  auto* bottom = new QHBoxLayout;
  const std::pair<const char*, QLineEdit*> offsets[] = {
      {"温度偏差", _edtTOffset}, {"湿度偏差", _edtHOffset}, {"气压偏差", _edtPOffset}};
  for (const auto& [caption, edit] : offsets) {
    auto* column = new QVBoxLayout;
    column->addWidget(Caption(caption, this));
    column->addWidget(edit);
    bottom->addLayout(column);
  }
  bottom->addSpacing(16);
  // Bottom alignment lines the buttons up with the edits, which sit under their captions.
  for (QPushButton* b : {Button1, calcPc, oneKeyoffset, BitBtn1, btnclose}) bottom->addWidget(b, 0, Qt::AlignBottom);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 2);
  layout->addLayout(groups);
  layout->addLayout(middle);
  layout->addLayout(bottom);
  layout->addStretch(1);
  layout->addWidget(StatusBar1);
  // The design size where the screen holds it, else scrolling: every group and button in reach.
  FitFixedSizeWindow(*this, QSize(kWidth, kHeight));

  // The manufacturer offsets follow every read of the offsets while the window exists.
  connect(&FSession, &TComSession::OffsetsRead, this, &TfastOffsetFrm::ShowMfrOffsets);
}

TfastOffsetFrm::~TfastOffsetFrm() = default;

// Only deviation edits get the Offset field pattern as a validator; the validator is parented to
// the edit, so it is deleted with it.
QLineEdit* TfastOffsetFrm::MakeEdit(const char* name, bool deviation) {
  auto* e = new QLineEdit(this);
  e->setObjectName(QLatin1String(name));
  e->setMinimumWidth(48);
  if (deviation) {
    // Deviations and offsets take digits, "-" and "." only.
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QString::fromStdString(FieldPattern(TSetupField::Offset))), e));
  }
  return e;
}

void TfastOffsetFrm::BuildGroups() {
  for (int g = 0; g < 6; ++g) {
    const QString n = QString::number(g + 1);
    // Appends the group number to a base name, so name("edtStdTG") gives "edtStdTG1" for the first
    // group.
    auto name = [&n](const char* base) { return (QLatin1String(base) + n).toLatin1(); };
    TGroup& grp = Groups[static_cast<std::size_t>(g)];
    grp.Box = new QGroupBox(QStringLiteral("组") + n, this);
    grp.Box->setObjectName(QStringLiteral("grp") + n);
    grp.dtpStdTime = new TDateTimeEdit(grp.Box);
    grp.dtpStdTime->setObjectName(QString::fromLatin1(name("dtpStdTimeg")));
    grp.dtpStdTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    grp.dtpStdTime->setCalendarPopup(true);
    grp.edtStdT = MakeEdit(name("edtStdTG"), false);
    grp.edtStdRH = MakeEdit(name("edtStdRHg"), false);
    grp.edtStdHpa = MakeEdit(name("edtStdHpaG"), false);
    for (QLineEdit* e : {grp.edtStdT, grp.edtStdRH, grp.edtStdHpa}) e->setProperty("Tag", kStdTag);
    grp.edtTestT = MakeEdit(name("edtTestTg"), false);
    grp.edtTestRh = MakeEdit(name("edtTestRhg"), false);
    grp.edtTesthPa = MakeEdit(name("edtTesthPag"), false);
    // The logger's values: read-only, in the normal text colour (a disabled field's grey is hard to read).
    for (QLineEdit* e : {grp.edtTestT, grp.edtTestRh, grp.edtTesthPa}) e->setReadOnly(true);
    grp.edtPCT = MakeEdit(name("edtPCTg"), true);
    grp.edtPCRh = MakeEdit(name("edtPCRhg"), true);
    grp.edtPCHPa = MakeEdit(name("edtPCHPag"), true);
    // The deviation edits are read-only as well; only calcPcClick fills them, and
    // oneKeyoffsetClick sends their text.
    for (QLineEdit* e : {grp.edtPCT, grp.edtPCRh, grp.edtPCHPa}) e->setReadOnly(true);
    auto judgement = [&grp](const QByteArray& nm) {
      auto* l = new QLabel(QStringLiteral("*"), grp.Box);
      l->setObjectName(QString::fromLatin1(nm));
      // Wide enough for "No_Pass" in bold.
      l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("No_Pass")) + 12);
      l->setStyleSheet(QStringLiteral("color: rgb(128, 0, 0); font-weight: bold;"));
      return l;
    };
    grp.lblT = judgement(name("lblTg"));
    grp.lblRh = judgement(name("lblRhg"));
    grp.lblpha = judgement(name("lblphag"));

    auto* l = new QGridLayout(grp.Box);
    l->setHorizontalSpacing(4);
    l->setVerticalSpacing(3);
    l->setContentsMargins(6, 4, 6, 4);
    l->addWidget(Caption("时间：", grp.Box), 0, 0);
    l->addWidget(grp.dtpStdTime, 0, 1, 1, 4);
    const char* std[] = {"标准温度", "标准湿度", "标准气压"};
    const char* test[] = {"测量温度", "测量湿度", "测量气压"};
    const char* dev[] = {"温度偏差", "湿度偏差", "气压偏差"};
    const std::array<QLineEdit*, 3> stdEdits{grp.edtStdT, grp.edtStdRH, grp.edtStdHpa};
    const std::array<QLineEdit*, 3> testEdits{grp.edtTestT, grp.edtTestRh, grp.edtTesthPa};
    const std::array<QLineEdit*, 3> devEdits{grp.edtPCT, grp.edtPCRh, grp.edtPCHPa};
    const std::array<QLabel*, 3> judgements{grp.lblT, grp.lblRh, grp.lblpha};
    // Each quantity takes two grid rows: row 1 + 2r holds the standard and measured values, row 2
    // + 2r the deviation and its judgement, so r = 2 uses rows 5 and 6.
    for (int r = 0; r < 3; ++r) {
      const auto i = static_cast<std::size_t>(r);
      l->addWidget(Caption(std[r], grp.Box), 1 + r * 2, 0);
      l->addWidget(stdEdits[i], 1 + r * 2, 1);
      l->addWidget(Caption(test[r], grp.Box), 1 + r * 2, 2);
      l->addWidget(testEdits[i], 1 + r * 2, 3);
      l->addWidget(Caption(dev[r], grp.Box), 2 + r * 2, 2);
      l->addWidget(devEdits[i], 2 + r * 2, 3);
      l->addWidget(judgements[i], 2 + r * 2, 4);
    }
  }
}

void TfastOffsetFrm::BuildSettings() {
  grp7 = new QGroupBox(QStringLiteral("参数设置"), this);
  grp7->setObjectName(QStringLiteral("grp7"));
  edtMinT = MakeEdit("edtMinT", false);
  edtMaxT = MakeEdit("edtMaxT", false);
  edtMinRh = MakeEdit("edtMinRh", false);
  edtMaxRH = MakeEdit("edtMaxRH", false);
  edtMinHpc = MakeEdit("edtMinHpc", false);
  edtmaxHpc = MakeEdit("edtmaxHpc", false);
  btnPara = Button("btnPara", "保存设置", grp7);
  btn2 = Button("btn2", "清除设置", grp7);
  auto* l = new QGridLayout(grp7);
  const std::pair<const char*, QLineEdit*> limits[] = {{"Min T", edtMinT},     {"Max T", edtMaxT},
                                                       {"Min Rh", edtMinRh},   {"Max Rh", edtMaxRH},
                                                       {"Min hpa", edtMinHpc}, {"Max hpa", edtmaxHpc}};
  // Limits sit in pairs: i = 3 (Max Rh) goes to row 1, with its caption in column 2 and its edit
  // in column 3, and the two buttons take row 3.
  for (int i = 0; i < 6; ++i) {
    l->addWidget(Caption(limits[i].first, grp7), i / 2, (i % 2) * 2);
    l->addWidget(limits[i].second, i / 2, (i % 2) * 2 + 1);
  }
  l->addWidget(btnPara, 3, 1);
  l->addWidget(btn2, 3, 3);
  btn1 = Button("btn1", "载入LGR52数据", this);

  rg1 = new QGroupBox(QStringLiteral("校准组标准"), this);
  rg1->setObjectName(QStringLiteral("rg1"));
  rg1Items = new QButtonGroup(this);
  auto* rl = new QGridLayout(rg1);
  const char* items[] = {"组1", "组2", "组3", "组4", "组5", "组6", "自定义"};
  // The button ids follow the order of items, and oneKeyoffsetClick relies on this: ids 0 to 5
  // pick Groups[id] and id 6 picks the custom edits. With five columns, ids 5 and 6 land on row 1.
  for (int i = 0; i < 7; ++i) {
    auto* b = new QRadioButton(QString::fromUtf8(items[i]), rg1);
    b->setObjectName(QStringLiteral("rg1Item%1").arg(i + 1));
    rg1Items->addButton(b, i);
    rl->addWidget(b, i / 5, i % 5);  // five columns
  }
  // The custom deviations are the default choice.
  rg1Items->button(6)->setChecked(true);

  grp8 = new QGroupBox(QStringLiteral("自定义偏差数据"), this);
  grp8->setObjectName(QStringLiteral("grp8"));
  edtPCT = MakeEdit("edtPCT", true);
  edtPCRH = MakeEdit("edtPCRH", true);
  edtPCHPa = MakeEdit("edtPCHPa", true);
  auto* cl = new QGridLayout(grp8);
  const std::pair<const char*, QLineEdit*> custom[] = {
      {"温度偏差", edtPCT}, {"湿度偏差", edtPCRH}, {"气压偏差", edtPCHPa}};
  for (int i = 0; i < 3; ++i) {
    cl->addWidget(Caption(custom[i].first, grp8), i, 0);
    cl->addWidget(custom[i].second, i, 1);
    // This lets eventFilter show the range hint when one of these edits gets focus.
    custom[i].second->installEventFilter(this);
  }

  connect(btnPara, &QPushButton::clicked, this, &TfastOffsetFrm::btnParaClick);
  connect(btn2, &QPushButton::clicked, this, &TfastOffsetFrm::btn2Click);
  connect(btn1, &QPushButton::clicked, this, &TfastOffsetFrm::btn1Click);
}

void TfastOffsetFrm::BuildBottomRow() {
  _edtTOffset = MakeEdit("_edtTOffset", true);
  _edtHOffset = MakeEdit("_edtHOffset", true);
  _edtPOffset = MakeEdit("_edtPOffset", true);
  // These are filled only by ShowMfrOffsets.
  for (QLineEdit* e : {_edtTOffset, _edtHOffset, _edtPOffset}) e->setReadOnly(true);
  Button1 = Button("Button1", "读取厂商偏移数据", this);
  calcPc = Button("calcPc", "计算偏差", this);
  oneKeyoffset = Button("oneKeyoffset", "一键校准", this);
  BitBtn1 = Button("BitBtn1", "一键清除设备偏差", this);
  btnclose = Button("btnclose", "退    出", this);
  connect(Button1, &QPushButton::clicked, this, &TfastOffsetFrm::Button1Click);
  connect(calcPc, &QPushButton::clicked, this, &TfastOffsetFrm::calcPcClick);
  connect(oneKeyoffset, &QPushButton::clicked, this, &TfastOffsetFrm::oneKeyoffsetClick);
  connect(BitBtn1, &QPushButton::clicked, this, &TfastOffsetFrm::BitBtn1Click);
  // Closing the window also deletes it, because of WA_DeleteOnClose.
  connect(btnclose, &QPushButton::clicked, this, &QWidget::close);
}

// -------------------------------------------------------------------------------------------------
// Values

double TfastOffsetFrm::Number(const QLineEdit* e) const {
  // The same lenient reading as the offsets page: not a number counts as 0.
  return OffsetFieldValue(e->text().toStdString(), FServices.DecimalSeparator());
}

// The counterpart of Number: formats with FormatValue and the app's decimal separator, the text
// form used by every field here.
QString TfastOffsetFrm::Tenth(double v) const {
  return QString::fromStdString(FormatValue(v, FServices.DecimalSeparator()));
}

// -------------------------------------------------------------------------------------------------
// Showing and the session's replies

void TfastOffsetFrm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!FPlaced) {
    // Centred on the main window, once: afterwards it stays where the user puts it.
    CentreWindowOn(*this, parentWidget());
    FPlaced = true;
  }
  // Runs on every show, so values that were typed but not saved are replaced from the stored
  // parameters each time the window is shown again.
  FormShow();
}

void TfastOffsetFrm::FormShow() {
  {
    const TStdParaObj* para = &FServices.StdPara();
    for (int g = 0; g < 6; ++g) {
      const auto i = static_cast<std::size_t>(g);
      TGroup& grp = Groups[i];
      grp.dtpStdTime->setDateTime(QDateTime::currentDateTime());
      grp.dtpStdTime->setDateTime(QDateTimeOf(para->FStdTime[i]));
      grp.edtStdT->setText(Tenth(para->FStdValues[i].FStdT));
      grp.edtStdRH->setText(Tenth(para->FStdValues[i].FStdRh));
      grp.edtStdHpa->setText(Tenth(para->FStdValues[i].FStdHpa));
    }
    const std::pair<QLineEdit*, double> limits[] = {{edtMinT, para->MinT},     {edtMaxT, para->MaxT},
                                                    {edtMinRh, para->MinRh},   {edtMaxRH, para->MaxRh},
                                                    {edtMinHpc, para->MinHpa}, {edtmaxHpc, para->MaxHpa}};
    // The six limits come from the same parameter object as the group values.
    for (const auto& [edit, value] : limits) edit->setText(Tenth(value));
  }
  // The title is reset on each show and changes only when the session has a port and the
  // snapshot's model id is 0, 1 or 2.
  setWindowTitle(QStringLiteral("Fast Calibration"));
  const int model = FSession.Snapshot().Info.Model;
  if (FSession.IsPortPresent() && model >= 0 && model <= 2) setWindowTitle(QStringLiteral("R7052"));
}

// The slot for the session's OffsetsRead signal; it shows only the three manufacturer offsets of
// the reply.
void TfastOffsetFrm::ShowMfrOffsets(const TDeviceOffsets& o) {
  _edtTOffset->setText(Tenth(o.MfrTOffset));
  _edtHOffset->setText(Tenth(o.MfrHOffset));
  _edtPOffset->setText(Tenth(o.MfrPOffset));
}

// -------------------------------------------------------------------------------------------------
// Settings

void TfastOffsetFrm::btnParaClick() {
  TStdParaObj* para = &FServices.StdPara();
  // Empty standard edits become "0" and empty limits "0.0", so every field parses; the edits keep
  // this text afterwards.
  for (TGroup& grp : Groups)
    for (QLineEdit* e : {grp.edtStdT, grp.edtStdRH, grp.edtStdHpa})
      if (e->text().isEmpty()) e->setText(QStringLiteral("0"));
  const std::array<QLineEdit*, 6> limitEdits{edtMinT, edtMaxT, edtMinRh, edtMaxRH, edtMinHpc, edtmaxHpc};
  for (QLineEdit* e : limitEdits)
    if (e->text().isEmpty()) e->setText(QStringLiteral("0.0"));
  // The values are kept with one decimal; the edits keep what was typed.
  for (std::size_t i = 0; i < Groups.size(); ++i) {
    para->FStdValues[i].FStdT = SavedTenth(Number(Groups[i].edtStdT));
    para->FStdValues[i].FStdRh = SavedTenth(Number(Groups[i].edtStdRH));
    para->FStdValues[i].FStdHpa = SavedTenth(Number(Groups[i].edtStdHpa));
    para->FStdTime[i] = DateTimeOf(Groups[i].dtpStdTime->dateTime());
  }
  // This order must match limitEdits: MinT, MaxT, MinRh, MaxRh, MinHpa, MaxHpa.
  double* limits[] = {&para->MinT, &para->MaxT, &para->MinRh, &para->MaxRh, &para->MinHpa, &para->MaxHpa};
  for (std::size_t i = 0; i < limitEdits.size(); ++i) *limits[i] = SavedTenth(Number(limitEdits[i]));
  std::string error;
  // The in-memory parameters are already changed when Save runs; if Save fails, only the hint with
  // its error text is shown.
  if (!para->Save(&error)) ShowMessageHint(QString::fromStdString(error), false);
}

void TfastOffsetFrm::btn2Click() {
  // Changes only the edits; nothing is stored until btnParaClick runs.
  for (TGroup& grp : Groups)
    for (QLineEdit* e : {grp.edtStdT, grp.edtStdRH, grp.edtStdHpa}) e->setText(QStringLiteral("0"));
  // Limits that hold text keep it; only empty ones get "0.0".
  for (QLineEdit* e : {edtMinT, edtMaxT, edtMinRh, edtMaxRH, edtMinHpc, edtmaxHpc})
    if (e->text().isEmpty()) e->setText(QStringLiteral("0.0"));
}

void TfastOffsetFrm::btn1Click() {
  TLoadLGR47DataFrm picker(this);
  // A cancelled picker, or an accepted one with no chosen lines, leaves the groups untouched.
  if (ExecModal(picker) != QDialog::Accepted) return;
  const QStringList lines = picker.ChosenLines();
  if (lines.isEmpty()) return;
  const QDate today = QDate::currentDate();
  // Line i fills group i, and only the first six lines count: eight chosen lines fill groups 1 to
  // 6 and the last two are dropped.
  for (int i = 0; i < static_cast<int>(lines.size()) && i < 6; ++i) {
    const std::optional<TStdReading> reading = ParseStdReading(lines[i].toStdString());
    // A line that is too short ends the loading: what earlier lines placed stays, unsaved.
    if (!reading) return;
    TGroup& grp = Groups[static_cast<std::size_t>(i)];
    const std::optional<int> seconds = ParseTimeOfDay(reading->Time);
    // A parsed time of day is put on today's date, so 3600 seconds gives today at 01:00:00; a time
    // that cannot be parsed becomes the current moment.
    grp.dtpStdTime->setDateTime(seconds ? QDateTime(today, QTime(0, 0).addSecs(*seconds))
                                        : QDateTime::currentDateTime());
    grp.edtStdT->setText(QString::fromStdString(reading->Temp));
    // Loading sets no pressure; the pressure edits keep what they showed.
    grp.edtStdRH->setText(QString::fromStdString(reading->Humidity));
  }
  // The save runs at once and stores every group and limit as the edits show them, including the
  // groups this load did not touch.
  btnPara->click();
}

// -------------------------------------------------------------------------------------------------
// Deviations

void TfastOffsetFrm::calcPcClick() {
  const TStdParaObj* para = &FServices.StdPara();
  // The logger's records are those of the set on display; none has been downloaded or opened
  // when there is none.
  const TAnalyRec* shown = FStore.Current();
  const std::vector<TAnalyValueRec>* values = shown != nullptr ? &shown->Values : nullptr;
  if (values == nullptr) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("R7052"), QStringLiteral("没有测量记录!"), QMessageBox::Ok,
                    this);
    ExecModal(box);
    return;
  }
  for (std::size_t i = 0; i < Groups.size(); ++i) {
    TGroup& grp = Groups[i];
    // Each group is matched by its own time edit, as shown now, even if it has not been saved.
    const TAnalyValueRec* record = FindRecordInMinute(*values, DateTimeOf(grp.dtpStdTime->dateTime()));
    // No record of that minute: the group keeps what it shows.
    if (record == nullptr) continue;
    grp.edtTestT->setText(Tenth(record->TempC));
    grp.edtTestRh->setText(Tenth(record->Humidity));
    grp.edtTesthPa->setText(Tenth(record->Pressure));
    // Against the saved standard values, not the ones typed since.
    const TGroupDeviation d = EvaluateGroup(para->FStdValues[i], *record);
    grp.edtPCT->setText(Tenth(d.T));
    grp.edtPCRh->setText(Tenth(d.Rh));
    grp.edtPCHPa->setText(Tenth(d.Hpa));
    // JudgeGroup gets the saved limits in para, so limit edits that were not saved have no effect.
    const TGroupJudgement j = JudgeGroup(d, *para);
    Judge(grp.lblT, j.T);
    Judge(grp.lblRh, j.Rh);
    Judge(grp.lblpha, j.Hpa);
  }
}

// -------------------------------------------------------------------------------------------------
// Writing to the logger

bool TfastOffsetFrm::AskMfrPassword() {
  QString typed;
  // given is false when the dialog is dismissed; the check then gets nullopt instead of a
  // password.
  const bool given =
      InputPassword(QStringLiteral("R7052"), QLatin1String(kMfrPasswordPrompt), QString(), typed, QLatin1Char('*'));
  // Only Accepted lets the caller go on: a wrong password shows a hint, and a missing one returns
  // without a message.
  switch (CheckMfrPassword(FServices.Share().SettingsDir,
                           given ? std::optional<std::string>(typed.toStdString()) : std::nullopt)) {
    case TMfrPasswordCheck::NotGiven:
      return false;
    case TMfrPasswordCheck::Wrong:
      ShowMessageHint(QString::fromUtf8(kWrongMfrPasswordText), false);
      return false;
    case TMfrPasswordCheck::Accepted:
      break;
  }
  return true;
}

void TfastOffsetFrm::oneKeyoffsetClick() {
  if (!AskMfrPassword()) return;
  // The password is asked first and the port checked second; if either fails, nothing is written.
  if (!FSession.CheckPort()) return;
  // texts keeps its default value when no radio button is checked, that is when checkedId returns
  // -1.
  TOffsetTexts texts;
  const int item = rg1Items->checkedId();
  // Ids 0 to 5 send that group's deviation text as calcPcClick left it; id 6 sends the custom
  // edits.
  if (item >= 0 && item < 6) {
    const TGroup& grp = Groups[static_cast<std::size_t>(item)];
    texts = {grp.edtPCT->text().toStdString(), grp.edtPCRh->text().toStdString(), grp.edtPCHPa->text().toStdString()};
  } else if (item == 6) {
    texts = {edtPCT->text().toStdString(), edtPCRH->text().toStdString(), edtPCHPa->text().toStdString()};
  }
  // Parses the three texts with the app's decimal separator; a non-empty ErrorKey picks the
  // message shown instead of a write.
  const TOffsetRequest request = OffsetRequestOf(texts, FServices.DecimalSeparator());
  if (!request.ErrorKey.empty()) {
    ShowMessageHint(FServices.Message(request.ErrorKey.c_str()), false);
    return;
  }
  // Empty fields go as 10.0: the logger keeps that channel's offset.
  FSession.DoWriteMfrOffset(request.Values);
}

void TfastOffsetFrm::BitBtn1Click() {
  // Only the password guards this write.
  if (!AskMfrPassword()) return;
  // Zeros clear the manufacturer offsets; the session announces the success.
  FSession.DoWriteMfrOffset(TChannelOffsets{});
}

void TfastOffsetFrm::Button1Click() {
  // The reply arrives through the OffsetsRead connection made in the constructor, which fills the
  // bottom edits through ShowMfrOffsets.
  FSession.DoReadOffset();
}

// Only focus-in on the three custom edits changes the status text; every event still goes on to
// the base filter, so the edits behave as usual.
bool TfastOffsetFrm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn && (watched == edtPCT || watched == edtPCRH || watched == edtPCHPa))
    StatusBar1->setText(QString::fromUtf8(kOffsetRangeHint));
  return QWidget::eventFilter(watched, event);
}

/*
 * Builds the query dialog that collects a time span, and converts between the program's date-time
 * doubles and the UTC QDateTime values its two editors hold. The constructor lays out
 * fixed-position widgets, wires the buttons to accept and reject, marks each end as edited when
 * its editor changes, and offers the last 24 hours. SetSpan stores the given ends and fills the
 * editors with their change signals blocked. FilterFrom and FilterTo therefore return the stored
 * doubles exactly unless the user changed an editor afterwards.
 */
#include "uFilter.h"

#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

#include "uAppServices.h"
#include "uCommandImages.h"
#include "uDateTime.h"
#include "uDateTimeEdit.h"
#include "uLangIniObj.h"

namespace {

// Index of the query image in the shared command image list.
constexpr int kImageQuery = 8;

}  // namespace

// The editors run in UTC: the logger's times are civil times without a zone, and a local zone
// would shift or refuse the times of a daylight-saving change.
QDateTime DateTimeOfDouble(double dt) {
  const TCivilTime c = DecodeDateTime(dt);
  return QDateTime(QDate(c.Year, c.Month, c.Day), QTime(c.Hour, c.Minute, c.Second, c.MSec), Qt::UTC);
}

double DoubleOfDateTime(const QDateTime& dt) {
  const QDate d = dt.date();
  const QTime t = dt.time();
  // A date-time the encoder cannot represent yields 0, the zero moment, instead of an error.
  return EncodeDateTime({d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()}).value_or(0);
}

TFilterFrm::TFilterFrm(const TAppServices& services, QWidget* parent) : QDialog(parent), FServices(services) {
  setObjectName(QStringLiteral("TFilterFrm"));
  setWindowTitle(QStringLiteral("Filter..."));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  setFont(f);
  setFixedSize(362, 224);

  pnlQuery = new QWidget(this);
  pnlQuery->setObjectName(QStringLiteral("pnlQuery"));
  pnlQuery->setGeometry(0, 0, 362, 224);
  auto editor = [this](const char* name, int top) {
    auto* e = new TDateTimeEdit(pnlQuery);
    e->setObjectName(QLatin1String(name));
    e->setTimeSpec(Qt::UTC);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    e->setCalendarPopup(true);
    e->setGeometry(40, top, 179, 22);
    return e;
  };
  Label1 = new QLabel(QStringLiteral("开始日期"), pnlQuery);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(40, 5);
  dtp1 = editor("dtp1", 21);
  Label2 = new QLabel(QStringLiteral("结束日期"), pnlQuery);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->move(40, 51);
  dtp2 = editor("dtp2", 67);
  btnFilter = new QPushButton(CommandImage(kImageQuery), QStringLiteral("Filter"), pnlQuery);
  btnFilter->setObjectName(QStringLiteral("btnFilter"));
  btnFilter->setGeometry(40, 151, 75, 25);
  btnFilter->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), pnlQuery);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(136, 151, 75, 25);
  connect(btnFilter, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Any change after SetSpan switches that end to the editor's value, even if the user later types
  // the old value back.
  connect(dtp1, &QDateTimeEdit::dateTimeChanged, this, [this] { FFromEdited = true; });
  connect(dtp2, &QDateTimeEdit::dateTimeChanged, this, [this] { FToEdited = true; });

  // The 24 hours up to now.
  const double now = EncodeDateTime(LocalNow()).value_or(0);
  // Subtracting 1.0 goes back exactly one day, since the doubles count days.
  SetSpan(now - 1.0, now);
  ApplyTexts();
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

void TFilterFrm::ApplyTexts() {
  Label1->setText(Q(FServices.Lang().lblStartDate));
  Label2->setText(Q(FServices.Lang().lblEndDate));
  Label1->adjustSize();
  Label2->adjustSize();
  const QString filter = FServices.BuiltinText("過濾", "Filter", "过滤");
  if (filter.isEmpty()) return;  // other codes keep the design texts
  btnFilter->setText(filter);
  btnCancel->setText(FServices.BuiltinText("取消", "Cancel", "取消"));
  setWindowTitle(FServices.BuiltinText("過濾選項...", "Filter...", "过滤选项..."));
}

void TFilterFrm::SetSpan(double from, double to) {
  FFrom = from;
  FTo = to;
  // Blocking the signals keeps these programmatic changes from setting the edited flags, which are
  // cleared again just below.
  const QSignalBlocker block1(dtp1);
  const QSignalBlocker block2(dtp2);
  dtp1->setDateTime(DateTimeOfDouble(from));
  dtp2->setDateTime(DateTimeOfDouble(to));
  FFromEdited = FToEdited = false;
}

double TFilterFrm::FilterFrom() const {
  // Without an edit, the double given to SetSpan comes back unchanged, with no round trip through
  // DecodeDateTime and EncodeDateTime.
  return FFromEdited ? DoubleOfDateTime(dtp1->dateTime()) : FFrom;
}

double TFilterFrm::FilterTo() const {
  return FToEdited ? DoubleOfDateTime(dtp2->dateTime()) : FTo;
}

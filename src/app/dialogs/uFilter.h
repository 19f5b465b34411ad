#pragma once

#include <QDateTime>
#include <QDialog>

class QDateTimeEdit;
class QLabel;
class QPushButton;
class QWidget;
class TAppServices;

/// The query dialog: the time span to which the chart and the grid are limited.
///
/// It only collects the span; the chart window applies it. Both ends are date-time doubles (days
/// since 1899-12-30). A span given with SetSpan comes back exactly as given unless the user
/// edits it, so a query over the whole set keeps its first and last record.
class TFilterFrm : public QDialog {
  Q_OBJECT

 public:
  /// The dialog with the 24 hours up to now and the texts of the language in effect.
  explicit TFilterFrm(const TAppServices& services, QWidget* parent = nullptr);

  /// Offers the span from .. to.
  void SetSpan(double from, double to);
  /// Start of the span (the value of `dtp1`).
  double FilterFrom() const;
  /// End of the span (the value of `dtp2`).
  double FilterTo() const;

  QWidget* pnlQuery = nullptr;
  QLabel *Label1 = nullptr, *Label2 = nullptr;
  QDateTimeEdit *dtp1 = nullptr, *dtp2 = nullptr;
  QPushButton *btnFilter = nullptr, *btnCancel = nullptr;

 private:
  void ApplyTexts();

  const TAppServices& FServices;
  double FFrom = 0, FTo = 0;
  bool FFromEdited = false, FToEdited = false;
};

/// The editor's form of a date-time double (a civil time without time zone).
QDateTime DateTimeOfDouble(double dt);

/// The date-time double of an editor's value.
double DoubleOfDateTime(const QDateTime& dt);

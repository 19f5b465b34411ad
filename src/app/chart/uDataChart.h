#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "uAnalyRec.h"

class QTreeWidget;
class QLabel;
class QToolButton;

/// The chart window embedded in the main window: the tree of the run's record sets and the view
/// of the chosen one. It owns every record set it was handed, one per tree node.
class TDataChartFrm : public QWidget {
  Q_OBJECT

 public:
  /// An empty chart window inside parent.
  explicit TDataChartFrm(QWidget* parent = nullptr);
  ~TDataChartFrm() override;

  /// Shows the file list (0) or the data list (1) in the left pane.
  void ShowLeftPane(int page);
  /// Files a record set under its device (a copy or the set itself, taken over), draws it, and
  /// closes the hint window; name empty = a generated name.
  void ShowRecordSet(TAnalyRec& rec, const QString& name = {});
  /// Repaints the chart.
  void RefreshChart();
  /// Restores the unzoomed full view.
  void RestoreView();
  /// Whether a record set of that name is filed.
  bool IsRecordSetLoaded(const QString& name) const;
  /// The record set shown, or null.
  const TAnalyRec* CurrentRecordSet() const;
  /// Called when the close button is pressed (the main window asks and frees the window).
  std::function<void()> OnCloseRequest;

 private:
  QTreeWidget* tv1 = nullptr;
  QLabel* FView = nullptr;
  QToolButton* btnClose = nullptr;
  std::vector<std::unique_ptr<TAnalyRec>> FSets;
  int FCurrent = -1;
  int FPage = 0;
};

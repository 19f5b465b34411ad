#pragma once

#include <QList>
#include <QObject>

class QAction;
class TAppServices;

/// The chart's remembered view choices as one object: a checkable action per choice for every
/// menu that offers them (the chart window's own, the main window's View menu), kept in the
/// settings, and one Changed signal whichever menu, key or screen reader changed a choice.
class TChartViewChoices : public QObject {
  Q_OBJECT

 public:
  /// The choices as the settings of services hold them (services outlives the object).
  explicit TChartViewChoices(const TAppServices& services, QObject* parent = nullptr);

  /// Vertical axes scaled to the shown values (off: the fixed axes).
  QAction* const FitValues;
  /// A legend of the series inside the plot.
  QAction* const Legend;
  /// Wheel zoom and pan, keys for the cursor and the zoom.
  QAction* const WheelKeys;
  /// The figures of the zoomed time range under the statistics.
  QAction* const ViewStats;
  /// Time ticks at round times (off: at records).
  QAction* const RoundTicks;

  /// The five actions, in the order of the menus.
  QList<QAction*> Actions() const { return {FitValues, Legend, WheelKeys, ViewStats, RoundTicks}; }
  /// Names the actions in the language in effect.
  void ApplyTexts();

 signals:
  /// A choice changed (and is kept in the settings).
  void Changed();

 private:
  void Keep();

  const TAppServices& FServices;
};

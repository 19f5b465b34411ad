/*
 * Keeps five view choices as checkable actions. They are read from the application's view settings
 * when the object is made and written back whenever any of them toggles. The menus share these
 * same actions, so a change made through any of them passes through Keep and its Changed signal.
 */
#include "uChartViewChoices.h"

#include <QAction>

#include "uAppServices.h"

namespace {

// Each action is owned by owner and starts checked as the setting says; it gets no text until
// ApplyTexts.
QAction* Choice(QObject* owner, const char* name, bool on) {
  auto* a = new QAction(owner);
  a->setObjectName(QLatin1String(name));
  a->setCheckable(true);
  a->setChecked(on);
  return a;
}

}  // namespace

// The actions are checked before the connections below are made, so building the object writes
// nothing back to the settings.
TChartViewChoices::TChartViewChoices(const TAppServices& services, QObject* parent)
    : QObject(parent),
      FitValues(Choice(this, "actFitValues", services.View().FitValues)),
      Legend(Choice(this, "actLegend", services.View().Legend)),
      WheelKeys(Choice(this, "actWheelKeys", services.View().WheelAndKeys)),
      ViewStats(Choice(this, "actViewStats", services.View().ViewStatistics)),
      RoundTicks(Choice(this, "actRoundTicks", services.View().RoundTimeTicks)),
      FServices(services) {
  // Any change of the state counts (a menu, a key, a screen reader's toggle), not only a click.
  for (QAction* a : Actions()) connect(a, &QAction::toggled, this, &TChartViewChoices::Keep);
}

// Each text is chosen from its three forms by FServices.Text; calling this again after a language
// change renames the actions in place.
void TChartViewChoices::ApplyTexts() {
  FitValues->setText(FServices.Text("適應數值", "Fit values", "适应数值"));
  FitValues->setToolTip(
      FServices.Text("縱軸按顯示的數值縮放", "Scale the vertical axes to the shown values", "纵轴按显示的数值缩放"));
  Legend->setText(FServices.Text("圖例", "Legend", "图例"));
  WheelKeys->setText(FServices.Text("滾輪與按鍵", "Wheel and keys", "滚轮与按键"));
  WheelKeys->setToolTip(
      FServices.Text("滾輪縮放時間,Shift+滾輪或中鍵拖動平移,方向鍵移動游標",
                     "Wheel zooms time, Shift+wheel or the middle button pans, arrows move the cursor",
                     "滚轮缩放时间,Shift+滚轮或中键拖动平移,方向键移动游标"));
  ViewStats->setText(FServices.Text("視圖統計", "View statistics", "视图统计"));
  ViewStats->setToolTip(
      FServices.Text("縮放時顯示所見時段的統計", "The figures of the zoomed time range", "缩放时显示所见时段的统计"));
  RoundTicks->setText(FServices.Text("整點時間刻度", "Round time ticks", "整点时间刻度"));
  RoundTicks->setToolTip(FServices.Text("時間刻度在整分、整點、整日和週一",
                                        "Time ticks at whole minutes, hours, days and Mondays",
                                        "时间刻度在整分、整点、整日和周一"));
}

void TChartViewChoices::Keep() {
  // Starting from the current settings keeps every field other than these five as it was.
  TViewSettings v = FServices.View();
  v.FitValues = FitValues->isChecked();
  v.Legend = Legend->isChecked();
  v.WheelAndKeys = WheelKeys->isChecked();
  v.ViewStatistics = ViewStats->isChecked();
  v.RoundTimeTicks = RoundTicks->isChecked();
  FServices.SetView(v);
  // Changed is emitted after the settings hold the new state, so a handler reads them up to date.
  emit Changed();
}

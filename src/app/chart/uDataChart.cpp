#include "uDataChart.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "uAppServices.h"
#include "uBusyCursor.h"
#include "uCaptions.h"
#include "uChartLook.h"
#include "uChartPlot.h"
#include "uChartTitles.h"
#include "uChartViewChoices.h"
#include "uCommandImages.h"
#include "uDateTime.h"
#include "uLangIniObj.h"
#include "uMessageHint.h"
#include "uModal.h"
#include "uPubShareInfo.h"
#include "uRecordGrid.h"
#include "uRecordGridModel.h"
#include "uRecordSetAnalysis.h"
#include "uRecordSetName.h"
#include "uRecordSetStore.h"
#include "uReportSettings.h"
#include "uSafeFormat.h"
#include "uTripJob.h"
#include "uTripOverlay.h"
#include "uTripReport.h"

// -------------------------------------------------------------------------------------------------
// Creation

TDataChartFrm::TDataChartFrm(const TAppServices& services, TRecordSetStore& store, QWidget* parent)
    : QWidget(parent), FServices(services), FStore(store) {
  setObjectName(QStringLiteral("DataChartFrm"));
  spl1 = new QSplitter(Qt::Horizontal, this);
  spl1->setObjectName(QStringLiteral("spl1"));
  spl1->setHandleWidth(kSplitterWidth);
  spl1->setChildrenCollapsible(false);
  pnlLeft = new QWidget(spl1);
  pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
  pnlLeft->setMaximumWidth(kLeftMaxWidth);
  auto* leftLayout = new QVBoxLayout(pnlLeft);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  CreateTree();
  CreateGrid();
  leftLayout->addWidget(tv1);
  leftLayout->addWidget(StringGrid1);
  // Every child of the left pane is hidden until the main window chooses a page.
  tv1->hide();
  StringGrid1->hide();

  auto* area = new QWidget(spl1);
  area->setObjectName(QStringLiteral("pnlChart"));
  auto* areaLayout = new QVBoxLayout(area);
  areaLayout->setContentsMargins(0, 0, 0, 0);
  areaLayout->setSpacing(0);
  CreateToolBar(area);
  CreateChart(area);

  spl1->addWidget(pnlLeft);
  spl1->addWidget(area);
  spl1->setStretchFactor(0, 0);
  spl1->setStretchFactor(1, 1);
  spl1->setSizes({kLeftWidth, 10000});
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(spl1);

  ClearChart();
  FixVerticalAxes();
  ApplyTexts();
  btnZoom->hide();
  ViewChoiceChanged();
  btnUnZoom->hide();
  SetCursorActive(true);
  chkViewTips->hide();

  // The tree and the chart follow the store; what it holds already is shown at once.
  connect(&FStore, &TRecordSetStore::EntryAdded, this, &TDataChartFrm::OnEntryAdded);
  connect(&FStore, &TRecordSetStore::EntryRemoved, this, &TDataChartFrm::OnEntryRemoved);
  connect(&FStore, &TRecordSetStore::CurrentChanged, this, &TDataChartFrm::OnCurrentChanged);
  connect(&FStore, &TRecordSetStore::EvidenceChanged, this, [this](const QString& name) {
    MarkEvidence(name);
    if (name == FShownName) {
      if (const TAnalyRec* figures = FStore.CurrentFigures()) UpdateTitles(*figures);
      UpdateEvidenceView();
    }
  });
  connect(&FStore, &TRecordSetStore::QueryApplied, this, &TDataChartFrm::OnQueryApplied);
  connect(&FStore, &TRecordSetStore::ReportSettingsChanged, this, [this] {
    const TChartPlot::TBatch batch(*FChart);
    UpdateTripView();
  });
  for (const auto& e : FStore.Entries()) OnEntryAdded(e->Device, e->Name);
  if (FStore.Current() != nullptr) OnCurrentChanged(true);
}

TDataChartFrm::~TDataChartFrm() {
  // The chart, the grid and a trip analysis read the store's sets and the shown positions:
  // nothing reads them from here on.
  FTripJob->Cancel();
  if (FPendingStats.valid()) FPendingStats.wait();
  FData.Clear();
  FGridModel->Clear();
}

void TDataChartFrm::CreateToolBar(QWidget* area) {
  auto* bar = new QWidget(area);
  bar->setObjectName(QStringLiteral("pnlTool"));
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  auto button = [&](const char* name, int image, const char* designHint) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setAutoRaise(true);
    b->setFixedSize(32, 32);
    b->setIconSize(QSize(24, 24));
    b->setIcon(CommandImage(image));
    b->setToolTip(QLatin1String(designHint));
    layout->addWidget(b);
    return b;
  };
  btnOrg = button("btnOrg", kImageChartOriginal, "Original Chart Image");
  btnZoom = button("btnZoom", kImageChartZoomIn, "Zoom Image 15%");
  btnUnZoom = button("btnUnZoom", kImageChartZoomOut, "UnZoom Image 15%");
  btnRefesh = button("btnRefesh", kImageChartRefresh, "Refesh Chart");
  btnClose = button("btnClose", kImageChartClose, "Close Chart Form?");
  btnTripSettings = button("btnTripSettings", kImageChartLimits, "Report settings");
  CreateViewChoices(bar);
  layout->addSpacing(12);

  // The series boxes in the tool bar's order, each with its label "---" + title in its colour.
  auto box = [&](int series, const char* boxName, const char* labelName, QLabel*& label) {
    auto* c = new QCheckBox(bar);
    c->setObjectName(QLatin1String(boxName));
    c->setProperty("Tag", series + 1);
    c->setChecked(true);
    label = new QLabel(QStringLiteral("---") + QString::fromUtf8(kSeries[series].Title), bar);
    label->setObjectName(QLatin1String(labelName));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, kSeries[series].Colour);
    label->setPalette(p);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    layout->addWidget(c);
    layout->addWidget(label);
    layout->addSpacing(8);
    // Any change of the box's state counts, not only a click: Space, and a screen reader's
    // Toggle action through the accessibility interface, change it without a click.
    connect(c, &QCheckBox::toggled, this, [this, series](bool checked) { SeriesBoxClicked(series, checked); });
    return c;
  };
  chkC = box(csTempC, "chkC", "lblC", lblC);
  chkRh = box(csHumidity, "chkRh", "lblRh", lblRh);
  chkPha = box(csPressure, "chkPha", "lblPha", lblPha);
  chkDp = box(csDewPoint, "chkDp", "lblDp", lblDp);
  ChkF = box(csTempF, "ChkF", "lblF", lblF);
  chkSelAll = new QCheckBox(QStringLiteral("chkSelAll"), bar);
  chkSelAll->setObjectName(QStringLiteral("chkSelAll"));
  chkSelAll->setChecked(true);
  connect(chkSelAll, &QCheckBox::toggled, this, [this](bool checked) { SelAllClicked(checked); });
  layout->addWidget(chkSelAll);
  chkViewTips = new QCheckBox(QStringLiteral("View Tips"), bar);
  chkViewTips->setObjectName(QStringLiteral("chkViewTips"));
  chkViewTips->setChecked(true);
  layout->addWidget(chkViewTips);
  layout->addStretch(1);

  connect(btnOrg, &QToolButton::clicked, this, [this] {
    UndoZoom();
    FChart->replot();
  });
  connect(btnZoom, &QToolButton::clicked, this, [this] { SetCursorActive(true); });
  connect(btnUnZoom, &QToolButton::clicked, this, [this] { SetCursorActive(false); });
  connect(btnRefesh, &QToolButton::clicked, this, [this] {
    HideTip();
    FChart->replot();
  });
  connect(btnClose, &QToolButton::clicked, this, [this] {
    if (OnCloseRequest) OnCloseRequest();
  });
  connect(btnTripSettings, &QToolButton::clicked, this, &TDataChartFrm::EditReportSettings);
  bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The chart below is white whatever the desktop's colours; its bar is light too, so that the
  // series' coloured labels stay readable on a dark desktop. Flat buttons show their focus.
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setStyleSheet(
      QStringLiteral("#pnlTool { background: #f0f0f0; } "
                     "QToolButton:focus { border: 1px solid palette(highlight); border-radius: 2px; }"));
  const QPalette light = QApplication::style()->standardPalette();
  for (QCheckBox* c : bar->findChildren<QCheckBox*>()) c->setPalette(light);
  area->layout()->addWidget(bar);
}

void TDataChartFrm::CreateChart(QWidget* area) {
  FChart = new TChartPlot(area);
  FChart->setObjectName(QStringLiteral("Chart1"));
  FChart->setBackground(Qt::white);
  FChart->setInteractions(QCP::Interactions());  // no panning, no wheel zoom, no selection
  FChart->setNoAntialiasingOnDrag(true);
  FChart->setPlottingHint(QCP::phCacheLabels, true);
  FChart->legend->setVisible(false);

  // Title and subtitle above the plotting rectangle.
  FChart->plotLayout()->insertRow(0);
  FChart->plotLayout()->insertRow(0);
  FTitle = new QCPTextElement(FChart, QString(), ChartFont(FServices.LangCode(), 16));
  FTitle->setObjectName(QStringLiteral("Title"));
  FTitle->setTextColor(Qt::black);
  FSubTitle = new TStatsText(FChart, SubTitleFont(FServices.LangCode()));
  FSubTitle->setObjectName(QStringLiteral("SubTitle"));
  FSubTitle->setTextColor(Qt::black);
  FSubTitle->setTextFlags(Qt::AlignLeft | Qt::AlignTop);
  FSubTitle->setMargins(QMargins(8, 2, 8, 4));
  FChart->plotLayout()->addElement(0, 0, FTitle);
  FChart->plotLayout()->addElement(1, 0, FSubTitle);
  FChart->plotLayout()->setRowSpacing(0);

  // Axes: the time below, the temperatures and humidity left, the pressure right; a blue frame.
  QCPAxisRect* rect = FChart->axisRect();
  // Room beside the axes for the painted captions.
  rect->setAutoMargins(QCP::msTop | QCP::msBottom);
  rect->setMargins(QMargins(78, 0, 84, 0));
  const QPen frame(kFrameBlue, 2);
  const QPen grid(Qt::black, 0, Qt::DotLine);
  for (QCPAxis* a : {FChart->xAxis, FChart->yAxis, FChart->xAxis2, FChart->yAxis2}) {
    a->setVisible(true);
    a->setBasePen(frame);
    a->setTickPen(QPen(Qt::black, 1));
    a->setSubTickPen(Qt::NoPen);
    a->setTickLabelFont(ChartFont(FServices.LangCode(), 13));
    a->setTickLabelColor(Qt::black);
    a->grid()->setPen(grid);
    a->grid()->setZeroLinePen(Qt::NoPen);
    a->grid()->setSubGridVisible(false);
  }
  FChart->xAxis2->setTicks(false);
  FChart->xAxis2->setTickLabels(false);
  FChart->xAxis2->grid()->setVisible(false);
  FChart->yAxis2->grid()->setVisible(false);  // no grid lines for the pressure axis
  auto ticker = QSharedPointer<TTimeTicker>::create(FData);
  FChart->xAxis->setTicker(ticker);
  FTimeTicker = ticker.data();
  // The labels keep clear of each other on the axis as wide as the chart is now (its side
  // margins are fixed, so the axis' length is known before the layout runs).
  connect(FChart, &QCustomPlot::beforeReplot, this, [this, ticker] {
    const QMargins m = FChart->axisRect()->margins();
    ticker->SetLayout(FChart->width() - m.left() - m.right(), FChart->xAxis->tickLabelFont());
  });
  for (QCPAxis* a : {FChart->yAxis, FChart->yAxis2}) {
    auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    a->setTicker(ticker);
  }

  // The five series in their order (Series1 .. Series5).
  for (int s = 0; s < kSeriesCount; ++s) {
    auto* series = new TRecordSeries(FChart->xAxis, kSeries[s].RightAxis ? FChart->yAxis2 : FChart->yAxis, FData, s);
    series->setObjectName(QLatin1String(kSeries[s].Name));
    series->setName(QString::fromUtf8(kSeries[s].Title));
    series->setPen(QPen(kSeries[s].Colour, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    Series[static_cast<std::size_t>(s)] = series;
  }

  // The captions are painted over everything; the cursor has a buffer of its own, so moving it
  // repaints only the cursor, not a million records.
  FCaptions = new TAxisCaptions(FChart, rect);
  FCaptions->SetFont(ChartFont(FServices.LangCode(), 13, true));
  FCaptions->setLayer(QStringLiteral("axes"));
  FChart->addLayer(QStringLiteral("cursor"), FChart->layer(QStringLiteral("main")), QCustomPlot::limAbove);
  FCursorLayer = FChart->layer(QStringLiteral("cursor"));
  FCursorLayer->setMode(QCPLayer::lmBuffered);
  CursorTool = new QCPItemStraightLine(FChart);
  CursorTool->setObjectName(QStringLiteral("CursorTool"));
  CursorTool->setLayer(FCursorLayer);
  CursorTool->setPen(QPen(kZoomPen, 1, Qt::SolidLine));
  CursorTool->setSelectable(false);
  CursorTool->setClipToAxisRect(true);
  CursorTool->point1->setTypeX(QCPItemPosition::ptPlotCoords);
  CursorTool->point2->setTypeX(QCPItemPosition::ptPlotCoords);
  CursorTool->point1->setTypeY(QCPItemPosition::ptAxisRectRatio);
  CursorTool->point2->setTypeY(QCPItemPosition::ptAxisRectRatio);
  CursorTool->point1->setCoords(0, 0);
  CursorTool->point2->setCoords(0, 1);
  CursorTool->setVisible(false);

  TipLabel = new QLabel(FChart);
  TipLabel->setObjectName(QStringLiteral("TipLabel"));
  TipLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  TipLabel->setAutoFillBackground(false);
  QFont tipFont = TipLabel->font();
  tipFont.setBold(true);
  TipLabel->setFont(tipFont);
  TipLabel->setText(QStringLiteral("0000-00-00 00:00:00\n0.0\n0.0\n0.0\n0.0\n"));
  TipLabel->hide();

  // Zoom by a rectangle (maroon, 2 px) that narrows the time only.
  FChart->setSelectionRectMode(QCP::srmCustom);
  FChart->selectionRect()->setPen(QPen(kZoomPen, 2));
  FChart->selectionRect()->setBrush(Qt::NoBrush);
  connect(FChart->selectionRect(), &QCPSelectionRect::accepted, this,
          [this](const QRect& r, QMouseEvent*) { ZoomToPixels(r); });
  connect(FChart, &TChartPlot::RightButtonPressed, this, [this] { RestoreView(); });
  connect(FChart, &TChartPlot::MouseMoved, this, [this](const QPoint& pos) { MoveCursor(pos); });
  connect(FChart, &TChartPlot::MouseEnteredOrLeft, FChart, [this] { FChart->update(); });
  // The trip analysis of the set on display: excursions shaded and limits dashed under the
  // series, and its answer in a strip above the chart.
  FTripOverlay = new TTripOverlay(FChart, rect);
  FTripJob = new TTripJob(this);
  connect(FTripJob, &TTripJob::Finished, this, &TDataChartFrm::TripAnalysed);
  FTripOverlay->setLayer(QStringLiteral("grid"));
  lblTripSummary = new QLabel(area);
  lblTripSummary->setObjectName(QStringLiteral("lblTripSummary"));
  lblTripSummary->setContentsMargins(8, 3, 8, 3);
  lblTripSummary->setTextFormat(Qt::PlainText);
  lblTripSummary->setWordWrap(true);
  lblTripSummary->hide();
  static_cast<QVBoxLayout*>(area->layout())->addWidget(lblTripSummary);
  lblEvidence = new QLabel(area);
  lblEvidence->setObjectName(QStringLiteral("lblEvidence"));
  lblEvidence->setContentsMargins(8, 2, 8, 2);
  lblEvidence->setTextFormat(Qt::PlainText);
  lblEvidence->setWordWrap(true);
  lblEvidence->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblEvidence->hide();
  static_cast<QVBoxLayout*>(area->layout())->addWidget(lblEvidence);
  lblViewStats = new QLabel(area);
  lblViewStats->setObjectName(QStringLiteral("lblViewStats"));
  lblViewStats->setContentsMargins(8, 2, 8, 2);
  lblViewStats->setTextFormat(Qt::PlainText);
  lblViewStats->setWordWrap(true);
  SetStripLook(lblViewStats, kStripView);
  lblViewStats->hide();
  static_cast<QVBoxLayout*>(area->layout())->addWidget(lblViewStats);
  static_cast<QVBoxLayout*>(area->layout())->addWidget(FChart, 1);
  connect(FChart, &TChartPlot::WheelTurned, this, [this](const QPoint& pos, double steps, bool pan) {
    const QCPRange r = FChart->xAxis->range();
    if (pan)
      PanTime(-steps * r.size() / 10);
    else
      ZoomTime(std::pow(0.8, steps), FChart->xAxis->pixelToCoord(pos.x()));
  });
  connect(FChart, &TChartPlot::PannedBy, this,
          [this](int dx) { PanTime(FChart->xAxis->pixelToCoord(0) - FChart->xAxis->pixelToCoord(dx)); });
  connect(FChart, &TChartPlot::KeyPressed, this, &TDataChartFrm::OnChartKey);
}

void TDataChartFrm::ApplyTexts() {
  // Built-in texts by language; other codes keep the design texts.
  auto set = [](const QString& text, const std::function<void(const QString&)>& apply) {
    if (!text.isEmpty()) apply(text);
  };
  set(FServices.BuiltinText("全選", "Select All", "全选"), [this](const QString& t) { chkSelAll->setText(t); });
  set(FServices.BuiltinText("全選顯示所有曲線", "Select All,View All Series", "全选显示所有曲线"),
      [this](const QString& t) { chkSelAll->setToolTip(t); });
  set(FServices.BuiltinText("移動標籤", "Move Tips", "移动标签"),
      [this](const QString& t) { chkViewTips->setText(t); });
  set(FServices.BuiltinText("滑鼠移動顯示標籤", "Mouse Move,View Tips", "鼠标移动显示标签"),
      [this](const QString& t) { chkViewTips->setToolTip(t); });
  const struct {
    QWidget* Control;
    const char *Tw, *En, *Cn;
  } hints[] = {
      {btnOrg, "顯示原始圖像", "View Original Chart", "显示原始图像"},
      {btnZoom, "放大圖像", "Zoom Chart", "放大图像"},
      {btnUnZoom, "縮小圖像", "UnZoom Chart", "缩小图像"},
      {btnRefesh, "刷新圖像", "Refresh Chart", "刷新图像"},
      {btnClose, "關閉窗口", "Close Chart", "关闭窗口"},
      {btnTripSettings, "報告設置:報警限值、延時、活化能", "Report settings: alarm limits, delay, activation energy",
       "报告设置:报警限值、延时、活化能"},
      {lblC, "顯示攝氏溫度曲線", "View ℃ Series", "显示摄氏温度曲线"},
      {lblF, "顯示華氏溫度曲線", "View ℉ Series", "显示华氏温度曲线"},
      {lblRh, "顯示濕度曲線", "View %RH Series", "显示湿度曲线"},
      {lblDp, "顯示露點曲線", "View DP Series", "显示露点曲线"},
      {lblPha, "顯示氣壓曲線", "View hPa Series", "显示气压曲线"},
  };
  for (const auto& h : hints)
    set(FServices.BuiltinText(h.Tw, h.En, h.Cn), [&h](const QString& t) { h.Control->setToolTip(t); });
  // The buttons show pictures only: a screen reader names them by their hints.
  for (QToolButton* b : {btnOrg, btnZoom, btnUnZoom, btnRefesh, btnClose, btnTripSettings})
    b->setAccessibleName(b->toolTip());

  QStringList left, right;
  switch (FServices.LangCode()) {
    case 1028:
      left = {" 左", " 軸", " ℃", " %RH", " DP", " ℉"};
      right = {" 右", " 軸", " hPa"};
      break;
    case 2052:
      left = {" 左", " 轴", " ℃", " %RH", " DP", " ℉"};
      right = {" 右", " 轴", " hPa"};
      break;
    default:
      // English for every other code: an axis is never left without its units.
      left = {"Left", "Axis", " ℃", " %RH", " DP", " ℉"};
      right = {" Right", " Axis", " hPa"};
      break;
  }
  FCaptions->SetTexts(left, right);
}

void TDataChartFrm::OnCurrentChanged(bool fresh) {
  // Showing a set ends a comparison.
  if (!FCompared.isEmpty()) {
    const QSignalBlocker block(actCompare);
    actCompare->setChecked(false);
    EndComparison();
  }
  // The strips around the chart appear or change with the set: the chart is drawn once, at the end.
  const TChartPlot::TBatch batch(*FChart);
  const TAnalyRec* rec = FStore.Current();
  if (rec == nullptr) {
    if (!FShownName.isEmpty()) ClearChart();
    FShownName.clear();
    UpdateTripView();
    UpdateEvidenceView();
    return;
  }
  FShownName = FStore.CurrentName();
  if (fresh) FRange = RangeOf(rec->Values, FRange);
  FillChart(*rec);
  // The figures kept may describe an earlier query; the subtitle describes what is shown.
  ComputeStats(*rec);
  const TAnalyRec& figures = *FStore.CurrentFigures();
  if (!fresh) FRange = {figures.FirstTime, figures.LastTime};
  UpdateTitles(figures);
  UpdateTripView();
  UpdateEvidenceView();
  UpdateLegend();
  if (fresh) {
    tv1->expandAll();
    tv1->setFocus();
    // The set shown alone is selected, whatever modifier keys are held meanwhile (Ctrl of a
    // shortcut or a drop would otherwise add it to the selection as a Ctrl+click does).
    tv1->setCurrentItem(FindRecordSetNode(FShownName), 0, QItemSelectionModel::ClearAndSelect);
  }
}

void TDataChartFrm::OnQueryApplied() {
  const TAnalyRec* rec = FStore.Current();
  if (rec == nullptr) return;
  const TChartPlot::TBatch batch(*FChart);
  FillChart(*rec);
  ComputeStats(*rec);
  UpdateTitles(*FStore.CurrentFigures());
  UpdateTripView();
  UpdateEvidenceView();
}

const TAnalyRec* TDataChartFrm::CurrentRecordSet() const {
  return FStore.Current();
}

const TAnalyRec* TDataChartFrm::ShownFigures() const {
  return FStore.CurrentFigures();
}

const QString& TDataChartFrm::CurrentName() const {
  return FStore.CurrentName();
}

// -------------------------------------------------------------------------------------------------
// Filling and analysis

void TDataChartFrm::ClearChart() {
  // Running analyses read the shown positions, which change from here.
  FTripJob->Cancel();
  if (FPendingStats.valid()) FPendingStats.wait();
  FPendingStats = {};
  FData.Clear();
  FShown.Clear();
  FGridModel->Clear();
  CursorTool->setVisible(false);
  // The read-out named a record of what was shown: it goes with it, back to the design texts.
  HideTip();
  FCursorDate.clear();
  if (OnCursorRead) OnCursorRead(QStringLiteral("0000-00-00 00:00:00"), QStringLiteral("0.0"));
  UndoZoom();
}

void TDataChartFrm::FillChart(const TAnalyRec& rec) {
  const TLangIniObj& lang = FServices.Lang();
  BusyCursorOn();
  ::ShowProgressHint(Q(lang.clearChartDB), -1);
  auto finish = [this, model = rec.Model] {
    BusyCursorOff();
    ::CloseProgressHint();
    // The series the model in effect measures; the boxes follow their series.
    TSeriesStates on{};
    for (int s = 0; s < kSeriesCount; ++s) on[static_cast<std::size_t>(s)] = SeriesActive(s);
    // What the set measures decides, not the model last heard from a logger.
    on = SeriesStatesForModel(model, on);
    for (int s = 0; s < kSeriesCount; ++s)
      Series[static_cast<std::size_t>(s)]->setVisible(on[static_cast<std::size_t>(s)]);
    SetSeriesBoxes();
  };
  try {
    ClearChart();
    ::ShowProgressHint(Q(SafeFormat(lang.upChartdb, {std::to_string(rec.Values.size())})), -1);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    std::optional<TChartPrefetch::TResult> ahead;
    if (FPrefetch != nullptr && !FStore.Filter().FilterActive) ahead = FPrefetch->Take(rec.Values);
    if (ahead) {
      // Worked out while the file was read.
      FShown.Positions = std::move(ahead->Positions);
      std::promise<TShownStats> stats;
      stats.set_value(ahead->Stats);
      FPendingStats = stats.get_future();
      FData.Set(rec.Values, FShown.Positions, std::move(ahead->Summary));
    } else {
      FShown.Fill(rec.Values, FStore.Filter());
      // The statistics read what the chart's sampler and the grid read: they are worked out on a
      // second core meanwhile, and ComputeStats takes them.
      FPendingStats = std::async(std::launch::async, [values = std::span<const TAnalyValueRec>(rec.Values), this] {
        return StatsOfShown(values, FShown);
      });
      FData.Set(rec.Values, FShown.Positions);
    }
    FGridModel->SetRecords(rec.Values, FShown.Positions, FServices.DecimalSeparator());
    // Longer numbers than the column holds widen it (a full logger memory has five digits).
    const int numbers =
        QFontMetrics(StringGrid1->font()).horizontalAdvance(QStringLiteral("  ") + QString::number(FShown.Count())) +
        kCellPadding;
    if (StringGrid1->columnWidth(0) < numbers) StringGrid1->setColumnWidth(0, numbers);
    UndoZoom();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TDataChartFrm::ComputeStats(const TAnalyRec& rec) {
  BusyCursorOn();
  try {
    FStore.SetFigures(FShownName, FPendingStats.valid() ? FPendingStats.get() : StatsOfShown(rec.Values, FShown));
  } catch (const std::exception&) {
    // What was computed stays; the view goes on.
  }
  BusyCursorOff();
}

void TDataChartFrm::UpdateTitles(const TAnalyRec& rec) {
  try {
    const TChartTitles t = ::UpdateTitles(rec, FShownName.toStdString(), FServices.Lang(), FServices.LangCode(),
                                          FServices.DecimalSeparator());
    FTitle->setText(ShownCaption(Q(t.Title), 200));
    // A file whose records differ from their seal, or whose trip block cannot be read, says so in
    // the title too.
    if (const TAnalyRec* shown = FStore.Current(); shown != nullptr && IsEmulatedTrip(shown->Trip))
      FTitle->setText(FTitle->text() + QStringLiteral("  ⚠ ") + FServices.Text("模擬讀數", "EMULATED", "模拟读数"));
    if (const TRecordSetStore::TEvidence* e = FStore.EvidenceOf(FShownName); e != nullptr && e->Opened) {
      if (e->Seal.State == TSealState::Modified)
        FTitle->setText(FTitle->text() + QStringLiteral("  ⚠ ") + FServices.Text("已被修改", "MODIFIED", "已被修改"));
      else if (e->Seal.State == TSealState::Damaged)
        FTitle->setText(FTitle->text() + QStringLiteral("  ⚠ ") + FServices.Text("已損壞", "DAMAGED", "已损坏"));
      else if (e->Seal.State == TSealState::Removed)
        FTitle->setText(FTitle->text() + QStringLiteral("  ⚠ ") +
                        FServices.Text("封存已被移除", "SEAL REMOVED", "封存已被移除"));
    }
    // Language texts make the lines: each field is cut for display, as a caption is.
    std::vector<TStatsText::TRow> rows;
    for (const auto& r : t.Rows)
      rows.push_back({ShownCaption(Q(r[0]), 100), ShownCaption(Q(r[1]), 100), ShownCaption(Q(r[2]), 100),
                      ShownCaption(Q(r[3]), 100)});
    FSubTitle->SetLines(ShownCaption(Q(t.Summary), 300), rows,
                        Q(t.Subtitle).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // What a screen reader tells of the chart: its title and its statistics.
    FChart->setAccessibleName(FTitle->text());
    FChart->setAccessibleDescription(FTitle->text() + QLatin1Char('\n') + FSubTitle->text());
  } catch (const std::exception&) {
    FTitle->setText(QString());
    FSubTitle->Clear();
  }
  ::CloseProgressHint();
}

const TAnalyValueRec* TDataChartFrm::FindRecordInMinute(double t) const {
  const TAnalyRec* rec = FStore.Current();
  return rec != nullptr ? ::FindRecordInMinute(rec->Values, t) : nullptr;
}

QString TDataChartFrm::TitleText() const {
  return FTitle->text();
}

QString TDataChartFrm::SubTitleText() const {
  return FSubTitle->text();
}

// -------------------------------------------------------------------------------------------------
// Series and their boxes

bool TDataChartFrm::SeriesActive(int series) const {
  return series >= 0 && series < kSeriesCount && Series[static_cast<std::size_t>(series)]->visible();
}

QCheckBox* TDataChartFrm::SeriesBox(int series) const {
  switch (series) {
    case csTempC:
      return chkC;
    case csHumidity:
      return chkRh;
    case csDewPoint:
      return chkDp;
    case csPressure:
      return chkPha;
    default:
      return ChkF;
  }
}

void TDataChartFrm::SetSeriesBoxes() {
  // The boxes follow their series without running their own actions.
  TSeriesStates checked{};
  for (int s = 0; s < kSeriesCount; ++s) {
    const QSignalBlocker quiet(SeriesBox(s));
    SeriesBox(s)->setChecked(SeriesActive(s));
    checked[static_cast<std::size_t>(s)] = SeriesBox(s)->isChecked() && !SeriesBox(s)->isHidden();
  }
  const QSignalBlocker quiet(chkSelAll);
  chkSelAll->setChecked(AllSeriesChecked(checked));
}

void TDataChartFrm::SeriesBoxClicked(int series, bool checked) {
  // While sets are compared the boxes choose what comes back after the comparison.
  if (!FCompared.isEmpty()) {
    FSeriesBeforeCompare[static_cast<std::size_t>(series)] = checked;
    return;
  }
  Series[static_cast<std::size_t>(series)]->setVisible(checked);
  SetSeriesBoxes();
  ViewChanged();
}

void TDataChartFrm::SelAllClicked(bool checked) {
  if (!FCompared.isEmpty()) {
    FSeriesBeforeCompare.fill(checked);
    return;
  }
  for (int s = 0; s < kSeriesCount; ++s) Series[static_cast<std::size_t>(s)]->setVisible(checked);
  SetSeriesBoxes();
  ViewChanged();
}

// -------------------------------------------------------------------------------------------------
// Zoom and view

void TDataChartFrm::FixVerticalAxes() {
  FChart->yAxis->setRange(-60, 220);
  FChart->yAxis2->setRange(700, 1400);
  qSharedPointerCast<QCPAxisTickerFixed>(FChart->yAxis->ticker())->setTickStep(20);
  qSharedPointerCast<QCPAxisTickerFixed>(FChart->yAxis2->ticker())->setTickStep(100);
}

QCPRange TDataChartFrm::FullKeyRange() const {
  if (!FCompared.isEmpty()) return FCompareRange;
  const std::span<const uint32_t> p = FData.Positions();
  if (p.empty()) return QCPRange(0, 1);
  if (p.front() == p.back()) return QCPRange(p.front() - 0.5, p.back() + 0.5);
  return QCPRange(p.front(), p.back());
}

void TDataChartFrm::UndoZoom() {
  FZoomHistory.clear();
  FChart->xAxis->setRange(FullKeyRange());
  ApplyVerticalAxes();
  UpdateViewStats();
}

void TDataChartFrm::RestoreView() {
  UndoZoom();
  FChart->replot(QCustomPlot::rpQueuedReplot);
}

void TDataChartFrm::ZoomToPixels(const QRect& rect) {
  const QRect area = FChart->axisRect()->rect();
  // Dragged leftwards: back to the full view, as the right button does.
  if (rect.width() < 0) {
    RestoreView();
    return;
  }
  const QRect r = rect.normalized();
  const int left = std::max(r.left(), area.left());
  const int right = std::min(r.right(), area.right());
  if (right - left < 3 || r.bottom() < area.top() || r.top() > area.bottom()) return;  // a click, not a zoom
  FZoomHistory.push_back(FChart->xAxis->range());
  FChart->xAxis->setRange(FChart->xAxis->pixelToCoord(left), FChart->xAxis->pixelToCoord(right));
  // Zooming narrows the time only (the fitted axes follow the values in view).
  ViewChanged();
}

void TDataChartFrm::RefreshChart() {
  // Whatever changes the chart replots it then: a repaint shows its drawing again without
  // drawing a million records a second time.
  FChart->update();
  update();
}

// -------------------------------------------------------------------------------------------------
// The value cursor

void TDataChartFrm::SetCursorActive(bool on) {
  FCursorActive = on;
  if (!on) {
    CursorTool->setVisible(false);
    FCursorLayer->replot();
  }
}

void TDataChartFrm::MoveCursor(const QPoint& pos) {
  const std::span<const uint32_t> shown = FData.Positions();
  // The cursor reads one set's records; while sets are compared it rests.
  if (!FCursorActive || shown.empty() || !FCompared.isEmpty()) return;
  const QCPRange view = FChart->xAxis->range();
  const double key = std::clamp(FChart->xAxis->pixelToCoord(pos.x()), view.lower, view.upper);
  // The shown record nearest to the mouse, among those in view.
  auto it = std::lower_bound(shown.begin(), shown.end(), key,
                             [](uint32_t p, double k) { return static_cast<double>(p) < k; });
  std::size_t k = static_cast<std::size_t>(it - shown.begin());
  if (k == shown.size() || (k > 0 && key - shown[k - 1] < shown[k] - key)) --k;
  if (shown[k] < view.lower - 0.5 || shown[k] > view.upper + 0.5) return;
  const double x = shown[k];
  if (!CursorTool->visible() || CursorTool->point1->coords().x() != x) {
    CursorTool->point1->setCoords(x, 0);
    CursorTool->point2->setCoords(x, 1);
    CursorTool->setVisible(true);
    FCursorLayer->replot();
  }
  CursorChanged(static_cast<int>(k));
}

void TDataChartFrm::CursorChanged(int index) {
  const std::size_t n = FShown.Count();
  if (n == 0 || index < 0 || static_cast<std::size_t>(index) >= n || FData.Positions().size() != n) return;
  try {
    HideTip();
    TSeriesStates on{}, checked{};
    for (int s = 0; s < kSeriesCount; ++s) {
      on[static_cast<std::size_t>(s)] = SeriesActive(s);
      checked[static_cast<std::size_t>(s)] = SeriesBox(s)->isChecked();
    }
    const std::size_t k = static_cast<std::size_t>(index);
    FCursorIndex = index;
    const TAnalyValueRec& r = FData.Values()[FShown.Positions[k]];
    const TCursorReadout read = CursorReadout(r, r.DateTime, on, checked, FServices.DecimalSeparator());
    FCursorDate = Q(read.Date);
    if (OnCursorRead) OnCursorRead(FCursorDate, Q(read.Data));
    QStringList lines{FCursorDate};
    for (const std::string& l : read.TipLines) lines << Q(l);
    TipLabel->setText(lines.join(QLatin1Char('\n')));
    TipLabel->adjustSize();
    // In the plotting rectangle's top left corner: above it the subtitle's statistics would be covered.
    const QRect area = FChart->axisRect()->rect();
    TipLabel->move(area.left() + 10, area.top() + 8);
    TipLabel->show();
  } catch (const std::exception&) {
    if (OnCursorRead) OnCursorRead(FCursorDate, QStringLiteral("0.0"));
  }
}

void TDataChartFrm::HideTip() {
  TipLabel->hide();
  TipLabel->move(0, 0);
}

// -------------------------------------------------------------------------------------------------
// View choices beyond the first state: fitted axes, legend, wheel and keys, statistics of the view

void TDataChartFrm::CreateViewChoices(QWidget* bar) {
  // One button with the choices in its menu keeps the bar as narrow as it was; the View menu of
  // the main window offers the same actions.
  btnViewChoices = new QToolButton(bar);
  btnViewChoices->setObjectName(QStringLiteral("btnViewChoices"));
  btnViewChoices->setAutoRaise(true);
  btnViewChoices->setPopupMode(QToolButton::InstantPopup);
  btnViewChoices->setFixedSize(32, 32);
  btnViewChoices->setIconSize(QSize(24, 24));
  btnViewChoices->setIcon(CommandImage(kImageChartView));
  // The menu's arrow would widen the button beyond the bar's others.
  btnViewChoices->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
  auto* menu = new QMenu(btnViewChoices);
  menu->setObjectName(QStringLiteral("mnuViewChoices"));
  btnViewChoices->setMenu(menu);
  bar->layout()->addWidget(btnViewChoices);
  FViewChoices = new TChartViewChoices(FServices, this);
  menu->addActions(FViewChoices->Actions());
  connect(FViewChoices, &TChartViewChoices::Changed, this, &TDataChartFrm::ViewChoiceChanged);
  actFitValues = FViewChoices->FitValues;
  actLegend = FViewChoices->Legend;
  actWheelKeys = FViewChoices->WheelKeys;
  actViewStats = FViewChoices->ViewStats;
  actRoundTicks = FViewChoices->RoundTicks;
  // Comparing is a command on the sets selected now, not a remembered choice.
  menu->addSeparator();
  actCompare = menu->addAction(QString());
  actCompare->setObjectName(QStringLiteral("actCompare"));
  actCompare->setCheckable(true);
  connect(actCompare, &QAction::toggled, this, &TDataChartFrm::CompareActionToggled);
  actCompareSinceStart = menu->addAction(QString());
  actCompareSinceStart->setObjectName(QStringLiteral("actCompareSinceStart"));
  actCompareSinceStart->setCheckable(true);
  connect(actCompareSinceStart, &QAction::toggled, this, [this] {
    if (!FCompared.isEmpty()) DrawComparison();
  });
  QMenu* quantities = menu->addMenu(QString());
  quantities->setObjectName(QStringLiteral("mnuCompareQuantity"));
  auto* group = new QActionGroup(quantities);
  for (int q = 0; q < kSeriesCount; ++q) {
    QAction* a = quantities->addAction(QString::fromUtf8(kSeries[q].Title));
    a->setObjectName(QStringLiteral("actCompareQuantity%1").arg(q));
    a->setCheckable(true);
    a->setChecked(q == csTempC);
    group->addAction(a);
    actCompareQuantity[static_cast<std::size_t>(q)] = a;
  }
  connect(group, &QActionGroup::triggered, this, [this] {
    if (!FCompared.isEmpty()) DrawComparison();
  });
}

void TDataChartFrm::ViewChoiceChanged() {
  if (FViewChoices == nullptr || FChart == nullptr || FTimeTicker == nullptr) return;  // still being made
  FViewChoices->ApplyTexts();
  btnViewChoices->setToolTip(FServices.Text("圖表的視圖選項", "View choices of the chart", "图表的视图选项"));
  btnViewChoices->setAccessibleName(btnViewChoices->toolTip());
  actCompare->setText(FServices.Text("比較所選記錄集", "Compare selected sets", "比较所选记录集"));
  actCompare->setToolTip(FServices.Text("在文檔列表中按住 Ctrl 選擇兩個或更多記錄集",
                                        "Select two or more record sets in the file list with Ctrl",
                                        "在文件列表中按住 Ctrl 选择两个或更多记录集"));
  actCompareSinceStart->setText(
      FServices.Text("按開始以來的時間對齊", "Align by the time since start", "按开始以来的时间对齐"));
  if (QMenu* q = btnViewChoices->menu()->findChild<QMenu*>(QStringLiteral("mnuCompareQuantity")))
    q->setTitle(FServices.Text("比較的量", "Quantity compared", "比较的量"));
  FChart->SetNavigation(actWheelKeys->isChecked());
  FTimeTicker->SetRoundTimes(actRoundTicks->isChecked());
  ViewChanged();
}

QList<int> TDataChartFrm::PaneSizes() const {
  return spl1->sizes();
}

void TDataChartFrm::SetPaneSizes(const std::vector<int>& sizes) {
  if (sizes.size() == 2) spl1->setSizes({sizes[0], sizes[1]});
}

void TDataChartFrm::ViewChanged() {
  ApplyVerticalAxes();
  UpdateLegend();
  UpdateViewStats();
  FChart->replot();
}

void TDataChartFrm::ApplyVerticalAxes() {
  if (!FCompared.isEmpty()) return;  // the comparison fits its own axis
  if (actFitValues != nullptr && actFitValues->isChecked())
    FitVerticalAxes();
  else
    FixVerticalAxes();
}

void TDataChartFrm::FitVerticalAxes() {
  FixVerticalAxes();
  const std::span<const uint32_t> shown = FData.Positions();
  const std::vector<TAnalyValueRec>& values = FData.Values();
  const QCPRange view = FChart->xAxis->range();
  const auto first = std::lower_bound(shown.begin(), shown.end(), view.lower,
                                      [](uint32_t p, double k) { return static_cast<double>(p) < k; });
  const auto last = std::upper_bound(shown.begin(), shown.end(), view.upper,
                                     [](double k, uint32_t p) { return k < static_cast<double>(p); });
  for (QCPAxis* axis : {FChart->yAxis, FChart->yAxis2}) {
    const bool right = axis == FChart->yAxis2;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int s = 0; s < kSeriesCount; ++s) {
      if (kSeries[s].RightAxis != right || !Series[static_cast<std::size_t>(s)]->visible()) continue;
      for (auto it = first; it != last; ++it) {
        const double v = SeriesValue(values[*it], s);
        if (!std::isfinite(v)) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    }
    if (!std::isfinite(lo)) continue;  // nothing on this axis: it keeps its fixed range
    // The limit lines of the trip report stay in view.
    for (const TLimit& l : FLimits)
      if ((l.Channel == TLimitChannel::Pressure) == right) {
        lo = std::min(lo, l.Value);
        hi = std::max(hi, l.Value);
      }
    const double margin = std::max((hi - lo) * 0.05, 0.5);
    lo -= margin;
    hi += margin;
    const double step = RoundValueStep(hi - lo);
    axis->setRange(std::floor(lo / step) * step, std::ceil(hi / step) * step);
    qSharedPointerCast<QCPAxisTickerFixed>(axis->ticker())->setTickStep(step);
  }
}

void TDataChartFrm::UpdateLegend() {
  if (!FCompared.isEmpty()) return;  // the comparison's legend names its sets
  const bool on = actLegend != nullptr && actLegend->isChecked() && !FShownName.isEmpty();
  QCPLegend* legend = FChart->legend;
  legend->clearItems();
  if (!on) {
    legend->setVisible(false);
    return;
  }
  const QString names[kSeriesCount] = {
      FServices.Text("溫度 (°C)", "Temperature (°C)", "温度 (°C)"),
      FServices.Text("濕度 (%RH)", "Humidity (%RH)", "湿度 (%RH)"),
      FServices.Text("露點 (°C)", "Dew point (°C)", "露点 (°C)"),
      FServices.Text("氣壓 (hPa)", "Pressure (hPa)", "气压 (hPa)"),
      FServices.Text("溫度 (°F)", "Temperature (°F)", "温度 (°F)"),
  };
  for (int s = 0; s < kSeriesCount; ++s) {
    TRecordSeries* series = Series[static_cast<std::size_t>(s)];
    if (!series->visible()) continue;
    legend->addItem(new QCPPlottableLegendItem(legend, series));
    static_cast<QCPPlottableLegendItem*>(legend->item(legend->itemCount() - 1))->setTextColor(Qt::black);
  }
  // The series' titles on the axes stay as they are; the legend names them in full.
  for (int i = 0, s = 0; s < kSeriesCount; ++s)
    if (Series[static_cast<std::size_t>(s)]->visible()) {
      auto* item = static_cast<QCPPlottableLegendItem*>(legend->item(i++));
      item->plottable()->setName(names[s]);
    }
  legend->setVisible(legend->itemCount() > 0);
  legend->setBrush(QColor(255, 255, 255, 230));
  legend->setBorderPen(QPen(QColor(120, 120, 120)));
  legend->setFont(ChartFont(FServices.LangCode(), 11));
  // The corner where the fewest drawn points lie: the legend hides the least there.
  const std::span<const uint32_t> shown = FData.Positions();
  const std::vector<TAnalyValueRec>& values = FData.Values();
  const QCPRange view = FChart->xAxis->range();
  std::array<std::size_t, 4> inCorner{};  // top left, top right, bottom left, bottom right
  const std::size_t stride = std::max<std::size_t>(1, shown.size() / 4000);
  for (std::size_t k = 0; k < shown.size(); k += stride) {
    const double key = shown[k];
    if (key < view.lower || key > view.upper) continue;
    const double fx = (key - view.lower) / std::max(view.size(), 1e-9);
    if (fx > 0.35 && fx < 0.65) continue;
    for (int s = 0; s < kSeriesCount; ++s) {
      TRecordSeries* series = Series[static_cast<std::size_t>(s)];
      if (!series->visible()) continue;
      const QCPRange vr = series->valueAxis()->range();
      const double fy = (SeriesValue(values[shown[k]], s) - vr.lower) / std::max(vr.size(), 1e-9);
      if (!std::isfinite(fy) || (fy > 0.3 && fy < 0.7)) continue;
      ++inCorner[(fy >= 0.7 ? 0 : 2) + (fx >= 0.65 ? 1 : 0)];
    }
  }
  static const Qt::Alignment kCorners[4] = {Qt::AlignTop | Qt::AlignLeft, Qt::AlignTop | Qt::AlignRight,
                                            Qt::AlignBottom | Qt::AlignLeft, Qt::AlignBottom | Qt::AlignRight};
  // The tip has the top left corner for itself.
  inCorner[0] = std::numeric_limits<std::size_t>::max();
  const std::size_t best =
      static_cast<std::size_t>(std::min_element(inCorner.begin(), inCorner.end()) - inCorner.begin());
  FChart->axisRect()->insetLayout()->setInsetAlignment(0, kCorners[best]);
}

void TDataChartFrm::UpdateViewStats() {
  if (actViewStats == nullptr || !FCompared.isEmpty() || !actViewStats->isChecked() || FShownName.isEmpty()) {
    lblViewStats->hide();
    return;
  }
  const QCPRange view = FChart->xAxis->range();
  const QCPRange full = FullKeyRange();
  if (view.lower <= full.lower && view.upper >= full.upper) {
    lblViewStats->hide();  // not zoomed: the statistics above are the view's
    return;
  }
  const std::span<const uint32_t> shown = FData.Positions();
  const std::vector<TAnalyValueRec>& values = FData.Values();
  const auto first = std::lower_bound(shown.begin(), shown.end(), view.lower,
                                      [](uint32_t p, double k) { return static_cast<double>(p) < k; });
  const auto last = std::upper_bound(shown.begin(), shown.end(), view.upper,
                                     [](double k, uint32_t p) { return k < static_cast<double>(p); });
  const std::size_t count = static_cast<std::size_t>(last - first);
  const char sep = FServices.DecimalSeparator();
  QStringList parts;
  QString span;
  if (count > 0) {
    const std::size_t k0 = static_cast<std::size_t>(first - shown.begin());
    span = Q(FormatDateTime(values[FShown.Positions[k0]].DateTime)) + QStringLiteral(" … ") +
           Q(FormatDateTime(values[FShown.Positions[k0 + count - 1]].DateTime));
  }
  parts << FServices.Text("視圖", "View", "视图") + QStringLiteral(" ") + span + QStringLiteral(": ") +
               QString::number(count) + FServices.Text(" 條記錄", " records", " 条记录");
  for (int s = 0; s < kSeriesCount && count > 0; ++s) {
    if (!Series[static_cast<std::size_t>(s)]->visible()) continue;
    const std::optional<TSeriesFigures> f = SeriesFiguresOf(values, std::span<const uint32_t>(first, last), s);
    if (!f) continue;
    parts << QStringLiteral("%1 %2 %3 / %4 %5 / %6 %7")
                 .arg(QString::fromUtf8(kSeries[s].Title), FServices.Text("最大", "max", "最大"),
                      Q(FormatValue(f->Max, sep)), FServices.Text("最小", "min", "最小"), Q(FormatValue(f->Min, sep)),
                      FServices.Text("平均", "avg", "平均"), Q(FormatValue(f->Average, sep)));
  }
  lblViewStats->setText(parts.join(QStringLiteral("   ·   ")));
  lblViewStats->setAccessibleName(FServices.Text("視圖統計", "View statistics", "视图统计"));
  lblViewStats->setAccessibleDescription(lblViewStats->text());
  lblViewStats->show();
}

void TDataChartFrm::ZoomTime(double factor, double key) {
  const QCPRange full = FullKeyRange();
  const QCPRange r = FChart->xAxis->range();
  double lo = key - (key - r.lower) * factor, hi = key + (r.upper - key) * factor;
  if (hi - lo < 2) return;  // narrower than two records: nothing more to see
  if (lo <= full.lower && hi >= full.upper) {
    UndoZoom();
    FChart->replot();
    return;
  }
  FZoomHistory.push_back(r);
  FChart->xAxis->setRange(std::max(lo, full.lower), std::min(hi, full.upper));
  ViewChanged();
}

void TDataChartFrm::PanTime(double dk) {
  const QCPRange full = FullKeyRange();
  const QCPRange r = FChart->xAxis->range();
  // Within the shown records: the view stops at either end.
  dk = std::clamp(dk, full.lower - r.lower, full.upper - r.upper);
  if (dk == 0) return;
  FChart->xAxis->setRange(r.lower + dk, r.upper + dk);
  ViewChanged();
}

void TDataChartFrm::UndoZoomStep() {
  if (FZoomHistory.empty()) {
    RestoreView();
    return;
  }
  FChart->xAxis->setRange(FZoomHistory.back());
  FZoomHistory.pop_back();
  ViewChanged();
}

void TDataChartFrm::MoveCursorTo(int index) {
  const std::span<const uint32_t> shown = FData.Positions();
  if (shown.empty()) return;
  const std::size_t k = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(shown.size()) - 1));
  FCursorActive = true;
  const double x = shown[k];
  const QCPRange r = FChart->xAxis->range();
  if (x < r.lower) PanTime(x - r.lower);
  if (x > r.upper) PanTime(x - r.upper);
  CursorTool->point1->setCoords(x, 0);
  CursorTool->point2->setCoords(x, 1);
  CursorTool->setVisible(true);
  FCursorLayer->replot();
  CursorChanged(static_cast<int>(k));
}

void TDataChartFrm::OnChartKey(int key) {
  const int count = static_cast<int>(FData.Positions().size());
  if (count == 0) return;
  const QCPRange r = FChart->xAxis->range();
  const double centre = FCursorIndex >= 0 && FCursorIndex < count ? FData.Positions()[FCursorIndex] : r.center();
  switch (key) {
    case Qt::Key_Left:
      MoveCursorTo(FCursorIndex < 0 ? 0 : FCursorIndex - 1);
      break;
    case Qt::Key_Right:
      MoveCursorTo(FCursorIndex < 0 ? 0 : FCursorIndex + 1);
      break;
    case Qt::Key_Home:
      MoveCursorTo(0);
      break;
    case Qt::Key_End:
      MoveCursorTo(count - 1);
      break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      ZoomTime(0.5, centre);
      break;
    case Qt::Key_Minus:
      ZoomTime(2.0, centre);
      break;
    case Qt::Key_Backspace:
      UndoZoomStep();
      break;
    default:
      break;
  }
}

bool TDataChartFrm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == StringGrid1 && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
    FGridModel->SetViewShown(event->type() == QEvent::Show);
  if (watched == StringGrid1 && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy)) {
      CopySelectedRows();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

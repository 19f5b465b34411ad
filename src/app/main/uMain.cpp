#include "uMain.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>
#include <exception>
#include <future>

#include "uAbout.h"
#include "uAppServices.h"
#include "uAutoSave.h"
#include "uBusyCursor.h"
#include "uCaptions.h"
#include "uChartOutput.h"
#include "uChartPlot.h"
#include "uChartViewChoices.h"
#include "uCodePage.h"
#include "uCommandImages.h"
#include "uDM.h"
#include "uDataChart.h"
#include "uDeviceSetup.h"
#include "uFastOffSet.h"
#include "uFileAccess.h"
#include "uFileStore.h"
#include "uFilter.h"
#include "uFinishDownload.h"
#include "uGridExport.h"
#include "uHistoryFile.h"
#include "uLangIniObj.h"
#include "uMessageHint.h"
#include "uModal.h"
#include "uOpenHistoryFile.h"
#include "uPictureSize.h"
#include "uProgramFile.h"
#include "uPubShareInfo.h"
#include "uQtTexts.h"
#include "uRecordSetName.h"
#include "uRegionalFormat.h"
#include "uReportPainter.h"
#include "uSaveSet.h"
#include "uSealLedger.h"
#include "uSelectPort.h"
#include "uSessionTexts.h"
#include "uStatusPanel.h"
#include "uStdParaObj.h"
#include "uStyles.h"
#include "uTripReportCase.h"

namespace {

constexpr int kStartWidth = 1100;
constexpr int kStartHeight = 700;

}  // namespace

// -------------------------------------------------------------------------------------------------
// Start

TMainFrm::TMainFrm(TOptions options) : FOptions(std::move(options)) {
  setObjectName(QStringLiteral("MainFrm"));
  setWindowIcon(ApplicationIcon());
  // 1. The shared objects; a failure ends the program after the start error.
  if (!CreateSharedObjects()) {
    FStartFailed = true;
    return;
  }
  CreateActions();
  CreateCommandBar();
  CreateStatusBar();
  FBlank = new QWidget(this);
  FBlank->setObjectName(QStringLiteral("pnlClient"));
  setCentralWidget(FBlank);
  CreateStartPage();
  // 2. No chart window yet. 3. and 4. Texts and style.
  ApplyLanguage();
  ApplyStyle(FShare->InterFaceCode);
  // 5. and 6. Not connected, every device action disabled; the session starts empty.
  UpdateActions(false, true);
  // 7. to 9. 1100 x 700, then over the desktop's work area; the user may move and size it freely.
  resize(kStartWidth, kStartHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
  // After the first start the window comes back at the size the user left it (within the screen).
  if (const TViewSettings& v = FServices->View(); v.WindowWidth > 0) {
    QSize size(v.WindowWidth, v.WindowHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
    if (v.WindowMaximized) setWindowState(windowState() | Qt::WindowMaximized);
  }
  setAcceptDrops(true);
  // 10. Success messages of single commands are shown: the session reports them by default.
  // 11. The factory program, by its exact file name.
  FFactoryMode = ProgramModeOf(FShare->ExeName).FactoryMode;
  FSession->SetFactoryMode(FFactoryMode);
}

bool TMainFrm::CreateSharedObjects() {
  try {
    FShare = std::make_unique<TPubShareInfo>(FOptions.ExePath);
    const QString locale = FOptions.LocaleName.isEmpty() ? QLocale::system().name() : FOptions.LocaleName;
    FShare->FollowDesktopLanguage(locale.toStdString());
    SetHintLanguage(FShare->LangCode);
    // Qt's own dialogs and buttons speak the program's language too.
    FQtTexts = std::make_unique<TQtTexts>(FShare->LangCode);
    FLang = std::make_unique<TLangIniObj>(*FShare);
    FLang->Load();
    FCmd = std::make_unique<TComPortCmd>();
    const TRegionalFormat regional = SystemRegionalFormat();
    FStdPara = std::make_unique<TStdParaObj>(FShare->Folders, regional);
    FServices = std::make_unique<TAppServices>(*FShare, *FLang, *FStdPara, regional);
  } catch (const std::exception& e) {
    const QString start = FLang ? Q(FLang->StartError) : QStringLiteral("Hint message not exist");
    ::ShowMessageHint(start + QStringLiteral("\n") + QString::fromLocal8Bit(e.what()), true);
    return false;
  }
  FSession = std::make_unique<TComSession>(*FCmd, FOptions.SilenceMs, FOptions.StepMs);
  // Every change to a logger is recorded in the audit log first; one that cannot be is not made.
  FSession->SetAudit([services = FServices.get()](const TAuditEntry& entry, std::string* error) {
    return services->Audit(entry, error);
  });
  if (FOptions.Platform) {
    TSessionPlatform platform = TSessionPlatform::System();
    FOptions.Platform(platform);
    FSession->SetPlatform(std::move(platform));
  }
  ListenToSession();
  return true;
}

TMainFrm::~TMainFrm() {
  // The end of the run, in order: calibration window, the port, the language table, the shared
  // settings (which write the settings file), the command object, the calibration standards.
  delete FFastOffsetFrm.data();
  // The chart window shows the store's sets with the services' texts: it goes before them.
  delete FChartFrm.data();
  if (FSession) FSession.reset();
  delete FSelectPortFrm;
  FStore.Clear();
  FServices.reset();
  FLang.reset();
  if (FShare) {
    std::string error;
    if (!FShare->Save(&error)) {
      // At a signal nobody may be there to click: the reason goes to the standard error and
      // the program ends.
      if (FEndingSession)
        std::fprintf(stderr, "lgr47abc: %s\n", error.c_str());
      else
        ::ShowMessageHint(Q(error), false);
    }
  }
  FShare.reset();
  FCmd.reset();
  FStdPara.reset();
  SetHintLanguage(0);
  FreeHintWindow();
}

QAction* TMainFrm::MakeAction(const char* name, const char* designCaption, int image) {
  auto* a = new QAction(QString::fromUtf8(designCaption), this);
  a->setObjectName(QLatin1String(name));
  if (image >= 0) a->setIcon(CommandImage(image));
  FActions.push_back(a);
  return a;
}

void TMainFrm::CreateActions() {
  actOpen = MakeAction("actOpen", "Open", 6);
  actSave = MakeAction("actSave", "Save", 17);
  actPrint = MakeAction("actPrint", "Print", 3);
  actPrtView = MakeAction("actPrtView", "printView", 10);
  actExport = MakeAction("actExport", "Export", 12);
  actExpBMP = MakeAction("actExpBMP", "BMP", 11);
  actConn = MakeAction("actConn", "Connect", 15);
  actDisConn = MakeAction("actDisConn", "DisConnect", 16);
  actSetup = MakeAction("actSetup", "Setup", 4);
  actDownLoad = MakeAction("actDownLoad", "DownLoad", 18);
  actDelete = MakeAction("actDelete", "Delete", 1);
  actFileList = MakeAction("actFileList", "FileList", 5);
  actDataList = MakeAction("actDataList", "DataList", 2);
  actQuery = MakeAction("actQuery", "Query", 8);
  actAbout = MakeAction("actAbout", "About", 14);
  actHelp = MakeAction("actHelp", "Help", 7);
  actQuit = MakeAction("actQuit", "QuitSys", 0);
  actOriginal = MakeAction("actOriginal", "原始图像", -1);
  actPrintSetup = MakeAction("actPrintSetup", "PrintSetup", -1);
  actRestoryFact = MakeAction("actRestoryFact", "actRestoryFact", -1);
  actFastOffSet = MakeAction("actFastOffSet", "快速校准", -1);
  actTripReport = MakeAction("actTripReport", "Trip Report", kImageTripReport);
  actTripReportPrint = MakeAction("actTripReportPrint", "Print Trip Report", -1);
  actTripReportPreview = MakeAction("actTripReportPreview", "Trip Report Preview", -1);
  actSaveChartAs = MakeAction("actSaveChartAs", "Save Chart As", -1);
  actHelp->setShortcut(QKeySequence(Qt::Key_F1));

  connect(actOpen, &QAction::triggered, this, &TMainFrm::actOpenExecute);
  connect(actSave, &QAction::triggered, this, &TMainFrm::actSaveExecute);
  connect(actPrint, &QAction::triggered, this, &TMainFrm::actPrintExecute);
  connect(actPrtView, &QAction::triggered, this, &TMainFrm::actPrtViewExecute);
  connect(actExport, &QAction::triggered, this, &TMainFrm::actExportExecute);
  connect(actExpBMP, &QAction::triggered, this, &TMainFrm::actExpBMPExecute);
  connect(actConn, &QAction::triggered, this, &TMainFrm::actConnExecute);
  connect(actDisConn, &QAction::triggered, this, &TMainFrm::actDisConnExecute);
  connect(actSetup, &QAction::triggered, this, &TMainFrm::actSetupExecute);
  connect(actDownLoad, &QAction::triggered, this, &TMainFrm::actDownLoadExecute);
  connect(actDelete, &QAction::triggered, this, &TMainFrm::actDeleteExecute);
  connect(actFileList, &QAction::triggered, this, &TMainFrm::actFileListExecute);
  connect(actDataList, &QAction::triggered, this, &TMainFrm::actDataListExecute);
  connect(actQuery, &QAction::triggered, this, &TMainFrm::actQueryExecute);
  connect(actAbout, &QAction::triggered, this, &TMainFrm::actAboutExecute);
  connect(actHelp, &QAction::triggered, this, &TMainFrm::actHelpExecute);
  connect(actQuit, &QAction::triggered, this, &TMainFrm::actQuitExecute);
  connect(actOriginal, &QAction::triggered, this, &TMainFrm::actOriginalExecute);
  connect(actPrintSetup, &QAction::triggered, this, &TMainFrm::actPrintSetupExecute);
  connect(actRestoryFact, &QAction::triggered, this, &TMainFrm::actRestoryFactExecute);
  connect(actFastOffSet, &QAction::triggered, this, &TMainFrm::actFastOffSetExecute);
  connect(actTripReport, &QAction::triggered, this, &TMainFrm::actTripReportExecute);
  connect(actTripReportPrint, &QAction::triggered, this, &TMainFrm::actTripReportPrintExecute);
  connect(actTripReportPreview, &QAction::triggered, this, &TMainFrm::actTripReportPreviewExecute);
  connect(actSaveChartAs, &QAction::triggered, this, &TMainFrm::actSaveChartAsExecute);
  // The window holds the actions so that their shortcuts work wherever the focus is.
  addActions(QList<QAction*>(FActions.begin(), FActions.end()));
}

void TMainFrm::CreateCommandBar() {
  QFont barFont(QStringLiteral("Microsoft YaHei"));
  barFont.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("微软雅黑"),
                       QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
  barFont.setPixelSize(12);

  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("dxmenu"));
  bar->setFont(barFont);
  menuFile = bar->addMenu(QStringLiteral("File(&F)"));
  menuFile->setObjectName(QStringLiteral("menuFile"));
  menuFile->addAction(actOpen);
  menuRecent = menuFile->addMenu(QString());
  menuRecent->setObjectName(QStringLiteral("menuRecent"));
  connect(menuRecent, &QMenu::aboutToShow, this, &TMainFrm::FillRecentMenu);
  FillRecentMenu();
  menuFile->addAction(actSave);
  menuFile->addSeparator();
  memExport = menuFile->addAction(actExport->icon(), actExport->text(), actExport, &QAction::trigger);
  memExport->setObjectName(QStringLiteral("memExport"));
  memBMP = menuFile->addAction(actExpBMP->icon(), actExpBMP->text(), actExpBMP, &QAction::trigger);
  memBMP->setObjectName(QStringLiteral("memBMP"));
  menuFile->addAction(actSaveChartAs);
  menuFile->addSeparator();
  menuFile->addAction(actPrint);
  menuFile->addAction(actPrtView);
  menuFile->addAction(actPrintSetup);
  menuFile->addSeparator();
  menuFile->addAction(actTripReport);
  menuFile->addAction(actTripReportPrint);
  menuFile->addAction(actTripReportPreview);
  menuFile->addSeparator();
  menuFile->addAction(actRestoryFact);
  menuFile->addAction(actFastOffSet);
  menuFile->addSeparator();
  menuFile->addAction(actQuit);

  menuCommunction = bar->addMenu(QStringLiteral("Communction(&C)"));
  menuCommunction->setObjectName(QStringLiteral("menuCommunction"));
  menuCommunction->addAction(actConn);
  menuCommunction->addAction(actDisConn);
  menuCommunction->addSeparator();
  menuCommunction->addAction(actSetup);
  menuCommunction->addSeparator();
  menuCommunction->addAction(actDownLoad);
  menuCommunction->addAction(actDelete);

  menuView = bar->addMenu(QStringLiteral("View(&V)"));
  menuView->setObjectName(QStringLiteral("menuView"));
  menuView->addAction(actFileList);
  menuView->addAction(actDataList);
  menuView->addAction(actQuery);
  memOriginalImage = menuView->addAction(actOriginal->text(), actOriginal, &QAction::trigger);
  memOriginalImage->setObjectName(QStringLiteral("memOriginalImage"));
  menuView->addSeparator();
  // The language switch exists but is never shown: a language takes effect at the next start.
  memLang = new QMenu(QStringLiteral("Language"), this);
  memLang->setObjectName(QStringLiteral("memLang"));
  FLangGroup = new QActionGroup(this);
  auto langItem = [this](const char* name, int tag) {
    QAction* a = memLang->addAction(QString());
    a->setObjectName(QLatin1String(name));
    a->setCheckable(true);
    a->setData(tag);
    FLangGroup->addAction(a);
    return a;
  };
  memLangcn = langItem("memLangcn", 2052);
  memLangTw = langItem("memLangTw", 1028);
  memLangEng = langItem("memLangEng", 1033);
  connect(FLangGroup, &QActionGroup::triggered, this, &TMainFrm::memLangcnClick);
  QAction* langMenuItem = menuView->addMenu(memLang);
  langMenuItem->setVisible(false);

  mInterFace = menuView->addMenu(QStringLiteral("Interface Style"));
  mInterFace->setObjectName(QStringLiteral("mInterFace"));
  FStyleGroup = new QActionGroup(this);
  FStyleGroup->setExclusive(true);
  auto styleItem = [this](const char* name, const char* caption, int tag) {
    QAction* a = mInterFace->addAction(QLatin1String(caption));
    a->setObjectName(QLatin1String(name));
    a->setCheckable(true);
    a->setData(tag);
    FStyleGroup->addAction(a);
    return a;
  };
  mClass_tyle = styleItem("mClass_tyle", "classics Style", isStandard);
  mFlat_Style = styleItem("mFlat_Style", "Flat Style", isFlat);
  mXp_Style = styleItem("mXp_Style", "Xp Style", isXp);
  mOffice_Style = styleItem("mOffice_Style", "Office Style", isOffice);
  mXp_Style->setChecked(true);  // the design state
  connect(FStyleGroup, &QActionGroup::triggered, this, &TMainFrm::mClass_tyleClick);

  menuAbout = bar->addMenu(QStringLiteral("About(&A)"));
  menuAbout->setObjectName(QStringLiteral("menuAbout"));
  memABoutItem = menuAbout->addAction(actAbout->text(), actAbout, &QAction::trigger);
  memABoutItem->setObjectName(QStringLiteral("memABoutItem"));
  memABoutItem->setVisible(false);  // the about box is not offered
  memHelp = menuAbout->addAction(actHelp->icon(), actHelp->text(), actHelp, &QAction::trigger);
  memHelp->setObjectName(QStringLiteral("memHelp"));

  dxToolBar = addToolBar(QStringLiteral("dxToolBar"));
  dxToolBar->setObjectName(QStringLiteral("dxToolBar"));
  dxToolBar->setFont(barFont);
  dxToolBar->setMovable(false);
  dxToolBar->setFloatable(false);
  dxToolBar->setIconSize(QSize(32, 32));
  dxToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  dxToolBar->toggleViewAction()->setVisible(false);
  setContextMenuPolicy(Qt::NoContextMenu);
  const std::vector<std::vector<QAction*>> groups = {{actOpen, actSave},
                                                     {actPrint, actPrtView},
                                                     {actExport, actExpBMP, actTripReport},
                                                     {actConn, actDisConn, actSetup},
                                                     {actDownLoad, actDelete},
                                                     {actFileList, actDataList, actQuery},
                                                     // The about box is not offered: no button for it.
                                                     {actHelp, actQuit}};
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) dxToolBar->addSeparator();
    for (QAction* a : groups[g]) dxToolBar->addAction(a);
  }
  // A window narrower than the bar offers the buttons that do not fit behind an overflow button.
  const QString more = FServices->BuiltinText("更多命令", "More commands", "更多命令");
  MakeOverflowVisible(*dxToolBar, more.isEmpty() ? QStringLiteral("More commands") : more);
}

void TMainFrm::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("dxBarManager1Bar1"));
  bar->setSizeGripEnabled(true);
  // The panels keep their design widths while the window has room, and give way (their texts
  // cut) rather than overlap when it is narrower.
  auto panel = [bar](const char* name, int width, const QString& text) {
    auto* l = new TStatusPanel(text, width, bar);
    l->setObjectName(QLatin1String(name));
    return l;
  };
  stahelpHint = panel("stahelpHint", 180, QString());
  auto* conn = new TStatusBox(120, bar);
  conn->setObjectName(QStringLiteral("staConnPanel"));
  auto* connLayout = new QHBoxLayout(conn);
  connLayout->setContentsMargins(0, 0, 0, 0);
  connLayout->setSpacing(4);
  staConnImage = new QLabel(conn);
  staConnImage->setObjectName(QStringLiteral("staConnImage"));
  staConnHint = new QLabel(conn);
  staConnHint->setObjectName(QStringLiteral("staConnHint"));
  connLayout->addStretch(1);
  connLayout->addWidget(staConnImage);
  connLayout->addWidget(staConnHint);
  connLayout->addStretch(1);
  stadateHint = panel("stadateHint", 180, QStringLiteral("0000-00-00 00:00:00"));
  StaDataHint = panel("StaDataHint", 300, QStringLiteral("0.0"));
  staCompanyHint = panel("staCompanyHint", 0, QString());
  bar->addWidget(stahelpHint);
  bar->addWidget(conn);
  bar->addWidget(stadateHint);
  bar->addWidget(StaDataHint);
  bar->addWidget(staCompanyHint, 1);
}

void TMainFrm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!FShown) {
    FShown = true;
    FormShow();
  }
}

void TMainFrm::FormShow() {
  // Manufacturer mode by the program's file name, for the rest of the run.
  FShare->DecideProgramMode();
  actFastOffSet->setVisible(FShare->MfrMode);
}

// -------------------------------------------------------------------------------------------------
// Closing

void TMainFrm::EndOfSession() {
  FEndingSession = true;
  // The loop ends even while another top-level window (a hint) is still shown.
  if (close()) QCoreApplication::quit();
}

void TMainFrm::closeEvent(QCloseEvent* event) {
  if (!FEndingSession && (IsKnownLanguage(FShare ? FShare->LangCode : 0) || FStore.UnsavedCount() > 0)) {
    QString question =
        FServices->BuiltinText("確定要退出程式嗎 ?", "Are you sure exit program ?", "确定要退出程序吗 ?");
    // Records that are on no disk go with the program: the question says so first.
    if (const std::size_t unsaved = FStore.UnsavedCount(); unsaved > 0)
      question =
          FServices
              ->Text("%1 個記錄集尚未保存,退出後將丟失。\n", "%1 record set(s) are not saved and will be lost.\n",
                     "%1 个记录集尚未保存,退出后将丢失。\n")
              .arg(unsaved) +
          question;
    if (::ShowMessageHint(question, true) != 1) {
      event->ignore();
      return;
    }
  }
  // No goodbye to the logger: the port is only closed.
  if (FSession && FSession->IsPortPresent()) FSession->ClosePort();
  if (FServices) RememberGeometry();
  event->accept();
}

void TMainFrm::actQuitExecute() {
  close();
}

// -------------------------------------------------------------------------------------------------
// Texts and styles

void TMainFrm::SetActionText(QAction* action, const QString& caption, const QString& hint) {
  action->setText(ShownCaption(caption));
  const QString tip = hint.isEmpty() ? caption : hint;
  // A hint is a tool tip; a status tip would replace the status bar's panels while it shows.
  action->setToolTip(ShownCaption(tip, 1000));
}

void TMainFrm::ApplyLanguage() {
  const TLangIniObj& l = *FLang;
  const int lang = FShare->LangCode;
  // 1. The language items (never shown).
  if (lang == 1028 || lang == 2052) {
    memLangcn->setText(QStringLiteral("简体中文"));
    memLangTw->setText(QStringLiteral("繁體中文"));
    memLangEng->setText(QStringLiteral("EngLish"));
  } else if (lang == 1033) {
    memLangcn->setText(QStringLiteral("Chinese Simplified"));
    memLangTw->setText(QStringLiteral("Chinese Traditional"));
    memLangEng->setText(QStringLiteral("EngLish"));
  }
  memLangEng->setChecked(true);
  // 2. The manual of the language in effect: English by default, Simplified Chinese for the two
  // Chinese languages.
  FHelpFile = Q(FShare->HelpDir) + ((lang == 2052 || lang == 1028) ? QStringLiteral("2052/") : QString()) +
              QStringLiteral("Manual.PDF");
  // 3. and 4. The actions.
  actFastOffSet->setText(QStringLiteral("Fast Calibration"));
  // A language code the program does not speak keeps the design captions of the actions and
  // menus: no control may be blank.
  if (!l.DesignTexts) {
    ApplyActionAndMenuTexts();
  } else {
    memABoutItem->setText(actAbout->text());
    memHelp->setText(actHelp->text());
    memExport->setText(actExport->text());
    memBMP->setText(actExpBMP->text());
    memOriginalImage->setText(actOriginal->text());
  }
  // 6. Status bar and caption.
  staCompanyHint->setText(ShownCaption(Q(l.KQCopyright)));
  setWindowTitle(ShownCaption(Q(l.SoftCaption)));
  stahelpHint->setText(ShownCaption(Q(l.HelpHint)));
  // 7. The connection panel by the port's state.
  SetConnCaption(FSession->IsPortOpen());
}

void TMainFrm::ApplyActionAndMenuTexts() {
  const TLangIniObj& l = *FLang;
  SetActionText(actOpen, Q(l.actOpen), Q(l.actOpenHint));
  SetActionText(actSave, Q(l.actSave), Q(l.actSaveHint));
  SetActionText(actPrint, Q(l.actPrint), QString());
  SetActionText(actPrtView, Q(l.actPrtView), QString());
  SetActionText(actExport, Q(l.actExPort), Q(l.actExPortHint));
  SetActionText(actExpBMP, Q(l.actExpBMP), Q(l.actExpBMPHint));
  SetActionText(actConn, Q(l.actConn), QString());
  SetActionText(actDisConn, Q(l.actDisConn), QString());
  SetActionText(actSetup, Q(l.actSetup), Q(l.actSetupHint));
  SetActionText(actDownLoad, Q(l.actDownLoad), Q(l.actDownLoadHint));
  SetActionText(actDelete, Q(l.actDelete), Q(l.actDeletehint));
  SetActionText(actFileList, Q(l.actFileList), QString());
  SetActionText(actDataList, Q(l.actDataList), QString());
  SetActionText(actQuery, Q(l.actQuery), QString());
  SetActionText(actAbout, Q(l.actAbout), QString());
  SetActionText(actHelp, Q(l.actHelp), QString());
  SetActionText(actQuit, Q(l.actQuit), QString());
  SetActionText(actOriginal, Q(l.actOrigianl), QString());
  SetActionText(actPrintSetup, Q(l.actPrintSetup), QString());
  SetActionText(actRestoryFact, Q(l.actRestoryFact), QString());
  // The trip report's commands have no texts in the language files: built-in ones.
  SetActionText(
      actTripReport, FServices->Text("行程報告", "Trip Report", "行程报告"),
      FServices->Text("行程報告(PDF):報警限值、超限、平均動力學溫度", "Trip report (PDF): limits, excursions, MKT",
                      "行程报告(PDF):报警限值、超限、平均动力学温度"));
  SetActionText(actTripReportPrint, FServices->Text("列印行程報告...", "Print Trip Report...", "打印行程报告..."),
                QString());
  SetActionText(actTripReportPreview, FServices->Text("行程報告預覽", "Trip Report Preview", "行程报告预览"),
                QString());
  SetActionText(
      actSaveChartAs, FServices->Text("圖表另存為...", "Save Chart As...", "图表另存为..."),
      FServices->Text("把圖表存為 PNG、SVG 或 PDF", "Save the chart as PNG, SVG or PDF", "把图表存为 PNG、SVG 或 PDF"));
  // 5. The menus.
  menuFile->setTitle(ShownCaption(Q(l.mFile)));
  memExport->setText(ShownCaption(Q(l.mExPort)));
  memBMP->setText(ShownCaption(Q(l.mExpBmp)));
  menuCommunction->setTitle(ShownCaption(Q(l.mComm)));
  menuView->setTitle(ShownCaption(Q(l.mView)));
  menuAbout->setTitle(ShownCaption(Q(l.mAbout)));
  memOriginalImage->setText(ShownCaption(Q(l.mOrigina)));
  memLang->setTitle(ShownCaption(Q(l.mLang)));
  mInterFace->setTitle(ShownCaption(Q(l.mInterFace)));
  mClass_tyle->setText(ShownCaption(Q(l.mClass_tyle)));
  mFlat_Style->setText(ShownCaption(Q(l.mFlat_Style)));
  mXp_Style->setText(ShownCaption(Q(l.mXp_Style)));
  mOffice_Style->setText(ShownCaption(Q(l.mOffice_Style)));
  memABoutItem->setText(actAbout->text());
  memHelp->setText(actHelp->text());
}

void TMainFrm::SetConnCaption(bool open) {
  staConnImage->setPixmap(CommandImage(open ? kImageLinkUp : kImageLinkDown).pixmap(16, 16));
  // Other language codes keep the caption as it is.
  const QString caption = ConnCaption(FShare->LangCode, open);
  if (!caption.isEmpty()) staConnHint->setText(caption);
  // The picture says the same as the caption; a screen reader reads the caption.
  staConnImage->setAccessibleName(staConnHint->text());
}

void TMainFrm::ApplyStyle(int code) {
  if (!IsInterfaceStyle(code)) return;
  ApplyBarStyle(*this, code);
  for (QAction* a : FStyleGroup->actions())
    if (a->data().toInt() == code) a->setChecked(true);
}

void TMainFrm::mClass_tyleClick(QAction* item) {
  if (item == nullptr || !FStyleGroup->actions().contains(item)) return;
  FShare->InterFaceCode = item->data().toInt();
  ApplyStyle(FShare->InterFaceCode);
}

void TMainFrm::memLangcnClick(QAction* item) {
  if (item == nullptr || !FLangGroup->actions().contains(item)) return;
  FShare->NewLangCode = item->data().toInt();
  const QString notice =
      FServices->BuiltinText("語言切換,下次啟動後生效!", "The language switching,the next time you start after effect",
                             "语言切换,下次启动后生效!");
  ::ShowMessageHint(notice, false);
  // The menu keeps showing the language in effect.
  switch (FShare->LangCode) {
    case 1028:
      memLangTw->setChecked(true);
      break;
    case 1033:
      memLangEng->setChecked(true);
      break;
    case 2052:
      memLangcn->setChecked(true);
      break;
    default:
      break;
  }
}

TDataChartFrm* TMainFrm::ChartFrm() const {
  return FChartFrm.data();
}

TDeviceSetupFrm* TMainFrm::DeviceSetupFrm() const {
  return FSetupFrm.data();
}

TfastOffsetFrm* TMainFrm::FastOffsetFrm() const {
  return FFastOffsetFrm.data();
}

QString TMainFrm::StatusText(const QString& panel) const {
  if (const auto* l = findChild<QLabel*>(panel)) return l->text();
  return {};
}

// -------------------------------------------------------------------------------------------------
// Actions and their states

void TMainFrm::UpdateActions() {
  UpdateActions(FConnected, FConnectAllowed);
}

void TMainFrm::UpdateActions(bool connected, bool connectAllowed) {
  FConnected = connected;
  FConnectAllowed = connectAllowed;
  if (FSuspended) return;  // applied when the action list comes back
  for (QAction* a : FActions) a->setEnabled(true);
  actConn->setEnabled(!connected && connectAllowed);
  actConn->setVisible(!connected);
  actDisConn->setEnabled(connected);
  actDisConn->setVisible(connected);
  for (QAction* a : {actSetup, actDownLoad, actDelete, actRestoryFact, actFastOffSet}) a->setEnabled(connected);
}

void TMainFrm::SuspendActions(bool suspended) {
  FSuspended = suspended;
  if (suspended) {
    for (QAction* a : FActions) a->setEnabled(false);
  } else {
    UpdateActions();
  }
}

void TMainFrm::actConnExecute() {
  FSession->ConnExecute();
}

void TMainFrm::actDisConnExecute() {
  FSession->DisConnExecute();
}

void TMainFrm::actDownLoadExecute() {
  // Painting and timers run first; clicks wait, so no command starts in the middle of another.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  FSession->DownLoadExecute();
  // The other actions wait from this moment, not from when the session's news arrives.
  if (FSession->AwaitingReply() && FSession->LastRequest() == TRequestKind::Download) SuspendActions(true);
}

void TMainFrm::actDeleteExecute() {
  if (!FSession->CheckPort()) return;
  BusyCursorOn();
  const bool yes = Ask("deleteQry");
  BusyCursorOff();
  if (yes) FSession->DoDeleteData();
}

void TMainFrm::actRestoryFactExecute() {
  if (!FSession->CanRestoreFactory() || !Ask("restoryfact")) return;
  FSession->DoRestoreFactory();
}

void TMainFrm::actSetupExecute() {
  if (!FSession->CheckPort()) return;
  if (!FSession->Connected()) return;
  auto* dlg = new TDeviceSetupFrm(*FServices, *FSession, this);
  FSetupFrm = dlg;
  const QString prefix = FServices->BuiltinText("設備設置: ", "Device Setup: ", "设备设置: ");
  if (IsKnownLanguage(FShare->LangCode)) dlg->setWindowTitle(prefix + Q(FSession->Snapshot().Info.UserName));
  ExecModal(*dlg);
  // Freed however the modal loop ended.
  delete dlg;
  RefreshChart();
}

void TMainFrm::actFastOffSetExecute() {
  if (!FFastOffsetFrm) {
    // The calibration looks up the logger's records in the set on display.
    FFastOffsetFrm = new TfastOffsetFrm(*FServices, *FSession, FStore, this);
  }
  FFastOffsetFrm->show();
  FFastOffsetFrm->raise();
}

void TMainFrm::actAboutExecute() {
  TAboutBoxFrm about(*FServices, this);
  ExecModal(about);
  RefreshChart();
}

void TMainFrm::actHelpExecute() {
  // The desktop's viewer opens the manual. Where the manual is missing or no program opens PDF
  // files, the user is told where the manual is and what is needed, instead of nothing happening.
  const bool exists = QFileInfo(FHelpFile).isFile();
  if (exists && QDesktopServices::openUrl(QUrl::fromLocalFile(FHelpFile))) return;
  QString text;
  if (!exists)
    text = FServices->BuiltinText("找不到使用手冊: %1", "The manual was not found: %1", "找不到使用手册: %1");
  else
    text = FServices->BuiltinText(
        "無法打開使用手冊 %1:需要一個 PDF 閱讀器(例如 Evince 或 Okular)和 xdg-utils。",
        "The manual %1 could not be opened: a PDF viewer (such as Evince or Okular) and xdg-utils "
        "are needed.",
        "无法打开使用手册 %1:需要一个 PDF 阅读器(例如 Evince 或 Okular)和 xdg-utils。");
  if (text.isEmpty()) text = exists ? QStringLiteral("%1: a PDF viewer is needed.") : QStringLiteral("%1: not found.");
  ::ShowMessageHint(text.arg(QDir::toNativeSeparators(FHelpFile)), false);
}

// -------------------------------------------------------------------------------------------------
// The chart window

void TMainFrm::ShowChartWindow(int page) {
  if (!FChartFrm) {
    FChartFrm = new TDataChartFrm(*FServices, FStore, this);
    FChartFrm->OnCloseRequest = [this] { CloseChartWindow(); };
    FChartFrm->OnCursorRead = [this](const QString& date, const QString& data) {
      stadateHint->setText(date);
      StaDataHint->setText(data);
    };
    // The empty client area is kept for when the chart window goes.
    FBlank = takeCentralWidget();
    if (FBlank) FBlank->hide();
    setCentralWidget(FChartFrm);
    // The chart's view choices in the View menu too (they go with the chart window).
    QAction* before = memOriginalImage;
    const int at = static_cast<int>(menuView->actions().indexOf(before)) + 1;
    QAction* next = menuView->actions().value(at);
    menuView->insertActions(next, FChartFrm->ViewChoices().Actions());
    FChartFrm->SetPaneSizes(FServices->View().SplitterSizes);
  }
  FChartFrm->ShowLeftPane(page);
}

void TMainFrm::CloseChartWindow() {
  if (!FChartFrm) return;
  const QString question = FServices->BuiltinText("確定要關閉圖表視窗嗎？", "Are you Sure to Close TChart form ? ",
                                                  "确定要关闭图表窗口吗？");
  if (::ShowMessageHint(question, true) != 1) return;
  // Freed once its close button's handler has returned.
  TDataChartFrm* chart = FChartFrm;
  FChartFrm = nullptr;
  takeCentralWidget();
  chart->hide();
  chart->deleteLater();
  // The run's history entries go with the chart window.
  FStore.Clear();
  if (FBlank) {
    setCentralWidget(FBlank);
    UpdateStartPage();
    FBlank->show();
  }
}

void TMainFrm::RefreshChart() {
  if (FChartFrm) FChartFrm->RefreshChart();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TMainFrm::actFileListExecute() {
  ShowChartWindow(0);
}

void TMainFrm::actDataListExecute() {
  ShowChartWindow(1);
}

void TMainFrm::actQueryExecute() {
  ShowChartWindow(1);
  TFilterFrm dlg(*FServices, this);
  // With two or more records shown the dialog offers the chart's span, otherwise the last 24 hours.
  if (FChartFrm->GridTexts().RowCount() > 3) dlg.SetSpan(FChartFrm->RangeFirst(), FChartFrm->RangeLast());
  if (ExecModal(dlg) == QDialog::Accepted) {
    ShowOnChart([this, &dlg] { FStore.ApplyQuery(dlg.FilterFrom(), dlg.FilterTo()); });
  } else {
    // Nothing is analysed again: the chart keeps what it shows.
    FStore.DropQuery();
  }
  RefreshChart();
}

void TMainFrm::actOriginalExecute() {
  if (FChartFrm) FChartFrm->RestoreView();
}

QString TMainFrm::DataFolder() const {
  // By the folder rule: data/ beside a portable program (else the home folder), the user's
  // documents folder for an installed one.
  return Q(FShare->Folders.DataDir);
}

void TMainFrm::actOpenExecute() {
  ShowChartWindow(0);
  QFileDialog* dlg = DMFrm()->dlgOpen1();
  dlg->setDirectory(DataFolder());
  if (ExecModal(*dlg) != QDialog::Accepted || dlg->selectedFiles().isEmpty()) {
    RefreshChart();
    return;
  }
  OpenHistoryFile(dlg->selectedFiles().constFirst());
}

void TMainFrm::OpenHistoryFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  ShowChartWindow(0);
  for (const QString& path : paths) OpenHistoryFile(path);
}

void TMainFrm::OpenHistoryFile(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  if (FStore.IsLoaded(name)) {
    ::ShowMessageHint(name + QStringLiteral(" File has been loaded!"), false);
    return;
  }
  FStore.DropQuery();
  ::ShowProgressHint(Q(FLang->loadingFile), -1);
  BusyCursorOn();
  // Declared before the prefetch: its measurements outlive the worker that reads them.
  TOpenedFile opened;
  // The chart's summary and statistics are worked out on a second core while the file is read.
  TChartPrefetch ahead;
  // Several files may be opened at once: every message names its file.
  opened =
      ::OpenHistoryFile(path.toStdString(), name.toStdString(), FShare->LangCode, FServices->SealKey(nullptr, false),
                        LogFileErrorText().toStdString(), &ahead, {SealLedgerFileOf(FServices->AuditLog().Path())});
  if (!opened.Ok) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ::CloseProgressHint();
    BusyCursorOff();
    ::ShowMessageHint(QString::fromStdString(opened.Error), false);
    return;
  }
  // The chart shows the series of the file's model.
  FShare->Model = opened.Set.Model;
  RememberRecentFile(path);
  TRecordSetStore::TEvidence evidence;
  evidence.Opened = true;
  evidence.Seal = opened.Extra.Seal;
  evidence.OwnKey = opened.OwnKey;
  if (FChartFrm) FChartFrm->SetPrefetch(&ahead);
  ShowOnChart([&] { FStore.Add(std::move(opened.Set), name, evidence); });
  if (FChartFrm) FChartFrm->SetPrefetch(nullptr);
  BusyCursorOff();
  for (const std::string& notice : opened.Notices) ::ShowMessageHint(Q(notice), false);
  RefreshChart();
}

QString TMainFrm::LogFileErrorText() const {
  const QString text = Q(FLang->logFileError);
  return text.isEmpty() ? QStringLiteral("Log File is Error,Unable to load") : text;
}

void TMainFrm::actSaveExecute() {
  const TAnalyRec* rec = FChartFrm ? FStore.Current() : nullptr;
  if (rec == nullptr) return;
  QFileDialog* dlg = DMFrm()->dlgSave1();
  dlg->setDefaultSuffix(QStringLiteral("log"));
  dlg->setNameFilter(QStringLiteral("log (*.log)"));
  dlg->setDirectory(DataFolder());
  dlg->selectFile(FStore.CurrentName());
  // An existing name is refused below: the dialog must not offer to replace it first.
  dlg->setOption(QFileDialog::DontConfirmOverwrite, true);
  if (ExecModal(*dlg) == QDialog::Accepted && !dlg->selectedFiles().isEmpty()) {
    const QString path = dlg->selectedFiles().constFirst();
    const QString exists = Q(FileExistsText(FShare->LangCode));
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
      ::ShowMessageHint(exists, false);
    } else {
      try {
        // All or nothing: a failure never leaves part of a file, and an existing file is never replaced.
        QString keyError;
        // The file's head keeps the chart's last figures of the set, as history files always have.
        const TAnalyRec toSave = FStore.SetToSave(FStore.CurrentName());
        TSaveSetRequest request;
        request.Path = path.toStdString();
        request.Set = &toSave;
        request.LangCode = FShare->LangCode;
        request.Key = FServices->SealKey(&keyError);
        request.KeyError = keyError.toStdString();
        if (const TRecordSetStore::TEvidence* e = FStore.EvidenceOf(FStore.CurrentName()); e != nullptr && e->Opened)
          request.SourceVerdict = e->Seal.State;
        request.Audit = &FServices->AuditLog();
        request.AuditAction = "save";
        const TSaveSetOutcome saved = SaveSet(request);
        FStore.MarkSaved(FStore.CurrentName(), path, saved.Trip);
        if (saved.Unsealed)
          ::ShowMessageHint(
              FServices->Text("文檔已保存,但未封存:", "The file was saved, unsealed: ", "文件已保存,但未封存:") +
                  keyError,
              false);
      } catch (const EFileExists&) {
        ::ShowMessageHint(exists, false);
      } catch (const std::exception& e) {
        ::ShowMessageHint(QString::fromLocal8Bit(e.what()), false);
      }
    }
  }
  RefreshChart();
}

void TMainFrm::ShowOnChart(const std::function<void()>& show) {
  try {
    show();
  } catch (const std::exception& e) {
    // The chart window closed the hint and put the cursor back; the reason is shown.
    ::CloseProgressHint();
    ::ShowMessageHint(QString::fromLocal8Bit(e.what()), false);
  }
}

QString TMainFrm::ProgramFolder() const {
  // The program's folder when portable, the user's documents folder when installed.
  return Q(FShare->Folders.ExportDir);
}

void TMainFrm::actExportExecute() {
  if (!FChartFrm) return;
  const TRecordGridTexts& grid = FChartFrm->GridTexts();
  if (grid.RecordRows() == 0) {
    ::ShowMessageHint(QStringLiteral("No Data Need to Export!"), false);
    return;
  }
  QFileDialog* dlg = DMFrm()->dlgSave1();
  // The two types of old and, beside them, CSV in UTF-8 for today's spreadsheets.
  const QStringList filters{QStringLiteral("CSV File(*.CSV *.csv)"), QStringLiteral("Txt File(*.txt *.TXT)"),
                            QStringLiteral("CSV UTF-8 (*.csv)")};
  dlg->setNameFilters(filters);
  dlg->selectNameFilter(filters.first());
  dlg->setDirectory(ProgramFolder());
  dlg->selectFile(FStore.CurrentName());
  // An export replaces a file of the same name, so the dialog asks first.
  dlg->setOption(QFileDialog::DontConfirmOverwrite, false);
  if (ExecModal(*dlg) == QDialog::Accepted && !dlg->selectedFiles().isEmpty()) {
    const bool text = dlg->selectedNameFilter() == filters[1];
    const bool utf8 = dlg->selectedNameFilter() == filters[2];
    const std::string path = NameWithExtension(dlg->selectedFiles().constFirst().toStdString(), text ? "txt" : "csv");
    BusyCursorOn();
    QString failure;
    try {
      // The same texts the grid shows, written all or nothing.
      TSaveSetRequest request;
      request.Path = path;
      request.Kind = utf8 ? TSetFileKind::Utf8Csv : text ? TSetFileKind::Text : TSetFileKind::Csv;
      request.Set = FStore.Current();
      request.Grid = &grid;
      request.LangCode = FShare->LangCode;
      request.Mode = TSaveMode::ReplaceSafeLinks;
      request.Audit = &FServices->AuditLog();
      request.AuditAction = "export";
      SaveSet(request);
    } catch (const std::exception& e) {
      failure = QString::fromLocal8Bit(e.what());
    }
    BusyCursorOff();
    ::ShowMessageHint(failure.isEmpty() ? QStringLiteral("The Data have saved Successed!") : failure, false);
  }
  RefreshChart();
}

void TMainFrm::actExpBMPExecute() {
  if (!FChartFrm) return;
  QFileDialog* dlg = DMFrm()->dlgSave1();
  dlg->setNameFilters({QStringLiteral("BMP (*.bmp *.BMP)")});
  dlg->selectFile(FStore.CurrentName());
  dlg->setOption(QFileDialog::DontConfirmOverwrite, false);
  if (ExecModal(*dlg) != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return;
  const std::string path = NameWithExtension(dlg->selectedFiles().constFirst().toStdString(), "bmp");
  // A picture that was not saved is reported: the user would otherwise believe it was.
  const QByteArray bmp = ChartBmp(OutputChart());
  try {
    if (bmp.isEmpty()) throw std::runtime_error("the chart could not be drawn");
    SaveFileAtomic(path, std::string_view(bmp.constData(), static_cast<std::size_t>(bmp.size())),
                   TSaveMode::ReplaceSafeLinks);
    FServices->AuditAction("export-picture", path, FStore.Current());
  } catch (const std::exception& e) {
    ::ShowMessageHint(QString::fromLocal8Bit(e.what()), false);
  }
  FChartFrm->RefreshChart();
}

TChartPlot& TMainFrm::OutputChart() {
  // A trip analysis still running puts its shading and its strip in first.
  FChartFrm->SettleTrip();
  return *FChartFrm->Chart();
}

bool TMainFrm::PrinterAvailable() {
  QPrinter* printer = DMFrm()->Printer();
  if (!printer->printerName().isEmpty() || !printer->outputFileName().isEmpty()) return true;
  ::ShowMessageHint(FServices->BuiltinText("沒有可用的印表機,請先安裝印表機!",
                                           "No printer is available: please set up a printer first.",
                                           "没有可用的打印机,请先安装打印机!"),
                    false);
  return false;
}

void TMainFrm::PrintAndRecord(const std::function<void(QPrinter&)>& paint, const char* action) {
  QPrinter& printer = *DMFrm()->Printer();
  const QString target = printer.outputFileName();
  if (target.isEmpty()) {
    paint(printer);
    FServices->AuditAction(action, printer.printerName().toStdString(), FStore.Current());
    return;
  }
  // Qt would write the file itself and follow a link at its name: the page goes to a private
  // folder first and is put in place like every file the program writes.
  QTemporaryDir privateDir;
  QString failure;
  if (!privateDir.isValid()) {
    failure = privateDir.errorString();
  } else {
    printer.setOutputFileName(privateDir.filePath(QStringLiteral("print.pdf")));
    paint(printer);
    printer.setOutputFileName(target);
    try {
      const std::vector<uint8_t> bytes = ReadFileBytes(privateDir.filePath(QStringLiteral("print.pdf")).toStdString());
      SaveFileAtomic(target.toStdString(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                     TSaveMode::ReplaceSafeLinks);
      FServices->AuditAction(action, target.toStdString(), FStore.Current());
    } catch (const std::exception& e) {
      failure = QString::fromLocal8Bit(e.what());
    }
  }
  if (!failure.isEmpty()) ::ShowMessageHint(failure, false);
}

void TMainFrm::actPrintExecute() {
  if (!FChartFrm || !PrinterAvailable()) return;
  PrintAndRecord([this](QPrinter& p) { PrintChart(OutputChart(), p); }, "print");
}

void TMainFrm::actPrintSetupExecute() {
  QPrintDialog* dlg = DMFrm()->dlgPnt1();
  if (ExecModal(*dlg) != QDialog::Accepted) return;
  if (!FChartFrm) return;
  PrintAndRecord([this](QPrinter& p) { PrintChart(OutputChart(), p); }, "print");
}

void TMainFrm::actPrtViewExecute() {
  if (!FChartFrm) return;
  QPrintPreviewDialog preview(DMFrm()->Printer(), this);
  preview.setObjectName(QStringLiteral("PrintPreview"));
  preview.setWindowTitle(QStringLiteral("Chart Print..."));
  connect(&preview, &QPrintPreviewDialog::paintRequested, this,
          [this](QPrinter* printer) { PrintChart(OutputChart(), *printer); });
  ExecModal(preview);
  FChartFrm->RefreshChart();
  RefreshChart();
}

// -------------------------------------------------------------------------------------------------
// The session's view

// -------------------------------------------------------------------------------------------------
// Listening to the session

void TMainFrm::ListenToSession() {
  TComSession* s = FSession.get();
  const int lang = FShare->LangCode;
  // A downloaded set's device name is cut as the language's code page keeps it.
  s->SetShortText([lang](const std::string& text, std::size_t maxBytes) { return ShortTextOf(text, maxBytes, lang); });
  connect(s, &TComSession::PortOpened, this, &TMainFrm::PortOpened);
  connect(s, &TComSession::PortClosed, this, &TMainFrm::PortClosed);
  // The device actions follow the link: on once the logger's information is read, off when the
  // link is anything but connected, and connecting stays off once the logger was pulled out.
  connect(s, &TComSession::DeviceInfoRead, this, [this] { UpdateActions(true, true); });
  connect(s, &TComSession::LinkStateChanged, this, [this](TLinkState state) {
    if (state != TLinkState::Connected) UpdateActions(false, state != TLinkState::Removed);
  });
  connect(s, &TComSession::WaitingChanged, this, [](bool waiting) {
    if (waiting)
      BusyCursorOn();
    else
      BusyCursorOff();
  });
  connect(s, &TComSession::ModelChanged, this, [this](int model) { FShare->Model = model; });
  connect(s, &TComSession::DownloadProgressed, this, [this](const TDownloadProgress& progress) {
    // Nothing else may start while the records come in.
    if (FSuspended != DownloadHoldsActions(progress.Stage)) SuspendActions(!FSuspended);
    for (const TSessionHint& hint : DownloadHints(progress)) ShowSessionHint(hint);
  });
  connect(s, &TComSession::Notice, this, &TMainFrm::ShowSessionMessage);
  connect(s, &TComSession::PortChoiceNeeded, this, &TMainFrm::ChoosePort);
  connect(s, &TComSession::RecordSetReady, this, &TMainFrm::TakeDownloadedSet);
  connect(s, &TComSession::RequestFinished, this,
          [this](TRequestKind, bool, const TSessionMessage& message) { ShowSessionMessage(message); });
  connect(s, &TComSession::ResetChainFinished, this, &TMainFrm::ShowSessionMessage);
}

void TMainFrm::ShowSessionMessage(const TSessionMessage& message) {
  const QString text = FServices->SessionText(message);
  if (!text.isEmpty()) ::ShowMessageHint(text, message.WithCancel);
}

bool TMainFrm::Ask(const char* key) {
  return ::ShowMessageHint(FServices->SessionText(TSessionMessage::Table(key)), true) == 1;
}

void TMainFrm::ShowSessionHint(const TSessionHint& hint) {
  switch (hint.Kind) {
    case TSessionHint::TKind::Progress:
      ::ShowProgressHint(FServices->SessionText(hint.Text), hint.Position);
      if (hint.Maximum >= 0) SetProgressHintMaximum(hint.Maximum);
      break;
    case TSessionHint::TKind::Status:
      ::ShowStatusHint(FServices->SessionText(hint.Text));
      break;
    case TSessionHint::TKind::Close:
      ::CloseProgressHint();
      break;
  }
}

void TMainFrm::ChoosePort(const QStringList& ports) {
  if (FSelectPortFrm == nullptr) FSelectPortFrm = new TSelectPortFrm(FShare->LangCode, this);
  if (const std::optional<QString> chosen = FSelectPortFrm->Choose(ports))
    FSession->ConnectTo(*chosen);
  else
    FSession->CancelPortChoice();
}

void TMainFrm::PortOpened(const QString& portName) {
  SetConnCaption(true);
  setWindowTitle(ShownCaption(Q(FLang->SoftCaption)) + QStringLiteral(":") + portName);
}

void TMainFrm::PortClosed() {
  SetConnCaption(false);
  setWindowTitle(ShownCaption(Q(FLang->SoftCaption)));
}

void TMainFrm::TakeDownloadedSet() {
  ShowChartWindow(0);
  TAnalyRec rec = FSession->TakeRecordSet();
  // Stamped with the logger as the session knows it now, recorded, and saved before it is shown: a
  // set on display is a set on disk, unless the user is told otherwise. The save runs on a copy
  // beside the chart's preparation; the chart paints the new records only when the event loop runs
  // again, which is after the save has ended below.
  TDownloadContext context;
  context.Logger = FSession->Snapshot();
  context.Now = EncodeDateTime(LocalNow()).value_or(0);
  context.UtcOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
  context.TimeZone = QTimeZone::systemTimeZoneId().toStdString();
  context.AutoSaveRoot = FServices->AutoSaveRoot();
  context.LangCode = FShare->LangCode;
  QString keyError;
  context.Key = context.AutoSaveRoot.empty() ? nullptr : FServices->SealKey(&keyError);
  context.Audit = &FServices->AuditLog();
  TDownloadFinish finish(rec, context);
  const QString name = QString::fromStdString(finish.Name());
  TRecordSetStore::TEvidence evidence;
  evidence.Unsaved = context.AutoSaveRoot.empty();  // on no disk while auto-save is off
  ShowOnChart([&] { FStore.Add(std::move(rec), name, evidence); });
  const TDownloadOutcome outcome = finish.Conclude();
  if (outcome.AutoSaveOff) return;
  evidence.Note = Q(outcome.Note);
  if (outcome.Saved) {
    evidence.SavedPath = QString::fromStdString(outcome.Path);
    // A copy without a seal is no evidence: the strip says so beside where it is kept.
    if (context.Key == nullptr) {
      const QString unsealed =
          FServices->Text("文檔已保存,但未封存:", "The file was saved, unsealed: ", "文件已保存,但未封存:") + keyError;
      evidence.Note = evidence.Note.isEmpty() ? unsealed : evidence.Note + QStringLiteral("   ·   ") + unsealed;
    }
    FStore.SetEvidence(name, evidence, outcome.SavedTrip);
    return;
  }
  evidence.Unsaved = true;
  FStore.SetEvidence(name, evidence);
  ::ShowMessageHint(evidence.Note, false);
}

// -------------------------------------------------------------------------------------------------
// The trip report

std::optional<TTripReport> TMainFrm::CurrentTripReport() {
  const TAnalyRec* rec = FChartFrm ? FStore.Current() : nullptr;
  if (rec == nullptr) {
    ::ShowMessageHint(FServices->Text("沒有顯示中的記錄集。", "No record set is on display.", "没有显示中的记录集。"),
                      false);
    return std::nullopt;
  }
  TReportRequest request;
  request.SetName = FStore.CurrentName().toStdString();
  request.Filter = FStore.Filter();
  request.Settings = FServices->ReportSettingsFor(*rec);
  request.Now = EncodeDateTime(LocalNow()).value_or(0);
  request.UtcOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
  // What is known of the set's file: its seal when it was opened.
  if (const TRecordSetStore::TEvidence* e = FStore.EvidenceOf(FStore.CurrentName()); e != nullptr && e->Opened)
    request.Evidence = {e->Seal, e->OwnKey};
  request.AuditLogPath = FServices->AuditLog().Path();
  request.LangCode = FShare->LangCode;
  // A trail that cannot be read leaves the report's list of changes empty; the report is still made.
  TTripReport report = AssembleTripReport(*rec, request).Report;
  // No record to judge is no OK: nothing is reported, and the user is told why.
  if (report.Analysis.Records == 0) {
    ::ShowMessageHint(
        request.Filter.FilterActive
            ? FServices->Text("查詢的時段內沒有時間已知的記錄,沒有可報告的內容。",
                              "No records of known time in the span: nothing to report.",
                              "查询的时段内没有时间已知的记录,没有可报告的内容。")
            : FServices->Text("沒有時間已知的記錄,沒有可報告的內容。", "No records of known time: nothing to report.",
                              "没有时间已知的记录,没有可报告的内容。"),
        false);
    return std::nullopt;
  }
  return report;
}

TReportPrintOptions TMainFrm::ReportPrintOptions() const {
  TReportPrintOptions o;
  o.LangCode = FShare->LangCode;
  o.Organisation = FServices->ReportDefaults().Organisation;
  const TFileVersion v = GetFileVersion(FOptions.ExePath);
  o.ProgramVersion =
      "LGR47 Companion " + std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Release);
  o.DecimalSeparator = FServices->DecimalSeparator();
  return o;
}

void TMainFrm::actTripReportExecute() {
  const std::optional<TTripReport> report = CurrentTripReport();
  if (!report) return;
  QFileDialog* dlg = DMFrm()->dlgSave1();
  dlg->setNameFilters({QStringLiteral("PDF (*.pdf *.PDF)")});
  dlg->setDirectory(ProgramFolder());
  dlg->selectFile(QFileInfo(FStore.CurrentName()).completeBaseName() + QStringLiteral("_report.pdf"));
  // A report replaces a file of the same name, so the dialog asks first.
  dlg->setOption(QFileDialog::DontConfirmOverwrite, false);
  if (ExecModal(*dlg) != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return;
  const std::string path = NameWithExtension(dlg->selectedFiles().constFirst().toStdString(), "pdf");
  BusyCursorOn();
  QString failure;
  try {
    const QByteArray pdf =
        TripReportPdf(*report, *FStore.Current(), ReportPrintOptions(), ReportPageSize(QLocale::system()));
    if (pdf.isEmpty()) throw std::runtime_error("the report could not be drawn");
    SaveFileAtomic(path, std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())),
                   TSaveMode::ReplaceSafeLinks);
    FServices->AuditAction("report", path, FStore.Current());
  } catch (const std::exception& e) {
    failure = QString::fromLocal8Bit(e.what());
  }
  BusyCursorOff();
  // A report that was not written is said so: the user would otherwise hand on nothing.
  if (!failure.isEmpty()) ::ShowMessageHint(failure, false);
  RefreshChart();
}

void TMainFrm::actTripReportPrintExecute() {
  const std::optional<TTripReport> report = CurrentTripReport();
  if (!report || !PrinterAvailable()) return;
  PrintAndRecord([&](QPrinter& p) { PaintTripReport(p, *report, *FStore.Current(), ReportPrintOptions()); },
                 "print-report");
}

void TMainFrm::actTripReportPreviewExecute() {
  const std::optional<TTripReport> report = CurrentTripReport();
  if (!report) return;
  QPrintPreviewDialog preview(DMFrm()->Printer(), this);
  preview.setObjectName(QStringLiteral("TripReportPreview"));
  preview.setWindowTitle(actTripReportPreview->text());
  const TAnalyRec& rec = *FStore.Current();
  const TReportPrintOptions options = ReportPrintOptions();
  connect(&preview, &QPrintPreviewDialog::paintRequested, this,
          [&](QPrinter* printer) { PaintTripReport(*printer, *report, rec, options); });
  ExecModal(preview);
  RefreshChart();
}

// -------------------------------------------------------------------------------------------------
// Recent files, dropped files, the window's size, the chart as a picture

void TMainFrm::FillRecentMenu() {
  menuRecent->setTitle(FServices->Text("最近的文檔", "Recent Files", "最近的文件"));
  menuRecent->clear();
  const std::vector<std::string>& files = FServices->View().RecentFiles;
  bool missing = false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const QString path = Q(files[i]);
    QAction* a = menuRecent->addAction(QStringLiteral("&%1  %2").arg(
        i + 1 < 10 ? QString::number(i + 1) : QStringLiteral("0"), QFileInfo(path).fileName()));
    a->setObjectName(QStringLiteral("memRecent%1").arg(i + 1));
    a->setToolTip(path);
    a->setStatusTip(path);
    // A file that is gone is shown greyed; the item below takes such files off the list.
    const bool exists = QFileInfo(path).isFile();
    a->setEnabled(exists);
    missing = missing || !exists;
    connect(a, &QAction::triggered, this, [this, path] { OpenHistoryFiles({path}); });
  }
  if (files.empty()) menuRecent->addAction(FServices->Text("(無)", "(none)", "(无)"))->setEnabled(false);
  menuRecent->addSeparator();
  QAction* prune =
      menuRecent->addAction(FServices->Text("移除不存在的文檔", "Remove Missing Files", "移除不存在的文件"));
  prune->setObjectName(QStringLiteral("memRecentPrune"));
  prune->setEnabled(missing);
  connect(prune, &QAction::triggered, this, [this] {
    TViewSettings v = FServices->View();
    std::erase_if(v.RecentFiles, [](const std::string& f) { return !QFileInfo(Q(f)).isFile(); });
    FServices->SetView(v);
  });
  QAction* clear = menuRecent->addAction(FServices->Text("清除列表", "Clear List", "清除列表"));
  clear->setObjectName(QStringLiteral("memRecentClear"));
  clear->setEnabled(!files.empty());
  connect(clear, &QAction::triggered, this, [this] {
    TViewSettings v = FServices->View();
    v.RecentFiles.clear();
    FServices->SetView(v);
  });
}

void TMainFrm::RememberRecentFile(const QString& path) {
  TViewSettings v = FServices->View();
  v.RecentFiles = WithRecentFile(std::move(v.RecentFiles), QFileInfo(path).absoluteFilePath().toStdString());
  FServices->SetView(v);
  UpdateStartPage();
}

void TMainFrm::CreateStartPage() {
  auto* outer = new QVBoxLayout(FBlank);
  outer->addStretch(1);
  auto* page = new QWidget(FBlank);
  page->setObjectName(QStringLiteral("pnlStart"));
  page->setMaximumWidth(560);
  auto* layout = new QVBoxLayout(page);
  auto* buttons = new QHBoxLayout;
  btnStartConnect = new QPushButton(CommandImage(15), QString(), page);
  btnStartConnect->setObjectName(QStringLiteral("btnStartConnect"));
  btnStartOpen = new QPushButton(CommandImage(6), QString(), page);
  btnStartOpen->setObjectName(QStringLiteral("btnStartOpen"));
  for (QPushButton* b : {btnStartConnect, btnStartOpen}) {
    b->setIconSize(QSize(32, 32));
    b->setMinimumHeight(56);
    buttons->addWidget(b);
  }
  connect(btnStartConnect, &QPushButton::clicked, actConn, &QAction::trigger);
  connect(btnStartOpen, &QPushButton::clicked, actOpen, &QAction::trigger);
  // The way in follows its command: no connecting while a logger is connected or gone.
  connect(actConn, &QAction::changed, btnStartConnect, [this] { btnStartConnect->setEnabled(actConn->isEnabled()); });
  layout->addLayout(buttons);
  lstStartRecent = new QListWidget(page);
  lstStartRecent->setObjectName(QStringLiteral("lstStartRecent"));
  lstStartRecent->setMaximumHeight(220);
  connect(lstStartRecent, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    if (item != nullptr && (item->flags() & Qt::ItemIsEnabled)) OpenHistoryFiles({item->data(Qt::UserRole).toString()});
  });
  layout->addWidget(lstStartRecent);
  auto* centre = new QHBoxLayout;
  centre->addStretch(1);
  centre->addWidget(page, 2);
  centre->addStretch(1);
  outer->addLayout(centre);
  outer->addStretch(2);
  UpdateStartPage();
}

void TMainFrm::UpdateStartPage() {
  if (btnStartConnect == nullptr) return;
  btnStartConnect->setText(FServices->Text("連接記錄器", "Connect a logger", "连接记录器"));
  btnStartOpen->setText(FServices->Text("打開歷史文檔", "Open a history file", "打开历史文件"));
  btnStartConnect->setEnabled(actConn->isEnabled());
  lstStartRecent->clear();
  for (const std::string& f : FServices->View().RecentFiles) {
    const QString path = Q(f);
    auto* item = new QListWidgetItem(QFileInfo(path).fileName() + QStringLiteral("    ") + QFileInfo(path).path(),
                                     lstStartRecent);
    item->setData(Qt::UserRole, path);
    item->setToolTip(path);
    // A file that is gone stays greyed, as in the File menu.
    if (!QFileInfo(path).isFile()) item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
  }
  lstStartRecent->setVisible(lstStartRecent->count() > 0);
  lstStartRecent->setAccessibleName(FServices->Text("最近的文檔", "Recent Files", "最近的文件"));
}

void TMainFrm::RememberGeometry() {
  TViewSettings v = FServices->View();
  v.WindowMaximized = isMaximized();
  const QSize size = isMaximized() ? normalGeometry().size() : this->size();
  v.WindowWidth = size.width();
  v.WindowHeight = size.height();
  if (FChartFrm) {
    const QList<int> sizes = FChartFrm->PaneSizes();
    v.SplitterSizes.assign(sizes.begin(), sizes.end());
  }
  FServices->SetView(v);
}

namespace {

// The history files among dropped URLs (local files ending in .log, any case).
QStringList DroppedHistoryFiles(const QMimeData* data) {
  QStringList files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".log"), Qt::CaseInsensitive))
      files << url.toLocalFile();
  return files;
}

}  // namespace

void TMainFrm::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedHistoryFiles(event->mimeData()).isEmpty() && !FSuspended) event->acceptProposedAction();
}

void TMainFrm::dropEvent(QDropEvent* event) {
  const QStringList files = DroppedHistoryFiles(event->mimeData());
  if (files.isEmpty() || FSuspended) return;
  event->acceptProposedAction();
  // Opened as the Open command opens them, once the drop has returned to the desktop.
  QTimer::singleShot(0, this, [this, files] { OpenHistoryFiles(files); });
}

void TMainFrm::actSaveChartAsExecute() {
  if (!FChartFrm) return;
  QFileDialog* dlg = DMFrm()->dlgSave1();
  const QStringList filters{QStringLiteral("PNG (*.png)"), QStringLiteral("SVG (*.svg)"),
                            QStringLiteral("PDF (*.pdf)")};
  dlg->setNameFilters(filters);
  dlg->selectNameFilter(filters.first());
  dlg->setDirectory(ProgramFolder());
  dlg->selectFile(QFileInfo(FStore.CurrentName()).completeBaseName());
  dlg->setOption(QFileDialog::DontConfirmOverwrite, false);
  if (ExecModal(*dlg) != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return;
  const int type = static_cast<int>(filters.indexOf(dlg->selectedNameFilter()));
  const char* const extensions[] = {"png", "svg", "pdf"};
  const std::string path =
      NameWithExtension(dlg->selectedFiles().constFirst().toStdString(), extensions[std::clamp(type, 0, 2)]);
  // The picture's size: the chart's on screen, or the one typed (offered again next time).
  TViewSettings view = FServices->View();
  TPictureSizeFrm sizes(*FServices, FChartFrm->Chart()->size(), QSize(view.PictureWidth, view.PictureHeight), this);
  if (ExecModal(sizes) != QDialog::Accepted) return;
  const QSize size = sizes.PictureSize();
  view.PictureWidth = sizes.SizeChosen() ? size.width() : 0;
  view.PictureHeight = sizes.SizeChosen() ? size.height() : 0;
  FServices->SetView(view);
  QString failure;
  try {
    const QByteArray bytes = ChartPicture(OutputChart(), static_cast<TChartPictureType>(std::clamp(type, 0, 2)),
                                          size.width(), size.height());
    if (bytes.isEmpty()) throw std::runtime_error("the chart could not be drawn");
    SaveFileAtomic(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                   TSaveMode::ReplaceSafeLinks);
    FServices->AuditAction("export-picture", path, FStore.Current());
  } catch (const std::exception& e) {
    failure = QString::fromLocal8Bit(e.what());
  }
  if (!failure.isEmpty()) ::ShowMessageHint(failure, false);
  FChartFrm->RefreshChart();
}

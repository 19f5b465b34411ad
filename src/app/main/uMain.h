#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "uComSession.h"
#include "uRecordSetStore.h"
#include "uReportPainter.h"
#include "uTripReport.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QToolBar;
class TAppServices;
class TChartPlot;
class TDataChartFrm;
class TDeviceSetupFrm;
class TfastOffsetFrm;
class TLangIniObj;
class TPubShareInfo;
class TQtTexts;
class TSelectPortFrm;
class TStdParaObj;

/// The application's main window: it owns the shared objects, the services the windows share, the
/// record-set store and the session with the logger; it carries the command bar, hosts the chart
/// window and asks before the program ends. It listens to the session: the session's messages,
/// hints and action states appear here, and the actions ask their questions before they call it.
class QListWidget;
class QPushButton;

class TMainFrm : public QMainWindow {
  Q_OBJECT

 public:
  /// How the window is made; tests shorten the session's intervals.
  struct TOptions {
    std::string ExePath;  ///< path of the running program (its name decides the program mode)
    int SilenceMs = 800;  ///< silence that ends a reply
    int StepMs = 1000;    ///< step of the factory reset chain
    QString LocaleName;   ///< the desktop's locale name; empty = the system's
    /// Adjusts the session's platform hooks before the first connect (tests); may be empty.
    std::function<void(TSessionPlatform&)> Platform;
  };

  /// The start sequence: shared objects, texts, style, actions, size. When a shared object cannot
  /// be made, the start error is shown and StartFailed() is true (the window is not to be shown).
  explicit TMainFrm(TOptions options);
  ~TMainFrm() override;

  /// Whether the start sequence failed.
  bool StartFailed() const { return FStartFailed; }

  // Operations offered to the other windows

  /// Enables and shows the actions for the connection state.
  void UpdateActions();
  /// Creates the chart window if needed and shows the file list (0) or the data list (1).
  void ShowChartWindow(int page);
  /// Opens history files as the open command does, one after the other, each error reported as
  /// that command reports it; shows the file list first.
  void OpenHistoryFiles(const QStringList& paths);
  /// Ends the program without the exit question, as when the desktop session ends (the settings
  /// are written as at any end).
  void EndOfSession();
  /// Asks the chart-close question; on OK frees the chart window.
  void CloseChartWindow();
  /// Repaints the chart window's chart if there is one, then lets pending events run.
  void RefreshChart();
  /// Puts the language texts on the window, the actions, the menus and the status bar.
  void ApplyLanguage();
  /// Gives the command bar the look of style code (0..3) and checks its menu item; other codes
  /// change nothing.
  void ApplyStyle(int code);
  /// Sets an action's caption, and its hint (the caption when hint is empty).
  static void SetActionText(QAction* action, const QString& caption, const QString& hint);

  // State

  /// The embedded chart window, or null.
  TDataChartFrm* ChartFrm() const;
  /// The session with the logger.
  TComSession& Session() { return *FSession; }
  /// The record sets of the run.
  TRecordSetStore& Store() { return FStore; }
  /// What the windows share (settings, texts, regional format).
  const TAppServices& Services() const { return *FServices; }
  /// The shared settings.
  TPubShareInfo& Share() { return *FShare; }
  /// The language table.
  const TLangIniObj& Lang() const { return *FLang; }
  /// Whether the program runs as the factory program.
  bool FactoryMode() const { return FFactoryMode; }
  /// Path of the help document the Help command opens.
  const QString& HelpFile() const { return FHelpFile; }
  /// The open setup dialog, or null.
  TDeviceSetupFrm* DeviceSetupFrm() const;
  /// The open fast calibration window, or null.
  TfastOffsetFrm* FastOffsetFrm() const;
  /// Text of a status bar panel by its name (`stahelpHint`, `staConnHint`, ...).
  QString StatusText(const QString& panel) const;
  /// Whether the whole action list is suspended (during a download).
  bool ActionsSuspended() const { return FSuspended; }
  /// Every action of the window, in the order of the action list.
  const std::vector<QAction*>& Actions() const { return FActions; }

  // Actions (named as the commands)
  QAction *actOpen, *actSave, *actPrint, *actPrtView, *actExport, *actExpBMP, *actConn, *actDisConn, *actSetup,
      *actDownLoad, *actDelete, *actFileList, *actDataList, *actQuery, *actAbout, *actHelp, *actQuit, *actOriginal,
      *actPrintSetup, *actRestoryFact, *actFastOffSet;
  QAction *actTripReport, *actTripReportPrint, *actTripReportPreview;
  /// The chart as a picture or a vector drawing: PNG, SVG or PDF.
  QAction* actSaveChartAs;
  /// The history files opened last (File menu), newest first.
  QMenu* menuRecent;
  // Menu items that are not actions of their own
  QMenu *menuFile, *menuCommunction, *menuView, *menuAbout, *memLang, *mInterFace;
  QAction *memExport, *memBMP, *memOriginalImage, *memABoutItem, *memHelp;
  QAction *mClass_tyle, *mFlat_Style, *mXp_Style, *mOffice_Style;
  QAction *memLangcn, *memLangTw, *memLangEng;
  QToolBar* dxToolBar;
  /// The start page's ways in and its list of recent files.
  QPushButton *btnStartConnect = nullptr, *btnStartOpen = nullptr;
  QListWidget* lstStartRecent = nullptr;

  /// Enables the actions for the connection state; connectAllowed is false once the logger was removed.
  void UpdateActions(bool connected, bool connectAllowed);
  /// Suspends every action (true) during a download, or puts them back to normal (false).
  void SuspendActions(bool suspended);

 public slots:
  void actConnExecute();
  void actDisConnExecute();
  void actDownLoadExecute();
  void actDeleteExecute();
  void actRestoryFactExecute();
  void actSetupExecute();
  void actFastOffSetExecute();
  void actFileListExecute();
  void actDataListExecute();
  void actQueryExecute();
  void actOriginalExecute();
  void actAboutExecute();
  void actHelpExecute();
  void actQuitExecute();
  void actOpenExecute();
  void actSaveExecute();
  void actExportExecute();
  void actExpBMPExecute();
  void actPrintExecute();
  void actPrtViewExecute();
  void actPrintSetupExecute();
  /// The trip report of the set on display as a PDF file.
  void actTripReportExecute();
  /// The trip report printed on the printer of the print settings.
  void actTripReportPrintExecute();
  /// The trip report in a print preview.
  void actTripReportPreviewExecute();
  /// Saves the chart as PNG, SVG or PDF (by the chosen type), without the cursor or the tip.
  void actSaveChartAsExecute();
  /// A style item was chosen: its code becomes the settings' style and takes effect at once.
  void mClass_tyleClick(QAction* item);
  /// A language item was chosen: its code is used from the next start on.
  void memLangcnClick(QAction* item);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool CreateSharedObjects();
  // The trip report of the set on display (a message and nothing without one).
  std::optional<TTripReport> CurrentTripReport();
  // How the report is printed: language, organisation, version, decimal separator.
  TReportPrintOptions ReportPrintOptions() const;
  // Connects the session's signals to what shows them.
  void ListenToSession();
  // Shows a message of the session (nothing when it has no text in the language in effect).
  void ShowSessionMessage(const TSessionMessage& message);
  // Shows the hint window as the session reports it.
  void ShowSessionHint(const TSessionHint& hint);
  // Lets the user choose among several bridges; connects to the chosen one.
  void ChoosePort(const QStringList& ports);
  // The port was opened or closed: the connection caption and the window caption.
  void PortOpened(const QString& portName);
  void PortClosed();
  // A downloaded set is decoded: it goes into the store and onto the chart.
  void TakeDownloadedSet();
  // Asks the question of a session message key with OK and Cancel; true for OK.
  bool Ask(const char* key);
  void CreateActions();
  void CreateCommandBar();
  // The recent-files menu as the list stands (missing files greyed).
  void FillRecentMenu();
  // Puts path first in the recent-files list.
  void RememberRecentFile(const QString& path);
  // Keeps the window's size and the chart window's panes for the next start.
  void RememberGeometry();
  // The start page of the empty client area: connect, open, the recent files.
  void CreateStartPage();
  // The start page's texts and recent files as they stand.
  void UpdateStartPage();
  void CreateStatusBar();
  QAction* MakeAction(const char* name, const char* designCaption, int image);
  void SetConnCaption(bool open);
  // Steps 4 and 5 of ApplyLanguage: the language's captions and hints of actions and menus.
  void ApplyActionAndMenuTexts();
  void FormShow();
  // Reads one history file into the chart window's file list (the open command's work).
  void OpenHistoryFile(const QString& path);
  // The folder the history file dialogs start in.
  QString DataFolder() const;
  // The damaged-file message of the language (its default where the language has none).
  QString LogFileErrorText() const;
  /// The program's folder, where the export dialog starts.
  QString ProgramFolder() const;
  /// Whether there is a printer to print on; says so when there is none.
  bool PrinterAvailable();
  /// Prints with paint on the shared printer and records it as action; a print to a file is
  /// written through the program's own write rule, never by Qt over a link at the name.
  void PrintAndRecord(const std::function<void(QPrinter&)>& paint, const char* action);
  TChartPlot& OutputChart();
  // Runs show on the chart window; a failure is reported instead of escaping into the event loop.
  void ShowOnChart(const std::function<void()>& show);

  TOptions FOptions;
  std::unique_ptr<TPubShareInfo> FShare;
  std::unique_ptr<TQtTexts> FQtTexts;
  std::unique_ptr<TLangIniObj> FLang;
  std::unique_ptr<TComPortCmd> FCmd;
  std::unique_ptr<TStdParaObj> FStdPara;
  std::unique_ptr<TAppServices> FServices;
  TRecordSetStore FStore;
  std::unique_ptr<TComSession> FSession;
  QPointer<TDataChartFrm> FChartFrm;
  QPointer<QWidget> FBlank;  // the client area without a chart window: the start page
  QPointer<TDeviceSetupFrm> FSetupFrm;
  QPointer<TfastOffsetFrm> FFastOffsetFrm;
  TSelectPortFrm* FSelectPortFrm = nullptr;
  std::vector<QAction*> FActions;
  QActionGroup* FStyleGroup = nullptr;
  QActionGroup* FLangGroup = nullptr;
  QLabel *stahelpHint = nullptr, *staConnHint = nullptr, *staConnImage = nullptr, *stadateHint = nullptr,
         *StaDataHint = nullptr, *staCompanyHint = nullptr;
  QString FHelpFile;
  bool FStartFailed = false;
  bool FFactoryMode = false;
  bool FShown = false;
  bool FEndingSession = false;
  bool FSuspended = false;
  bool FConnected = false;
  bool FConnectAllowed = true;
};

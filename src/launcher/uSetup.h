#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "uNativeArch.h"

class QLabel;
class QPushButton;
class QStatusBar;

/// Shows a message to the user on behalf of parent. LaunchPad shows a simple message box; tests put
/// a function in its place that records the text, so nothing waits for a person.
using TMessageResponder = std::function<void(QWidget* parent, const QString& text)>;

/// The message box LaunchPad shows by default: the text, an OK button, modal to parent.
void ShowLauncherMessage(QWidget* parent, const QString& text);

/// LaunchPad's only window: the background picture, the three buttons and an empty status bar. The
/// first button starts the port-access installer that fits the machine, the second the application's
/// installer, the third closes the window (and so ends the program). Both installers are looked up
/// below FExePath, the launcher's own folder.
class TSetupFrm : public QWidget {
  Q_OBJECT

 public:
  /// The window of the running program: FExePath is the folder of its program file.
  explicit TSetupFrm(QWidget* parent = nullptr);
  /// The window of a launcher whose program file is programFile.
  explicit TSetupFrm(const QString& programFile, QWidget* parent = nullptr);

  /// The launcher's folder, ending with "/" (empty when it is unknown).
  const QString& ExePath() const { return FExePath; }

  /// Replaces the message box (tests answer it in-process).
  void SetMessageResponder(TMessageResponder responder) { FShowMessage = std::move(responder); }
  /// Replaces the kernel's machine query behind IsWindows64.
  void SetMachineQuery(TMachineQuery query) { FMachineQuery = std::move(query); }

  /// "Setup Device Driver": starts the x64 or x86 port-access installer, or says it is missing.
  void Button1Click();
  /// "Setup Soft": starts the application's installer, or says it is missing.
  void Button2Click();
  /// "Close": closes the window.
  void Button3Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate(const QString& programFile);
  void CreateControls();
  /// Starts the installer at path, or shows missingText when there is no such file.
  void OpenInstaller(const QString& path, const QString& missingText);

  QLabel* Image1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QStatusBar* StatusBar1 = nullptr;

  QString FExePath;
  bool FCentred = false;
  TMessageResponder FShowMessage = ShowLauncherMessage;
  TMachineQuery FMachineQuery = NativeMachine;
};

#pragma once

class QMainWindow;
class QString;
class QToolBar;

/// The four looks of the command bar (menu bar, tool bar, status bar).
enum TInterfaceStyle : int {
  isStandard = 0,  ///< the toolkit's own look
  isFlat = 1,      ///< flat: no bevels, a light hover
  isXp = 2,        ///< XP-like: pale bars, blue selection frames
  isOffice = 3,    ///< Office-2003-like: blue gradient bars, orange hover
};

/// Whether code is one of the four styles.
bool IsInterfaceStyle(int code);

/// Gives the window's command bar the look of the style code; other codes change nothing.
void ApplyBarStyle(QMainWindow& window, int code);

/// Makes the tool bar's overflow plain to see: when the window is too narrow for every button,
/// the buttons that do not fit are offered behind a button of their own at the bar's end (a
/// chevron wide enough to hit, readable on light and dark bars, named for screen readers).
void MakeOverflowVisible(QToolBar& bar, const QString& name);

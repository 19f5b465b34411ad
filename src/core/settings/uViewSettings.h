#pragma once

#include <string>
#include <vector>

/// The chart window's choices beyond its first state, kept in the settings file's "view" section
/// (the other sections and unknown keys stay as they are). Every choice starts off, so the window
/// first looks as it always did.
struct TViewSettings {
  bool FitValues = false;                 ///< vertical axes scaled to the shown values (off: the fixed axes)
  bool Legend = false;                    ///< a legend of the series inside the plot
  bool WheelAndKeys = false;              ///< wheel zoom and pan, keys for the cursor and the zoom
  bool ViewStatistics = false;            ///< the figures of the zoomed time range under the statistics
  bool RoundTimeTicks = false;            ///< time ticks at round times (off: at records, as it started)
  std::vector<std::string> RecentFiles;   ///< history files opened last, newest first (at most kMaxRecentFiles)
  int WindowWidth = 0, WindowHeight = 0;  ///< the main window's size (0: the first start's)
  bool WindowMaximized = false;
  std::vector<int> SplitterSizes;           ///< the chart window's panes (empty: the first start's)
  int PictureWidth = 0, PictureHeight = 0;  ///< the size a saved chart picture was given (0: the chart's own)
};

/// The smallest and the largest side of a chosen picture size, in pixels.
inline constexpr int kPictureSideMin = 100;
inline constexpr int kPictureSideMax = 10000;

/// Most history files the recent-files list keeps.
inline constexpr std::size_t kMaxRecentFiles = 10;

/// The view choices of the settings file at path (defaults where it has none).
TViewSettings LoadViewSettings(const std::string& path);

/// Writes the view choices into the settings file at path, keeping everything else in it; false
/// and *error when it cannot be written.
bool SaveViewSettings(const std::string& path, const TViewSettings& settings, std::string* error = nullptr);

/// The list with path put first (once), cut to kMaxRecentFiles.
std::vector<std::string> WithRecentFile(std::vector<std::string> list, const std::string& path);

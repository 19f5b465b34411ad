/*
 * Reads and writes the chart window's view choices in the "view" section of an INI settings file
 * through TIniFile. LoadViewSettings starts from TViewSettings' defaults and keeps a stored value
 * only when it passes a range check. SaveViewSettings refuses a file that exists but failed to
 * load, sets only this section's keys and writes the file with UpdateFile. WithRecentFile
 * maintains the recent-files list that both store.
 */
#include "uViewSettings.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "uIniFile.h"

namespace {

constexpr const char* kSection = "view";

// Keys are 1-based: index 0 is "Recent1" and index 9 is "Recent10".
std::string RecentKey(std::size_t i) {
  return "Recent" + std::to_string(i + 1);
}

}  // namespace

TViewSettings LoadViewSettings(const std::string& path) {
  const TIniFile ini(path);
  TViewSettings v;
  v.FitValues = ini.ReadBool(kSection, "FitValues", false);
  v.Legend = ini.ReadBool(kSection, "Legend", false);
  v.WheelAndKeys = ini.ReadBool(kSection, "WheelAndKeys", false);
  v.ViewStatistics = ini.ReadBool(kSection, "ViewStatistics", false);
  v.RoundTimeTicks = ini.ReadBool(kSection, "RoundTimeTicks", false);
  // Empty entries are skipped, so a missing Recent2 still loads Recent3 onward and closes the gap.
  for (std::size_t i = 0; i < kMaxRecentFiles; ++i) {
    const std::string file = ini.ReadString(kSection, RecentKey(i), "");
    if (!file.empty()) v.RecentFiles.push_back(file);
  }
  // A size from another screen may be absurd: only sizes a window can have are taken.
  const int w = ini.ReadInteger(kSection, "WindowWidth", 0), h = ini.ReadInteger(kSection, "WindowHeight", 0);
  // Width and height pass or fail together; an absent key reads as 0, fails, and leaves the 0
  // defaults.
  if (w >= 320 && w <= 16384 && h >= 240 && h <= 16384) {
    v.WindowWidth = w;
    v.WindowHeight = h;
  }
  v.WindowMaximized = ini.ReadBool(kSection, "WindowMaximized", false);
  const int pw = ini.ReadInteger(kSection, "PictureWidth", 0), ph = ini.ReadInteger(kSection, "PictureHeight", 0);
  if (pw >= kPictureSideMin && pw <= kPictureSideMax && ph >= kPictureSideMin && ph <= kPictureSideMax) {
    v.PictureWidth = pw;
    v.PictureHeight = ph;
  }
  std::istringstream sizes(ini.ReadString(kSection, "Splitter", ""));
  for (std::string part; std::getline(sizes, part, ',');) {
    int n = 0;
    // One bad part, such as the x in "200,x,300" or a negative, clears the whole list, giving the
    // first-start panes rather than a partial layout.
    if (!TIniFile::TextToInt(part, n) || n < 0 || n > 16384) {
      v.SplitterSizes.clear();
      break;
    }
    v.SplitterSizes.push_back(n);
  }
  return v;
}

bool SaveViewSettings(const std::string& path, const TViewSettings& v, std::string* error) {
  TIniFile ini(path);
  // A settings file that cannot be read is never overwritten: its other settings would be lost.
  if (std::error_code ec; !ini.Loaded() && std::filesystem::exists(path, ec)) {
    if (error) *error = "cannot read the settings file " + path + "; it was left unchanged";
    return false;
  }
  ini.WriteBool(kSection, "FitValues", v.FitValues);
  ini.WriteBool(kSection, "Legend", v.Legend);
  ini.WriteBool(kSection, "WheelAndKeys", v.WheelAndKeys);
  ini.WriteBool(kSection, "ViewStatistics", v.ViewStatistics);
  ini.WriteBool(kSection, "RoundTimeTicks", v.RoundTimeTicks);
  // Slots beyond the list's size are deleted so a shorter list leaves no older entries behind.
  for (std::size_t i = 0; i < kMaxRecentFiles; ++i) {
    if (i < v.RecentFiles.size())
      ini.WriteString(kSection, RecentKey(i), v.RecentFiles[i]);
    else
      ini.DeleteKey(kSection, RecentKey(i));
  }
  // A 0 size leaves the stored size and maximized state as they were.
  if (v.WindowWidth > 0 && v.WindowHeight > 0) {
    ini.WriteInteger(kSection, "WindowWidth", v.WindowWidth);
    ini.WriteInteger(kSection, "WindowHeight", v.WindowHeight);
    ini.WriteBool(kSection, "WindowMaximized", v.WindowMaximized);
  }
  // Unlike the window size, a picture size of 0 erases the stored one.
  if (v.PictureWidth > 0 && v.PictureHeight > 0) {
    ini.WriteInteger(kSection, "PictureWidth", v.PictureWidth);
    ini.WriteInteger(kSection, "PictureHeight", v.PictureHeight);
  } else {
    ini.DeleteKey(kSection, "PictureWidth");
    ini.DeleteKey(kSection, "PictureHeight");
  }
  // An empty list leaves any stored value untouched; sizes are joined as "200,300".
  if (!v.SplitterSizes.empty()) {
    std::string sizes;
    for (int n : v.SplitterSizes) sizes += (sizes.empty() ? "" : ",") + std::to_string(n);
    ini.WriteString(kSection, "Splitter", sizes);
  }
  // Nothing reaches the file before UpdateFile; its result and error are passed on.
  return ini.UpdateFile(error);
}

// Every earlier copy of path is erased before it goes to the front, then the list is cut to
// kMaxRecentFiles. Example: [a,b,c] with b gives [b,a,c].
std::vector<std::string> WithRecentFile(std::vector<std::string> list, const std::string& path) {
  std::erase(list, path);
  list.insert(list.begin(), path);
  if (list.size() > kMaxRecentFiles) list.resize(kMaxRecentFiles);
  return list;
}

#include "uAutoSave.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "uFileAccess.h"
#include "uHistoryFile.h"
#include "uIniFile.h"
#include "uRecordSetName.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "autosave";
// More names than any folder of one logger holds in a second of downloads; past it something
// else is wrong and the save says so instead of trying on.
constexpr int kMaxSuffix = 1000;

std::string IniFileIn(const std::string& settingsDir) {
  return (fs::path(settingsDir) / "report.ini").string();
}

// The base name with "_n" before its extension (n from 2).
std::string NumberedName(const std::string& baseName, int n) {
  if (n < 2) return baseName;
  const std::size_t dot = baseName.rfind('.');
  const std::string stem = dot == std::string::npos ? baseName : baseName.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : baseName.substr(dot);
  return stem + "_" + std::to_string(n) + ext;
}

// The most recently written history file in folder, if any.
std::optional<fs::path> NewestHistoryFile(const std::string& folder) {
  std::error_code ec;
  std::optional<fs::path> newest;
  fs::file_time_type newestTime{};
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() != ".log" || !it->is_regular_file(ec)) continue;
    const fs::file_time_type t = it->last_write_time(ec);
    if (ec) continue;
    if (!newest || t > newestTime || (t == newestTime && p.filename() > newest->filename())) {
      newest = p;
      newestTime = t;
    }
  }
  return newest;
}

bool SameReading(const TAnalyValueRec& a, const TAnalyValueRec& b) {
  return a.DateTime == b.DateTime && a.TempC == b.TempC && a.Humidity == b.Humidity && a.Pressure == b.Pressure;
}

}  // namespace

TAutoSaveSettings LoadAutoSaveSettings(const std::string& settingsDir) {
  const TIniFile ini(IniFileIn(settingsDir));
  TAutoSaveSettings s;
  s.Enabled = ini.ReadBool(kSection, "Enabled", true);
  s.Folder = ini.ReadString(kSection, "Folder", "");
  return s;
}

bool SaveAutoSaveSettings(const std::string& settingsDir, const TAutoSaveSettings& settings, std::string* error) {
  std::error_code ec;
  fs::create_directories(settingsDir, ec);
  TIniFile ini(IniFileIn(settingsDir));
  ini.WriteBool(kSection, "Enabled", settings.Enabled);
  ini.WriteString(kSection, "Folder", settings.Folder);
  return ini.UpdateFile(error);
}

std::string LoggerFolderOf(const std::string& root, const std::string& userName, const std::string& serial) {
  std::string name = userName.empty() ? serial : serial.empty() ? userName : userName + "-" + serial;
  name = SafeNamePart(name);
  // A name of dots alone would climb out of the folder or hide the files.
  name.erase(0, name.find_first_not_of('.'));
  if (name.empty()) name = "logger";
  return (fs::path(root) / name).string();
}

std::optional<std::size_t> NewRecordsSince(const TAnalyRec& earlier, const TAnalyRec& rec) {
  const std::size_t n = earlier.Values.size();
  if (n == 0 || n > rec.Values.size()) return std::nullopt;
  for (std::size_t i = 0; i < n; ++i)
    if (!SameReading(earlier.Values[i], rec.Values[i])) return std::nullopt;
  return rec.Values.size() - n;
}

TAutoSaveResult AutoSaveRecordSet(const std::string& folder, const std::string& baseName, const TAnalyRec& rec,
                                  int langCode, const TSealKey* key, std::optional<TTrailHead> trailHead) {
  TAutoSaveResult result;
  std::error_code ec;
  // Folders made here are the user's alone (0700), as every folder the program makes.
  const bool made = !fs::exists(folder, ec);
  MakeOwnFolders(folder, ec);
  if (ec) {
    result.Error = folder + ": " + ec.message();
    return result;
  }
  // A folder made for a save that then failed is taken away again: nothing of it is left.
  auto failed = [&](std::string why) {
    std::error_code ignored;
    if (made) fs::remove(folder, ignored);
    result.Error = std::move(why);
    return result;
  };
  // The logger's newest earlier file tells how much of this download was saved before. A file
  // that cannot be read says nothing about it; the save goes on.
  if (const std::optional<fs::path> earlier = NewestHistoryFile(folder)) {
    try {
      TAnalyRec old;
      if (LoadHistoryFile(earlier->string(), old, langCode)) result.NewRecords = NewRecordsSince(old, rec);
    } catch (const std::exception&) {
    }
  }
  for (int n = 1; n <= kMaxSuffix; ++n) {
    const std::string path = (fs::path(folder) / NumberedName(baseName, n)).string();
    try {
      result.Trip = SaveHistoryFile(path, rec, langCode, key, TSaveMode::KeepExisting, trailHead);
      result.Ok = true;
      result.Path = path;
      return result;
    } catch (const EFileExists&) {
      continue;  // another download (or program) took the name: the next suffix
    } catch (const std::exception& e) {
      return failed(e.what());
    }
  }
  return failed(folder + ": no free name for " + baseName);
}

std::string AutoSaveFailedText(const std::string& reason, int langCode) {
  switch (langCode) {
    case 1028:
      return "下載的記錄未能自動保存,它們仍顯示在圖表中,尚未保存:\n" + reason;
    case 2052:
      return "下载的记录未能自动保存,它们仍显示在图表中,尚未保存:\n" + reason;
    default:
      return "The downloaded records could not be saved automatically; they stay on display, unsaved:\n" + reason;
  }
}

std::string NewRecordsText(std::size_t newRecords, std::size_t total, int langCode) {
  const std::string n = std::to_string(newRecords), t = std::to_string(total);
  switch (langCode) {
    case 1028:
      return "本次下載 " + t + " 條記錄,其中 " + n + " 條是上次保存之後的新記錄。";
    case 2052:
      return "本次下载 " + t + " 条记录,其中 " + n + " 条是上次保存之后的新记录。";
    default:
      return t + " records downloaded; " + n + " of them are new since the last save of this logger.";
  }
}

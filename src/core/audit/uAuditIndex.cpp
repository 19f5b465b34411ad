#include "uAuditIndex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string_view>

#include "uFileAccess.h"

namespace {

namespace fs = std::filesystem;

// The coverage is one line of fixed width, rewritten in place: bytes, lines, and the trail file's
// device and inode, so that an index never speaks for another file put in the trail's place.
constexpr std::size_t kCoveredBytes = 84;

struct TFd {
  int Fd = -1;
  ~TFd() {
    if (Fd >= 0) ::close(Fd);
  }
};

std::string FolderOf(const std::string& logPath) {
  return fs::path(logPath).replace_extension(".index").string();
}

// A serial as a file name: its bytes in hex, so that no serial a logger gives can name another
// place.
std::string FileOfSerial(const std::string& folder, const std::string& serial) {
  static const char* const digits = "0123456789abcdef";
  std::string name;
  for (const unsigned char c : serial) {
    name += digits[c >> 4];
    name += digits[c & 15];
  }
  return folder + "/" + name;
}

bool ReadCovered(const std::string& folder, TAuditIndexView& view) {
  TFd f{::open((folder + "/covered").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  if (f.Fd < 0) return false;
  char text[kCoveredBytes + 1] = {};
  if (::pread(f.Fd, text, kCoveredBytes, 0) != static_cast<ssize_t>(kCoveredBytes)) return false;
  return std::sscanf(text, "%" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64, &view.CoveredBytes, &view.CoveredLines,
                     &view.Device, &view.Inode) == 4;
}

bool WriteCovered(const std::string& folder, const TAuditIndexView& view) {
  TFd f{::open((folder + "/covered").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)};
  if (f.Fd < 0) return false;
  char text[kCoveredBytes + 1];
  std::snprintf(text, sizeof text, "%020" PRIu64 " %020" PRIu64 " %020" PRIu64 " %020" PRIu64 "\n", view.CoveredBytes,
                view.CoveredLines, view.Device, view.Inode);
  return ::pwrite(f.Fd, text, kCoveredBytes, 0) == static_cast<ssize_t>(kCoveredBytes);
}

// Appends text to a logger's file and syncs it: the coverage, written after, must never get to
// the disk before the entries it vouches for.
bool AppendEntries(const std::string& folder, const std::string& serial, const std::string& text) {
  TFd f{::open(FileOfSerial(folder, serial).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)};
  return f.Fd >= 0 && ::write(f.Fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
         ::fdatasync(f.Fd) == 0;
}

std::string EntryText(uint64_t offset, uint64_t number) {
  char text[48];
  const int n = std::snprintf(text, sizeof text, "%" PRIu64 " %" PRIu64 "\n", offset, number);
  return std::string(text, static_cast<std::size_t>(n));
}

// Entries gathered per serial and written a few megabytes at a time: a catch-up over a long
// trail opens each logger's file once per piece, not once per line.
class TEntryBatch {
 public:
  explicit TEntryBatch(std::string folder) : FFolder(std::move(folder)) {}
  bool Add(const std::string& serial, uint64_t offset, uint64_t number) {
    const std::string text = EntryText(offset, number);
    FEntries[serial] += text;
    FBytes += text.size();
    return FBytes < (std::size_t{4} << 20) || Flush();
  }
  bool Flush() {
    for (const auto& [serial, text] : FEntries)
      if (!AppendEntries(FFolder, serial, text)) return false;
    FEntries.clear();
    FBytes = 0;
    return true;
  }

 private:
  std::string FFolder;
  std::map<std::string, std::string> FEntries;
  std::size_t FBytes = 0;
};

// The serials a trail line names. The trail writes "serial":"…" once; a line edited by hand may
// hold it more than once, and each is taken, as a reader looking for one of them finds the line.
// A serial with escapes in it is read by parsing the line.
std::vector<std::string> SerialsOf(std::string_view line) {
  static constexpr std::string_view kKey = "\"serial\":\"";
  std::vector<std::string> serials;
  for (std::size_t at = line.find(kKey); at != std::string_view::npos; at = line.find(kKey, at + 1)) {
    const std::size_t from = at + kKey.size();
    const std::size_t end = line.find_first_of("\"\\", from);
    if (end == std::string_view::npos) break;
    if (line[end] == '"') {
      serials.emplace_back(line.substr(from, end - from));
      continue;
    }
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    const auto it = j.is_object() ? j.find("serial") : j.end();
    if (it != j.end() && it->is_string()) serials.push_back(it->get<std::string>());
    break;
  }
  std::sort(serials.begin(), serials.end());
  serials.erase(std::unique(serials.begin(), serials.end()), serials.end());
  return serials;
}

// Reads the lines of the trail open at fd from byte from (line number lines) up to byte to, calling
// take(line start, line number, the serials it names) for each whole line; returns the end of the
// last whole line (a last line without its end is left), or nullopt when the trail cannot be read.
template <class TTake>
std::optional<uint64_t> ScanTrail(int fd, uint64_t from, uint64_t to, uint64_t& lines, TTake take) {
  std::vector<char> buffer(std::size_t{1} << 20);
  std::string partial;
  uint64_t lineStart = from;
  for (uint64_t at = from; at < to;) {
    const ssize_t n = ::pread(fd, buffer.data(), static_cast<std::size_t>(std::min<uint64_t>(buffer.size(), to - at)),
                              static_cast<off_t>(at));
    if (n <= 0) return std::nullopt;
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
    for (std::size_t nl; (nl = chunk.find('\n')) != std::string_view::npos; chunk.remove_prefix(nl + 1)) {
      partial.append(chunk.substr(0, nl));
      ++lines;
      if (!take(lineStart, lines, SerialsOf(partial))) return std::nullopt;
      lineStart += partial.size() + 1;
      partial.clear();
    }
    partial.append(chunk);
    at += static_cast<uint64_t>(n);
  }
  return lineStart;
}

// The index's entries for serial from its file; nullopt when they cannot be read.
std::optional<std::vector<TIndexedLine>> EntriesOf(const std::string& path) {
  TFd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  // No file: no line of this logger yet. Any other failure: the index cannot be used.
  if (f.Fd < 0)
    return errno == ENOENT ? std::optional<std::vector<TIndexedLine>>(std::vector<TIndexedLine>{}) : std::nullopt;
  struct stat st {};
  if (::fstat(f.Fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  if (::pread(f.Fd, text.data(), text.size(), 0) != st.st_size) return std::nullopt;
  std::vector<TIndexedLine> lines;
  for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
    TIndexedLine l;
    if (std::sscanf(text.c_str() + at, "%" SCNu64 " %" SCNu64, &l.Offset, &l.Number) != 2) return std::nullopt;
    lines.push_back(l);
  }
  std::sort(lines.begin(), lines.end(),
            [](const TIndexedLine& a, const TIndexedLine& b) { return a.Offset < b.Offset; });
  lines.erase(std::unique(lines.begin(), lines.end(),
                          [](const TIndexedLine& a, const TIndexedLine& b) { return a.Offset == b.Offset; }),
              lines.end());
  return lines;
}

// Whether the index's folder is a folder of its own (not a link to one elsewhere), or not there.
bool OwnFolderOrNone(const std::string& folder) {
  struct stat st {};
  return ::lstat(folder.c_str(), &st) != 0 || S_ISDIR(st.st_mode);
}

}  // namespace

void IndexAppendedLine(const std::string& logPath, uint64_t device, uint64_t inode, uint64_t offset, uint64_t end,
                       const std::string& serial) {
  const std::string folder = FolderOf(logPath);
  std::error_code ec;
  if (!OwnFolderOrNone(folder) || !MakeOwnFolders(folder, ec)) return;
  TAuditIndexView covered;
  if (!ReadCovered(folder, covered) || covered.CoveredBytes > offset || covered.Device != device ||
      covered.Inode != inode) {
    // No index yet, or one of a trail that has since been cut or replaced: made anew.
    for (const auto& e : fs::directory_iterator(folder, ec)) fs::remove(e.path(), ec);
    covered = TAuditIndexView{};
    covered.Device = device;
    covered.Inode = inode;
  }
  if (covered.CoveredBytes < offset) {
    // Lines the index does not cover (written by a program without it): taken in first.
    TFd log{::open(logPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    if (log.Fd < 0) return;
    TEntryBatch batch(folder);
    const std::optional<uint64_t> whole =
        ScanTrail(log.Fd, covered.CoveredBytes, offset, covered.CoveredLines,
                  [&](uint64_t start, uint64_t number, const std::vector<std::string>& serials) {
                    for (const std::string& s : serials)
                      if (!s.empty() && !batch.Add(s, start, number)) return false;
                    return true;
                  });
    if (!whole || !batch.Flush()) return;
    covered.CoveredBytes = *whole;
    // A last line without its end is left for a later catch-up.
    if (covered.CoveredBytes != offset) {
      WriteCovered(folder, covered);
      return;
    }
  }
  ++covered.CoveredLines;
  if (!serial.empty() && !AppendEntries(folder, serial, EntryText(offset, covered.CoveredLines))) return;
  covered.CoveredBytes = end;
  WriteCovered(folder, covered);
}

std::optional<TAuditIndexView> ReadAuditIndex(const std::string& logPath, const std::string& serial) {
  const std::string folder = FolderOf(logPath);
  TAuditIndexView view;
  if (!OwnFolderOrNone(folder) || !ReadCovered(folder, view)) return std::nullopt;
  std::optional<std::vector<TIndexedLine>> lines = EntriesOf(FileOfSerial(folder, serial));
  if (!lines) return std::nullopt;
  // Only what the coverage vouches for: an entry written before the coverage was is taken again.
  for (const TIndexedLine& l : *lines)
    if (l.Offset < view.CoveredBytes) view.Lines.push_back(l);
  return view;
}

std::string CheckAuditIndex(const std::string& logPath) {
  const std::string folder = FolderOf(logPath);
  TAuditIndexView covered;
  if (!OwnFolderOrNone(folder)) return folder + " is not a folder of its own";
  if (!ReadCovered(folder, covered)) return {};  // no index: reports read the trail
  TFd log{::open(logPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  struct stat st {};
  // An index of another file, or of more than the trail holds, is not used: nothing to check.
  if (log.Fd < 0 || ::fstat(log.Fd, &st) != 0 || covered.Device != static_cast<uint64_t>(st.st_dev) ||
      covered.Inode != static_cast<uint64_t>(st.st_ino) || covered.CoveredBytes > static_cast<uint64_t>(st.st_size))
    return {};
  std::map<std::string, std::vector<TIndexedLine>> expected;
  uint64_t lines = 0;
  const std::optional<uint64_t> whole =
      ScanTrail(log.Fd, 0, covered.CoveredBytes, lines,
                [&](uint64_t start, uint64_t number, const std::vector<std::string>& serials) {
                  for (const std::string& s : serials)
                    if (!s.empty()) expected[s].push_back({start, number});
                  return true;
                });
  if (!whole || *whole != covered.CoveredBytes || lines != covered.CoveredLines)
    return "its index does not cover the lines it says it does";
  std::error_code ec;
  std::map<std::string, bool> seen;
  for (const auto& [serial, want] : expected) {
    const std::optional<std::vector<TIndexedLine>> got = EntriesOf(FileOfSerial(folder, serial));
    std::vector<TIndexedLine> kept;
    if (got)
      for (const TIndexedLine& l : *got)
        if (l.Offset < covered.CoveredBytes) kept.push_back(l);
    for (std::size_t i = 0; i < want.size(); ++i)
      if (i >= kept.size() || kept[i].Offset != want[i].Offset || kept[i].Number != want[i].Number)
        return "its index leaves out line " + std::to_string(want[i].Number) + " of logger " + serial +
               " (a report would not list it)";
    if (kept.size() > want.size())
      return "its index names line " + std::to_string(kept[want.size()].Number) + " for logger " + serial +
             ", which does not name it";
    seen[FileOfSerial(folder, serial)] = true;
  }
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name == "covered" || seen.count(e.path().string()) > 0) continue;
    const std::optional<std::vector<TIndexedLine>> got = EntriesOf(e.path().string());
    if (got)
      for (const TIndexedLine& l : *got)
        if (l.Offset < covered.CoveredBytes)
          return "its index names line " + std::to_string(l.Number) + " for a logger the line does not name";
  }
  return {};
}

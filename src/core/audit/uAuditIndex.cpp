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

// The coverage is one line of fixed width, rewritten in place.
constexpr std::size_t kCoveredBytes = 42;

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

bool ReadCovered(const std::string& folder, uint64_t& bytes, uint64_t& lines) {
  TFd f{::open((folder + "/covered").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  if (f.Fd < 0) return false;
  char text[kCoveredBytes + 1] = {};
  if (::pread(f.Fd, text, kCoveredBytes, 0) != static_cast<ssize_t>(kCoveredBytes)) return false;
  return std::sscanf(text, "%" SCNu64 " %" SCNu64, &bytes, &lines) == 2;
}

bool WriteCovered(const std::string& folder, uint64_t bytes, uint64_t lines) {
  TFd f{::open((folder + "/covered").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)};
  if (f.Fd < 0) return false;
  char text[kCoveredBytes + 1];
  std::snprintf(text, sizeof text, "%020" PRIu64 " %020" PRIu64 "\n", bytes, lines);
  return ::pwrite(f.Fd, text, kCoveredBytes, 0) == static_cast<ssize_t>(kCoveredBytes);
}

bool AddEntry(const std::string& folder, const std::string& serial, uint64_t offset, uint64_t number) {
  TFd f{::open(FileOfSerial(folder, serial).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)};
  if (f.Fd < 0) return false;
  char text[48];
  const int n = std::snprintf(text, sizeof text, "%" PRIu64 " %" PRIu64 "\n", offset, number);
  return ::write(f.Fd, text, static_cast<std::size_t>(n)) == n;
}

// Entries gathered per serial and written a few megabytes at a time: a catch-up over a long
// trail opens each logger's file once per piece, not once per line.
class TEntryBatch {
 public:
  explicit TEntryBatch(std::string folder) : FFolder(std::move(folder)) {}
  bool Add(const std::string& serial, uint64_t offset, uint64_t number) {
    char text[48];
    const int n = std::snprintf(text, sizeof text, "%" PRIu64 " %" PRIu64 "\n", offset, number);
    FEntries[serial].append(text, static_cast<std::size_t>(n));
    FBytes += static_cast<std::size_t>(n);
    return FBytes < (std::size_t{4} << 20) || Flush();
  }
  bool Flush() {
    for (const auto& [serial, text] : FEntries) {
      TFd f{
          ::open(FileOfSerial(FFolder, serial).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)};
      if (f.Fd < 0 || ::write(f.Fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return false;
    }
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

}  // namespace

void IndexAppendedLine(const std::string& logPath, uint64_t offset, uint64_t end, const std::string& serial) {
  const std::string folder = FolderOf(logPath);
  std::error_code ec;
  if (!MakeOwnFolders(folder, ec)) return;
  uint64_t bytes = 0, lines = 0;
  if (!ReadCovered(folder, bytes, lines) || bytes > offset) {
    // No index yet, or one of a trail that has since been cut or replaced: made anew.
    for (const auto& e : fs::directory_iterator(folder, ec)) fs::remove(e.path(), ec);
    bytes = lines = 0;
  }
  if (bytes < offset) {
    // Lines the index does not cover (written by a program without it): taken in first.
    TFd log{::open(logPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    if (log.Fd < 0) return;
    std::vector<char> buffer(std::size_t{1} << 20);
    std::string partial;
    uint64_t lineStart = bytes;
    TEntryBatch batch(folder);
    for (uint64_t at = bytes; at < offset;) {
      const ssize_t n =
          ::pread(log.Fd, buffer.data(), static_cast<std::size_t>(std::min<uint64_t>(buffer.size(), offset - at)),
                  static_cast<off_t>(at));
      if (n <= 0) return;
      std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
      for (std::size_t nl; (nl = chunk.find('\n')) != std::string_view::npos; chunk.remove_prefix(nl + 1)) {
        partial.append(chunk.substr(0, nl));
        ++lines;
        for (const std::string& s : SerialsOf(partial))
          if (!s.empty() && !batch.Add(s, lineStart, lines)) return;
        lineStart += partial.size() + 1;
        partial.clear();
      }
      partial.append(chunk);
      at += static_cast<uint64_t>(n);
    }
    if (!batch.Flush()) return;
    // A last line without its end is left for a later catch-up.
    bytes = lineStart;
    if (bytes != offset) {
      WriteCovered(folder, bytes, lines);
      return;
    }
  }
  ++lines;
  if (!serial.empty() && !AddEntry(folder, serial, offset, lines)) return;
  WriteCovered(folder, end, lines);
}

std::optional<TAuditIndexView> ReadAuditIndex(const std::string& logPath, const std::string& serial) {
  const std::string folder = FolderOf(logPath);
  TAuditIndexView view;
  if (!ReadCovered(folder, view.CoveredBytes, view.CoveredLines)) return std::nullopt;
  TFd f{::open(FileOfSerial(folder, serial).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  if (f.Fd < 0) return view;  // no line of this logger yet
  // A logger's entries are a few bytes per line it has in the trail.
  struct stat st {};
  if (::fstat(f.Fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  if (::pread(f.Fd, text.data(), text.size(), 0) != st.st_size) return std::nullopt;
  for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
    TIndexedLine l;
    if (std::sscanf(text.c_str() + at, "%" SCNu64 " %" SCNu64, &l.Offset, &l.Number) != 2) return std::nullopt;
    // Only what the coverage vouches for: an entry written before the coverage was is taken again.
    if (l.Offset < view.CoveredBytes) view.Lines.push_back(l);
  }
  std::sort(view.Lines.begin(), view.Lines.end(),
            [](const TIndexedLine& a, const TIndexedLine& b) { return a.Offset < b.Offset; });
  view.Lines.erase(std::unique(view.Lines.begin(), view.Lines.end(),
                               [](const TIndexedLine& a, const TIndexedLine& b) { return a.Offset == b.Offset; }),
                   view.Lines.end());
  return view;
}

#include "uAuditLog.h"

#include <fcntl.h>
#include <pwd.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "uFileAccess.h"

using nlohmann::json;

namespace {

const std::string kZeroHash(64, '0');

std::string Sha256Hex(const std::string& text) {
  static const bool ready = sodium_init() >= 0;
  (void)ready;
  unsigned char d[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, d, sizeof d);
  return hex;
}

std::string UserName() {
  if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr) return pw->pw_name;
  return std::to_string(::geteuid());
}

json EntryJson(const TAuditEntry& e) {
  json j = json::object();
  j["action"] = e.Action;
  if (!e.Phase.empty()) j["phase"] = e.Phase;
  if (!e.Serial.empty()) j["serial"] = e.Serial;
  if (e.Model) j["model"] = *e.Model;
  if (!e.Changes.empty()) {
    json changes = json::array();
    for (const TAuditChange& c : e.Changes) changes.push_back({{"field", c.Field}, {"old", c.Old}, {"new", c.New}});
    j["changes"] = changes;
  }
  if (!e.Result.empty()) j["result"] = e.Result;
  if (!e.Detail.empty()) j["detail"] = e.Detail;
  return j;
}

std::string Text(const json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The last line of the open file (empty for an empty file).
std::string LastLine(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size == 0) return {};
  const off_t want = std::min<off_t>(st.st_size, 1 << 20);
  std::string tail(static_cast<std::size_t>(want), '\0');
  if (::pread(fd, tail.data(), tail.size(), st.st_size - want) != want) return {};
  while (!tail.empty() && tail.back() == '\n') tail.pop_back();
  const auto nl = tail.rfind('\n');
  return nl == std::string::npos ? tail : tail.substr(nl + 1);
}

}  // namespace

TAuditLog::TAuditLog(std::string path, std::string program) : FPath(std::move(path)), FProgram(std::move(program)) {}

std::string TAuditLog::FileIn(const std::string& settingsDir) {
  return (std::filesystem::path(settingsDir) / "audit.jsonl").string();
}

bool TAuditLog::Append(const TAuditEntry& entry, std::string* error) const {
  auto fail = [&](const std::string& why) {
    if (error) *error = FPath + ": " + why;
    return false;
  };
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(FPath).parent_path(), ec);
  const int fd = ::open(FPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(std::strerror(errno));
  struct TClose {
    int Fd;
    ~TClose() { ::close(Fd); }
  } closer{fd};
  // Two programs appending at once keep one chain: the last line is read under the lock.
  if (::flock(fd, LOCK_EX) != 0) return fail(std::strerror(errno));
  const int rfd = ::open(FPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  std::string prev = kZeroHash;
  if (rfd >= 0) {
    const std::string last = LastLine(rfd);
    ::close(rfd);
    if (!last.empty()) {
      const json l = json::parse(last, nullptr, false);
      prev = l.is_object() ? Text(l, "hash") : std::string();
      if (prev.empty()) prev = Sha256Hex(last);  // a damaged last line: chained to its text
    }
  }
  // The same clock the program's own "now" reads (a download's moment in its trip block): time()
  // reads a coarser clock that can still show the previous second for a few milliseconds, which
  // would put a line written after that moment before it.
  std::timespec ts{};
  std::timespec_get(&ts, TIME_UTC);
  const std::time_t now = ts.tv_sec;
  std::tm utc{}, local{};
  ::gmtime_r(&now, &utc);
  ::localtime_r(&now, &local);
  char time[32], offset[48];
  std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%SZ", &utc);
  const long off = local.tm_gmtoff;
  std::snprintf(offset, sizeof offset, "%c%02ld:%02ld", off < 0 ? '-' : '+', std::labs(off) / 3600,
                (std::labs(off) / 60) % 60);
  json j = EntryJson(entry);
  j["time"] = time;
  j["utcOffset"] = offset;
  j["user"] = UserName();
  j["program"] = FProgram;
  j["prev"] = prev;
  j["hash"] = Sha256Hex(j.dump(-1, ' ', false, json::error_handler_t::replace));
  const std::string line = j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  const ssize_t n = ::write(fd, line.data(), line.size());
  if (n != static_cast<ssize_t>(line.size())) {
    const int err = n < 0 ? errno : ENOSPC;
    // A line written in part would break the chain: it is cut off again.
    if (n > 0) {
      struct stat st {};
      if (::fstat(fd, &st) == 0 && ::ftruncate(fd, st.st_size - n) != 0) return fail(std::strerror(errno));
    }
    return fail(std::strerror(err));
  }
  if (::fsync(fd) != 0) return fail(std::strerror(errno));
  return true;
}

std::vector<TAuditLine> ReadAuditLog(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return {};
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  std::vector<TAuditLine> lines;
  std::size_t start = 0, number = 0;
  while (start < bytes.size()) {
    std::size_t end = start;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    TAuditLine line;
    line.Number = ++number;
    line.Text.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                     bytes.begin() + static_cast<std::ptrdiff_t>(end));
    const json j = json::parse(line.Text, nullptr, false);
    if (j.is_object()) {
      line.Time = Text(j, "time");
      line.UtcOffset = Text(j, "utcOffset");
      line.User = Text(j, "user");
      line.Program = Text(j, "program");
      line.Entry.Action = Text(j, "action");
      line.Entry.Phase = Text(j, "phase");
      line.Entry.Serial = Text(j, "serial");
      if (j.contains("model") && j["model"].is_number_integer()) line.Entry.Model = j["model"].get<int32_t>();
      line.Entry.Result = Text(j, "result");
      line.Entry.Detail = Text(j, "detail");
      if (j.contains("changes") && j["changes"].is_array())
        for (const json& c : j["changes"])
          if (c.is_object()) line.Entry.Changes.push_back({Text(c, "field"), Text(c, "old"), Text(c, "new")});
    }
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

TAuditCheck VerifyAuditLog(const std::string& path) {
  TAuditCheck c;
  const std::vector<TAuditLine> lines = ReadAuditLog(path);
  c.Lines = lines.size();
  std::string prev = kZeroHash;
  for (const TAuditLine& l : lines) {
    json j = json::parse(l.Text, nullptr, false);
    if (!j.is_object() || !j.contains("hash") || !j.contains("prev")) {
      c.BrokenAt = l.Number;
      c.Why = "not an audit line";
      return c;
    }
    const std::string hash = Text(j, "hash");
    j.erase("hash");
    if (Sha256Hex(j.dump(-1, ' ', false, json::error_handler_t::replace)) != hash) {
      c.BrokenAt = l.Number;
      c.Why = "the line was changed";
      return c;
    }
    if (Text(j, "prev") != prev) {
      c.BrokenAt = l.Number;
      c.Why = "the line before it is not the one it was written after (a line was removed or put in)";
      return c;
    }
    prev = hash;
  }
  return c;
}

std::string AuditLineJson(const TAuditLine& line) {
  const json j = json::parse(line.Text, nullptr, false);
  return j.is_object() ? j.dump(-1, ' ', false, json::error_handler_t::replace) : json(line.Text).dump();
}

std::string AuditRefusedText(const std::string& reason, int langCode) {
  switch (langCode) {
    case 1028:
      return "無法寫入稽核記錄(" + reason + "),記錄器未被更改。";
    case 2052:
      return "无法写入审计记录(" + reason + "),记录仪未被更改。";
    default:
      return "The audit log cannot be written (" + reason + "); the logger was not changed.";
  }
}

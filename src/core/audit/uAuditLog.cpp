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
#include <string_view>

#include "uAuditIndex.h"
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
  MakeOwnFolders(std::filesystem::path(FPath).parent_path().string(), ec);
  // Opened without waiting: a named pipe or a device in its place must be refused, not waited on
  // for ever (an open for writing blocks until a pipe has a reader).
  const int fd = ::open(FPath.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return fail(errno == ENXIO ? "not a regular file" : std::strerror(errno));
  struct TClose {
    int Fd;
    ~TClose() { ::close(Fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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
  struct stat before {};
  if (::fstat(fd, &before) != 0) return fail(std::strerror(errno));
  // A last line without its end (cut short by hand or by a full disk elsewhere) is ended first, so
  // the new line stands on its own; the cut line stays as it is and breaks the chain there.
  char last = '\n';
  const bool ended = before.st_size == 0 || (::pread(fd, &last, 1, before.st_size - 1) == 1 && last == '\n');
  const std::string newLine = j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  const std::string line = (ended ? std::string() : std::string("\n")) + newLine;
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
  // Still under the lock: the head follows the line it describes.
  if (FSigner) WriteHead(prev, Text(j, "hash"));
  // The index by logger follows too; it is a cache that readers check, so a failure is no error.
  const uint64_t end = static_cast<uint64_t>(before.st_size) + line.size();
  IndexAppendedLine(FPath, static_cast<uint64_t>(before.st_dev), static_cast<uint64_t>(before.st_ino),
                    end - newLine.size(), end, entry.Serial);
  return true;
}

namespace {

constexpr std::size_t kHeadCheckpointEvery = 100;
const char* const kHeadScheme = "lgr47-audit-head-1";

// The text a head's signature is made over: the head without its signature, as nlohmann writes it.
std::string HeadSigned(json head) {
  head.erase("signature");
  return head.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The lines' hashes of the log at path, each line's "hash" member (or the hash of its text). It is
// opened for reading of its own: the appending descriptor is write-only.
std::vector<std::string> LineHashes(const std::string& path) {
  std::vector<std::string> hashes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return hashes;
  struct TClose {
    int Fd;
    ~TClose() { ::close(Fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return hashes;
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  if (::pread(fd, text.data(), text.size(), 0) != st.st_size) return hashes;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    const std::string line = text.substr(at, nl - at);
    const json l = json::parse(line, nullptr, false);
    std::string h = l.is_object() ? Text(l, "hash") : std::string();
    hashes.push_back(h.empty() ? Sha256Hex(line) : h);
    at = nl + 1;
  }
  return hashes;
}

json ReadHead(const std::string& path) {
  try {
    const std::vector<uint8_t> bytes = ReadFileBytes(path, 16u << 20);
    const json j = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    return j.is_object() ? j : json();
  } catch (const std::exception&) {
    return json();
  }
}

bool HeadSignatureHolds(const json& head) {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sig[crypto_sign_BYTES];
  const std::string pkHex = Text(head, "publicKey"), sigHex = Text(head, "signature");
  if (sodium_hex2bin(pk, sizeof pk, pkHex.c_str(), pkHex.size(), nullptr, nullptr, nullptr) != 0 ||
      sodium_hex2bin(sig, sizeof sig, sigHex.c_str(), sigHex.size(), nullptr, nullptr, nullptr) != 0)
    return false;
  const std::string text = HeadSigned(head);
  return crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(text.data()), text.size(), pk) == 0;
}

}  // namespace

std::string AuditHeadFileOf(const std::string& logPath) {
  return std::filesystem::path(logPath).replace_extension(".head").string();
}

TAuditLog TAuditLog::Beside(const std::string& name) const {
  TAuditLog other((std::filesystem::path(FPath).parent_path() / name).string(), FProgram);
  other.FSigner = FSigner;
  return other;
}

void TAuditLog::WriteHead(const std::string& prevHash, const std::string& lastHash) const {
  const std::string headPath = AuditHeadFileOf(FPath);
  char pkHex[crypto_sign_PUBLICKEYBYTES * 2 + 1];
  sodium_bin2hex(pkHex, sizeof pkHex, FSigner->Public.data(), FSigner->Public.size());
  // The head before this line, when it described the line before and is ours, is carried on; else
  // the log is counted again (a line appended without a signer, or no head yet). So an append
  // costs the same however long the trail is.
  std::size_t lines = 0;
  json checkpoints = json::array();
  const json old = ReadHead(headPath);
  if (prevHash == kZeroHash) {
    lines = 1;
  } else if (!old.is_null() && Text(old, "scheme") == kHeadScheme && Text(old, "hash") == prevHash &&
             Text(old, "publicKey") == pkHex && old.contains("lines") && old["lines"].is_number_unsigned() &&
             old.contains("checkpoints") && old["checkpoints"].is_array() && HeadSignatureHolds(old)) {
    lines = old["lines"].get<std::size_t>() + 1;
    checkpoints = old["checkpoints"];
  } else {
    const std::vector<std::string> hashes = LineHashes(FPath);
    if (hashes.empty() || hashes.back() != lastHash) return;
    lines = hashes.size();
    for (std::size_t n = kHeadCheckpointEvery; n < lines; n += kHeadCheckpointEvery)
      checkpoints.push_back(json::array({n, hashes[n - 1]}));
  }
  if (lines % kHeadCheckpointEvery == 0) checkpoints.push_back(json::array({lines, lastHash}));
  json head = {{"scheme", kHeadScheme},
               {"lines", lines},
               {"hash", lastHash},
               {"checkpoints", checkpoints},
               {"publicKey", pkHex}};
  const std::string text = HeadSigned(head);
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       FSigner->Secret.data());
  char sigHex[crypto_sign_BYTES * 2 + 1];
  sodium_bin2hex(sigHex, sizeof sigHex, sig, sizeof sig);
  head["signature"] = sigHex;
  try {
    SaveFileAtomic(headPath, head.dump(1) + "\n", TSaveMode::ReplaceSafeLinks, TFileAccess::OwnerOnly);
  } catch (const std::exception&) {
    // The line is written and synced; a head that cannot follow is found stale by the next check.
  }
}

namespace {

// One line of the log as read back.
TAuditLine ParseLine(std::string text, std::size_t number) {
  TAuditLine line;
  line.Number = number;
  line.Text = std::move(text);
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
  return line;
}

}  // namespace

std::vector<TAuditLine> ReadAuditLog(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return {};
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  std::vector<TAuditLine> lines;
  std::size_t start = 0, number = 0;
  while (start < bytes.size()) {
    std::size_t end = start;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    lines.push_back(ParseLine(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                          bytes.begin() + static_cast<std::ptrdiff_t>(end)),
                              ++number));
    start = end + 1;
  }
  return lines;
}

namespace {

struct TFile {
  int Fd;
  ~TFile() { ::close(Fd); }
};

// The lines holding mark of the log open at fd from offset on (the line there numbered after
// number), read a piece at a time: only those lines are parsed and kept, so a trail of a
// gigabyte takes a few megabytes.
void ScanLinesWith(const std::string& path, int fd, uint64_t offset, std::size_t number, const std::string& mark,
                   std::vector<TAuditLine>& lines) {
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) throw EFileError(path + ": " + std::strerror(errno));
  std::vector<char> buffer(std::size_t{1} << 20);
  std::string partial;
  const auto take = [&](std::string_view line) {
    ++number;
    if (line.find(mark) != std::string_view::npos) lines.push_back(ParseLine(std::string(line), number));
  };
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EFileError(path + ": " + std::strerror(errno));
    }
    if (n == 0) break;
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
    for (std::size_t nl; (nl = chunk.find('\n')) != std::string_view::npos; chunk.remove_prefix(nl + 1)) {
      if (partial.empty()) {
        take(chunk.substr(0, nl));
      } else {
        partial.append(chunk.substr(0, nl));
        take(partial);
        partial.clear();
      }
    }
    partial.append(chunk);
  }
  if (!partial.empty()) take(partial);
}

// The line of the log open at fd that starts at offset (without its end), read up to limit.
std::optional<std::string> LineAt(int fd, uint64_t offset, uint64_t limit) {
  // An entry is only taken when a line starts there.
  char before = '\n';
  if (offset > 0 && (::pread(fd, &before, 1, static_cast<off_t>(offset - 1)) != 1 || before != '\n'))
    return std::nullopt;
  std::string line;
  char buffer[4096];
  for (uint64_t at = offset; at < limit;) {
    const ssize_t n = ::pread(fd, buffer, static_cast<std::size_t>(std::min<uint64_t>(sizeof buffer, limit - at)),
                              static_cast<off_t>(at));
    if (n <= 0) return std::nullopt;
    const std::string_view piece(buffer, static_cast<std::size_t>(n));
    if (const std::size_t nl = piece.find('\n'); nl != std::string_view::npos) {
      line.append(piece.substr(0, nl));
      return line;
    }
    line.append(piece);
    at += static_cast<uint64_t>(n);
  }
  return std::nullopt;
}

// The lines holding mark by the index's places; nullopt when the index does not hold for the log
// as it is (a cut trail, a place that is no line naming the logger).
std::optional<std::vector<TAuditLine>> LinesByIndex(const std::string& path, int fd, const std::string& serial,
                                                    const std::string& mark) {
  const std::optional<TAuditIndexView> index = ReadAuditIndex(path, serial);
  struct stat st {};
  if (!index || ::fstat(fd, &st) != 0 || index->CoveredBytes > static_cast<uint64_t>(st.st_size) ||
      index->Device != static_cast<uint64_t>(st.st_dev) || index->Inode != static_cast<uint64_t>(st.st_ino))
    return std::nullopt;
  std::vector<TAuditLine> lines;
  for (const TIndexedLine& l : index->Lines) {
    const std::optional<std::string> text = LineAt(fd, l.Offset, index->CoveredBytes);
    if (!text || text->find(mark) == std::string::npos) return std::nullopt;
    lines.push_back(ParseLine(*text, l.Number));
  }
  // What was written after the index's coverage is read as it stands.
  ScanLinesWith(path, fd, index->CoveredBytes, index->CoveredLines, mark, lines);
  return lines;
}

}  // namespace

std::vector<TAuditLine> ReadAuditLinesOfLogger(const std::string& path, const std::string& serial) {
  std::error_code ec;
  if (serial.empty() || !std::filesystem::exists(path, ec)) return {};
  // Only the lines that name the serial as the log writes it: found by the index when it holds,
  // else by reading the trail.
  const std::string mark = "\"serial\":" + json(serial).dump(-1, ' ', false, json::error_handler_t::replace);
  TFile file{OpenFileForReading(path)};
  if (std::optional<std::vector<TAuditLine>> lines = LinesByIndex(path, file.Fd, serial, mark)) return *lines;
  std::vector<TAuditLine> lines;
  ScanLinesWith(path, file.Fd, 0, 0, mark, lines);
  return lines;
}

std::vector<TAuditLine> ReadAuditLinesWith(const std::string& path, const std::string& mark) {
  std::vector<TAuditLine> lines;
  std::error_code ec;
  if (mark.empty() || !std::filesystem::exists(path, ec)) return lines;
  TFile file{OpenFileForReading(path)};
  ScanLinesWith(path, file.Fd, 0, 0, mark, lines);
  return lines;
}

std::optional<TAuditHeadNow> CurrentAuditHead(const std::string& logPath) {
  const json head = ReadHead(AuditHeadFileOf(logPath));
  // Only a head whose signature holds says anything: another would be sealed into files.
  if (head.is_null() || Text(head, "scheme") != kHeadScheme || !head.contains("lines") ||
      !head["lines"].is_number_unsigned() || !HeadSignatureHolds(head))
    return std::nullopt;
  return TAuditHeadNow{head["lines"].get<uint64_t>(), Text(head, "hash"), Text(head, "publicKey")};
}

TAuditCheck VerifyAuditLog(const std::string& path, const std::string& trustedKey,
                           const std::vector<TTrailMark>& marks) {
  TAuditCheck c;
  const std::vector<TAuditLine> lines = ReadAuditLog(path);
  c.Lines = lines.size();
  std::vector<std::string> hashes;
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
    hashes.push_back(hash);
  }
  // The chain holds in itself; the heads sealed into files say how long it was then: it must
  // still reach each of them, with the same line there.
  for (const TTrailMark& m : marks) {
    if (m.Lines == 0) continue;
    if (hashes.size() < m.Lines) {
      c.BrokenAt = hashes.size() + 1;
      c.Why = "the trail ends here, but " + m.Where + " was sealed when it had " + std::to_string(m.Lines) +
              " lines: its end was cut";
      return c;
    }
    if (hashes[m.Lines - 1] != m.LastHash) {
      c.BrokenAt = m.Lines;
      c.Why = "line " + std::to_string(m.Lines) + " differs from the one " + m.Where +
              " was sealed after (lines were changed and chained anew)";
      return c;
    }
  }
  // Its signed head says how long it was and how it ended.
  const std::string headPath = AuditHeadFileOf(path);
  std::error_code ec;
  if (!std::filesystem::exists(headPath, ec)) return c;
  const json head = ReadHead(headPath);
  if (head.is_null() || Text(head, "scheme") != kHeadScheme || !HeadSignatureHolds(head)) {
    c.BrokenAt = lines.size() + 1;
    c.Why = "its head (" + headPath + ") is not a signed head of this trail";
    return c;
  }
  if (!trustedKey.empty() && Text(head, "publicKey") != trustedKey) {
    c.BrokenAt = lines.size() + 1;
    c.Why = "its head is signed by another key than this installation's";
    return c;
  }
  const std::size_t headLines = head.value("lines", std::size_t{0});
  if (hashes.size() < headLines) {
    c.BrokenAt = hashes.size() + 1;
    c.Why =
        hashes.empty()
            ? "the trail is gone or empty, but its head says it had " + std::to_string(headLines) + " lines"
            : "the trail ends here, but its head says it had " + std::to_string(headLines) + " lines: its end was cut";
    return c;
  }
  // A line edited and the chain made anew after it: the hashes the head kept differ, first at or
  // before the first checkpoint that no longer matches.
  std::size_t from = 1;
  const auto differs = [&](std::size_t n, const std::string& h) { return n == 0 || hashes[n - 1] != h; };
  if (head.contains("checkpoints") && head["checkpoints"].is_array())
    for (const json& cp : head["checkpoints"]) {
      if (!cp.is_array() || cp.size() != 2 || !cp[0].is_number_unsigned() || !cp[1].is_string()) continue;
      const std::size_t n = cp[0].get<std::size_t>();
      if (n > hashes.size()) break;
      if (differs(n, cp[1].get<std::string>())) {
        c.BrokenAt = from;
        c.Why = "the trail differs from its head between line " + std::to_string(from) + " and line " +
                std::to_string(n) + " (lines were changed and chained anew)";
        return c;
      }
      from = n + 1;
    }
  if (headLines > 0 && differs(headLines, Text(head, "hash"))) {
    c.BrokenAt = from;
    c.Why = "the trail differs from its head between line " + std::to_string(from) + " and line " +
            std::to_string(headLines) + " (lines were changed and chained anew)";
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

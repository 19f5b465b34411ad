#include "uEmuPty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace {

using TClock = std::chrono::steady_clock;

// The host gives up on a reply after 800 ms of silence; a request that is still incomplete
// after that long will never be completed.
constexpr auto kPartialRequestTimeout = std::chrono::milliseconds(800);
constexpr auto kReopenDelay = std::chrono::seconds(1);
constexpr auto kMaxCatchUp = std::chrono::milliseconds(50);  // how far a paced reply may run late
constexpr auto kHangUpGrace = std::chrono::milliseconds(100);

struct TPending {
  TEmuChunk Chunk;
  std::optional<TClock::time_point> Due;  // set when the chunk reaches the front of the queue
  std::size_t Sent = 0;
};

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void SleepFor(std::chrono::milliseconds d, const volatile std::sig_atomic_t& stop) {
  const auto end = TClock::now() + d;
  while (!stop && TClock::now() < end) ::poll(nullptr, 0, 20);
}

}  // namespace

TEmuPty::TEmuPty(TEmuLogger& logger, std::string link) : FLogger(logger), FLink(std::move(link)) {}

TEmuPty::~TEmuPty() {
  Close();
  RemoveLink();
}

void TEmuPty::Open() {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) ThrowErrno("openpty");
  // Raw 115200 8N1 on the device side, so that no byte is echoed, translated or held back.
  termios tio{};
  if (::tcgetattr(slave, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    ::tcsetattr(slave, TCSANOW, &tio);
  }
  char* name = ::ttyname(slave);
  FPath = name ? name : "";
  // The emulator keeps no descriptor of the device side: the master then sees a hang-up
  // whenever the host has closed the port, and the emulator forgets what was meant for it.
  ::close(slave);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  FMaster = master;
  if (FPath.empty()) {
    Close();
    throw std::runtime_error("the pseudo-terminal has no device path");
  }
  MakeLink();
  if (FAnnounce) FAnnounce(FPath);
}

void TEmuPty::Close() {
  if (FMaster >= 0) ::close(FMaster);
  FMaster = -1;
  FPath.clear();
}

void TEmuPty::MakeLink() {
  if (FLink.empty()) return;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(FLink, ec);
  if (fs::exists(st) && !fs::is_symlink(st))
    throw std::runtime_error(FLink + " exists and is not a symbolic link; not replacing it");
  // Made beside the final name and renamed over it, so a host never sees the link missing.
  const std::string tmp = FLink + ".tmp" + std::to_string(::getpid());
  fs::remove(tmp, ec);
  fs::create_symlink(FPath, tmp);
  fs::rename(tmp, FLink);
}

void TEmuPty::RemoveLink() {
  if (FLink.empty()) return;
  namespace fs = std::filesystem;
  std::error_code ec;
  // Only a link that is still ours; another emulator may have taken the name over.
  if (fs::is_symlink(fs::symlink_status(FLink, ec))) {
    const std::string target = fs::read_symlink(FLink, ec).string();
    if (!ec && (target == FPath || FPath.empty())) fs::remove(FLink, ec);
  }
}

void TEmuPty::Log(const std::string& line) const {
  if (FLog) FLog(line);
}

void TEmuPty::Run(const volatile std::sig_atomic_t& stop) {
  std::deque<TPending> queue;
  bool hostPresent = false;
  TClock::time_point lastInput = TClock::now();
  std::optional<TClock::time_point> prevDue;  // due time of the last chunk sent in this run
  std::vector<uint8_t> buf(4096);

  auto hangUp = [&]() {
    // Closing the terminal discards what the host has not read yet; on a real line the
    // bytes before the drop do arrive, so give the host a moment to take them.
    SleepFor(kHangUpGrace, stop);
    Log("line dropped (hang-up); a new device side follows in a second");
    queue.clear();
    FLogger.DropPartialRequest();
    Close();
    hostPresent = false;
    SleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(kReopenDelay), stop);
    if (!stop) Open();
  };

  while (!stop && FMaster >= 0) {
    auto now = TClock::now();
    // Send whatever is due, as far as the line takes it.
    bool blocked = false;
    while (!queue.empty()) {
      TPending& p = queue.front();
      if (!p.Due) {
        // Back-to-back chunks follow the line's own schedule, counted from the previous
        // chunk's due time, so the poll's wake-up latency does not add up over a long
        // paced reply; a host that fell far behind does not get a burst to catch up.
        const auto base = prevDue ? std::max(*prevDue, now - kMaxCatchUp) : now;
        p.Due = base + p.Chunk.Delay;
      }
      prevDue = p.Due;
      if (*p.Due > now) break;
      const auto& bytes = p.Chunk.Bytes;
      if (p.Sent < bytes.size()) {
        const ssize_t n = ::write(FMaster, bytes.data() + p.Sent, bytes.size() - p.Sent);
        if (n > 0) p.Sent += static_cast<std::size_t>(n);
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
          queue.clear();  // the host is gone; nobody waits for the rest
          break;
        }
        if (p.Sent < bytes.size()) {
          blocked = true;
          break;
        }
      }
      const bool drop = p.Chunk.HangUp;
      queue.pop_front();
      now = TClock::now();
      if (drop) {
        hangUp();
        break;
      }
    }
    if (queue.empty()) prevDue.reset();
    if (FMaster < 0) break;

    int timeout = 200;  // wakes up now and then to notice the stop flag
    if (!queue.empty() && !blocked && queue.front().Due) {
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*queue.front().Due - now).count();
      timeout = static_cast<int>(std::clamp<long long>(wait, 0, timeout));
    }
    if (FLogger.HasPartialRequest()) {
      const auto wait =
          std::chrono::duration_cast<std::chrono::milliseconds>(lastInput + kPartialRequestTimeout - now).count();
      timeout = static_cast<int>(std::clamp<long long>(wait, 0, timeout));
    }
    pollfd pfd{FMaster, static_cast<short>(POLLIN | (blocked ? POLLOUT : 0)), 0};
    if (::poll(&pfd, 1, timeout) < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("poll");
    }
    now = TClock::now();
    if (pfd.revents & POLLHUP) {
      // Nobody has the port open.
      if (hostPresent) Log("host closed the port");
      hostPresent = false;
      queue.clear();
      FLogger.DropPartialRequest();
      SleepFor(std::chrono::milliseconds(50), stop);
      continue;
    }
    if (!hostPresent) {
      hostPresent = true;
      Log("host opened the port");
    }
    if (pfd.revents & POLLIN) {
      const ssize_t n = ::read(FMaster, buf.data(), buf.size());
      if (n > 0) {
        lastInput = now;
        for (auto& c : FLogger.Feed(std::span<const uint8_t>(buf.data(), static_cast<std::size_t>(n))))
          queue.push_back({std::move(c), std::nullopt, 0});
      }
    }
    if (FLogger.HasPartialRequest() && now - lastInput >= kPartialRequestTimeout) {
      Log("dropped an incomplete request");
      FLogger.DropPartialRequest();
    }
  }
}

#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

extern char** environ;

/// A program of the build started for a test, its standard output read through a pipe.
/// Stopped with SIGTERM when the object goes away.
class TChildProcess {
 public:
  TChildProcess(const std::string& program, const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&FPid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    FOut = fds[0];
  }
  ~TChildProcess() {
    Stop();
    if (FOut >= 0) ::close(FOut);
  }
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  bool Started() const { return FPid > 0; }

  /// Stops the program (SIGTERM) and returns its exit status as waitpid gives it.
  int Stop() {
    if (FPid <= 0) return FStatus;
    ::kill(FPid, SIGTERM);
    ::waitpid(FPid, &FStatus, 0);
    FPid = -1;
    return FStatus;
  }

  /// Waits for the program to end by itself (at most timeout); true when it did.
  bool Wait(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (::waitpid(FPid, &FStatus, WNOHANG) == FPid) {
        FPid = -1;
        return true;
      }
      ::poll(nullptr, 0, 20);
    }
    return false;
  }

  /// The next line of standard output without its newline; empty after timeout or at the end.
  std::string ReadLine(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (const auto nl = FBuf.find('\n'); nl != std::string::npos) {
        std::string line = FBuf.substr(0, nl);
        FBuf.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd pfd{FOut, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return {};
      char buf[4096];
      const ssize_t n = ::read(FOut, buf, sizeof buf);
      if (n <= 0) return {};
      FBuf.append(buf, static_cast<std::size_t>(n));
    }
  }

  /// All standard output until the program closes it (at most timeout).
  std::string ReadAll(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd pfd{FOut, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[4096];
      const ssize_t n = ::read(FOut, buf, sizeof buf);
      if (n <= 0) break;
      FBuf.append(buf, static_cast<std::size_t>(n));
    }
    std::string all;
    all.swap(FBuf);
    return all;
  }

 private:
  pid_t FPid = -1;
  int FOut = -1;
  int FStatus = 0;
  std::string FBuf;
};

/// Opens a serial device raw at 115200 8N1, as the host program does; -1 on failure.
inline int OpenRawPort(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::cfsetispeed(&tio, B115200);
  ::cfsetospeed(&tio, B115200);
  ::tcsetattr(fd, TCSANOW, &tio);
  return fd;
}

/// Bytes received until the line has been silent for `silence` (or the first byte never came
/// within `first`). Stops early at a hang-up.
inline std::vector<uint8_t> ReadReply(int fd, std::chrono::milliseconds first, std::chrono::milliseconds silence) {
  std::vector<uint8_t> out;
  for (;;) {
    pollfd pfd{fd, POLLIN, 0};
    const int r = ::poll(&pfd, 1, static_cast<int>((out.empty() ? first : silence).count()));
    if (r <= 0) break;
    uint8_t buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}

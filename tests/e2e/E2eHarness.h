#pragma once

// Runs the real programs for end-to-end tests: lgr47-emu on a pseudo-terminal and the lgr47 tool
// against it, each as its own process with captured output.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

/// Whole content of a file ("" when it cannot be read).
inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// Writes text to a file, creating its folder.
inline void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TTempDir {
 public:
  TTempDir() {
    std::string tmpl = (fs::temp_directory_path() / "lgr47-e2e-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    FPath = tmpl;
  }
  ~TTempDir() {
    std::error_code ec;
    fs::remove_all(FPath, ec);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const fs::path& Path() const { return FPath; }
  fs::path operator/(const std::string& name) const { return FPath / name; }

 private:
  fs::path FPath;
};

/// What a finished program left behind.
struct TRunResult {
  int ExitCode = -1;  ///< exit status; -1 when killed by a signal or the time limit
  int Signal = 0;     ///< the signal that ended it, 0 when it exited
  bool TimedOut = false;
  std::string Out, Err;   ///< what it wrote on stdout and stderr
  double CpuSeconds = 0;  ///< user + system time it used
  double WallSeconds = 0;
  long MaxRssKb = 0;  ///< the most memory it held at once (resident set, kB)
};

/// A started child process with stdin from a file and stdout/stderr into files.
class TProcess {
 public:
  TProcess(const std::vector<std::string>& argv, const fs::path& dir, const std::string& name,
           const std::string& input = {}, const std::map<std::string, std::string>& env = {}) {
    FOut = dir / (name + ".out");
    FErr = dir / (name + ".err");
    const fs::path in = dir / (name + ".in");
    WriteFile(in, input);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, FOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, FErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> envs;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string kv = *e;
      const std::string key = kv.substr(0, kv.find('='));
      if (env.count(key) == 0) envs.push_back(kv);
    }
    for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    FStart = std::chrono::steady_clock::now();
    const int rc = posix_spawn(&FPid, argv[0].c_str(), &fa, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  }
  ~TProcess() {
    if (FPid > 0) {
      kill(FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
    }
  }
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  /// Waits for the end (killing it after limit) and collects what it left.
  TRunResult Wait(std::chrono::milliseconds limit) {
    TRunResult r;
    const auto deadline = FStart + limit;
    int status = 0;
    rusage ru{};
    for (;;) {
      const pid_t done = wait4(FPid, &status, WNOHANG, &ru);
      if (done == FPid) break;
      if (std::chrono::steady_clock::now() > deadline) {
        kill(FPid, SIGKILL);
        wait4(FPid, &status, 0, &ru);
        r.TimedOut = true;
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
    FPid = -1;
    r.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
    r.CpuSeconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                   static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    r.MaxRssKb = ru.ru_maxrss;
    if (!r.TimedOut && WIFEXITED(status)) r.ExitCode = WEXITSTATUS(status);
    if (!r.TimedOut && WIFSIGNALED(status)) r.Signal = WTERMSIG(status);
    r.Out = ReadFile(FOut);
    r.Err = ReadFile(FErr);
    return r;
  }

  /// Asks the process to end (SIGTERM), then kills it if it does not.
  void Stop() {
    if (FPid <= 0) return;
    kill(FPid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
      if (waitpid(FPid, nullptr, WNOHANG) == FPid) {
        FPid = -1;
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
    FPid = -1;
  }

  /// Sends a signal to the process.
  void Send(int signal) {
    if (FPid > 0) kill(FPid, signal);
  }

  /// Whether the process is still running.
  bool Running() { return FPid > 0 && waitpid(FPid, nullptr, WNOHANG) == 0; }

  /// Kills the process at once (SIGKILL), as a crash or a power cut would end it.
  void Kill() {
    if (FPid <= 0) return;
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
    FPid = -1;
  }

  /// Waits until what it wrote on stderr holds text; false when it ends or limit passes first.
  bool WaitForErr(const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (ErrSoFar().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline || !Running()) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  /// What it wrote on stderr so far.
  std::string ErrSoFar() const { return ReadFile(FErr); }
  /// What it wrote on stdout and stderr so far.
  std::string OutputSoFar() const { return ReadFile(FOut) + ReadFile(FErr); }

 private:
  pid_t FPid = -1;
  fs::path FOut, FErr;
  std::chrono::steady_clock::time_point FStart;
};

/// Path of a program of the build.
inline std::string BinPath(const std::string& name) {
  return std::string(LGR47_BIN_DIR) + "/" + name;
}

/// A running lgr47-emu whose pty is reachable through a link in the test folder.
class TEmulator {
 public:
  TEmulator(const fs::path& dir, std::vector<std::string> options, const std::string& name = "emu")
      : FLink(dir / (name + ".tty")) {
    std::vector<std::string> argv{BinPath("lgr47-emu"), "--link", FLink.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    FProc = std::make_unique<TProcess>(argv, dir, name);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!fs::exists(FLink)) {
      if (std::chrono::steady_clock::now() > deadline || !FProc->Running())
        throw std::runtime_error("lgr47-emu did not come up: " + FProc->ErrSoFar());
      std::this_thread::sleep_for(10ms);
    }
  }
  ~TEmulator() { FProc->Stop(); }

  /// Path of the link to the emulator's pty (a port for --port).
  std::string Port() const { return FLink.string(); }
  /// Whether it still runs.
  bool Running() { return FProc->Running(); }
  /// Its log so far (one line per request handled).
  std::string Log() const { return FProc->OutputSoFar(); }
  /// Kills it at once (SIGKILL): the logger is gone in the middle of whatever it did.
  void Kill() { FProc->Kill(); }
  /// Its process.
  TProcess& Process() { return *FProc; }

 private:
  fs::path FLink;
  std::unique_ptr<TProcess> FProc;
};

}  // namespace e2e

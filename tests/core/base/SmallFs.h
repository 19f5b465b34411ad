#pragma once

// File systems of their own for tests of saves that fail: a small tmpfs that fills up, and a
// folder that cannot be written. Mounting needs root; without it a full file system cannot be
// made (the test is skipped with that reason), and a read-only folder is made by its permissions.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

/// A fresh folder below the system's temporary folder, on a small tmpfs of its own when asked.
class TTestFs {
 public:
  enum class TKind {
    Full,      ///< a tmpfs whose every byte is taken (root only)
    ReadOnly,  ///< a folder nothing can be written into: a read-only tmpfs (root) or permissions
  };

  explicit TTestFs(TKind kind) : FKind(kind) {
    static int n = 0;
    FPath =
        std::filesystem::temp_directory_path() / ("lgr47_fs_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
    std::filesystem::create_directories(FPath);
    if (::geteuid() == 0) {
      if (::mount("tmpfs", FPath.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") != 0) {
        FWhy = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        return;
      }
      FMounted = true;
    } else if (kind == TKind::Full) {
      FWhy = "a full file system needs root (to mount a small tmpfs)";
      return;
    }
    FReady = true;
  }

  ~TTestFs() {
    std::error_code ec;
    if (FMounted) ::umount2(FPath.c_str(), MNT_DETACH);
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(FPath, ec);
  }
  TTestFs(const TTestFs&) = delete;
  TTestFs& operator=(const TTestFs&) = delete;

  /// Whether the file system could be made; Why() says why not.
  bool Ready() const { return FReady; }
  const std::string& Why() const { return FWhy; }
  const std::filesystem::path& Path() const { return FPath; }
  std::string operator/(const std::string& name) const { return (FPath / name).string(); }

  /// Writes a file while the file system still takes it.
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(FPath / name, std::ios::binary) << bytes;
  }

  /// Takes the last free byte (Full) or every right to write (ReadOnly); call after Put.
  bool Close() {
    if (FKind == TKind::Full) {
      std::ofstream filler(FPath / "filler", std::ios::binary);
      const std::string block(4096, 'x');
      while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
      }
      // tmpfs gives whole pages: a new file gets none now, whatever its size.
      return true;
    }
    if (FMounted) return ::mount(nullptr, FPath.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    return true;
  }

  /// The names in the folder.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(FPath)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  TKind FKind;
  std::filesystem::path FPath;
  bool FMounted = false;
  bool FReady = false;
  std::string FWhy;
};

/// Shown in test names and failure messages instead of the value's bytes.
inline void PrintTo(TTestFs::TKind kind, std::ostream* os) {
  *os << (kind == TTestFs::TKind::Full ? "full file system" : "read-only folder");
}

#include "uFileAccess.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>

#include "uIntText.h"

namespace {

std::string Reason(const std::string& path, int err) {
  return path + ": " + std::strerror(err);
}

std::string NotRegular(const std::string& path) {
  return path + ": not a regular file";
}

class TFd {
 public:
  explicit TFd(int fd) : FFd(fd) {}
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }
  int Release() {
    const int fd = FFd;
    FFd = -1;
    return fd;
  }

 private:
  int FFd;
};

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a write through path lands on: symbolic links followed, however many, to the name at
// the end of the chain (which need not exist yet). Raises EFileError for a loop.
std::string FollowLinks(const std::string& path) {
  std::string p = path;
  for (int depth = 0; depth < 40; ++depth) {  // the kernel's own limit
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(p.c_str(), target, sizeof target - 1);
    if (n < 0) throw EFileError(Reason(path, errno));
    const std::string t(target, static_cast<std::size_t>(n));
    p = !t.empty() && t[0] == '/' ? t : FolderOf(p) + "/" + t;
  }
  throw EFileError(Reason(path, ELOOP));
}

// The temporary file of a save is named "." + the target's name + "." + the writing process's id
// + "-" + 16 hex digits + ".tmp": the leading dot keeps it out of a folder's listing while it is
// written, the process id and a lock on it tell a later save whether its writer still runs.
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempRandomDigits = 16;

// The process id a temporary file's name carries, or 0 for a name that is no save's temporary file.
pid_t TempFileWriter(std::string_view name) {
  if (name.size() < 2 || name[0] != '.' || !name.ends_with(kTempSuffix)) return 0;
  name.remove_suffix(kTempSuffix.size());
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return 0;
  const std::string_view tag = name.substr(dot + 1);
  const std::size_t dash = tag.find('-');
  if (dash == std::string_view::npos || tag.size() - dash - 1 != kTempRandomDigits) return 0;
  for (char c : tag.substr(dash + 1))
    if (HexDigitValue(c) < 0) return 0;
  const TIntRead pid = ReadIntText(tag.substr(0, dash),
                                   {.Min = 1, .Max = INT32_MAX, .Blanks = "", .PlusSign = false, .MinusSign = false});
  return pid.Ok() ? static_cast<pid_t>(pid.Value) : 0;
}

// Removes the temporary files that saves killed before their end (SIGKILL, a power cut) left in
// folder: those whose writing process no longer runs and that nobody holds locked. A writer that
// runs, or whose process this one cannot see (another process namespace) but that holds its
// lock, keeps its file; so does any file whose name is not a save's temporary name.
void RemoveStaleTemps(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;  // the save itself reports a folder it cannot use
  const int dirFd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    const pid_t writer = TempFileWriter(e->d_name);
    if (writer <= 0 || writer == ::getpid()) continue;
    if (::kill(writer, 0) == 0 || errno != ESRCH) continue;  // the writer runs (or may)
    TFd fd(::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) continue;
    struct stat opened {
    }, named{};
    if (::fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) continue;  // a writer holds it
    // Still the file that was opened, not one made under the name meanwhile.
    if (::fstatat(dirFd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != opened.st_dev ||
        named.st_ino != opened.st_ino)
      continue;
    ::unlinkat(dirFd, e->d_name, 0);
  }
  ::closedir(dir);
}

// The longest file name the folder takes (255 bytes where the system cannot tell).
std::size_t NameMax(const std::string& folder) {
  const long n = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return n > 0 ? static_cast<std::size_t>(n) : 255;
}

// The target's name as the temporary name carries it: cut, at a character's start, so that the
// temporary name fits where the target's name itself just fits.
std::string TempStemName(const std::string& base, std::size_t room) {
  if (base.size() <= room) return base;
  std::size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;  // a UTF-8 continuation byte
  return base.substr(0, cut);
}

// Creates a new, uniquely named file beside the target, as mkstemp does but with mode less what
// the umask takes away, and locks it for as long as it is open.
int CreateTemp(const std::string& path, std::string& tempPath, mode_t mode) {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const std::string folder = FolderOf(path);
  const std::string tag = "." + std::to_string(::getpid()) + "-";
  const std::size_t fixed = 1 + tag.size() + kTempRandomDigits + kTempSuffix.size();
  const std::size_t max = NameMax(folder);
  const std::string stem = folder + "/." + TempStemName(BaseOf(path), max > fixed ? max - fixed : 0) + tag;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%08x%08x.tmp", rd(), counter++ ^ rd());
    tempPath = stem + suffix;
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      ::flock(fd, LOCK_EX);  // a file system without locks still has the process id to go by
      return fd;
    }
    if (errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Moves the finished file onto the target without ever replacing an existing file.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace rename: a hard link fails just as safely when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

// Flushes the folder, so that the rename itself survives a crash; 0 or the error number.
int SyncFolder(const std::string& folder) {
  TFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Get() < 0) return errno;
  // Some file systems cannot flush a folder; they keep renames in order without it.
  if (::fsync(fd.Get()) != 0 && errno != EINVAL) return errno;
  return 0;
}

std::string OwnerText(uid_t owner) {
  return "user " + std::to_string(owner);
}

// Why a file or folder is not one only user controls, or an empty text.
std::string NotOwnedReason(const std::string& what, const std::string& path, unsigned user) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return what + " " + path + ": " + std::strerror(errno);
  if (st.st_uid != user) return what + " " + path + " belongs to " + OwnerText(st.st_uid);
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return what + " " + path + " may be written by others";
  return {};
}

}  // namespace

namespace {

// UnsafeLinkReason, and in *target the file a safe write lands on: the end of the link chain in
// its folder's real path, so that the write goes where the check looked.
std::string CheckLinkChain(const std::string& path, unsigned user, std::string* target) {
  *target = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
  if (user == 0) return "the program runs as root";
  // Every link of the chain must be the user's own: a link that someone else planted is not his choice.
  std::string p = path;
  for (int depth = 0;; ++depth) {
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (depth == 40) return std::strerror(ELOOP);  // the kernel's own limit
    if (st.st_uid != user) return "the link " + p + " belongs to " + OwnerText(st.st_uid);
    char link[PATH_MAX];
    const ssize_t n = ::readlink(p.c_str(), link, sizeof link - 1);
    if (n < 0) return "the link " + p + " cannot be read: " + std::strerror(errno);
    const std::string t(link, static_cast<std::size_t>(n));
    p = !t.empty() && t[0] == '/' ? t : FolderOf(p) + "/" + t;
  }
  char real[PATH_MAX];
  if (::realpath(FolderOf(p).c_str(), real) == nullptr)
    return "the folder of " + p + " cannot be used: " + std::strerror(errno);
  const std::string folder = real;
  if (std::string why = NotOwnedReason("the folder", folder, user); !why.empty()) return why;
  const std::string file = (folder == "/" ? "" : folder) + "/" + BaseOf(p);
  if (::lstat(file.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return file + " is not a regular file";
    if (std::string why = NotOwnedReason("the file", file, user); !why.empty()) return why;
  }
  *target = file;
  return {};
}

}  // namespace

std::string UnsafeLinkReason(const std::string& path, unsigned user) {
  std::string target;
  return CheckLinkChain(path, user, &target);
}

int OpenFileForReading(const std::string& path) {
  // Without O_NONBLOCK the open of a named pipe waits for a writer, before any check could run.
  TFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.Get() < 0) throw EFileError(Reason(path, errno));
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) throw EFileError(Reason(path, errno));
  if (!S_ISREG(st.st_mode)) throw EFileError(NotRegular(path));
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) throw EFileError(Reason(path, errno));
  return fd.Release();
}

std::vector<uint8_t> ReadFileBytes(const std::string& path, std::size_t maxBytes) {
  TFd fd(OpenFileForReading(path));
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) throw EFileError(Reason(path, errno));
  const auto tooLarge = [&] { return EFileError(path + ": larger than " + std::to_string(maxBytes) + " bytes"); };
  if (static_cast<uint64_t>(st.st_size) > maxBytes) throw tooLarge();
  std::vector<uint8_t> bytes;
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      // The file grew since fstat: read on, one byte past the bound at most.
      if (got > maxBytes) throw tooLarge();
      const std::size_t room = maxBytes - got;
      bytes.resize(got + (room < 65536 ? room + 1 : 65536));
    }
    const ssize_t n = ::read(fd.Get(), bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EFileError(Reason(path, errno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

void SaveFileAtomic(const std::string& path, std::string_view bytes, TSaveMode mode, TFileAccess access) {
  SaveFileAtomicFd(
      path, mode,
      [bytes](int fd) {
        std::size_t done = 0;
        while (done < bytes.size()) {
          const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) return errno;
          if (n == 0) return ENOSPC;
          done += static_cast<std::size_t>(n);
        }
        return 0;
      },
      access);
}

void SaveFileAtomicFd(const std::string& path, TSaveMode mode, const std::function<int(int fd)>& write,
                      TFileAccess access) {
  const bool ownerOnly = access == TFileAccess::OwnerOnly;
  // Keeping an existing name means keeping a link too, even one that names nothing; replacing
  // writes the file at the end of the link instead of the link.
  std::string target = path;
  struct stat old {};
  bool replacing = false;
  if (mode == TSaveMode::KeepExisting) {
    if (::lstat(path.c_str(), &old) == 0) throw EFileExists(Reason(path, EEXIST));
  } else {
    if (mode == TSaveMode::ReplaceSafeLinks) {
      if (const std::string why = CheckLinkChain(path, ::geteuid(), &target); !why.empty())
        throw EFileError(path + ": refused to write through a symbolic link: " + why);
    } else {
      target = FollowLinks(path);
    }
    if (::stat(target.c_str(), &old) == 0) {
      if (!S_ISREG(old.st_mode)) throw EFileError(NotRegular(path));
      replacing = true;
    }
  }

  RemoveStaleTemps(FolderOf(target));
  std::string tempPath;
  TFd fd(CreateTemp(target, tempPath, ownerOnly ? 0600 : 0666));
  if (fd.Get() < 0) throw EFileError(Reason(path, errno));
  int err = 0;
  try {
    err = write(fd.Get());
  } catch (...) {
    ::close(fd.Release());
    ::unlink(tempPath.c_str());
    throw;
  }
  if (err == 0 && ownerOnly && ::fchmod(fd.Get(), 0600) != 0) err = errno;  // whatever the umask
  if (err == 0 && !ownerOnly && replacing && ::fchmod(fd.Get(), old.st_mode & 07777) != 0) err = errno;
  // Flushed to disk before the rename, so the name never points at bytes that are not there yet.
  if (err == 0 && ::fsync(fd.Get()) != 0) err = errno;
  if (::close(fd.Release()) != 0 && err == 0) err = errno;
  if (err == 0) {
    if (mode != TSaveMode::KeepExisting) {
      if (::rename(tempPath.c_str(), target.c_str()) != 0) err = errno;
    } else {
      err = RenameNoReplace(tempPath, target);
    }
  }
  if (err != 0) {
    ::unlink(tempPath.c_str());
    if (err == EEXIST) throw EFileExists(Reason(path, err));
    throw EFileError(Reason(path, err));
  }
  if (const int syncErr = SyncFolder(FolderOf(target)); syncErr != 0) throw EFileError(Reason(path, syncErr));
}

bool MakeOwnFolders(const std::string& path, std::error_code& ec) {
  ec.clear();
  if (path.empty()) return true;
  // From the outermost missing folder inwards, each made 0700 by mkdir itself: there is no moment
  // in which another user could open it.
  std::vector<std::string> missing;
  for (std::string p = path; !p.empty() && p != "/";) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        ec = std::make_error_code(std::errc::not_a_directory);
        return false;
      }
      break;
    }
    missing.push_back(p);
    const std::size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) break;
    p = p.substr(0, slash);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
      ec = std::error_code(errno, std::generic_category());
      return false;
    }
  return true;
}

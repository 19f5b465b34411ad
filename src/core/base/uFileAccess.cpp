#include "uFileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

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

// Creates a new, uniquely named file beside the target, as mkstemp does but with the permissions
// the umask leaves; the name starts with a dot so that a listing of the folder does not show it
// while it is being written.
int CreateTemp(const std::string& path, std::string& tempPath) {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const std::string stem = FolderOf(path) + "/." + BaseOf(path) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, "%x%x%x.tmp", static_cast<unsigned>(::getpid()), rd(), counter++);
    tempPath = stem + suffix;
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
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

}  // namespace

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

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  TFd fd(OpenFileForReading(path));
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) throw EFileError(Reason(path, errno));
  std::vector<uint8_t> bytes;
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.resize(bytes.size() + 65536);  // the file grew since fstat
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

void SaveFileAtomic(const std::string& path, std::string_view bytes, TSaveMode mode) {
  SaveFileAtomicFd(path, mode, [bytes](int fd) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return ENOSPC;
      done += static_cast<std::size_t>(n);
    }
    return 0;
  });
}

void SaveFileAtomicFd(const std::string& path, TSaveMode mode, const std::function<int(int fd)>& write) {
  // Keeping an existing name means keeping a link too, even one that names nothing; replacing
  // writes the file at the end of the link instead of the link.
  std::string target = path;
  struct stat old {};
  bool replacing = false;
  if (mode == TSaveMode::KeepExisting) {
    if (::lstat(path.c_str(), &old) == 0) throw EFileExists(Reason(path, EEXIST));
  } else {
    target = FollowLinks(path);
    if (::stat(target.c_str(), &old) == 0) {
      if (!S_ISREG(old.st_mode)) throw EFileError(NotRegular(path));
      replacing = true;
    }
  }

  std::string tempPath;
  TFd fd(CreateTemp(target, tempPath));
  if (fd.Get() < 0) throw EFileError(Reason(path, errno));
  int err = 0;
  try {
    err = write(fd.Get());
  } catch (...) {
    ::close(fd.Release());
    ::unlink(tempPath.c_str());
    throw;
  }
  if (err == 0 && replacing && ::fchmod(fd.Get(), old.st_mode & 07777) != 0) err = errno;
  // Flushed to disk before the rename, so the name never points at bytes that are not there yet.
  if (err == 0 && ::fsync(fd.Get()) != 0) err = errno;
  if (::close(fd.Release()) != 0 && err == 0) err = errno;
  if (err == 0) {
    if (mode == TSaveMode::Replace) {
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

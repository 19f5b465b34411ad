#include "uFileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "uFileStream.h"

namespace {

std::string Reason(const std::string& path, int err) {
  return path + ": " + std::strerror(err);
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

// Creates a new, uniquely named file beside the target; the name starts with a dot so that
// a listing of the folder does not show it while it is being written.
int CreateTemp(const std::string& path, std::string& tempPath) {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const std::string stem = FolderOf(path) + "/." + BaseOf(path) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%x%x.tmp", static_cast<unsigned>(::getpid()) ^ rd(), counter++);
    tempPath = stem + suffix;
    // Mode 0666 lets the umask decide the permissions, as for any newly created file.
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

}  // namespace

int OpenFileForReading(const std::string& path) {
  TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) throw EFileError(Reason(path, errno));
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) throw EFileError(Reason(path, errno));
  // A device or pipe could deliver bytes without end.
  if (!S_ISREG(st.st_mode)) throw EFileError(path + ": not a regular file");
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
  SaveFileAtomicWith(path, mode, [bytes](TStream& s) { s.WriteBuffer(bytes.data(), bytes.size()); });
}

void SaveFileAtomicWith(const std::string& path, TSaveMode mode, const std::function<void(TStream&)>& write) {
  if (mode == TSaveMode::KeepExisting) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) throw EFileExists(Reason(path, EEXIST));
  }
  std::string tempPath;
  TFd fd(CreateTemp(path, tempPath));
  if (fd.Get() < 0) throw EFileError(Reason(path, errno));
  int err = 0;
  TFileStream stream(fd.Get());
  try {
    write(stream);
  } catch (const EStreamError&) {
    err = stream.LastError() != 0 ? stream.LastError() : EIO;
  } catch (...) {
    ::close(fd.Release());
    ::unlink(tempPath.c_str());
    throw;
  }
  // Flushed to disk before the rename, so the name never points at bytes that are not there yet.
  if (err == 0 && ::fsync(fd.Get()) != 0) err = errno;
  if (::close(fd.Release()) != 0 && err == 0) err = errno;
  if (err == 0) {
    if (mode == TSaveMode::Replace) {
      if (::rename(tempPath.c_str(), path.c_str()) != 0) err = errno;
    } else {
      err = RenameNoReplace(tempPath, path);
    }
  }
  if (err != 0) {
    ::unlink(tempPath.c_str());
    if (err == EEXIST) throw EFileExists(Reason(path, err));
    throw EFileError(Reason(path, err));
  }
}

std::string FileExistsText(int langCode) {
  switch (langCode) {
    case 1028:
      return "文檔已存在,請重命名文檔名!";
    case 1033:
      return "File already exists, please rename the file name!";
    case 2052:
      return "文件已存在,请重命名文件名!";
    default:
      return "";
  }
}

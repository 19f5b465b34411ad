#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

/// A file that could not be read or written; the message names the file and the system's reason.
class EFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A file that was not written because a file of that name exists.
class EFileExists : public EFileError {
 public:
  using EFileError::EFileError;
};

/// What a save does when the target name is taken.
enum class TSaveMode {
  Replace,           ///< the existing file is replaced (through a symbolic link: the file it names)
  KeepExisting,      ///< the existing file or link is kept and EFileExists is raised
  ReplaceSafeLinks,  ///< as Replace, but a link is followed only when UnsafeLinkReason finds nothing
};

/// Who may read a file a save writes.
enum class TFileAccess {
  Default,    ///< a new file gets what the umask leaves; a replaced one keeps its permissions
  OwnerOnly,  ///< readable and writable by its owner only (0600), new or replaced
};

/// Why writing a program's own file (settings, language, calibration) through path would be
/// unsafe, or an empty text when it is not.
///
/// A path that is no symbolic link is safe: the save renames a new file onto the name. A link is
/// followed only as OpenSSH does for its own files: every link of the chain and the file at its
/// end belong to user, and neither that file nor its folder may be written by group or others, so
/// nobody else can plant the link or swap the file. For root (user 0) no link is ever followed: a
/// link planted in a settings folder would otherwise let anyone replace a system file.
std::string UnsafeLinkReason(const std::string& path, unsigned user);

/// Makes the folder path and its missing parents, each folder made here readable and writable by
/// its owner only (0700) from its creation on; folders that exist are left as they are. False with
/// the reason in ec when one cannot be made.
bool MakeOwnFolders(const std::string& path, std::error_code& ec);

/// Opens a regular file for reading; raises EFileError when it cannot. The caller closes it.
///
/// The kind of file is checked without waiting on it: a named pipe or a device is refused at
/// once ("not a regular file") instead of blocking the open or delivering bytes without end.
int OpenFileForReading(const std::string& path);

/// All bytes of a regular file (see OpenFileForReading); raises EFileError when it cannot be read
/// or holds more than maxBytes ("larger than N bytes"), which is found before the bytes are read.
std::vector<uint8_t> ReadFileBytes(const std::string& path, std::size_t maxBytes = SIZE_MAX);

/// Stores bytes as a file, all or nothing (see SaveFileAtomicFd).
void SaveFileAtomic(const std::string& path, std::string_view bytes, TSaveMode mode,
                    TFileAccess access = TFileAccess::Default);

/// Stores a file all or nothing, its content written by write on an open descriptor.
///
/// write returns 0, or the system's error number of a failed write, which fails the save; an
/// exception from write fails it too and is passed on. The content goes to a new, uniquely named
/// file in the target's folder, which is flushed to disk and then renamed onto the target, and
/// the folder is flushed after the rename: a crash or failure never leaves a half-written or empty
/// file under the target's name, and two programs saving at once never share a temporary file.
/// Replacing keeps the old file's permission bits and, when the target is a symbolic link, writes
/// the file the link names (the link stays); a target that exists but is not a regular file is
/// refused. With `TSaveMode::ReplaceSafeLinks` a link is followed only when `UnsafeLinkReason` for
/// the effective user finds nothing; otherwise EFileError names the file and the reason, and
/// nothing is written. A new file gets the permissions the umask leaves; with `TFileAccess::OwnerOnly` the
/// file is 0600 from its creation on, so its content is never readable by others. Folders are
/// never created.
///
/// The temporary file's name carries the writing process's id, and the file is locked while it is
/// written; a save first removes from its folder the temporary files of earlier saves whose process
/// has ended (killed before it could clean up) and that nobody holds locked.
void SaveFileAtomicFd(const std::string& path, TSaveMode mode, const std::function<int(int fd)>& write,
                      TFileAccess access = TFileAccess::Default);

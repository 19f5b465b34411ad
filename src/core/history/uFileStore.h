#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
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
  Replace,       ///< the existing file is replaced
  KeepExisting,  ///< the existing file is kept and EFileExists is raised
};

/// All bytes of a regular file; raises EFileError when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

/// Stores bytes as a file, all or nothing.
///
/// The bytes go to a temporary file in the target's folder, which is flushed to disk and then
/// renamed onto the target, so a failure never leaves a half-written file under that name.
void SaveFileAtomic(const std::string& path, std::string_view bytes, TSaveMode mode);

class TStream;

/// SaveFileAtomic with the content written by write into a stream on the temporary file.
///
/// A stream error raised by write fails the save like a failed write of the bytes.
void SaveFileAtomicWith(const std::string& path, TSaveMode mode, const std::function<void(TStream&)>& write);

/// Opens a regular file for reading; raises EFileError when it cannot. The caller closes it.
int OpenFileForReading(const std::string& path);

/// The program's refusal to replace an existing file, in the language of the code (empty for
/// a code without built-in texts).
std::string FileExistsText(int langCode);

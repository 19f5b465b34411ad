#pragma once

#include <functional>
#include <string>

#include "uFileAccess.h"

class TStream;

/// SaveFileAtomic with the content written by write into a stream on the temporary file.
///
/// A stream error raised by write fails the save like a failed write of the bytes.
void SaveFileAtomicWith(const std::string& path, TSaveMode mode, const std::function<void(TStream&)>& write);

/// The program's refusal to replace an existing file, in the language of the code (empty for
/// a code without built-in texts).
std::string FileExistsText(int langCode);

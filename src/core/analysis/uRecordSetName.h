#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// The device name made safe for a file name: path separators and control characters become "_".
std::string SafeNamePart(std::string_view deviceName);

/// Name of a downloaded record set: device name, "_", the time as "yyyyMMdd_hhmmss", ".log".
///
/// The name is offered as a default file name, so a device name cannot smuggle a folder or a
/// control character into it (see SafeNamePart), nor hide it (a leading dot becomes "_").
std::string RecordSetName(std::string_view deviceName, double now);

/// The first maxChars characters of UTF-8 text (the record set's FileName keeps 30 of its name).
std::string FirstChars(std::string_view text, std::size_t maxChars);

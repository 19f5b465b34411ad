/*
 * Builds default log file names from a device name and a time, and shortens UTF-8 text by
 * characters rather than bytes.
 */
#include "uRecordSetName.h"

#include "uDateTime.h"
#include "uUtf8.h"

std::string SafeNamePart(std::string_view deviceName) {
  std::string out(deviceName);
  for (char& c : out) {
    // Read as unsigned, so UTF-8 bytes of 0x80 and up are kept rather than taken as negative
    // control bytes.
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
  }
  return out;
}

std::string RecordSetName(std::string_view deviceName, double now) {
  std::string name = SafeNamePart(deviceName);
  // A logger named ".hidden" must not give files that a folder listing hides.
  if (!name.empty() && name.front() == '.') name.front() = '_';
  return name + "_" + FormatDateTimeCompact(now) + ".log";
}

std::string FirstChars(std::string_view text, std::size_t maxChars) {
  const std::u32string cps = Utf8ToCodePoints(text);
  if (cps.size() <= maxChars) return std::string(text);
  // Cut on code points, so no multi-byte character is split.
  return CodePointsToUtf8(std::u32string_view(cps).substr(0, maxChars));
}

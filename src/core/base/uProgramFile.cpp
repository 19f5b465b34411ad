#include "uProgramFile.h"

#include <filesystem>
#include <system_error>

std::string ExecutablePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

TFileVersion GetFileVersion(const std::string& path) {
  // Only the running program carries a version here (compiled in from the build);
  // Linux executables have no version resource to read from other files.
  std::error_code ec;
  const std::string self = ExecutablePath();
  if (path.empty() || self.empty() || !std::filesystem::exists(path, ec)) return {};
  if (!std::filesystem::equivalent(path, self, ec) || ec) return {};
  return TFileVersion{LGR47_VERSION_MAJOR, LGR47_VERSION_MINOR, LGR47_VERSION_PATCH, LGR47_VERSION_TWEAK};
}

std::string ProgramNameAndVersion(const std::string& path) {
  const TFileVersion v = GetFileVersion(path);
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name + " " + std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Release);
}

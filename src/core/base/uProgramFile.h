#pragma once

#include <cstdint>
#include <string>

/// A program's four-part version number.
struct TFileVersion {
  uint16_t Major = 0, Minor = 0, Release = 0, Build = 0;
};

/// The version compiled into this program for its own file, 0.0.0.0 for any other file.
TFileVersion GetFileVersion(const std::string& path);

/// "name major.minor.release" of a program file (for the audit log: which program did it).
std::string ProgramNameAndVersion(const std::string& path);

/// Path of the running program (from /proc/self/exe); empty when unknown.
std::string ExecutablePath();

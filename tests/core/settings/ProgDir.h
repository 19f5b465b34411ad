#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

/// A throw-away program folder (<tmp>/lgr47_<tag>_<pid>_<n>) with the program's files below it.
struct ProgDir {
  std::filesystem::path Root;
  explicit ProgDir(const std::string& tag = "prog") {
    static int n = 0;
    Root = std::filesystem::temp_directory_path() /
           ("lgr47_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
    std::filesystem::remove_all(Root);
    std::filesystem::create_directories(Root);
  }
  ~ProgDir() {
    std::error_code ec;
    std::filesystem::remove_all(Root, ec);
  }
  ProgDir(const ProgDir&) = delete;
  ProgDir& operator=(const ProgDir&) = delete;

  std::string Exe() const { return (Root / "LGR47ABC").string(); }
  std::filesystem::path LangDir() const { return Root / "SystemIni" / "lang"; }
  std::filesystem::path SysIni() const { return Root / "SystemIni" / "sys.ini"; }
  /// Writes bytes to a path below the folder (an absolute path is taken as it is).
  void Write(const std::filesystem::path& p, const std::string& bytes) const {
    std::filesystem::create_directories((Root / p).parent_path());
    std::ofstream(Root / p, std::ios::binary) << bytes;
  }
  std::string Read(const std::filesystem::path& p) const {
    std::ifstream in(Root / p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

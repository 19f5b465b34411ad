#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

/// An ordinary user for tests of rules that depend on who runs the program: the tests' own user,
/// or, when they run as root, a user id that nobody else on the machine uses.
inline uid_t OrdinaryUser() {
  return ::geteuid() == 0 ? 48123 : ::geteuid();
}

/// Another user than OrdinaryUser (as root a second unused id; otherwise root, who owns "/").
inline uid_t OtherUser() {
  return ::geteuid() == 0 ? 48124 : 0;
}

/// Gives path to user (only root can; for an ordinary user it is his own already).
inline void GiveTo(const std::filesystem::path& path, uid_t user) {
  if (::geteuid() == 0) [[maybe_unused]]
    int r = ::lchown(path.c_str(), user, user);
}

/// Runs body as OrdinaryUser and returns its result (0..255): as root in a child process that has
/// become that user, so the code under test sees an ordinary effective user id.
inline int AsOrdinaryUser(const std::function<int()>& body) {
  if (::geteuid() != 0) return body();
  const pid_t child = ::fork();
  if (child == 0) {
    const uid_t user = OrdinaryUser();
    if (::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(99);
    ::_exit(body());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 98;
  return WEXITSTATUS(status);
}

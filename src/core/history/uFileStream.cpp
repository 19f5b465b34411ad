/*
 * Implements TStream over a file descriptor with POSIX calls, looping until all bytes move and
 * keeping the last errno for LastError.
 */
#include "uFileStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(FFd, p + done, count - done);
    if (n < 0) {
      // An interrupted call moved nothing and is retried; any other error ends the loop with the
      // partial count, which ReadBuffer turns into EStreamReadError.
      if (errno == EINTR) continue;
      FLastError = errno;
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  const auto* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(FFd, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      FLastError = errno;
      break;
    }
    // A write that stores zero bytes is taken as a full device, which also keeps the loop from
    // spinning.
    if (n == 0) {
      FLastError = ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

uint64_t TFileStream::Position() const {
  const off_t pos = ::lseek(FFd, 0, SEEK_CUR);
  // A failed lseek reports position 0.
  return pos < 0 ? 0 : static_cast<uint64_t>(pos);
}

void TFileStream::Seek(uint64_t position) {
  // This raises without setting FLastError.
  if (::lseek(FFd, static_cast<off_t>(position), SEEK_SET) < 0) throw EStreamReadError();
}

uint64_t TFileStream::Size() const {
  struct stat st {};
  if (::fstat(FFd, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

void TFileStream::SetSize(uint64_t size) {
  if (::ftruncate(FFd, static_cast<off_t>(size)) != 0) {
    FLastError = errno;
    throw EStreamWriteError();
  }
}

#pragma once

#include "uMemStream.h"

/// A stream over an open file descriptor (not owned), so that large records move between the
/// file and memory in one transfer without an intermediate buffer.
class TFileStream : public TStream {
 public:
  /// A stream over fd, positioned where fd is.
  explicit TFileStream(int fd) : FFd(fd) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  uint64_t Position() const override;
  void Seek(uint64_t position) override;
  uint64_t Size() const override;
  void SetSize(uint64_t size) override;

  /// The system's error number of the last failed transfer (0 when none failed).
  int LastError() const { return FLastError; }

 private:
  int FFd;
  int FLastError = 0;
};

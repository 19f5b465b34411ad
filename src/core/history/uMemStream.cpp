/*
 * Gives every stream exact-count reads and writes built on its virtual Read and Write, and a
 * growable in-memory stream whose position may lie past its end.
 */
#include "uMemStream.h"

#include <algorithm>
#include <cstring>

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  // A zero count never calls Read, so it never raises.
  if (count != 0 && Read(buffer, count) != count) throw EStreamReadError();
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EStreamWriteError();
}

uint64_t TStream::Remaining() const {
  const uint64_t size = Size(), pos = Position();
  return pos < size ? size - pos : 0;
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  if (FPosition >= FData.size()) return 0;
  const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(count, FData.size() - FPosition));
  std::memcpy(buffer, FData.data() + FPosition, n);
  FPosition += n;
  return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  const uint64_t end = FPosition + count;
  // Growing fills any gap left by a Seek past the end with zeros, as resize value-initialises the
  // new bytes.
  if (end > FData.size()) {
    // Returning 0 makes WriteBuffer raise EStreamWriteError.
    if (end > FData.max_size()) return 0;
    FData.resize(static_cast<std::size_t>(end));
  }
  std::memcpy(FData.data() + FPosition, buffer, count);
  FPosition = end;
  return count;
}

void TMemoryStream::SetSize(uint64_t size) {
  if (size > FData.max_size()) throw EStreamWriteError();
  FData.resize(static_cast<std::size_t>(size));
}

std::vector<uint8_t> TMemoryStream::TakeBytes() {
  std::vector<uint8_t> out = std::move(FData);
  // clear leaves the moved-from vector surely empty.
  FData.clear();
  FPosition = 0;
  return out;
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The logger's frames and the history file keep their numbers least significant byte first.

/// Unsigned value of count bytes (1 to 4) from bytes[at] on, least significant first; the caller
/// has checked that they are there.
inline uint32_t ReadLE(std::span<const uint8_t> bytes, std::size_t at, std::size_t count) {
  uint32_t v = 0;
  for (std::size_t i = count; i-- > 0;) v = (v << 8) | bytes[at + i];
  return v;
}

/// Unsigned 16-bit value at bytes[at].
inline uint16_t ReadU16LE(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint16_t>(ReadLE(bytes, at, 2));
}

/// Signed (two's complement) 16-bit value at bytes[at].
inline int16_t ReadS16LE(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<int16_t>(ReadU16LE(bytes, at));
}

/// Unsigned 32-bit value at bytes[at].
inline uint32_t ReadU32LE(std::span<const uint8_t> bytes, std::size_t at) {
  return ReadLE(bytes, at, 4);
}

/// Appends the count (1 to 4) low bytes of value, least significant first.
inline void AppendLE(std::vector<uint8_t>& out, uint32_t value, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

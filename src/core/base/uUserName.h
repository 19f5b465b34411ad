#pragma once

#include <cstdint>
#include <span>
#include <string>

/// Number of bytes the logger keeps its user name in.
inline constexpr std::size_t kUserNameBytes = 10;

/// Readable UTF-8 form of the logger's user name bytes: 00 bytes dropped, blanks and control
/// characters trimmed from both ends, every other byte a character code 0..255.
std::string UserNameText(std::span<const uint8_t> nameBytes);

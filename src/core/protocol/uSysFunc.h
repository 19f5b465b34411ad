#pragma once

// The conversion helpers of the protocol: hex texts, CRC-16/MODBUS, integer arrays. The general
// helpers that go by the same unit's name in the original (text padding and comparison, the
// program's path and version) live in the base area and come along with this header.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "uAsciiText.h"
#include "uProgramFile.h"

/// CRC-16/MODBUS (start 0xFFFF, polynomial 0xA001 reflected, no final xor).
uint16_t Crc16Modbus(const uint8_t* bytes, std::size_t count);

/// CRC-16/MODBUS of hex digit pairs, as 4 upper-case hex digits high byte first ("" on failure).
std::string HexTextCrc(std::string_view hexDigits);

/// Each character code as upper-case hex (2 digits, 4 above 0xFF), joined by single blanks.
std::string BytesToHexText(std::u16string_view text);

/// Each byte as two upper-case hex digits, joined by single blanks.
std::string BytesToHexText(std::span<const uint8_t> bytes);

/// Bytes of a blank-separated hex text ("AB CD 04"); items that are not hex give 0.
std::vector<uint8_t> HexTextToBytes(std::string_view text);

/// Base-16 value of the text (case-insensitive, 32-bit wrapping; empty gives 0).
int32_t HexStrToInt(std::string_view text);

/// HexStrToInt with 8-bit sign extension of 0x80..0xFF.
int32_t HexStrToShortInt(std::string_view text);

/// HexStrToInt with 16-bit sign extension of 0x8000..0xFFFF.
int32_t HexStrToSmallInt(std::string_view text);

/// Two's complement byte for values <= 0, otherwise upper-case hex of at least 2 digits.
std::string ByteToHexStr(int32_t value);

/// Maximum of the elements; 0 for an empty array.
int32_t IntArrayMax(std::span<const int32_t> values);

/// Minimum of the elements; 0 for an empty array.
int32_t IntArrayMin(std::span<const int32_t> values);

/// Sum of the elements (32-bit wrapping); 0 for an empty array.
int32_t IntArraySum(std::span<const int32_t> values);


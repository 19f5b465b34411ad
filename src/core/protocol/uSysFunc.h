#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// A program's four-part version number.
struct TFileVersion {
  uint16_t Major = 0, Minor = 0, Release = 0, Build = 0;
};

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

/// Right-aligns UTF-8 text to width characters with blanks in front; longer text is cut to width.
std::string PadLeftStr(std::string_view text, int width);

/// Left-aligns UTF-8 text to width characters with blanks behind; longer text is kept whole.
std::string PadRightStr(std::string_view text, int width);

/// True when the texts are equal ignoring the case of ASCII letters (keys, names, extensions).
bool SameTextAscii(std::string_view a, std::string_view b);

/// Maximum of the elements; 0 for an empty array.
int32_t IntArrayMax(std::span<const int32_t> values);

/// Minimum of the elements; 0 for an empty array.
int32_t IntArrayMin(std::span<const int32_t> values);

/// Sum of the elements (32-bit wrapping); 0 for an empty array.
int32_t IntArraySum(std::span<const int32_t> values);

/// The version compiled into this program for its own file, 0.0.0.0 for any other file.
TFileVersion GetFileVersion(const std::string& path);

/// Path of the running program (from /proc/self/exe); empty when unknown.
std::string ExecutablePath();

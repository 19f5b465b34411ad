#pragma once

// The conversion helpers of the protocol: CRC-16/MODBUS and hex texts of frames.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// CRC-16/MODBUS (start 0xFFFF, polynomial 0xA001 reflected, no final xor).
uint16_t Crc16Modbus(const uint8_t* bytes, std::size_t count);

/// Each byte as two upper-case hex digits, joined by single blanks.
std::string BytesToHexText(std::span<const uint8_t> bytes);

/// Bytes of a blank-separated hex text ("AB CD 04"); items that are not hex give 0.
std::vector<uint8_t> HexTextToBytes(std::string_view text);

/*
 * Computes the CRC-16/MODBUS of frame bytes and converts bytes to and from their reply text, two
 * upper-case hex digits per byte joined by single blanks; HexTextToBytes reads back what
 * BytesToHexText writes.
 */
#include "uSysFunc.h"

#include "uIntText.h"

namespace {

const char kHex[] = "0123456789ABCDEF";

void AppendHex2(std::string& out, unsigned v) {
  out.push_back(kHex[(v >> 4) & 0xF]);
  out.push_back(kHex[v & 0xF]);
}

// Base-16 value of one item of a reply text (case-insensitive, 32-bit wrapping); characters that
// are no hex digit count as 0: reply texts are made by BytesToHexText.
uint32_t HexItemValue(std::string_view text) {
  uint32_t v = 0;
  for (char c : text) {
    const int d = HexDigitValue(c);
    // A non-hex character still shifts the value, so "G1" gives 1; the caller keeps only the low
    // byte, so "1AB" gives 0xAB.
    v = v * 16u + static_cast<uint32_t>(d < 0 ? 0 : d);
  }
  return v;
}

}  // namespace

uint16_t Crc16Modbus(const uint8_t* bytes, std::size_t count) {
  uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    // Reflected form: the low bit decides whether to xor after shifting right.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

std::string BytesToHexText(std::span<const uint8_t> bytes) {
  std::string out;
  if (bytes.empty()) return out;
  out.reserve(bytes.size() * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A blank only between items, so no blank leads or trails.
    if (i) out.push_back(' ');
    AppendHex2(out, bytes[i]);
  }
  return out;
}

std::vector<uint8_t> HexTextToBytes(std::string_view text) {
  std::vector<uint8_t> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    // Runs of several blanks yield no empty item.
    if (j > i) out.push_back(static_cast<uint8_t>(HexItemValue(text.substr(i, j - i))));
    i = j;
  }
  return out;
}

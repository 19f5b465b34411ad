#include "uSysFunc.h"

#include <climits>

#include "uIntText.h"
#include "uUtf8.h"

namespace {

const char kHex[] = "0123456789ABCDEF";

void AppendHex2(std::string& out, unsigned v) {
  out.push_back(kHex[(v >> 4) & 0xF]);
  out.push_back(kHex[v & 0xF]);
}

std::string ToHex(uint32_t v, int minDigits) {
  std::string s;
  do {
    s.insert(s.begin(), kHex[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  while (static_cast<int>(s.size()) < minDigits) s.insert(s.begin(), '0');
  return s;
}

}  // namespace

uint16_t Crc16Modbus(const uint8_t* bytes, std::size_t count) {
  uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

std::string HexTextCrc(std::string_view hexDigits) {
  std::vector<uint8_t> bytes;
  bytes.reserve(hexDigits.size() / 2);
  for (std::size_t i = 0; i + 1 < hexDigits.size(); i += 2) {
    const int hi = HexDigitValue(hexDigits[i]), lo = HexDigitValue(hexDigits[i + 1]);
    if (hi < 0 || lo < 0) break;  // conversion stops at the first non-hex character
    bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return ToHex(Crc16Modbus(bytes.data(), bytes.size()), 4);
}

std::string BytesToHexText(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i) out.push_back(' ');
    out += ToHex(text[i], 2);
  }
  return out;
}

std::string BytesToHexText(std::span<const uint8_t> bytes) {
  std::string out;
  if (bytes.empty()) return out;
  out.reserve(bytes.size() * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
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
    if (j > i) out.push_back(static_cast<uint8_t>(HexStrToInt(text.substr(i, j - i))));
    i = j;
  }
  return out;
}

int32_t HexStrToInt(std::string_view text) {
  uint32_t v = 0;
  for (char c : text) {
    const int d = HexDigitValue(c);
    v = v * 16u + static_cast<uint32_t>(d < 0 ? 0 : d);  // other characters never come from our callers
  }
  return static_cast<int32_t>(v);
}

int32_t HexStrToShortInt(std::string_view text) {
  const int32_t v = HexStrToInt(text);
  return v >= 0x80 && v <= 0xFF ? v - 256 : v;
}

int32_t HexStrToSmallInt(std::string_view text) {
  const int32_t v = HexStrToInt(text);
  return v >= 0x8000 && v <= 0xFFFF ? v - 65536 : v;
}

std::string ByteToHexStr(int32_t value) {
  if (value <= 0) return ToHex(static_cast<uint32_t>(value) & 0xFF, 2);
  return ToHex(static_cast<uint32_t>(value), 2);
}

int32_t IntArrayMax(std::span<const int32_t> values) {
  if (values.empty()) return 0;
  int32_t m = values[0];
  for (int32_t v : values) m = v > m ? v : m;
  return m;
}

int32_t IntArrayMin(std::span<const int32_t> values) {
  if (values.empty()) return 0;
  int32_t m = values[0];
  for (int32_t v : values) m = v < m ? v : m;
  return m;
}

int32_t IntArraySum(std::span<const int32_t> values) {
  uint32_t s = 0;
  for (int32_t v : values) s += static_cast<uint32_t>(v);
  return static_cast<int32_t>(s);
}


/*
 * Converts text between UTF-8, code points, Latin-1 bytes and UTF-16 bytes, and tells a text
 * file's encoding by its leading mark. Utf8CharAt is the single decoder: IsValidUtf8 and
 * Utf8ToCodePoints step through text with it, and Utf8ToUtf16 builds on Utf8ToCodePoints.
 * AppendUtf8 is the single encoder, used by CodePointsToUtf8, Latin1ToUtf8 and Utf16ToUtf8.
 * TextFileToUtf8 strips the same marks that Utf8ToTextFile writes.
 */
#include "uUtf8.h"

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

void AppendUtf16(std::string& out, char16_t unit, bool bigEndian) {
  const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
  out += bigEndian ? hi : lo;
  out += bigEndian ? lo : hi;
}

}  // namespace

std::size_t Utf8CharAt(std::string_view text, std::size_t at, char32_t* cp) {
  if (at >= text.size()) return 0;
  const auto b0 = static_cast<unsigned char>(text[at]);
  std::size_t len;
  char32_t value, min;
  if (b0 < 0x80) {
    len = 1, value = b0, min = 0;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, value = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, value = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, value = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A character cut off by the end of the text gives 0.
  if (text.size() - at < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[at + k]);
    if ((b & 0xC0) != 0x80) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  // The min check rejects overlong forms, e.g. E0 80 80 decodes to 0, which is below 0x800. F4 90
  // 80 80 decodes to 0x110000 and fails the upper bound.
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  if (cp) *cp = value;
  return len;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = Utf8CharAt(text, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::u32string Utf8ToCodePoints(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    const std::size_t len = Utf8CharAt(text, i, &cp);
    // A byte that starts no valid character becomes the code point of its own value, one byte at a
    // time, so no byte is lost; a lone E9 becomes U+00E9.
    out.push_back(len ? cp : static_cast<unsigned char>(text[i]));
    i += len ? len : 1;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string CodePointsToUtf8(std::u32string_view cps) {
  std::string out;
  out.reserve(cps.size());
  for (char32_t cp : cps) AppendUtf8(out, cp);
  return out;
}

std::string Latin1ToUtf8(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (uint8_t b : bytes) AppendUtf8(out, b);
  return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  // Halving drops an odd last byte.
  const std::size_t n = bytes.size() / 2;
  auto unit = [&](std::size_t i) -> char16_t {
    const auto b0 = static_cast<unsigned char>(bytes[2 * i]);
    const auto b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
    return bigEndian ? static_cast<char16_t>((b0 << 8) | b1) : static_cast<char16_t>((b1 << 8) | b0);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t u = unit(i);
    // A high surrogate combines only with an immediately following low one: D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
      const char16_t v = unit(i + 1);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(v) - 0xDC00));
        ++i;
        continue;
      }
    }
    // Any other surrogate, including a high one as the last unit, becomes U+FFFD.
    AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? char32_t{0xFFFD} : char32_t{u});
  }
  return out;
}

std::string Utf8ToUtf16(std::string_view text, bool bigEndian) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char32_t cp : Utf8ToCodePoints(text)) {
    // Example: U+1F600 less 0x10000 is 0xF600, which splits into 0xD800 + 0x3D and 0xDC00 + 0x200.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      AppendUtf16(out, static_cast<char16_t>(0xD800 + (cp >> 10)), bigEndian);
      AppendUtf16(out, static_cast<char16_t>(0xDC00 + (cp & 0x3FF)), bigEndian);
    } else {
      AppendUtf16(out, static_cast<char16_t>(cp), bigEndian);
    }
  }
  return out;
}

std::string TextFileToUtf8(std::string_view bytes, TTextEncoding& encoding) {
  // Only the leading bytes decide the encoding; the bytes after a UTF-8 mark, or with no mark, are
  // passed on without validation.
  if (bytes.starts_with("\xFF\xFE")) {
    encoding = TTextEncoding::Utf16LE;
    return Utf16ToUtf8(bytes.substr(2), false);
  }
  if (bytes.starts_with("\xFE\xFF")) {
    encoding = TTextEncoding::Utf16BE;
    return Utf16ToUtf8(bytes.substr(2), true);
  }
  if (bytes.starts_with(kUtf8Mark)) {
    encoding = TTextEncoding::Utf8Bom;
    return std::string(bytes.substr(kUtf8Mark.size()));
  }
  encoding = TTextEncoding::Utf8;
  return std::string(bytes);
}

std::string Utf8ToTextFile(std::string_view text, TTextEncoding encoding) {
  switch (encoding) {
    case TTextEncoding::Utf8:
      break;
    case TTextEncoding::Utf8Bom:
      return std::string(kUtf8Mark) + std::string(text);
    case TTextEncoding::Utf16LE:
      return std::string("\xFF\xFE", 2) + Utf8ToUtf16(text, false);
    case TTextEncoding::Utf16BE:
      return std::string("\xFE\xFF", 2) + Utf8ToUtf16(text, true);
  }
  return std::string(text);
}

/*
 * Compares texts ignoring ASCII case, and pads UTF-8 text by counting code points rather than
 * bytes, so a multibyte character takes one column.
 */
#include "uAsciiText.h"

#include "uUtf8.h"

bool SameTextAscii(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string PadLeftStr(std::string_view text, int width) {
  std::u32string cps = Utf8ToCodePoints(text);
  if (width < 0) width = 0;
  const auto w = static_cast<std::size_t>(width);
  // Cutting code points, not bytes, keeps characters whole: "äbc" at width 2 gives "äb", though
  // "ä" is two bytes.
  if (cps.size() > w) return CodePointsToUtf8(cps.substr(0, w));
  return std::string(w - cps.size(), ' ') + std::string(text);
}

std::string PadRightStr(std::string_view text, int width) {
  const std::size_t n = Utf8ToCodePoints(text).size();
  if (width < 0 || n >= static_cast<std::size_t>(width)) return std::string(text);
  return std::string(text) + std::string(static_cast<std::size_t>(width) - n, ' ');
}

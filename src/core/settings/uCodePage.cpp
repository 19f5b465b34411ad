#include "uCodePage.h"

#include <iconv.h>

#include <cerrno>
#include <string_view>

#include "uUtf8.h"

namespace {

/// An iconv conversion descriptor that closes itself.
class TIconv {
 public:
  TIconv(const std::string& to, const char* from) : FCd(iconv_open(to.c_str(), from)) {}
  ~TIconv() {
    if (IsOpen()) iconv_close(FCd);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;

  bool IsOpen() const { return FCd != reinterpret_cast<iconv_t>(-1); }

  /// Converts as much of [in, in + inLeft) as possible, appending to out. Returns false with
  /// in pointing at the first piece that does not convert (errno EILSEQ or EINVAL).
  bool Run(const char*& in, std::size_t& inLeft, std::string& out) {
    char buf[1024];
    for (;;) {
      char* src = const_cast<char*>(in);  // iconv's prototype lacks const; it does not write
      char* dst = buf;
      std::size_t dstLeft = sizeof buf;
      const std::size_t r = iconv(FCd, &src, &inLeft, &dst, &dstLeft);
      const int err = errno;
      in = src;
      out.append(buf, static_cast<std::size_t>(dst - buf));
      if (r != static_cast<std::size_t>(-1)) return true;
      if (err != E2BIG) {
        iconv(FCd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        errno = err;
        return false;
      }
    }
  }

  /// The whole text converted, or false when any part of it does not convert.
  bool ConvertAll(std::string_view text, std::string& out) {
    if (!IsOpen()) return false;
    const char* in = text.data();
    std::size_t left = text.size();
    std::string tmp;
    if (!Run(in, left, tmp)) return false;
    out += tmp;
    return true;
  }

 private:
  iconv_t FCd;
};

bool IsDoubleByteCodePage(int langCode) {
  return langCode == 2052 || langCode == 1028;
}

// Lead and trail byte ranges of GBK (CP936) and Big5 (CP950). A lead byte followed by a
// trail byte is one character, whether or not the code page assigns it.
bool IsLeadByte(unsigned char b) {
  return b >= 0x81 && b <= 0xFE;
}

bool IsTrailByte(unsigned char b, int langCode) {
  if (b >= 0x40 && b <= 0x7E) return true;
  return langCode == 2052 ? (b >= 0x80 && b <= 0xFE) : (b >= 0xA1 && b <= 0xFE);
}

/// Length of the code-page character starting at bytes[i].
std::size_t CharLenAt(std::string_view bytes, std::size_t i, int langCode) {
  if (IsDoubleByteCodePage(langCode) && i + 1 < bytes.size() && IsLeadByte(static_cast<unsigned char>(bytes[i])) &&
      IsTrailByte(static_cast<unsigned char>(bytes[i + 1]), langCode))
    return 2;
  return 1;
}

/// Length of the UTF-8 sequence starting at text[0]; 1 for a byte that starts no valid sequence.
std::size_t Utf8SeqLen(std::string_view text) {
  const std::size_t len = Utf8CharAt(text, 0);
  return len ? len : 1;
}

/// Replacements for characters that the code pages lack and that glibc transliterates only in
/// some locales (℃ and ℉ become "?" under the C locale), so the result never depends on it.
std::string_view OwnTransliteration(std::string_view utf8Char) {
  if (utf8Char == "\u2103") return "\u00B0C";
  if (utf8Char == "\u2109") return "\u00B0F";
  return {};
}

/// Code-page form of one UTF-8 character that the code page does not hold.
std::string SubstituteChar(std::string_view utf8Char, const char* codePage, TIconv& plain) {
  std::string out;
  if (const auto own = OwnTransliteration(utf8Char); !own.empty() && plain.ConvertAll(own, out)) return out;
  TIconv translit(std::string(codePage) + "//TRANSLIT", "UTF-8");
  if (translit.ConvertAll(utf8Char, out) && !out.empty()) return out;
  return "?";
}

}  // namespace

const char* CodePageOfLang(int langCode) {
  switch (langCode) {
    case 2052:
      return "CP936";
    case 1028:
      return "CP950";
    default:
      return "CP1252";
  }
}

std::string Utf8ToCodePage(const std::string& utf8, int langCode) {
  const char* codePage = CodePageOfLang(langCode);
  TIconv plain(codePage, "UTF-8");
  std::string out;
  if (!plain.IsOpen()) {
    // Without the code page every non-ASCII character is one the code page "lacks".
    for (std::size_t i = 0; i < utf8.size();) {
      const std::size_t len = Utf8SeqLen(std::string_view(utf8).substr(i));
      out += static_cast<unsigned char>(utf8[i]) < 0x80 ? utf8[i] : '?';
      i += len;
    }
    return out;
  }
  out.reserve(utf8.size());
  const char* in = utf8.data();
  std::size_t left = utf8.size();
  while (left > 0) {
    if (plain.Run(in, left, out)) break;
    const std::string_view rest(in, left);
    const std::size_t len = Utf8SeqLen(rest);
    out += len == 1 && static_cast<unsigned char>(rest[0]) >= 0x80
               ? std::string("?")
               : SubstituteChar(rest.substr(0, len), codePage, plain);
    in += len;
    left -= len;
  }
  return out;
}

std::string CodePageToUtf8(const std::string& bytes, int langCode) {
  TIconv conv("UTF-8", CodePageOfLang(langCode));
  std::string out;
  out.reserve(bytes.size() * 2);
  if (!conv.IsOpen()) {
    for (const char c : bytes) out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return out;
  }
  const char* in = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    if (conv.Run(in, left, out)) break;
    // Skip the whole character that does not convert, so a bad double-byte pair does not turn
    // its trail byte into a stray ASCII character.
    const std::size_t len = CharLenAt(std::string_view(in, left), 0, langCode);
    out += '?';
    in += len;
    left -= len;
  }
  return out;
}

std::string CutCodePageBytes(const std::string& bytes, std::size_t maxBytes, int langCode) {
  if (bytes.size() <= maxBytes) return bytes;
  std::size_t end = 0;
  while (end < bytes.size()) {
    const std::size_t len = CharLenAt(bytes, end, langCode);
    if (end + len > maxBytes) break;
    end += len;
  }
  return bytes.substr(0, end);
}

std::string ShortTextOf(const std::string& utf8, std::size_t maxBytes, int langCode) {
  return CodePageToUtf8(CutCodePageBytes(Utf8ToCodePage(utf8, langCode), maxBytes, langCode), langCode);
}

#include "uCodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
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

/// Converts text piece by piece, appending to out; a piece that does not convert goes to bad,
/// which appends its replacement and returns how many bytes of the text it stands for.
///
/// iconv gets at most kPiece bytes at a time: after a character that does not convert, glibc
/// converts its input again up to that character, so handing it the whole rest of the text after
/// each such character cost time quadratic in the text's length (seconds for a text of a few
/// thousand characters the code page lacks). A character cut at a piece's end is taken whole
/// with the next piece.
template <class TBad>
void ConvertInPieces(TIconv& conv, std::string_view text, std::string& out, TBad bad) {
  constexpr std::size_t kPiece = 64;
  const char* in = text.data();
  const char* const end = text.data() + text.size();
  while (in < end) {
    const std::size_t piece = std::min<std::size_t>(static_cast<std::size_t>(end - in), kPiece);
    std::size_t left = piece;
    const char* const start = in;
    if (conv.Run(in, left, out)) continue;
    if (errno == EINVAL && start + piece < end && in > start) continue;  // cut inside a character
    in += bad(std::string_view(in, static_cast<std::size_t>(end - in)));
  }
}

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

/// The code-page forms of the characters a code page does not hold, each worked out once per
/// conversion: a text of many such characters costs one look-up each, not a conversion set-up.
class TSubstitutes {
 public:
  explicit TSubstitutes(const char* codePage) : FCodePage(codePage) {}

  /// Code-page form of one UTF-8 character that the code page does not hold.
  std::string Of(std::string_view utf8Char, TIconv& plain) {
    const auto found = FKnown.find(utf8Char);
    if (found != FKnown.end()) return found->second;
    std::string out = Convert(utf8Char, plain);
    // A text of ever new characters is converted one by one without filling the memory.
    if (FKnown.size() < kMaxKnown) FKnown.emplace(std::string(utf8Char), out);
    return out;
  }

 private:
  static constexpr std::size_t kMaxKnown = 4096;

  std::string Convert(std::string_view utf8Char, TIconv& plain) {
    std::string out;
    const std::string_view own = OwnTransliteration(utf8Char);
    if (own.empty() || !plain.ConvertAll(own, out)) {
      if (!FTranslit) {
        std::string name(FCodePage);
        name.append("//TRANSLIT");
        FTranslit = std::make_unique<TIconv>(name, "UTF-8");
      }
      if (!FTranslit->ConvertAll(utf8Char, out) || out.empty()) out.assign(1, '?');
    }
    return out;
  }

  const char* FCodePage;
  std::unique_ptr<TIconv> FTranslit;  // opened on the first character that needs it
  std::map<std::string, std::string, std::less<>> FKnown;
};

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
  TSubstitutes substitutes(codePage);
  ConvertInPieces(plain, utf8, out, [&](std::string_view rest) {
    const std::size_t len = Utf8SeqLen(rest);
    if (len == 1 && static_cast<unsigned char>(rest[0]) >= 0x80)
      out += '?';
    else
      out += substitutes.Of(rest.substr(0, len), plain);
    return len;
  });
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
  ConvertInPieces(conv, bytes, out, [&](std::string_view rest) {
    // Skip the whole character that does not convert, so a bad double-byte pair does not turn
    // its trail byte into a stray ASCII character.
    out += '?';
    return CharLenAt(rest, 0, langCode);
  });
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

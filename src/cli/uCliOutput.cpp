/*
 * Routes all terminal output through UTF-8 byte views. The QString overloads convert to UTF-8 and
 * call the string_view versions. Those pass the text through VisibleText, keeping line breaks,
 * then write it and flush. WriteError adds the "lgr47: " prefix and WriteErrLine adds the line
 * end, so an error line is made visible only once.
 */
#include "uCliOutput.h"

#include "uUtf8.h"

namespace {

// The view points into bytes, so it is valid only while that QByteArray lives; each caller passes
// a temporary that lasts to the end of the full call.
std::string_view Utf8View(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Appends value as exactly digits lowercase hex digits, highest first: 0x1B with 2 digits gives
// "1b"; bits above those digits are dropped.
void AppendEscape(std::string& out, const char* prefix, unsigned value, int digits) {
  static const char kHex[] = "0123456789abcdef";
  out += prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

}  // namespace

void WriteText(FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

void WriteOut(std::string_view text) {
  WriteText(stdout, VisibleLines(text));
}

void WriteOut(const QString& text) {
  WriteOut(Utf8View(text.toUtf8()));
}

void WriteErrLine(std::string_view text) {
  std::string line = VisibleLines(text);
  line += '\n';
  WriteText(stderr, line);
}

void WriteErrLine(const QString& text) {
  WriteErrLine(Utf8View(text.toUtf8()));
}

void WriteError(std::string_view text) {
  WriteErrLine(std::string("lgr47: ").append(text));
}

void WriteError(const QString& text) {
  WriteError(Utf8View(text.toUtf8()));
}

std::string VisibleText(std::string_view text) {
  return VisibleText(text, false);
}

std::string VisibleLines(std::string_view text) {
  return VisibleText(text, true);
}

QString VisibleLines(const QString& text) {
  return QString::fromStdString(VisibleLines(Utf8View(text.toUtf8())));
}

std::string VisibleText(std::string_view text, bool keepLineBreaks) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    char32_t cp = 0;
    const std::size_t len = Utf8CharAt(text, at, &cp);
    if (len == 0) {
      AppendEscape(out, "\\x", static_cast<unsigned char>(text[at]), 2);
      ++at;
      continue;
    }
    // Line feeds and tabs are tested before the C0 range; otherwise they would be escaped too.
    if (keepLineBreaks && (cp == '\n' || cp == '\t'))
      out += static_cast<char>(cp);
    else if (cp < 0x20 || cp == 0x7F)
      AppendEscape(out, "\\x", static_cast<unsigned>(cp), 2);
    else if (cp >= 0x80 && cp <= 0x9F)
      AppendEscape(out, "\\u", static_cast<unsigned>(cp), 4);
    else
      out.append(text.substr(at, len));
    at += len;
  }
  return out;
}

QString VisibleText(const QString& text) {
  return QString::fromStdString(VisibleText(Utf8View(text.toUtf8())));
}

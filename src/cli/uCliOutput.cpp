#include "uCliOutput.h"

namespace {

std::string_view Utf8View(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

void WriteText(FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

void WriteOut(std::string_view text) {
  WriteText(stdout, text);
}

void WriteOut(const QString& text) {
  WriteOut(Utf8View(text.toUtf8()));
}

void WriteErrLine(std::string_view text) {
  std::string line(text);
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

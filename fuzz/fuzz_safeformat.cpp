// The safe formatter with hostile texts and arguments. The first line is the text; every other
// line is an argument: its first byte picks the kind (text, integer, floating-point number) and
// the rest gives the value (an integer or a number from up to eight bytes, so that every bit
// pattern occurs, NaN and infinities included).
#include <cstring>

#include "uFuzzCheck.h"
#include "uSafeFormat.h"

namespace {

// The text as the formatter gives it without arguments: every placeholder written as it stands,
// only "%%" becomes "%".
std::string Literal(std::string_view pattern) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    out += pattern[i];
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') ++i;
  }
  return out;
}

uint64_t Bits(std::string_view s) {
  uint64_t v = 0;
  std::memcpy(&v, s.data(), s.size() < 8 ? s.size() : 8);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> lines = FuzzLines(FuzzText(data, size));
  const std::string_view pattern = lines[0];
  std::vector<TFmtArg> args;
  args.reserve(lines.size() - 1);
  std::size_t argBytes = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view l = lines[i];
    const std::string_view rest = l.empty() ? l : l.substr(1);
    switch (l.empty() ? 0 : static_cast<unsigned char>(l[0]) % 3) {
      case 0:
        args.emplace_back(std::string(rest));
        argBytes += rest.size();
        break;
      case 1:
        args.emplace_back(static_cast<long long>(Bits(rest)));
        break;
      default: {
        double d;
        const uint64_t b = Bits(rest);
        std::memcpy(&d, &b, sizeof d);
        args.emplace_back(d);
        break;
      }
    }
  }
  args.shrink_to_fit();  // the arguments end where their storage ends

  // Without arguments no placeholder reads anything: the text comes out as it stands.
  FUZZ_CHECK(SafeFormat(pattern, {}) == Literal(pattern), "a placeholder without an argument was filled");

  // With arguments the text grows by at most each argument's own text and the widest padding.
  const char separator = size % 2 ? ',' : '.';
  const std::string out = SafeFormat(pattern, args, separator);
  FUZZ_CHECK(out.size() <= pattern.size() + argBytes + args.size() * 1500, "formatted text grew without bound");

  // A text without placeholders takes none of its arguments.
  if (pattern.find('%') == std::string_view::npos) FUZZ_CHECK(out == pattern, "a text without placeholders changed");
  return 0;
}

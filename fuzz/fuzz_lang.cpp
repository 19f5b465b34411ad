// The language file loader on any bytes, in each language's code page: it reads the texts or
// refuses the file; no text grows beyond what the bytes can spell, and every text formats with
// the arguments the program hands it.
#include "uFuzzCheck.h"
#include "uLangIniObj.h"
#include "uUtf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const int langCode = size % 3 == 0 ? 2052 : size % 3 == 1 ? 1028 : 1033;
  TLangIniObj lang;
  lang.BuildFileName("/nonexistent", langCode);
  try {
    lang.ReadBytes(FuzzText(data, size));
  } catch (const TLangFileError&) {
    return 0;
  }
  // A code-page byte gives at most three UTF-8 bytes; a default is short.
  const std::size_t bound = 3 * size + 256;
  const std::vector<TFmtArg> args = {std::string("LGR47-C"), 65535LL, -12.5, std::string("\xE2\x84\x83")};
  for (const auto& k : TLangIniObj::Keys()) {
    const std::string& text = lang.*k.Field;
    FUZZ_CHECK(text.size() <= bound, "a text longer than the file can spell");
    if (text.find('%') == std::string::npos) continue;
    const std::string formatted = SafeFormat(text, args, ',');
    FUZZ_CHECK(formatted.size() <= text.size() + args.size() * 1500, "a formatted text grew without bound");
  }
  const auto& one = TLangIniObj::Keys()[size % TLangIniObj::Keys().size()];
  FUZZ_CHECK(lang.Text(one.Section, one.Key) == lang.*one.Field, "the generic look-up gives another text");
  return 0;
}

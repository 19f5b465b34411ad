// The code-page conversions of the short texts and of language files in a code page, on any
// bytes and in each code page: the text read is UTF-8, a cut never exceeds its bytes nor splits a
// character, and a short text written and read back settles in one pass.
#include "uCodePage.h"
#include "uFuzzCheck.h"
#include "uUtf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes(FuzzText(data, size));
  for (int lang : {1033, 2052, 1028}) {
    const std::string text = CodePageToUtf8(bytes, lang);
    FUZZ_CHECK(IsValidUtf8(text), "a code-page text read as something other than UTF-8");
    FUZZ_CHECK(text.size() <= 3 * size, "a code-page text grew beyond three bytes a byte");

    const std::string back = Utf8ToCodePage(text, lang);
    FUZZ_CHECK(CodePageToUtf8(back, lang) == text, "a text read from a code page does not write back");

    // Any UTF-8 (or not) text as a short text of 10 and 30 bytes.
    for (std::size_t cap : {std::size_t{10}, std::size_t{30}}) {
      const std::string cut = CutCodePageBytes(Utf8ToCodePage(bytes, lang), cap, lang);
      FUZZ_CHECK(cut.size() <= cap, "a short text longer than its capacity");
      const std::string shortText = ShortTextOf(bytes, cap, lang);
      FUZZ_CHECK(ShortTextOf(shortText, cap, lang) == shortText, "a short text changes when written again");
    }
  }
  return 0;
}

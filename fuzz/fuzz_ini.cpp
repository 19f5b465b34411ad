// The ini reader and writer on any bytes: what is read from a file is read the same from the
// file as it is written back, writing settles, a value set is read back as set, and the other
// values stay.
#include <map>

#include "uFuzzCheck.h"
#include "uIniFile.h"
#include "uAsciiText.h"

namespace {

// Every value of the file, by section and key as the reader finds them (first occurrence wins).
std::map<std::pair<std::string, std::string>, std::string> Values(const TIniFile& ini) {
  std::map<std::pair<std::string, std::string>, std::string> v;
  for (const std::string& s : ini.ReadSections())
    for (const std::string& k : ini.ReadSection(s)) v[{s, k}] = ini.ReadString(s, k, "\x01missing");
  return v;
}

// Whether every listed key is found: a key that is not found gives the default, whichever it is
// (a file may hold any one text as a value).
bool EveryListedKeyFound(const TIniFile& ini) {
  for (const std::string& s : ini.ReadSections())
    for (const std::string& k : ini.ReadSection(s))
      if (ini.ReadString(s, k, "\x01missing") != ini.ReadString(s, k, "\x02missing")) return false;
  return true;
}

// The text without its empty and blank lines.
std::string WithoutBlankLines(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.find_first_not_of(" \t\r") != std::string::npos) out += line + "\n";
    start = end + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TIniFile ini;
  if (!ini.LoadFromBytes(FuzzText(data, size))) return 0;
  const auto before = Values(ini);
  FUZZ_CHECK(EveryListedKeyFound(ini), "a listed key has no value");

  // Written and read again: the same values and encoding, and writing once more changes nothing
  // but blank lines. A damaged file's blank lines may still move on the first writings: a section
  // of no name (a line "[") is written as blank lines without its header, and a comment block
  // read as the file's comment is written with a blank line after it.
  const std::string saved = ini.SaveToBytes();
  TIniFile back;
  FUZZ_CHECK(back.LoadFromBytes(saved), "the written file cannot be read");
  FUZZ_CHECK(back.Encoding() == ini.Encoding(), "the encoding changed");
  FUZZ_CHECK(Values(back) == before, "the written file reads other values");
  const std::string again = back.SaveToBytes();
  TIniFile third;
  FUZZ_CHECK(third.LoadFromBytes(again), "the file written twice cannot be read");
  FUZZ_CHECK(WithoutBlankLines(third.SaveToBytes()) == WithoutBlankLines(again),
             "writing again changes more than blank lines");
  FUZZ_CHECK(Values(third) == before, "the file written twice reads other values");

  // A value set is read back as set, through the file; every other value stays.
  const int number = static_cast<int>(size * 2654435761u);
  ini.WriteInteger("Fuzz", "Number", number);
  ini.WriteString("sys", "LangCode", "2052");
  TIniFile changed;
  FUZZ_CHECK(changed.LoadFromBytes(ini.SaveToBytes()), "the changed file cannot be read");
  FUZZ_CHECK(changed.ReadInteger("fuzz", "number", number + 1) == number, "an integer written reads back otherwise");
  FUZZ_CHECK(changed.ReadInteger("SYS", "langcode", 0) == 2052, "a value replaced reads back otherwise");
  for (const auto& [sk, value] : before) {
    if (SameTextAscii(sk.first, "sys") && SameTextAscii(sk.second, "LangCode")) continue;
    if (SameTextAscii(sk.first, "Fuzz") && SameTextAscii(sk.second, "Number")) continue;
    FUZZ_CHECK(changed.ReadString(sk.first, sk.second, "\x01missing") == value, "writing a value changed another");
  }
  return 0;
}

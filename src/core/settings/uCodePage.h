#pragma once

#include <cstddef>
#include <string>

/// The "system ANSI code page" in effect for a language code: 2052 -> "CP936",
/// 1028 -> "CP950", any other -> "CP1252".
const char* CodePageOfLang(int langCode);

/// UTF-8 text in the code page of the language code. Characters the code page lacks are
/// transliterated where possible (℃ -> °C in CP1252) and otherwise replaced by "?".
std::string Utf8ToCodePage(const std::string& utf8, int langCode);

/// UTF-8 text of bytes in the code page of the language code (bytes that do not convert become "?").
std::string CodePageToUtf8(const std::string& bytes, int langCode);

/// Code-page bytes cut to at most maxBytes without splitting a double-byte character.
std::string CutCodePageBytes(const std::string& bytes, std::size_t maxBytes, int langCode);

/// UTF-8 text as it survives a short string of maxBytes in the code page: converted, cut, converted back.
std::string ShortTextOf(const std::string& utf8, std::size_t maxBytes, int langCode);

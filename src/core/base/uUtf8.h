#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

/// Length (1 to 4) of the well-formed UTF-8 character at text[at], its code point in *cp when
/// given; 0 when the bytes there are not one (a stray byte, a cut, an overlong form, a surrogate,
/// a code point above U+10FFFF).
std::size_t Utf8CharAt(std::string_view text, std::size_t at, char32_t* cp = nullptr);

/// True when text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

/// Code points of UTF-8 text (invalid bytes are taken one by one as Latin-1).
std::u32string Utf8ToCodePoints(std::string_view text);

/// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t cp);

/// UTF-8 form of code points.
std::string CodePointsToUtf8(std::u32string_view cps);

/// UTF-8 text of bytes read as character codes 0..255 (as the logger's names are).
std::string Latin1ToUtf8(std::span<const uint8_t> bytes);

/// UTF-8 text of UTF-16 bytes (without mark); an unpaired surrogate becomes U+FFFD, an odd last byte is dropped.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);

/// UTF-16 bytes (without mark) of UTF-8 text; invalid bytes are taken one by one as Latin-1.
std::string Utf8ToUtf16(std::string_view text, bool bigEndian);

/// The Unicode encodings a text file may be kept in.
enum class TTextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE };

/// UTF-8 text of a file's bytes: UTF-16 LE or BE by their mark, UTF-8 with or without mark
/// (bytes that are not UTF-8 are kept as they are). The mark is removed; encoding tells which was found.
std::string TextFileToUtf8(std::string_view bytes, TTextEncoding& encoding);

/// The bytes of a text file in the encoding, mark included: the inverse of TextFileToUtf8.
std::string Utf8ToTextFile(std::string_view text, TTextEncoding encoding);

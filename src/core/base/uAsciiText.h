#pragma once

#include <string>
#include <string_view>

/// True when the texts are equal ignoring the case of ASCII letters (keys, names, extensions).
bool SameTextAscii(std::string_view a, std::string_view b);

/// Right-aligns UTF-8 text to width characters with blanks in front; longer text is cut to width.
std::string PadLeftStr(std::string_view text, int width);

/// Left-aligns UTF-8 text to width characters with blanks behind; longer text is kept whole.
std::string PadRightStr(std::string_view text, int width);

#pragma once

#include <QString>

/// The three-way choice of a built-in text by a language code; empty for other codes.
const char* LangChoiceOf(int langCode, const char* tw1028, const char* en1033, const char* cn2052);

/// Whether code is one of the three languages with built-in texts (1028, 1033, 2052).
bool IsKnownLanguage(int code);

/// Longest caption shown on a control, in characters (a language file may hold any length).
inline constexpr int kMaxCaptionChars = 120;

/// A caption as a control shows it: cut after maxChars characters, the cut marked with "…", so a
/// huge text from a language file cannot make a control (and its window) huge.
QString ShownCaption(const QString& text, int maxChars = kMaxCaptionChars);

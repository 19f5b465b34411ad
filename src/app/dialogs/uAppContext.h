#pragma once

#include <QString>

class TPubShareInfo;
class TLangIniObj;
class TStdParaObj;

/// The program's shared objects, one reference each, as every window reaches them. The main
/// window fills them while it owns the objects and empties them when it frees them.
struct TAppContext {
  TPubShareInfo* Share = nullptr;  ///< shared settings
  TLangIniObj* Lang = nullptr;     ///< language table
  TStdParaObj* StdPara = nullptr;  ///< calibration standards
};

/// The program's shared objects (each null while it does not exist).
TAppContext& AppContext();

/// Language code in effect; 0 when there are no shared settings (the design texts then stay).
int AppLangCode();

/// The three-way choice of a built-in text by the language code in effect; empty for other codes.
const char* LangChoice(const char* tw1028, const char* en1033, const char* cn2052);

/// LangChoice as a QString.
QString BuiltinText(const char* tw1028, const char* en1033, const char* cn2052);

/// Whether code is one of the three languages with built-in texts (1028, 1033, 2052).
bool IsKnownLanguage(int code);

/// Longest caption shown on a control, in characters (a language file may hold any length).
inline constexpr int kMaxCaptionChars = 120;

/// A caption as a control shows it: cut after maxChars characters, the cut marked with "…", so a
/// huge text from a language file cannot make a control (and its window) huge.
QString ShownCaption(const QString& text, int maxChars = kMaxCaptionChars);

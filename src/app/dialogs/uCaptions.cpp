/*
 * Picks a built-in text by language code, checks codes against the known languages, and shortens
 * captions too long for a control.
 */
#include "uCaptions.h"

#include "uLangIniObj.h"

const char* LangChoiceOf(int langCode, const char* tw1028, const char* en1033, const char* cn2052) {
  switch (langCode) {
    case 1028:
      return tw1028;
    case 1033:
      return en1033;
    case 2052:
      return cn2052;
    default:
      return "";
  }
}

bool IsKnownLanguage(int code) {
  return IsKnownLangCode(code);
}

QString ShownCaption(const QString& text, int maxChars) {
  // Sizes count UTF-16 units, so a text of exactly maxChars units comes back unchanged.
  if (text.size() <= maxChars) return text;
  int cut = maxChars;
  if (text.at(cut - 1).isHighSurrogate()) --cut;  // never half a character
  return text.left(cut) + QChar(0x2026);
}

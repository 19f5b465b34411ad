#pragma once

#include "uIniFile.h"
#include "uLangIniObj.h"
#include "uProgramFile.h"

/// The language texts of a language file without any text: the grid's built-in captions.
inline TLangIniObj DefaultTexts() {
  TIniFile ini;
  ini.LoadFromBytes("[gridCap]\n");
  TLangIniObj lang;
  lang.ReadIni(ini, TFileVersion{});
  return lang;
}

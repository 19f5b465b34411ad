/*
 * Holds the interface texts as one string field per key, read from a language ini file. One key
 * table, built from LGR47_LANG_KEYS, pairs each section and key with its default and a member
 * pointer to its field, and reading, lookup and formatting all walk it. BuildFileName must run
 * before Load, which reads the bytes, converts them to UTF-8 and passes the parsed ini to ReadIni.
 */
#include "uLangIniObj.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "uCodePage.h"
#include "uFileAccess.h"
#include "uIniFile.h"
#include "uPubShareInfo.h"
#include "uAsciiText.h"
#include "uProgramFile.h"
#include "uUtf8.h"

namespace {

// Each entry stringizes its section and key, so the field actOpen is read from the key "actOpen"
// in section "act".
#define LGR47_LANG_INFO(section, key, def) TLangIniObj::TKeyInfo{#section, #key, def, &TLangIniObj::key},
const TLangIniObj::TKeyInfo kKeys[] = {LGR47_LANG_KEYS(LGR47_LANG_INFO)};
#undef LGR47_LANG_INFO

const char* const kSections[] = {"sys", "act", "menu", "device", "message", "gridCap"};

const std::string kEmpty;

}  // namespace

std::span<const TLangIniObj::TKeyInfo> TLangIniObj::Keys() {
  return kKeys;
}

std::span<const char* const> TLangIniObj::Sections() {
  return kSections;
}

const TLangIniObj::TKeyInfo* TLangIniObj::FindKey(std::string_view section, std::string_view key) {
  for (const auto& k : kKeys)
    if (SameTextAscii(k.Section, section) && SameTextAscii(k.Key, key)) return &k;
  return nullptr;
}

TLangIniObj::TLangIniObj() = default;

TLangIniObj::TLangIniObj(const TPubShareInfo& share) {
  BuildFileName(share);
  Load();
}

void TLangIniObj::BuildFileName(const TPubShareInfo& share) {
  BuildFileName(share.SettingsDir, share.LangCode, share.ExeName);
  // The overload above sets FExeName and FLangCode; its lang/ path is then replaced by the file
  // LangFile picks.
  FileName = share.LangFile(share.LangCode);
}

void TLangIniObj::BuildFileName(const std::string& settingsDir, int langCode, const std::string& exePath) {
  FileName = settingsDir + "/lang/" + std::to_string(langCode) + ".ini";
  FExeName = exePath;
  FLangCode = langCode;
}

bool IsKnownLangCode(int code) {
  return code == 1028 || code == 1033 || code == 2052;
}

bool TLangIniObj::Load() {
  std::error_code ec;
  // An error from exists leaves it false, so an unreadable path counts as missing.
  if (FileName.empty() || !std::filesystem::exists(FileName, ec)) {
    // A code the program does not speak keeps the design texts, so that no control is blank and
    // the user can still find his way; a known language without its file stays empty.
    if (!FileName.empty() && !IsKnownLangCode(FLangCode)) {
      ReadIni(TIniFile());
      DesignTexts = true;
    }
    return false;
  }
  std::vector<uint8_t> raw;
  try {
    raw = ReadFileBytes(FileName, TIniFile::kMaxFileBytes);
  } catch (const EFileError& e) {
    throw TLangFileError(std::string("cannot read the language file ") + e.what());
  }
  ReadBytes(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
  return true;
}

void TLangIniObj::ReadBytes(std::string_view bytes) {
  TTextEncoding encoding;
  std::string text = TextFileToUtf8(bytes, encoding);
  // A file that decodes as UTF-8 but is not valid UTF-8 is read again from the raw bytes in the
  // code page of FLangCode.
  if (encoding == TTextEncoding::Utf8 && !IsValidUtf8(text)) text = CodePageToUtf8(std::string(bytes), FLangCode);
  TIniFile ini;
  if (!ini.LoadFromBytes(text)) throw TLangFileError("cannot read the language file " + FileName);
  ReadIni(ini);
}

void TLangIniObj::ReadIni(const TIniFile& ini) {
  ReadIni(ini, GetFileVersion(FExeName));
}

void TLangIniObj::ReadIni(const TIniFile& ini, const TFileVersion& version) {
  for (const auto& k : kKeys) this->*k.Field = ini.ReadString(k.Section, k.Key, k.Default);
  VersionText = std::to_string(version.Major) + "." + std::to_string(version.Minor) + "." +
                std::to_string(version.Release) + "." + std::to_string(version.Build);
  SoftCaption += "(" + VersionText + ")";
}

const std::string& TLangIniObj::Text(std::string_view section, std::string_view key) const {
  const TKeyInfo* k = FindKey(section, key);
  // kEmpty is static, so the returned reference stays valid for an unknown key.
  return k ? this->*k->Field : kEmpty;
}

const std::string& TLangIniObj::Text(std::string_view key) const {
  // The first key in table order with that name wins, whatever its section.
  for (const auto& k : kKeys)
    if (SameTextAscii(k.Key, key)) return this->*k.Field;
  return kEmpty;
}

std::string TLangIniObj::Format(std::string_view section, std::string_view key, const std::vector<TFmtArg>& args,
                                char decimalSeparator) const {
  // An unknown key formats the empty text.
  return SafeFormat(Text(section, key), args, decimalSeparator);
}

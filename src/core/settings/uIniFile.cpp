#include "uIniFile.h"

// Debian's SimpleIni ships without ConvertUTF.h: the char-only variant needs no converter.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION  // Debian's header keeps the template bodies behind this switch
#include <SimpleIni.h>

#include <algorithm>
#include <charconv>

#include "uFileAccess.h"
#include "uIntText.h"
#include "uAsciiText.h"
#include "uUtf8.h"

namespace {

// The blanks SimpleIni drops around names and values. Trimming more (a form feed, say) would
// look a key up under another name than the one the reader stored and listed.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Comment lines after the last section or key line (SimpleIni keeps only the comments in
// front of an entry and the file's first comment block, so these would be lost on writing).
std::string TrailingComments(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  auto isComment = [](std::string_view l) {
    l = Trim(l);
    return !l.empty() && (l.front() == ';' || l.front() == '#');
  };
  auto isEntry = [&](std::string_view l) { return !Trim(l).empty() && !isComment(l); };
  std::size_t from = lines.size();
  for (std::size_t i = lines.size(); i-- > 0;)
    if (isEntry(lines[i])) {
      from = i + 1;
      break;
    }
  if (from == lines.size() && std::none_of(lines.begin(), lines.end(), isEntry)) {
    // Only comments: SimpleIni keeps as the file's comment the lines at the very start of the
    // file whose first byte is ";" or "#", and drops the rest. A comment after a blank or an
    // indented one is therefore carried here.
    from = 0;
    while (from < lines.size() && !lines[from].empty() && (lines[from].front() == ';' || lines[from].front() == '#'))
      ++from;
  }
  while (from < lines.size() && Trim(lines[from]).empty()) ++from;
  std::size_t to = lines.size();
  while (to > from && Trim(lines[to - 1]).empty()) --to;
  std::string trailer;
  bool any = false;
  for (std::size_t i = from; i < to; ++i) {
    trailer += lines[i];
    trailer += '\n';
    any = any || isComment(lines[i]);
  }
  return any ? trailer : std::string();
}

// Line ends made "\n" (CR LF and a lone CR alike), and a section line without its "]" closed on
// its own line, so that SimpleIni never reads a section name across lines.
std::string NormalizeLines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(i, end - i);
    out += line;
    // SimpleIni skips a byte-order mark at the start of what it reads; one can be left there
    // when the NULs in front of it were dropped.
    if (i == 0 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    const std::string_view t = Trim(line);
    if (!t.empty() && t.front() == '[' && t.find(']') == std::string_view::npos) out += ']';
    if (end == text.size()) break;
    out += '\n';
    i = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return out;
}

std::string NoLineBreaks(std::string_view v) {
  std::string s(v);
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

}  // namespace

struct TIniFile::TImpl {
  CSimpleIniA Ini{true, true, false};  // UTF-8 store, multi-key (first wins on read), no multi-line

  TImpl() { Ini.SetSpaces(false); }

  // The first value of key in file order, or nullptr.
  const char* First(std::string_view section, std::string_view key) const {
    const std::string s(Trim(section)), k(Trim(key));
    CSimpleIniA::TNamesDepend values;
    if (!Ini.GetAllValues(s.c_str(), k.c_str(), values) || values.empty()) return nullptr;
    const CSimpleIniA::Entry* best = nullptr;
    for (const auto& e : values)
      if (!best || e.nOrder < best->nOrder) best = &e;
    return best->pItem;
  }

  // The existing spelling of section, or the trimmed given name.
  std::string SectionName(std::string_view section) const {
    const std::string_view t = Trim(section);
    CSimpleIniA::TNamesDepend sections;
    Ini.GetAllSections(sections);
    for (const auto& e : sections)
      if (SameTextAscii(e.pItem, t)) return e.pItem;
    return std::string(t);
  }

  std::string KeyName(const std::string& section, std::string_view key) const {
    const std::string_view t = Trim(key);
    CSimpleIniA::TNamesDepend keys;
    if (Ini.GetAllKeys(section.c_str(), keys))
      for (const auto& e : keys)
        if (SameTextAscii(e.pItem, t)) return e.pItem;
    return std::string(t);
  }
};

TIniFile::TIniFile() : FImpl(std::make_unique<TImpl>()) {}

TIniFile::TIniFile(std::string path) : FImpl(std::make_unique<TImpl>()), FFileName(std::move(path)) {
  if (FFileName.empty()) return;
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadFileBytes(FFileName, kMaxFileBytes);
  } catch (const EFileError&) {
    return;  // missing, unreadable or not a regular file: read as empty, Loaded() tells
  }
  LoadFromBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TIniFile::~TIniFile() = default;
TIniFile::TIniFile(TIniFile&&) noexcept = default;
TIniFile& TIniFile::operator=(TIniFile&&) noexcept = default;

bool TIniFile::LoadFromBytes(std::string_view bytes) {
  FImpl = std::make_unique<TImpl>();
  std::string text = TextFileToUtf8(bytes, FEncoding);
  // A NUL would end SimpleIni's parsing early; nothing in an ini file needs one.
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  FCrLf = text.find("\r\n") != std::string::npos;
  text = NormalizeLines(text);
  FTrailer = TrailingComments(text);
  const SI_Error rc = FImpl->Ini.LoadData(text.data(), text.size());
  FLoaded = rc >= 0;
  if (!FLoaded) {
    FImpl = std::make_unique<TImpl>();
    FTrailer.clear();
  }
  return FLoaded;
}

std::string TIniFile::SaveToBytes() const {
  std::string text;
  FImpl->Ini.Save(text, false);
  if (!FTrailer.empty()) {
    if (!text.empty()) text += text.back() == '\n' ? "\n" : "\n\n";
    text += FTrailer;
  }
  // A text that begins with the bytes of a mark (left when NULs were dropped, in a name of foreign
  // bytes, or a U+FEFF of a UTF-16 file) would read back otherwise: the reader skips a UTF-8 mark
  // at the start of what it reads, and without a mark of the file's own, the first bytes decide
  // the encoding. A blank line goes first.
  if (text.starts_with("\xEF\xBB\xBF") ||
      (FEncoding == TEncoding::Utf8 && (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))))
    text.insert(text.begin(), '\n');
  if (FCrLf) {
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (char c : text) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    text.swap(crlf);
  }
  return Utf8ToTextFile(text, FEncoding);
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  const char* v = FImpl->First(section, key);
  if (!v) return std::string(def);
  std::string_view t = Trim(v);
  if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front()) t = t.substr(1, t.size() - 2);
  return std::string(t);
}

bool TIniFile::TextToInt(std::string_view text, int& value) {
  const TIntRead r = ReadIntText(text, {.Digits = TIntDigits::DecimalOrPrefix, .Hex32BitPattern = true});
  if (r.Ok()) value = static_cast<int>(r.Value);
  return r.Ok();
}

bool TIniFile::TextToFloat(std::string_view text, char decimalSeparator, double& value) {
  const std::string_view t = Trim(text);
  std::string norm;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    if (t[i] == '-') norm += '-';
    ++i;
  }
  std::size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') norm += t[i++], ++digits;
  if (i < t.size() && t[i] == decimalSeparator) {
    norm += '.';
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') norm += t[i++], ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    norm += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) norm += t[i++];
    std::size_t expDigits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') norm += t[i++], ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != t.size()) return false;
  double v = 0;
  const auto [p, ec] = std::from_chars(norm.data(), norm.data() + norm.size(), v);
  if (ec != std::errc() || p != norm.data() + norm.size()) return false;
  value = v;
  return true;
}

std::string TIniFile::FloatToText(double value, char decimalSeparator) {
  char buf[64];
  const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  std::string s = ec == std::errc() ? std::string(buf, p) : std::string("0");
  for (char& c : s)
    if (c == '.') c = decimalSeparator;
  return s;
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  return ReadIntegerIf(section, key).value_or(def);
}

std::optional<int> TIniFile::ReadIntegerIf(std::string_view section, std::string_view key) const {
  const char* v = FImpl->First(section, key);
  int r;
  if (v && TextToInt(v, r)) return r;
  return std::nullopt;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def, char decimalSeparator) const {
  const char* v = FImpl->First(section, key);
  double r;
  return v && TextToFloat(v, decimalSeparator, r) ? r : def;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string s = FImpl->SectionName(section);
  const std::string k = FImpl->KeyName(s, key);
  const std::string v = NoLineBreaks(value);
  FImpl->Ini.SetValue(s.c_str(), k.c_str(), v.c_str(), nullptr, true);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteFloat(std::string_view section, std::string_view key, double value, char decimalSeparator) {
  WriteString(section, key, FloatToText(value, decimalSeparator));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(std::string_view section) const {
  const std::string s(Trim(section));
  CSimpleIniA::TNamesDepend sections;
  FImpl->Ini.GetAllSections(sections);
  return std::any_of(sections.begin(), sections.end(),
                     [&](const CSimpleIniA::Entry& e) { return SameTextAscii(e.pItem, s); });
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return FImpl->First(section, key) != nullptr;
}

std::vector<std::string> TIniFile::ReadSections() const {
  CSimpleIniA::TNamesDepend sections;
  FImpl->Ini.GetAllSections(sections);
  sections.sort(CSimpleIniA::Entry::LoadOrder());
  std::vector<std::string> r;
  for (const auto& e : sections) r.emplace_back(e.pItem);
  return r;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  const std::string s(Trim(section));
  CSimpleIniA::TNamesDepend keys;
  FImpl->Ini.GetAllKeys(s.c_str(), keys);
  keys.sort(CSimpleIniA::Entry::LoadOrder());
  std::vector<std::string> r;
  for (const auto& e : keys) {
    const bool seen = std::any_of(r.begin(), r.end(), [&](const std::string& k) { return SameTextAscii(k, e.pItem); });
    if (!seen) r.emplace_back(e.pItem);
  }
  return r;
}

void TIniFile::EraseSection(std::string_view section) {
  const std::string s = FImpl->SectionName(section);
  FImpl->Ini.Delete(s.c_str(), nullptr);
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  const std::string s = FImpl->SectionName(section);
  const std::string k = FImpl->KeyName(s, key);
  FImpl->Ini.Delete(s.c_str(), k.c_str());
}

bool TIniFile::UpdateFile(std::string* error, TFileAccess access) const {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (FFileName.empty()) return fail("no file name");
  try {
    SaveFileAtomic(FFileName, SaveToBytes(), TSaveMode::ReplaceSafeLinks, access);
  } catch (const EFileError& e) {
    return fail(std::string("cannot write ") + e.what());
  } catch (const std::exception& e) {
    return fail(std::string("cannot build the file: ") + e.what());
  }
  return true;
}

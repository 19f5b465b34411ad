#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uFileAccess.h"
#include "uUtf8.h"

/// A Windows-style ini file (settings, language and calibration files), kept in memory on SimpleIni.
///
/// Reading follows the Windows profile functions: sections and keys are looked up without
/// regard to (ASCII) case, the first occurrence of a key wins, blanks around section names,
/// keys and values are ignored, "key=" gives an empty text, and a value enclosed in a matching
/// pair of double or single quotes is given without them. Lines beginning with ";" or "#" are
/// comments. The file is read as UTF-8 with or without byte-order mark, or as UTF-16 LE/BE
/// with byte-order mark (converted to UTF-8); bytes that are not UTF-8 are kept as they are.
///
/// Writing changes the text in memory only; `UpdateFile` writes it back, keeping the other
/// sections, keys, the comments in front of them and after the last entry, the file's encoding
/// (UTF-8 with or without mark, UTF-16 LE/BE) and its line ends (CR LF or LF). A new file is
/// UTF-8 without mark with LF line ends. Sections of the same name are merged on writing; lines
/// that are neither comment, section nor key are dropped; a section line without "]" ends at
/// its line end. No operation throws for a missing, unreadable or unwritable file.
class TIniFile {
 public:
  /// The largest settings, language or calibration file read (1 MiB). The files the program
  /// writes and ships are a few kilobytes; a larger one is damaged or hostile and is not read,
  /// so that it cannot take the program's memory: reading costs up to eight times the file's
  /// size (8 MB for 1 MiB of short keys), without a bound 50 MB took 300 MB.
  static constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;

  /// The encoding a file was read in, kept when it is written back.
  using TEncoding = TTextEncoding;

  /// An empty ini file without a file name (`UpdateFile` fails).
  TIniFile();
  /// The ini file at path: read when it exists, otherwise empty; a file larger than
  /// kMaxFileBytes is not read (Loaded() is false, as for one that cannot be read).
  explicit TIniFile(std::string path);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;
  TIniFile(TIniFile&&) noexcept;
  TIniFile& operator=(TIniFile&&) noexcept;

  /// The path given at construction.
  const std::string& FileName() const { return FFileName; }
  /// True when the file existed and could be read at construction (or by `LoadFromBytes`).
  bool Loaded() const { return FLoaded; }
  /// The encoding the file was read in (Utf8 for a new file).
  TEncoding Encoding() const { return FEncoding; }

  /// Replaces the contents with the bytes of an ini file (any of the encodings above).
  bool LoadFromBytes(std::string_view bytes);
  /// The file's bytes as `UpdateFile` would write them.
  std::string SaveToBytes() const;

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  /// The value as a signed 32-bit integer (decimal, or hexadecimal as "$1F" or "0x1F");
  /// a missing key or a text that does not read wholly as such a number gives def.
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  /// ReadInteger's number, or nothing for a missing key or a text that is not such a number.
  std::optional<int> ReadIntegerIf(std::string_view section, std::string_view key) const;
  /// The value as a number written with decimalSeparator (digits, optional sign, optional
  /// fraction, optional exponent); anything else, including the other separator, gives def.
  double ReadFloat(std::string_view section, std::string_view key, double def, char decimalSeparator = '.') const;
  /// "1"/"0"-style truth value (Windows ReadBool): a non-zero integer is true.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  /// Sets the value of key in section (both created when missing; an existing key keeps its
  /// spelling and place). Line breaks in value are written as blanks.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  /// Writes the shortest text (at most 15 significant digits) with decimalSeparator.
  void WriteFloat(std::string_view section, std::string_view key, double value, char decimalSeparator = '.');
  void WriteBool(std::string_view section, std::string_view key, bool value);

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  /// Names of the sections in file order.
  std::vector<std::string> ReadSections() const;
  /// Keys of section in file order (each key once, first spelling).
  std::vector<std::string> ReadSection(std::string_view section) const;
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);

  /// Writes the contents to FileName() with SaveFileAtomic (a unique temporary file, flushed and
  /// renamed; permissions and a symbolic link kept). The folder is not created. Returns false and
  /// sets *error (when given) on failure; the file is replaced only by a completely written copy.
  /// access `TFileAccess::OwnerOnly` makes the file 0600 (a file holding a password hash).
  bool UpdateFile(std::string* error = nullptr, TFileAccess access = TFileAccess::Default) const;

  /// Number text as `WriteFloat` writes it.
  static std::string FloatToText(double value, char decimalSeparator = '.');
  /// Number of a text as `ReadFloat` reads it; false when the text is not such a number.
  static bool TextToFloat(std::string_view text, char decimalSeparator, double& value);
  /// Integer of a text as `ReadInteger` reads it; false when the text is not such a number.
  static bool TextToInt(std::string_view text, int& value);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  std::string FFileName;
  bool FLoaded = false;
  TEncoding FEncoding = TEncoding::Utf8;
  bool FCrLf = false;
  std::string FTrailer;  // comment lines after the last entry, which SimpleIni drops
};

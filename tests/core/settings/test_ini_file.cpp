#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "../base/AsUser.h"
#include "uIniFile.h"
#include "uPubShareInfo.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
  fs::path Path;
  TempDir() {
    Path = fs::temp_directory_path() /
           ("lgr47_ini_" + std::to_string(::getpid()) + "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::remove_all(Path);
    fs::create_directories(Path);
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(Path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(Path, ec);
  }
};

void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Utf16(const std::u16string& s, bool be) {
  std::string out = be ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
  for (char16_t c : s) {
    if (be) {
      out += char(c >> 8);
      out += char(c & 0xFF);
    } else {
      out += char(c & 0xFF);
      out += char(c >> 8);
    }
  }
  return out;
}

}  // namespace

TEST(IniFile, MissingFileReadsAsEmpty) {
  TempDir d;
  TIniFile ini((d.Path / "none.ini").string());
  EXPECT_FALSE(ini.Loaded());
  EXPECT_EQ(ini.ReadString("sys", "LangCode", "x"), "x");
  EXPECT_EQ(ini.ReadInteger("sys", "LangCode", 2052), 2052);
  EXPECT_FALSE(ini.SectionExists("sys"));
  EXPECT_FALSE(ini.ValueExists("sys", "LangCode"));
}

TEST(IniFile, CaseBlanksEmptyAndFirstOccurrence) {
  TIniFile ini;
  ASSERT_TRUE(
      ini.LoadFromBytes("; head\n[ SyS ]\n  LangCode  =  1033  \nEmpty=\nlangcode=1028\n"
                        "Quoted=\"  a b \"\n[other]\nk=v\n[SYS]\nLate=1\n"));
  EXPECT_TRUE(ini.SectionExists("sys"));
  EXPECT_TRUE(ini.SectionExists("OTHER"));
  EXPECT_EQ(ini.ReadInteger("SYS", "langcode", 0), 1033);
  EXPECT_EQ(ini.ReadString("sys", "LANGCODE", ""), "1033");
  EXPECT_TRUE(ini.ValueExists("sys", "empty"));
  EXPECT_EQ(ini.ReadString("sys", "Empty", "def"), "");
  EXPECT_EQ(ini.ReadString("sys", "Quoted", ""), "  a b ");
  EXPECT_EQ(ini.ReadString("sys", "Late", ""), "1");
  EXPECT_EQ(ini.ReadString("Other", "K", ""), "v");
  EXPECT_EQ(ini.ReadString("nosection", "k", "d"), "d");
}

TEST(IniFile, IntegersThatDoNotReadTakeTheDefault) {
  TIniFile ini;
  ini.LoadFromBytes("[s]\na=12\nb=abc\nc=\nd=12x\ne= -7 \nf=$1F\ng=99999999999\nh=1.5\n");
  EXPECT_EQ(ini.ReadInteger("s", "a", 5), 12);
  EXPECT_EQ(ini.ReadInteger("s", "b", 5), 5);
  EXPECT_EQ(ini.ReadInteger("s", "c", 5), 5);
  EXPECT_EQ(ini.ReadInteger("s", "d", 5), 5);
  EXPECT_EQ(ini.ReadInteger("s", "e", 5), -7);
  EXPECT_EQ(ini.ReadInteger("s", "f", 5), 31);
  EXPECT_EQ(ini.ReadInteger("s", "g", 5), 5);
  EXPECT_EQ(ini.ReadInteger("s", "h", 5), 5);
}

TEST(IniFile, FloatsFollowTheDecimalSeparator) {
  TIniFile ini;
  ini.LoadFromBytes("[s]\ndot=1.5\ncomma=1,5\nint=3\nexp=2.5E2\nbad=1.2.3\nnan=nan\n");
  EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "dot", 9, '.'), 1.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "dot", 9, ','), 9);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "comma", 9, ','), 1.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "comma", 9, '.'), 9);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "int", 9, ','), 3);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "exp", 9, '.'), 250);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "bad", 9, '.'), 9);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "nan", 9, '.'), 9);
  ini.WriteFloat("s", "w", 0.1, ',');
  EXPECT_EQ(ini.ReadString("s", "w", ""), "0,1");
  EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "w", 9, ','), 0.1);
  ini.WriteFloat("s", "w", -12.25, '.');
  EXPECT_EQ(ini.ReadString("s", "w", ""), "-12.25");
}

TEST(IniFile, WritingKeepsTheRestOfTheFile) {
  TempDir d;
  const fs::path p = d.Path / "a.ini";
  WriteBytes(p,
             "; file comment\n\n[sys]\n; about lang\nLangCode=2052\nOther=keep me\n\n"
             "; second\n[para]\nmaxt=5\n");
  {
    TIniFile ini(p.string());
    ASSERT_TRUE(ini.Loaded());
    ini.WriteInteger("SYS", "langcode", 1033);
    ini.WriteString("sys", "New", "n");
    ini.WriteString("added", "k", "line\nbreak");
    std::string err;
    ASSERT_TRUE(ini.UpdateFile(&err)) << err;
  }
  const std::string text = ReadBytes(p);
  EXPECT_NE(text.find("; file comment"), std::string::npos);
  EXPECT_NE(text.find("; about lang\nLangCode=1033"), std::string::npos) << text;
  EXPECT_NE(text.find("Other=keep me"), std::string::npos);
  EXPECT_NE(text.find("; second\n[para]"), std::string::npos) << text;
  EXPECT_NE(text.find("maxt=5"), std::string::npos);
  EXPECT_EQ(text.find("[SYS]"), std::string::npos);
  TIniFile again(p.string());
  EXPECT_EQ(again.ReadInteger("sys", "LangCode", 0), 1033);
  EXPECT_EQ(again.ReadString("sys", "new", ""), "n");
  EXPECT_EQ(again.ReadString("added", "k", ""), "line break");
  EXPECT_EQ(again.ReadString("para", "maxt", ""), "5");
}

TEST(IniFile, DuplicateKeyWrittenOnceWithTheNewValue) {
  TIniFile ini;
  ini.LoadFromBytes("[s]\nk=1\nk=2\n");
  EXPECT_EQ(ini.ReadString("s", "k", ""), "1");
  ini.WriteString("s", "K", "3");
  EXPECT_EQ(ini.ReadString("s", "k", ""), "3");
  EXPECT_EQ(ini.SaveToBytes(), "[s]\nk=3\n");
}

TEST(IniFile, Utf8WithAndWithoutMark) {
  TIniFile a, b;
  a.LoadFromBytes("\xEF\xBB\xBF[sys]\nT=\xE4\xB8\xAD\xE6\x96\x87\n");
  b.LoadFromBytes("[sys]\nT=\xE4\xB8\xAD\xE6\x96\x87\n");
  EXPECT_EQ(a.ReadString("sys", "T", ""), "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_EQ(b.ReadString("sys", "T", ""), "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_EQ(a.Encoding(), TIniFile::TEncoding::Utf8Bom);
  EXPECT_EQ(a.SaveToBytes().substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(b.SaveToBytes().substr(0, 1), "[");
}

// A file read without a mark whose text begins with the bytes of one (once its NULs are dropped, or
// in a key of foreign bytes) is written so that it reads back in the same encoding, same values.
TEST(IniFile, TextBeginningLikeAMarkReadsBackTheSame) {
  for (const std::string& start :
       {std::string("\xFE\0\xFF", 3), std::string("\xFF\0\xFE\xEF\xBB\0\xBF", 7), std::string("junk\n\xFF\xFE")}) {
    TIniFile ini;
    ASSERT_TRUE(ini.LoadFromBytes(start + "k=1\n[sys]\nLangCode=2052\n"));
    EXPECT_EQ(ini.Encoding(), TIniFile::TEncoding::Utf8);
    TIniFile back;
    ASSERT_TRUE(back.LoadFromBytes(ini.SaveToBytes()));
    EXPECT_EQ(back.Encoding(), TIniFile::TEncoding::Utf8);
    EXPECT_EQ(back.ReadInteger("sys", "LangCode", 0), 2052);
    EXPECT_EQ(back.ReadSections(), ini.ReadSections());
    EXPECT_EQ(back.ReadSection(""), ini.ReadSection(""));
    EXPECT_EQ(back.SaveToBytes(), ini.SaveToBytes());
  }
}

// Behind the file's own UTF-8 mark, a key whose name begins with the mark's bytes (its line first
// once a blank line above it is dropped) keeps its name when the file is written and read again.
TEST(IniFile, KeyBeginningLikeAMarkBehindTheFilesMarkKeepsItsName) {
  // UTF-8 with mark, and UTF-16 BE whose text begins with a U+FEFF after a blank line.
  const std::string utf16 = std::string(
      "\xFE\xFF\0\t\0\r\xFE\xFF\0k\0=\0"
      "2\0\n",
      16);
  for (const std::string& file : {std::string("\xEF\xBB\xBF\t\r\xEF\xBB\xBFkey=2\n[sys]\nLangCode=2052\n"), utf16}) {
    TIniFile ini;
    ASSERT_TRUE(ini.LoadFromBytes(file));
    ASSERT_EQ(ini.ReadSection("").size(), 1u);
    TIniFile back;
    ASSERT_TRUE(back.LoadFromBytes(ini.SaveToBytes()));
    EXPECT_EQ(back.Encoding(), ini.Encoding());
    EXPECT_EQ(back.ReadSection(""), ini.ReadSection(""));
    EXPECT_EQ(back.SaveToBytes(), ini.SaveToBytes());
  }
}

TEST(IniFile, Utf16LittleAndBigEndianWithMark) {
  TempDir d;
  const std::u16string text = u"[Sys]\r\nCaption = \u4E2D\u6587 \U0001F600\r\nLangCode=1028\r\n";
  for (bool be : {false, true}) {
    const fs::path p = d.Path / (be ? "be.ini" : "le.ini");
    WriteBytes(p, Utf16(text, be));
    TIniFile ini(p.string());
    ASSERT_TRUE(ini.Loaded());
    EXPECT_EQ(ini.Encoding(), be ? TIniFile::TEncoding::Utf16BE : TIniFile::TEncoding::Utf16LE);
    EXPECT_EQ(ini.ReadString("sys", "caption", ""), "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80");
    EXPECT_EQ(ini.ReadInteger("sys", "langcode", 0), 1028);
    ini.WriteInteger("sys", "LangCode", 1033);
    ASSERT_TRUE(ini.UpdateFile());
    const std::string bytes = ReadBytes(p);
    EXPECT_EQ(bytes.substr(0, 2), be ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2));
    TIniFile again(p.string());
    EXPECT_EQ(again.ReadInteger("sys", "langcode", 0), 1033);
    EXPECT_EQ(again.ReadString("sys", "caption", ""), "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80");
    EXPECT_NE(Utf16(u"\r\n", be).substr(2), "");
    EXPECT_NE(bytes.find(Utf16(u"\r\n", be).substr(2)), std::string::npos);  // CR LF kept
  }
}

// A settings file past TIniFile::kMaxFileBytes is not read, and the settings are not saved over it
// (a file that could not be read is never replaced).
TEST(IniFile, FileLargerThanTheBoundIsNotRead) {
  TempDir d;
  fs::create_directories(d.Path / "SystemIni");
  const fs::path sys = d.Path / "SystemIni" / "sys.ini";
  std::ofstream(sys, std::ios::binary) << "[sys]\nLangCode=1028\n;" << std::string(TIniFile::kMaxFileBytes, 'x');
  TIniFile ini(sys.string());
  EXPECT_FALSE(ini.Loaded());
  EXPECT_EQ(ini.ReadInteger("sys", "LangCode", 0), 0);
  TPubShareInfo share((d.Path / "LGR47ABC").string());
  EXPECT_EQ(share.LangCode, TPubShareInfo::DefaultLangCode);
  std::string error;
  EXPECT_FALSE(share.Save(&error));
  EXPECT_GT(fs::file_size(sys), TIniFile::kMaxFileBytes);
}

TEST(IniFile, SaveFailureIsReportedNotThrown) {
  TempDir d;
  TIniFile ini((d.Path / "missing-folder" / "sys.ini").string());
  ini.WriteInteger("sys", "LangCode", 2052);
  std::string err;
  EXPECT_FALSE(ini.UpdateFile(&err));
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(fs::exists(d.Path / "missing-folder"));
  TIniFile noName;
  EXPECT_FALSE(noName.UpdateFile(&err));
}

TEST(IniFile, SavingKeepsALinkAndThePermissionsAndNeverUsesAFixedTemporaryName) {
  // mfr.ini and sys.ini are written this way: the settings may live elsewhere behind a link of
  // the user's own, and a file only its owner may read must not become readable by others.
  TempDir d;
  const fs::path real = d.Path / "real" / "sys.ini";
  fs::create_directories(real.parent_path());
  WriteBytes(real, "[sys]\nLangCode=2052\n");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("real/sys.ini", d.Path / "sys.ini");
  // A name another writer might pick for its temporary copy, here a link to an unrelated file.
  WriteBytes(d.Path / "other", "keep");
  fs::create_symlink("other", d.Path / "sys.ini.tmp~");
  for (const fs::path& p :
       {d.Path, real.parent_path(), real, d.Path / "sys.ini", d.Path / "other", d.Path / "sys.ini.tmp~"})
    GiveTo(p, OrdinaryUser());

  const int saved = AsOrdinaryUser([&] {
    TIniFile ini((d.Path / "sys.ini").string());
    if (!ini.Loaded()) return 1;
    ini.WriteInteger("sys", "LangCode", 1033);
    return ini.UpdateFile() ? 0 : 2;
  });
  ASSERT_EQ(0, saved);
  EXPECT_TRUE(fs::is_symlink(d.Path / "sys.ini"));
  EXPECT_EQ("[sys]\nLangCode=1033\n", ReadBytes(real));
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(real).permissions());
  EXPECT_EQ("keep", ReadBytes(d.Path / "other"));
  EXPECT_TRUE(fs::is_symlink(d.Path / "sys.ini.tmp~"));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(real.parent_path()), fs::directory_iterator()));
}

TEST(IniFile, AFileBehindALinkOthersControlIsNotWritten) {
  // A planted link (here into a folder others may write, or any link when root runs the
  // program) would let the settings replace a file the user never chose: refused, and the
  // message names the file and the reason.
  TempDir d;
  const fs::path real = d.Path / "shared" / "victim";
  fs::create_directories(real.parent_path());
  WriteBytes(real, "precious");
  fs::permissions(real.parent_path(), fs::perms::all);
  fs::create_symlink("shared/victim", d.Path / "mfr.ini");
  for (const fs::path& p : {d.Path, real.parent_path(), real, d.Path / "mfr.ini"}) GiveTo(p, OrdinaryUser());
  const std::string path = (d.Path / "mfr.ini").string();

  const auto save = [&] {
    TIniFile ini(path);
    ini.WriteString("mfr", "PasswordHash", "x");
    std::string err;
    if (ini.UpdateFile(&err, TFileAccess::OwnerOnly)) return 0;
    return err.find(path) != std::string::npos && err.find("may be written by others") != std::string::npos ? 1 : 2;
  };
  EXPECT_EQ(1, AsOrdinaryUser(save));
  EXPECT_EQ("precious", ReadBytes(real));
  if (::geteuid() == 0) {
    fs::permissions(real.parent_path(), fs::perms::owner_all);
    TIniFile ini(path);
    ini.WriteString("mfr", "PasswordHash", "x");
    std::string err;
    EXPECT_FALSE(ini.UpdateFile(&err));
    EXPECT_NE(std::string::npos, err.find("root")) << err;
    EXPECT_EQ("precious", ReadBytes(real));
  }
}

TEST(IniFile, SavesAtOnceDoNotCollide) {
  TempDir d;
  const std::string path = (d.Path / "sys.ini").string();
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&, t] {
      TIniFile ini(path);
      ini.WriteInteger("sys", "Writer", t);
      for (int i = 0; i < 25; ++i)
        if (!ini.UpdateFile()) ++failures;
    });
  for (auto& w : writers) w.join();
  EXPECT_EQ(0, failures.load());
  EXPECT_NE(-1, TIniFile(path).ReadInteger("sys", "Writer", -1));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(d.Path), fs::directory_iterator()));
}

TEST(IniFile, SectionsAndKeysInFileOrder) {
  TIniFile ini;
  ini.LoadFromBytes("[b]\nz=1\ny=2\nZ=3\n[a]\nx=1\n");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(ini.ReadSection("B"), (std::vector<std::string>{"z", "y"}));
  ini.DeleteKey("b", "Y");
  EXPECT_FALSE(ini.ValueExists("b", "y"));
  ini.EraseSection("A");
  EXPECT_FALSE(ini.SectionExists("a"));
}

// A key whose name begins or ends with a control character that is no blank (a damaged file) is
// read under the name it is listed by.
TEST(IniFile, EveryListedKeyReadsUnderItsListedName) {
  TIniFile ini;
  ini.LoadFromBytes("[sys]\r\fkey\v=1\r\x14x=2\n");
  const std::vector<std::string> keys = ini.ReadSection("sys");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(ini.ReadString("sys", keys[0], "missing"), "1");
  EXPECT_EQ(ini.ReadString("sys", keys[1], "missing"), "2");
  EXPECT_EQ(ini.ReadString("sys", "key", "missing"), "missing");
}

// A section line without its "]" behind a mark that NULs hid is closed on its own line like any
// other, so the key below it stays a key of that section.
TEST(IniFile, UnclosedSectionAfterAHiddenMarkEndsAtItsLine) {
  TIniFile ini;
  ini.LoadFromBytes(std::string("\0\0\xEF\xBB\xBF[087\r\re=x\n", 15));
  EXPECT_EQ(ini.ReadString("087", "e", "missing"), "x");
  TIniFile back;
  back.LoadFromBytes(ini.SaveToBytes());
  EXPECT_EQ(back.ReadString("087", "e", "missing"), "x");
}

TEST(IniFile, CommentsAfterTheLastEntryAreKept) {
  TIniFile ini;
  ini.LoadFromBytes("; head\n\n[a]\nk=1\n; between\nj=2\n\n; tail 1\n\n# tail 2\n");
  ini.WriteString("a", "k", "3");
  ini.WriteString("a", "n", "4");
  const std::string text = ini.SaveToBytes();
  EXPECT_NE(text.find("; head"), std::string::npos) << text;
  EXPECT_NE(text.find("; between\nj=2"), std::string::npos) << text;
  EXPECT_NE(text.find("; tail 1\n\n# tail 2\n"), std::string::npos) << text;
  TIniFile again;
  again.LoadFromBytes(text);
  EXPECT_EQ(again.SaveToBytes(), text);  // stable: nothing added or lost on a second round

  // A file of comments only keeps every one of them, indented or after a blank line, and a
  // second round gives the same text.
  for (const char* only : {"; a\n\n; b\n", " ;a\n \n ;b\n", "\n;a\n\n;b\n", ";a\n ;b\n\n;c\n"}) {
    SCOPED_TRACE(only);
    TIniFile onlyComments;
    onlyComments.LoadFromBytes(only);
    const std::string c = onlyComments.SaveToBytes();
    std::string compact = c;
    std::erase(compact, ' ');
    EXPECT_NE(compact.find(";a\n"), std::string::npos) << c;
    EXPECT_NE(compact.find(";b\n"), std::string::npos) << c;
    TIniFile round;
    round.LoadFromBytes(c);
    EXPECT_EQ(round.SaveToBytes(), c);
  }
}

TEST(IniFile, RandomBytesLoadSaveAndReloadTheSameValues) {
  // (No FF/FE bytes: at the start of a file they would read as a UTF-16 mark.)
  const std::string alphabet = "[]=;#\n\r \t\"'abcK0\xE4\xB8\xAD";
  unsigned state = 777;
  auto next = [&]() { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const unsigned len = next() % 80;
    for (unsigned i = 0; i < len; ++i) bytes += alphabet[next() % alphabet.size()];
    TIniFile ini;
    ini.LoadFromBytes(bytes);
    ini.WriteString("sys", "LangCode", "1033");
    TIniFile again;
    ASSERT_TRUE(again.LoadFromBytes(ini.SaveToBytes())) << bytes;
    EXPECT_EQ(again.ReadString("sys", "LangCode", ""), "1033") << bytes;
    for (const auto& s : ini.ReadSections())
      for (const auto& k : ini.ReadSection(s))
        EXPECT_EQ(again.ReadString(s, k, "<none>"), ini.ReadString(s, k, "<none>")) << bytes;
  }
}

// The folder rule: portable or installed, and where settings, shipped files and data go.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "ProgDir.h"
#include "uAppFolders.h"
#include "uMfrPassword.h"
#include "uPubShareInfo.h"

namespace fs = std::filesystem;

namespace {

// Sets up bin/SystemIni for a case: missing, writable, or present but reported as not writable.
enum class TSysIni { Absent, Writable, ReadOnly };

// A program folder Root/bin with or without SystemIni and Root/share/lgr47, and a home folder.
struct TTree {
  ProgDir D{"folders"};
  std::string Bin() const { return (D.Root / "bin").string(); }
  std::string Exe() const { return Bin() + "/lgr47abc"; }
  std::string Home() const { return (D.Root / "home").string(); }
  std::string Share() const { return (D.Root / "share" / "lgr47").string(); }

  // Root/bin and Root/home are always made. A SysIni setting other than Absent adds
  // bin/SystemIni/lang, and share adds share/lgr47/lang.
  TTree(TSysIni sysIni, bool share) {
    fs::create_directories(Bin());
    fs::create_directories(Home());
    if (sysIni != TSysIni::Absent) fs::create_directories(Bin() + "/SystemIni/lang");
    if (share) fs::create_directories(Share() + "/lang");
  }
  // Env supplies only the home folder and a writability check. XdgConfigHome and DocumentsDir stay
  // unset unless a test sets them.
  TFolderEnv Env(TSysIni sysIni) const {
    TFolderEnv env;
    env.Home = Home();
    const std::string readOnly = Bin() + "/SystemIni";
    // Root may write any folder, so the read-only case is told to the rule.
    env.Writable = [sysIni, readOnly](const std::string& dir) {
      // Only bin/SystemIni can be reported read-only; every other folder is checked for real.
      return !(sysIni == TSysIni::ReadOnly && dir == readOnly) && FolderWritable(dir);
    };
    return env;
  }
};

}  // namespace

TEST(AppFolders, LayoutRule) {
  struct Case {
    const char* Name;
    TSysIni SysIni;
    bool Share;
    const char* XdgConfig;  // nullptr: unset; else relative to the tree's root unless absolute-looking
    TLayoutKind Kind;
    const char* Settings;  // relative to the root
    const char* Shipped;   // relative to the root; "" for none
    const char* Help;      // relative to the root
  };
  // A writable SystemIni always makes a portable layout. A read-only one makes it installed, with
  // shipped language files and help in bin. Without SystemIni, a share folder makes it installed;
  // without either, it is a fresh portable folder. An installed layout keeps settings in
  // XDG_CONFIG_HOME/lgr47 when that path is absolute, else in home/.config/lgr47.
  const Case cases[] = {
      {"portable, writable SystemIni", TSysIni::Writable, false, nullptr, TLayoutKind::Portable, "bin/SystemIni", "",
       "bin/Help/"},
      {"portable wins over a share folder", TSysIni::Writable, true, "cfg", TLayoutKind::Portable, "bin/SystemIni", "",
       "bin/Help/"},
      {"read-only SystemIni, XDG unset", TSysIni::ReadOnly, false, nullptr, TLayoutKind::Installed,
       "home/.config/lgr47", "bin/SystemIni/lang", "bin/Help/"},
      {"read-only SystemIni, XDG set", TSysIni::ReadOnly, true, "cfg", TLayoutKind::Installed, "cfg/lgr47",
       "bin/SystemIni/lang", "bin/Help/"},
      {"installed, XDG unset", TSysIni::Absent, true, nullptr, TLayoutKind::Installed, "home/.config/lgr47",
       "share/lgr47/lang", "share/lgr47/Help/"},
      {"installed, XDG set", TSysIni::Absent, true, "cfg", TLayoutKind::Installed, "cfg/lgr47", "share/lgr47/lang",
       "share/lgr47/Help/"},
      {"installed, XDG relative is ignored", TSysIni::Absent, true, "relative", TLayoutKind::Installed,
       "home/.config/lgr47", "share/lgr47/lang", "share/lgr47/Help/"},
      {"no SystemIni and no share: a fresh program folder", TSysIni::Absent, false, "cfg", TLayoutKind::Portable,
       "bin/SystemIni", "", "bin/Help/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TTree t(c.SysIni, c.Share);
    TFolderEnv env = t.Env(c.SysIni);
    if (c.XdgConfig != nullptr)
      env.XdgConfigHome = std::string(c.XdgConfig) == "relative" ? "relative/cfg" : (t.D.Root / c.XdgConfig).string();
    // ExeDir is the executable's folder with a trailing slash.
    const TAppFolders f = AppFoldersFor(t.Exe(), env);
    const std::string root = t.D.Root.string() + "/";
    EXPECT_EQ(f.Kind, c.Kind);
    EXPECT_EQ(f.ExeDir, t.Bin() + "/");
    EXPECT_EQ(f.SettingsDir, root + c.Settings);
    EXPECT_EQ(f.SysIniFile(), root + c.Settings + "/sys.ini");
    EXPECT_EQ(f.ParaFile(), root + c.Settings + "/lang/para.ini");
    // A portable layout has no shipped language folder, so ShippedLangDir and ParaDefaultsFile are
    // both empty.
    EXPECT_EQ(f.ShippedLangDir, *c.Shipped ? root + c.Shipped : "");
    EXPECT_EQ(f.ParaDefaultsFile(), *c.Shipped ? root + c.Shipped + "/para.ini" : "");
    EXPECT_EQ(f.HelpDir, root + c.Help);
    // PrivateSettingsDir is true for exactly the installed cases.
    EXPECT_EQ(f.PrivateSettingsDir(), c.Kind == TLayoutKind::Installed);
  }
}

TEST(AppFolders, DataFolders) {
  struct Case {
    const char* Name;
    TSysIni SysIni;
    bool DataBesideProgram;  // bin/data exists
    const char* Documents;   // TFolderEnv::DocumentsDir relative to the root ("" none)
    bool HomeDocuments;      // home/Documents exists
    const char* Data;        // expected, relative to the root
    const char* Export;
  };
  // Portable data goes to bin/data if it exists, else home, and exports go beside the program.
  // Installed data goes to the user-dirs documents folder if it exists, else home/Documents if it
  // exists, else home. Exports then follow data.
  const Case cases[] = {
      {"portable with data/", TSysIni::Writable, true, "", true, "bin/data", "bin"},
      {"portable without data/", TSysIni::Writable, false, "", true, "home", "bin"},
      {"installed, user-dirs documents", TSysIni::Absent, true, "home/Dokumente", true, "home/Dokumente",
       "home/Dokumente"},
      {"installed, user-dirs folder missing", TSysIni::Absent, false, "home/gone", true, "home/Documents",
       "home/Documents"},
      {"installed, home/Documents", TSysIni::Absent, false, "", true, "home/Documents", "home/Documents"},
      {"installed, home only", TSysIni::Absent, false, "", false, "home", "home"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TTree t(c.SysIni, true);
    const std::string root = t.D.Root.string() + "/";
    if (c.DataBesideProgram) fs::create_directories(t.Bin() + "/data");
    if (c.HomeDocuments) fs::create_directories(t.Home() + "/Documents");
    TFolderEnv env = t.Env(c.SysIni);
    if (*c.Documents) {
      env.DocumentsDir = root + c.Documents;
      // home/gone is left uncreated to show that a user-dirs folder which does not exist is passed
      // over.
      if (std::string(c.Documents) != "home/gone") fs::create_directories(env.DocumentsDir);
    }
    const TAppFolders f = AppFoldersFor(t.Exe(), env);
    EXPECT_EQ(f.DataDir, root + c.Data);
    EXPECT_EQ(f.ExportDir, root + c.Export);
  }
}

TEST(AppFolders, LanguageFilesFromTheUserFirstThenShipped) {
  const TTree t(TSysIni::Absent, true);
  TFolderEnv env = t.Env(TSysIni::Absent);
  env.XdgConfigHome = (t.D.Root / "cfg").string();
  const TAppFolders f = AppFoldersFor(t.Exe(), env);
  const std::string own = f.SettingsDir + "/lang/1033.ini";
  const std::string shipped = t.Share() + "/lang/1033.ini";
  // LangFile prefers the user's file, then the shipped one. When neither exists, it returns the
  // user's path.
  EXPECT_EQ(f.LangFile(1033), own);  // neither: the user's path, which reads as empty
  t.D.Write(shipped, "[sys]\n");
  EXPECT_EQ(f.LangFile(1033), shipped);
  t.D.Write(own, "[sys]\n");
  EXPECT_EQ(f.LangFile(1033), own);
  // Language 2052 has a file in neither place.
  EXPECT_EQ(f.LangFile(2052), f.SettingsDir + "/lang/2052.ini");
}

TEST(AppFolders, SettingsOfAnInstalledProgramLandInTheUsersFolder) {
  const TTree t(TSysIni::Absent, true);
  TFolderEnv env = t.Env(TSysIni::Absent);
  env.XdgConfigHome = (t.D.Root / "cfg").string();
  t.D.Write(t.Share() + "/lang/1033.ini", "[sys]\nSoftCaption=Shipped\n");
  // TPubShareInfo resolves its folders by the same rule as AppFoldersFor.
  TPubShareInfo share(t.Exe(), env);
  EXPECT_EQ(share.SettingsDir, env.XdgConfigHome + "/lgr47");
  EXPECT_EQ(share.HelpDir, t.Share() + "/Help/");
  EXPECT_EQ(share.LangFile(1033), t.Share() + "/lang/1033.ini");
  EXPECT_FALSE(fs::exists(share.SettingsDir));  // created on the first save only
  std::string error;
  ASSERT_TRUE(share.Save(&error)) << error;
  EXPECT_TRUE(fs::is_regular_file(share.SettingsDir + "/sys.ini"));
  // The settings folder is created with owner-only access, 0700.
  EXPECT_EQ(fs::status(share.SettingsDir).permissions() & fs::perms::all, fs::perms::owner_all);
  // Saving settings for an installed program never writes into the program folder.
  EXPECT_FALSE(fs::exists(t.Bin() + "/SystemIni"));
}

TEST(AppFolders, ManufacturerPasswordFileIsTheOwnersOnly) {
  ProgDir d("mfr");
  const mode_t old = ::umask(0);  // the widest umask: the file must still be 0600
  TMfrPassword mfr((d.Root / "SystemIni").string());
  std::string error;
  const bool changed = mfr.Change("secret", &error);
  ::umask(old);
  ASSERT_TRUE(changed) << error;
  EXPECT_EQ(fs::status(mfr.FileName()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(mfr.FileName(), fs::perms::all);  // an older file readable by everyone
  // Rewriting an existing file must reset its mode to 0600.
  ASSERT_TRUE(mfr.Change("other", &error)) << error;
  EXPECT_EQ(fs::status(mfr.FileName()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // Check accepts the upper-case form of a password that was set in lower case.
  EXPECT_TRUE(mfr.Check("OTHER"));
}

TEST(AppFolders, DocumentsFolderOfUserDirs) {
  struct Case {
    const char* Text;
    const char* Expected;
  };
  // Only double-quoted values count, either $HOME/ followed by a path or an absolute path. A bare
  // $HOME, or an unquoted, command-like or relative value, gives an empty result. Comments,
  // leading spaces and CRLF endings are tolerated, a trailing slash is dropped, and the last entry
  // wins.
  const Case cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", "/home/u/Documents"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\r\n  XDG_DOCUMENTS_DIR=\"$HOME/文档\"\r\n", "/home/u/文档"},
      {"XDG_DOCUMENTS_DIR=\"/data/docs/\"\n", "/data/docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", ""},
      {"XDG_DOCUMENTS_DIR=$HOME/Documents\n", ""},
      {"XDG_DOCUMENTS_DIR=\"$(rm -rf /)\"\n", ""},
      {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", ""},
      {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", "/home/u/b"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DocumentsDirOfUserDirs(c.Text, "/home/u"), c.Expected) << c.Text;
}

TEST(AppFolders, WritableFolderCheck) {
  ProgDir d("writable");
  EXPECT_TRUE(FolderWritable(d.Root.string()));
  EXPECT_FALSE(FolderWritable((d.Root / "absent").string()));
  d.Write("file", "x");
  EXPECT_FALSE(FolderWritable((d.Root / "file").string()));
  // The root user passes any permission check, so the read-only part runs only for other users.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes read-only folders";
  fs::create_directories(d.Root / "ro");
  fs::permissions(d.Root / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(FolderWritable((d.Root / "ro").string()));
  // This gives the owner write access back before the folder is removed.
  fs::permissions(d.Root / "ro", fs::perms::owner_all);
}

TEST(AppFolders, ReportNamesEveryFolder) {
  const TTree t(TSysIni::Absent, true);
  TFolderEnv env = t.Env(TSysIni::Absent);
  const TAppFolders f = AppFoldersFor(t.Exe(), env);
  const auto lines = FolderReport(f);
  // A name missing from the report yields "(none)", which fails every comparison below.
  auto value = [&](const std::string& name) {
    for (const auto& [n, v] : lines)
      if (n == name) return v;
    return std::string("(none)");
  };
  EXPECT_EQ(value("layout"), "installed");
  EXPECT_EQ(value("programs"), t.Bin());
  EXPECT_EQ(value("settings"), f.SettingsDir);
  EXPECT_EQ(value("shipped language files"), t.Share() + "/lang");
  // Report paths carry no trailing slash, unlike HelpDir.
  EXPECT_EQ(value("manual"), t.Share() + "/Help");
  EXPECT_EQ(value("history files"), f.DataDir);
  EXPECT_EQ(value("exports"), f.ExportDir);
}

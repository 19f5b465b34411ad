#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "../settings/ProgDir.h"
#include "AsUser.h"
#include "uFileAccess.h"

namespace fs = std::filesystem;

namespace {

class FileAccess : public ::testing::Test {
 protected:
  void TearDown() override { fs::permissions(FDir.Root, fs::perms::owner_all); }
  std::string Path(const std::string& name) const { return (FDir.Root / name).string(); }
  std::string Content(const std::string& name) const { return FDir.Read(name); }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(FDir.Root)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  static fs::perms Mode(const std::string& path) { return fs::status(path).permissions(); }
  ProgDir FDir{"access"};
};

// What a call on a named pipe raises, provided it returns within a few seconds. A call that
// blocks on the pipe is released by opening the pipe's other end, so the test fails instead of hanging.
template <class F>
std::string ErrorOnPipe(const std::string& pipe, F call) {
  auto result = std::async(std::launch::async, [&]() -> std::string {
    try {
      call();
    } catch (const EFileError& e) {
      return e.what();
    }
    return "no error";
  });
  if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    return "blocked, then: " + result.get();
  }
  return result.get();
}

TEST_F(FileAccess, SavesAndReplacesOnlyWhenAsked) {
  const std::string p = Path("out.csv");
  SaveFileAtomic(p, "first", TSaveMode::KeepExisting);
  EXPECT_EQ("first", Content("out.csv"));

  EXPECT_THROW(SaveFileAtomic(p, "second", TSaveMode::KeepExisting), EFileExists);
  EXPECT_EQ("first", Content("out.csv"));

  SaveFileAtomic(p, "third", TSaveMode::Replace);
  EXPECT_EQ("third", Content("out.csv"));
  EXPECT_EQ(std::vector<std::string>{"out.csv"}, Names());  // no temporary file left behind
}

TEST_F(FileAccess, FailedSaveLeavesNothingBehind) {
  EXPECT_THROW(SaveFileAtomic(Path("missing/x.txt"), "data", TSaveMode::Replace), EFileError);
  // A folder of the target's name is never replaced.
  fs::create_directory(FDir.Root / "taken");
  EXPECT_THROW(SaveFileAtomic(Path("taken"), "data", TSaveMode::Replace), EFileError);
  EXPECT_EQ(std::vector<std::string>{"taken"}, Names());
  // A write that fails after the temporary file was made: the temporary file must go.
  EXPECT_THROW(SaveFileAtomicFd(Path("full.txt"), TSaveMode::Replace, [](int) { return ENOSPC; }), EFileError);
  EXPECT_THROW(
      SaveFileAtomicFd(Path("stop.txt"), TSaveMode::KeepExisting, [](int) -> int { throw std::runtime_error("stop"); }),
      std::runtime_error);
  EXPECT_EQ(std::vector<std::string>{"taken"}, Names());
  if (::geteuid() != 0) {  // root ignores folder permissions
    fs::permissions(FDir.Root, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(SaveFileAtomic(Path("x.txt"), "data", TSaveMode::Replace), EFileError);
    fs::permissions(FDir.Root, fs::perms::owner_all);
    EXPECT_EQ(std::vector<std::string>{"taken"}, Names());
  }
}

TEST_F(FileAccess, ReadsWholeFilesAndRefusesWhatIsNotAFile) {
  SaveFileAtomic(Path("a.bin"), std::string("\0\1\2", 3), TSaveMode::KeepExisting);
  EXPECT_EQ((std::vector<uint8_t>{0, 1, 2}), ReadFileBytes(Path("a.bin")));
  EXPECT_THROW(ReadFileBytes(Path("none.bin")), EFileError);
  EXPECT_THROW(ReadFileBytes(FDir.Root.string()), EFileError);
  EXPECT_THROW(ReadFileBytes("/dev/zero"), EFileError);
}

TEST_F(FileAccess, NamedPipeIsRefusedAtOnce) {
  const std::string pipe = Path("f.log");
  ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
  EXPECT_EQ(pipe + ": not a regular file", ErrorOnPipe(pipe, [&] { ::close(OpenFileForReading(pipe)); }));
  EXPECT_EQ(pipe + ": not a regular file", ErrorOnPipe(pipe, [&] { ReadFileBytes(pipe); }));
  // A regular file opened the same way reads normally (the descriptor blocks again).
  SaveFileAtomic(Path("a.log"), "bytes", TSaveMode::KeepExisting);
  const int fd = OpenFileForReading(Path("a.log"));
  EXPECT_EQ(0, ::fcntl(fd, F_GETFL) & O_NONBLOCK);
  ::close(fd);
}

TEST_F(FileAccess, ReplacingKeepsPermissionsAndWritesThroughLinks) {
  FDir.Write("real/settings.ini", "old");
  const std::string real = Path("real/settings.ini");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("real/settings.ini", FDir.Root / "link.ini");
  fs::create_symlink("link.ini", FDir.Root / "link2.ini");

  SaveFileAtomic(Path("link2.ini"), "new", TSaveMode::Replace);
  EXPECT_TRUE(fs::is_symlink(FDir.Root / "link.ini"));
  EXPECT_TRUE(fs::is_symlink(FDir.Root / "link2.ini"));
  EXPECT_EQ("new", Content("real/settings.ini"));
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, Mode(real));
  EXPECT_EQ(std::vector<std::string>{"settings.ini"}, [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(FDir.Root / "real")) names.push_back(e.path().filename().string());
    return names;
  }());

  // A link that names no file yet: the file is made where it points.
  fs::create_symlink("real/later.ini", FDir.Root / "dangling.ini");
  SaveFileAtomic(Path("dangling.ini"), "made", TSaveMode::Replace);
  EXPECT_TRUE(fs::is_symlink(FDir.Root / "dangling.ini"));
  EXPECT_EQ("made", Content("real/later.ini"));

  // Keeping existing files keeps links too, even one that names nothing.
  fs::create_symlink("real/nothing.log", FDir.Root / "taken.log");
  EXPECT_THROW(SaveFileAtomic(Path("taken.log"), "x", TSaveMode::KeepExisting), EFileExists);
  EXPECT_FALSE(fs::exists(FDir.Root / "real/nothing.log"));

  fs::create_symlink("loop.ini", FDir.Root / "loop.ini");
  EXPECT_THROW(SaveFileAtomic(Path("loop.ini"), "x", TSaveMode::Replace), EFileError);
}

TEST_F(FileAccess, SavesAtOnceNeverShareATemporaryFile) {
  const std::string p = Path("shared.ini");
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      const std::string text(1000, static_cast<char>('a' + t));
      for (int i = 0; i < 25; ++i) {
        try {
          SaveFileAtomic(p, text, TSaveMode::Replace);
        } catch (const EFileError&) {
          ++failures;
        }
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(0, failures.load());
  const std::string text = Content("shared.ini");
  ASSERT_EQ(1000u, text.size());
  EXPECT_EQ(std::string::npos, text.find_first_not_of(text[0]));  // one writer's bytes, never a mix
  EXPECT_EQ(std::vector<std::string>{"shared.ini"}, Names());
}

// Starts a save of name in a child process that stops in the middle of writing its content, and
// returns the child's process id once the temporary file holds part of the content.
pid_t StartStuckSave(const std::string& path) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    try {
      SaveFileAtomicFd(path, TSaveMode::KeepExisting, [&](int fd) {
        if (::write(fd, "half", 4) != 4 || ::write(ready[1], "x", 1) != 1) ::_exit(2);
        for (;;) ::pause();
        return 0;
      });
    } catch (...) {
    }
    ::_exit(1);  // never back into the test program
  }
  ::close(ready[1]);
  char c = 0;
  const bool started = pid > 0 && ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  return started ? pid : -1;
}

void Kill(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// A save killed before its end (SIGKILL) leaves its temporary file; the next save into that folder
// removes it. The temporary file of a save still at work stays, and so does one whose writer this
// process cannot see but that is locked, and every file whose name only looks like one.
TEST_F(FileAccess, NextSaveRemovesTheTemporaryFileOfAKilledSave) {
  const pid_t killed = StartStuckSave(Path("killed.log"));
  ASSERT_GT(killed, 0);
  const std::vector<std::string> left = Names();
  ASSERT_EQ(1u, left.size());
  const std::string stale = left[0];
  EXPECT_TRUE(stale.starts_with(".killed.log.")) << stale;
  Kill(killed);

  const pid_t running = StartStuckSave(Path("running.log"));
  ASSERT_GT(running, 0);
  std::vector<std::string> kept;
  for (const std::string& n : Names())
    if (n != stale) kept.push_back(n);
  // The file of a writer in another process namespace: its process id means nothing here, its lock does.
  const std::string locked = ".other.log." + std::to_string(killed) + "-00000000deadbeef.tmp";
  FDir.Write(locked, "x");
  const int lockFd = ::open(Path(locked).c_str(), O_RDONLY);
  ASSERT_EQ(0, ::flock(lockFd, LOCK_EX));
  kept.push_back(locked);
  for (const char* lookAlike : {".notes.tmp", ".x.log.1-0123.tmp", "x.log.1-0123456789abcdef.tmp",
                                ".x.log.abc-0123456789abcdef.tmp", ".x.log.1-0123456789abcdeg.tmp"}) {
    FDir.Write(lookAlike, "mine");
    kept.push_back(lookAlike);
  }

  SaveFileAtomic(Path("next.csv"), "data", TSaveMode::KeepExisting);
  kept.push_back("next.csv");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, Names());
  ::close(lockFd);
  Kill(running);
}

// A settings file behind a link is written there only when nobody but its owner could have made
// the link or can change the file: every link, the file and its folder are the user's, and
// neither file nor folder is writable by others. Root never writes through a link.
TEST_F(FileAccess, SettingsAreWrittenThroughALinkOnlyWhenTheUserAloneControlsIt) {
  const uid_t me = OrdinaryUser();
  struct Case {
    const char* Name;
    bool NeedsRoot;  // makes files of another user
    std::function<void(const fs::path& root)> Change;
    const char* Reason;  // part of the refusal; empty: written through the link
  };
  const std::vector<Case> cases = {
      {"own link, file and folder", false, [](const fs::path&) {}, ""},
      {"folder writable by others", false, [](const fs::path& r) { fs::permissions(r / "real", fs::perms::all); },
       "may be written by others"},
      {"file writable by its group", false,
       [](const fs::path& r) {
         fs::permissions(r / "real/settings.ini", fs::perms::group_write, fs::perm_options::add);
       },
       "may be written by others"},
      {"file of another user", true, [](const fs::path& r) { GiveTo(r / "real/settings.ini", OtherUser()); },
       "belongs to user"},
      {"folder of another user", true, [](const fs::path& r) { GiveTo(r / "real", OtherUser()); }, "belongs to user"},
      {"link planted by another user", true, [](const fs::path& r) { GiveTo(r / "link.ini", OtherUser()); },
       "belongs to user"},
      {"second link of the chain planted by another user", true,
       [](const fs::path& r) {
         fs::remove(r / "link.ini");
         fs::create_symlink("hop.ini", r / "link.ini");
         fs::create_symlink("real/settings.ini", r / "hop.ini");
         GiveTo(r / "link.ini", OrdinaryUser());
         GiveTo(r / "hop.ini", OtherUser());
       },
       "the link"},
      {"link to a file not made yet", false,
       [](const fs::path& r) {
         fs::remove(r / "link.ini");
         fs::create_symlink("real/new.ini", r / "link.ini");
         GiveTo(r / "link.ini", OrdinaryUser());
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.NeedsRoot && ::geteuid() != 0) continue;  // only root can make another user's files
    ProgDir dir("links");
    const fs::path r = dir.Root;
    dir.Write("real/settings.ini", "old");
    fs::create_symlink("real/settings.ini", r / "link.ini");
    for (const fs::path& p : {r, r / "real", r / "real/settings.ini", r / "link.ini"}) GiveTo(p, me);
    c.Change(r);
    const std::string link = (r / "link.ini").string();
    const std::string target =
        fs::read_symlink(r / "link.ini").filename() == "new.ini" ? "real/new.ini" : "real/settings.ini";
    const std::string reason = UnsafeLinkReason(link, me);
    if (*c.Reason == 0) {
      EXPECT_EQ("", reason);
    } else {
      EXPECT_NE(std::string::npos, reason.find(c.Reason)) << reason;
    }
    // The save itself, by that user.
    const int written = AsOrdinaryUser([&] {
      try {
        SaveFileAtomic(link, "new", TSaveMode::ReplaceSafeLinks);
        return 0;
      } catch (const EFileError& e) {
        return std::string(e.what()).find(link) != std::string::npos ? 1 : 2;
      }
    });
    EXPECT_EQ(*c.Reason == 0 ? 0 : 1, written);
    EXPECT_TRUE(fs::is_symlink(r / "link.ini"));
    EXPECT_EQ(*c.Reason == 0 ? "new" : (target == "real/new.ini" ? "" : "old"), dir.Read(target));
  }

  // Root: never through a link, even his own.
  ProgDir dir("rootlink");
  dir.Write("real/settings.ini", "old");
  fs::create_symlink("real/settings.ini", dir.Root / "link.ini");
  const std::string link = (dir.Root / "link.ini").string();
  EXPECT_NE(std::string::npos, UnsafeLinkReason(link, 0).find("root"));
  if (::geteuid() == 0) {
    try {
      SaveFileAtomic(link, "new", TSaveMode::ReplaceSafeLinks);
      ADD_FAILURE() << "written through a link as root";
    } catch (const EFileError& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(link)) << e.what();
    }
    EXPECT_EQ("old", dir.Read("real/settings.ini"));
  }
  // A plain file is replaced as ever, by root too.
  SaveFileAtomic((dir.Root / "plain.ini").string(), "x", TSaveMode::ReplaceSafeLinks);
  SaveFileAtomic((dir.Root / "plain.ini").string(), "y", TSaveMode::ReplaceSafeLinks);
  EXPECT_EQ("y", dir.Read("plain.ini"));
}

// The temporary file's name carries the target's name and some 28 bytes more: a target whose
// name is as long as the file system allows must still be written.
TEST_F(FileAccess, SavesUnderTheLongestNameTheFileSystemTakes) {
  std::string accented(125, 'x');  // two-byte characters across the cut of the temporary name
  while (accented.size() + 2 <= 255) accented += "\xC3\xA9";
  for (const std::string& n : {std::string(255, 'a'), std::string(250, 'b') + ".csv", accented}) {
    SCOPED_TRACE(n.size());
    for (TSaveMode mode : {TSaveMode::KeepExisting, TSaveMode::Replace}) {
      ASSERT_NO_THROW(SaveFileAtomic(Path(n), "data", mode));
      EXPECT_EQ("data", Content(n));
    }
    fs::remove(Path(n));
    EXPECT_TRUE(Names().empty());
  }
}

}  // namespace

// The audit trail's chain: it holds as written, and a line removed, edited or put in breaks it at
// that line; a log that cannot be written says so.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>

#include "uAuditIndex.h"
#include "uAuditLog.h"
#include "uSealLedger.h"

namespace {

namespace fs = std::filesystem;

struct AuditTest : ::testing::Test {
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("audit_test_" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    Path = TAuditLog::FileIn(Dir.string());
  }
  void TearDown() override {
    fs::permissions(Dir, fs::perms::owner_all);
    fs::remove_all(Dir);
  }
  void WriteThree() {
    const TAuditLog log(Path, "test 1.0");
    for (const char* action : {"write-parameters", "set-clock", "save"}) {
      TAuditEntry e;
      e.Action = action;
      e.Serial = "47000001";
      e.Model = 2;
      e.Changes = {{"interval", "300", "60"}};
      e.Result = "ok";
      std::string error;
      ASSERT_TRUE(log.Append(e, &error)) << error;
    }
  }
  std::vector<std::string> Lines() {
    std::ifstream f(Path);
    std::vector<std::string> out;
    for (std::string l; std::getline(f, l);) out.push_back(l);
    return out;
  }
  void Rewrite(const std::vector<std::string>& lines) {
    std::ofstream f(Path, std::ios::trunc);
    for (const auto& l : lines) f << l << "\n";
  }
  // Appends n lines of action, the head signed by signer when given.
  void Append(std::size_t n, const char* action, const std::optional<TAuditSigner>& signer) {
    const TAuditLog log(Path, "test");
    if (signer) log.SetSigner(*signer);
    for (std::size_t i = 0; i < n; ++i) {
      TAuditEntry e;
      e.Action = action;
      std::string error;
      ASSERT_TRUE(log.Append(e, &error)) << error;
    }
  }
  // Keeps the first n lines of the log.
  void KeepLines(std::size_t n) {
    auto lines = Lines();
    lines.resize(n);
    Rewrite(lines);
  }
  fs::path Dir;
  std::string Path;
};

TEST_F(AuditTest, ChainHoldsAndLinesReadBack) {
  WriteThree();
  const TAuditCheck c = VerifyAuditLog(Path);
  EXPECT_EQ(c.Lines, 3u);
  EXPECT_FALSE(c.BrokenAt) << c.Why;
  const auto lines = ReadAuditLog(Path);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].Entry.Action, "set-clock");
  EXPECT_EQ(lines[1].Entry.Serial, "47000001");
  ASSERT_EQ(lines[1].Entry.Changes.size(), 1u);
  EXPECT_EQ(lines[1].Entry.Changes[0].New, "60");
  EXPECT_EQ(lines[1].Program, "test 1.0");
  EXPECT_EQ(lines[1].Time.size(), 20u);  // yyyy-MM-ddTHH:mm:ssZ
  EXPECT_EQ(fs::status(Path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(VerifyAuditLog((Dir / "none.jsonl").string()).BrokenAt);
}

TEST_F(AuditTest, TamperingBreaksTheChainAtThatLine) {
  struct TCase {
    const char* Name;
    std::function<void(std::vector<std::string>&)> Change;
    std::size_t BrokenAt;
  };
  const TCase cases[] = {
      {"second line removed", [](auto& l) { l.erase(l.begin() + 1); }, 2},
      {"second line edited",
       [](auto& l) {
         const auto at = l[1].find("\"ok\"");
         l[1].replace(at, 4, "\"no\"");
       },
       2},
      {"a line put in", [](auto& l) { l.insert(l.begin() + 1, l[0]); }, 2},
      {"not JSON", [](auto& l) { l[2] = "garbage"; }, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove(Path);
    WriteThree();
    auto lines = Lines();
    c.Change(lines);
    Rewrite(lines);
    const TAuditCheck check = VerifyAuditLog(Path);
    ASSERT_TRUE(check.BrokenAt);
    EXPECT_EQ(*check.BrokenAt, c.BrokenAt) << check.Why;
  }
}

// A log that cannot be opened for writing (here a folder stands in its place, which stops root
// as well as anyone).
TEST_F(AuditTest, UnwritableLogSaysWhy) {
  fs::create_directories(Path);
  TAuditEntry e;
  e.Action = "set-clock";
  std::string error;
  EXPECT_FALSE(TAuditLog(Path, "test").Append(e, &error));
  EXPECT_NE(error.find("audit.jsonl"), std::string::npos) << error;
}

// A named pipe in the log's place is refused at once, for writing as for reading: nothing waits
// for a reader that never comes.
TEST_F(AuditTest, APipeInPlaceOfTheLogIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo(Path.c_str(), 0600), 0);
  TAuditEntry e;
  e.Action = "export";
  std::string error;
  EXPECT_FALSE(TAuditLog(Path, "test").Append(e, &error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_THROW(ReadAuditLog(Path), std::exception);
}

// The folder the log makes for itself is its owner's alone.
TEST_F(AuditTest, TheFolderItMakesIsPrivate) {
  const fs::path folder = Dir / "new" / "settings";
  TAuditEntry e;
  e.Action = "save";
  std::string error;
  ASSERT_TRUE(TAuditLog(TAuditLog::FileIn(folder.string()), "test").Append(e, &error)) << error;
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(Dir / "new").permissions() & fs::perms::all, fs::perms::owner_all);
}

// A line's time is never earlier than the clock read before it was written, even at the turn of a
// second (a trip's lines are picked by comparing them with the download's moment). The lines are
// written while a second turns, where a coarser clock would still show the one before.
TEST_F(AuditTest, LineTimeNeverPrecedesTheClockReadBeforeIt) {
  const TAuditLog log(Path, "test");
  TAuditEntry e;
  e.Action = "download";
  auto utcNow = [] {
    std::timespec ts{};
    std::timespec_get(&ts, TIME_UTC);
    return ts;
  };
  auto text = [](std::time_t t) {
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(buf);
  };
  // Up to the last 20 ms of a second, then lines until 20 ms into the next.
  while (utcNow().tv_nsec < 980'000'000) {
  }
  const std::time_t turn = utcNow().tv_sec + 1;
  std::vector<std::string> before;
  for (std::timespec now = utcNow(); now.tv_sec < turn || (now.tv_sec == turn && now.tv_nsec < 20'000'000);
       now = utcNow()) {
    before.push_back(text(now.tv_sec));
    ASSERT_TRUE(log.Append(e, nullptr));
  }
  const std::vector<TAuditLine> lines = ReadAuditLog(Path);
  ASSERT_EQ(lines.size(), before.size());
  for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_GE(lines[i].Time, before[i]) << "line " << i + 1;
}

}  // namespace

namespace {

TAuditSigner NewSigner() {
  if (sodium_init() < 0) return {};
  TAuditSigner s;
  crypto_sign_keypair(s.Public.data(), s.Secret.data());
  return s;
}

std::string Hex(const std::array<uint8_t, 32>& bytes) {
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, bytes.data(), bytes.size());
  return hex;
}

}  // namespace

// The trail's signed head: the end cut, the trail emptied or deleted, lines changed and chained
// anew by a writer without the key (the chain alone holds then), a head of another key.
TEST_F(AuditTest, TheSignedHeadAnchorsTheTrailsEnd) {
  const TAuditSigner signer = NewSigner();
  const auto write = [&](std::size_t n, const char* action, bool signed_) {
    Append(n, action, signed_ ? std::optional<TAuditSigner>(signer) : std::nullopt);
  };
  const auto keep = [&](std::size_t n) { KeepLines(n); };
  struct TCase {
    const char* Name;
    std::size_t Written;
    std::function<void()> Tamper;
    std::optional<std::size_t> BrokenAt;
    const char* Why;
  };
  const TCase cases[] = {
      {"as written", 3, [] {}, std::nullopt, ""},
      {"the last line cut", 3, [&] { keep(2); }, 3, "its end was cut"},
      {"emptied", 3, [&] { keep(0); }, 1, "gone or empty"},
      {"deleted", 3, [&] { fs::remove(Path); }, 1, "gone or empty"},
      {"line 2 changed and chained anew", 3,
       [&] {
         keep(1);
         write(2, "forged", false);
       },
       1, "differs from its head between line 1 and line 3"},
      {"line 150 of 250 changed and chained anew", 250,
       [&] {
         keep(149);
         write(101, "forged", false);
       },
       101, "between line 101 and line 200"},
      {"lines appended by a writer without the key", 3, [&] { write(2, "later", false); }, std::nullopt, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove(Path);
    fs::remove(AuditHeadFileOf(Path));
    write(c.Written, "save", true);
    c.Tamper();
    const TAuditCheck check = VerifyAuditLog(Path, Hex(signer.Public));
    EXPECT_EQ(check.BrokenAt, c.BrokenAt) << check.Why;
    EXPECT_NE(check.Why.find(c.Why), std::string::npos) << check.Why;
  }
  // Lines written before there was a key are counted into the first head; cut, they are found.
  fs::remove(Path);
  fs::remove(AuditHeadFileOf(Path));
  write(2, "download", false);
  write(1, "key-created", true);
  ASSERT_TRUE(CurrentAuditHead(Path));
  EXPECT_EQ(CurrentAuditHead(Path)->Lines, 3u);
  keep(2);
  EXPECT_NE(VerifyAuditLog(Path).Why.find("its end was cut"), std::string::npos);
  // A head that is not this installation's is refused.
  fs::remove(Path);
  fs::remove(AuditHeadFileOf(Path));
  write(2, "save", true);
  const TAuditCheck other = VerifyAuditLog(Path, Hex(NewSigner().Public));
  ASSERT_TRUE(other.BrokenAt);
  EXPECT_NE(other.Why.find("another key"), std::string::npos) << other.Why;
  // A head edited by hand no longer holds its signature.
  std::string head;
  {
    std::ifstream f(AuditHeadFileOf(Path));
    head.assign(std::istreambuf_iterator<char>(f), {});
  }
  head.replace(head.find("\"lines\": 2"), 10, "\"lines\": 1");
  std::ofstream(AuditHeadFileOf(Path), std::ios::trunc) << head;
  EXPECT_TRUE(VerifyAuditLog(Path).BrokenAt);
}

// A file sealed after line 3 keeps the trail's head of that moment: with the signed head file
// deleted too, a trail cut below it, or made anew from before it without the key, no longer holds.
TEST_F(AuditTest, HeadsSealedIntoFilesMustStillBeReached) {
  const TAuditSigner signer = NewSigner();
  const auto write = [&](std::size_t n, const char* action, bool signed_) {
    Append(n, action, signed_ ? std::optional<TAuditSigner>(signer) : std::nullopt);
  };
  const auto keep = [&](std::size_t n) {
    KeepLines(n);
    fs::remove(AuditHeadFileOf(Path));
  };
  struct TCase {
    const char* Name;
    std::function<void()> Tamper;
    std::optional<std::size_t> BrokenAt;
    const char* Why;
  };
  const TCase cases[] = {
      {"as written", [] {}, std::nullopt, ""},
      {"cut to 2 lines, head deleted", [&] { keep(2); }, 3, "trip.log was sealed when it had 3 lines"},
      {"lines from 2 on forged, head deleted",
       [&] {
         keep(1);
         write(4, "forged", false);
       },
       3, "line 3 differs from the one trip.log was sealed after"},
      {"lines after the mark forged",
       [&] {
         keep(3);
         write(2, "forged", false);
       },
       std::nullopt, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove(Path);
    fs::remove(AuditHeadFileOf(Path));
    write(3, "save", true);
    const std::optional<TAuditHeadNow> head = CurrentAuditHead(Path);
    ASSERT_TRUE(head);
    ASSERT_EQ(head->Lines, 3u);
    write(2, "save", true);
    c.Tamper();
    const TAuditCheck check = VerifyAuditLog(Path, Hex(signer.Public), {{"trip.log", head->Lines, head->LastHash}});
    EXPECT_EQ(check.BrokenAt, c.BrokenAt) << check.Why;
    EXPECT_NE(check.Why.find(c.Why), std::string::npos) << check.Why;
  }
  EXPECT_FALSE(CurrentAuditHead((Dir / "none.jsonl").string()));
}

// The ledger of sealed files is a signed chain of its own beside the trail, and finds records by
// the digest of their bytes.
TEST_F(AuditTest, TheLedgerFindsSealedRecordsByTheirBytes) {
  const TAuditLog trail(Path, "test");
  trail.SetSigner(NewSigner());
  const std::string a(64, 'a'), b(64, 'b');
  ASSERT_TRUE(RecordSealedFile(trail, {{}, "/data/one.log", "47000001", a, std::string(64, '1')}));
  ASSERT_TRUE(RecordSealedFile(trail, {{}, "/data/two.log", "47000002", b, std::string(64, '2')}));
  const std::string ledger = SealLedgerFileOf(Path);
  EXPECT_EQ(fs::path(ledger).filename(), "sealed.jsonl");
  EXPECT_TRUE(fs::exists(Dir / "sealed.head"));
  EXPECT_FALSE(fs::exists(Path));  // the trail itself is not written
  EXPECT_FALSE(VerifyAuditLog(ledger).BrokenAt);
  const std::optional<TLedgerEntry> two = FindSealedRecords(ledger, b);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->File, "/data/two.log");
  EXPECT_EQ(two->Serial, "47000002");
  EXPECT_EQ(two->SealDigest, std::string(64, '2'));
  EXPECT_EQ(two->Time.size(), 20u);
  EXPECT_FALSE(FindSealedRecords(ledger, std::string(64, 'c')));
  EXPECT_FALSE(FindSealedRecords(ledger, ""));
  EXPECT_FALSE(FindSealedRecords((Dir / "none.jsonl").string(), a));
  // A digest that only appears as another line's seal digest is not a record it knows.
  EXPECT_FALSE(FindSealedRecords(ledger, std::string(64, '1')));
}

// A report reads only its logger's lines from the trail, piece by piece: the same lines, with
// their numbers, as reading the whole log and picking them; a line longer than a piece too; a
// pipe in the log's place is refused.
// A logger's lines come from the trail's index by logger when it holds, and from the trail itself
// whenever it does not: whatever was done to the index or the trail, the lines read are the
// trail's own, as reading it whole gives them.
TEST_F(AuditTest, TheIndexNeverHidesOrMakesUpALine) {
  const auto append = [&](int n, const std::string& serial) {
    const TAuditLog log(Path, "test");
    for (int i = 0; i < n; ++i) {
      TAuditEntry e;
      e.Action = "set-clock";
      e.Serial = serial;
      std::string error;
      ASSERT_TRUE(log.Append(e, &error)) << error;
    }
  };
  const auto expectTrailsOwn = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const std::string serial : {"47000001", "47000002", "../x"}) {
      std::vector<std::string> expected, got;
      for (const TAuditLine& l : ReadAuditLog(Path))
        if (l.Entry.Serial == serial) expected.push_back(std::to_string(l.Number) + l.Text);
      for (const TAuditLine& l : ReadAuditLinesOfLogger(Path, serial)) got.push_back(std::to_string(l.Number) + l.Text);
      EXPECT_EQ(got, expected) << serial;
    }
  };
  const fs::path index = Dir / "audit.index";
  append(3, "47000001");
  append(2, "");
  append(2, "47000002");
  append(1, "../x");
  EXPECT_TRUE(fs::exists(index / "covered"));
  EXPECT_TRUE(fs::exists(index / "3437303030303031"));  // the serial's bytes in hex
  expectTrailsOwn("as written");

  // Lines another program wrote without the index: read after what the index covers, and taken
  // into the index by the next append.
  std::string text;
  {
    std::ifstream f(Path);
    text.assign(std::istreambuf_iterator<char>(f), {});
  }
  const std::string first = text.substr(0, text.find('\n') + 1);
  std::ofstream(Path, std::ios::app) << first << first;
  expectTrailsOwn("lines after the index");
  append(1, "47000001");
  expectTrailsOwn("caught up");

  // The trail cut, or made anew longer than it was: the index no longer holds.
  Rewrite({Lines()[0], Lines()[1]});
  expectTrailsOwn("cut");
  std::vector<std::string> other(40, Lines()[0]);
  Rewrite(other);
  expectTrailsOwn("replaced");
  // An entry pointing elsewhere.
  append(2, "47000002");
  std::ofstream(index / "3437303030303032", std::ios::app) << "1 1\n";
  expectTrailsOwn("an entry edited");
  fs::remove_all(index);
  expectTrailsOwn("no index");
  append(1, "47000002");
  expectTrailsOwn("index made anew");
  EXPECT_TRUE(fs::exists(index / "3437303030303032"));
  EXPECT_EQ(CheckAuditIndex(Path), "");

  // Another file of the same length put in the trail's place: its index is not the trail's.
  append(3, "47000001");
  const std::vector<std::string> kept = Lines();
  fs::remove(Path);
  Rewrite(kept);  // a new file, the same bytes
  std::vector<std::string> shifted = kept;
  std::swap(shifted[0], shifted[1]);
  Rewrite(shifted);
  expectTrailsOwn("another file in its place");
  EXPECT_EQ(CheckAuditIndex(Path), "");  // an index of another file is not used: nothing to hide

  // An entry taken out of the index would hide a line from a report: the trail's check finds it.
  fs::remove_all(index);
  append(3, "47000001");
  std::string entries;
  {
    std::ifstream f(index / "3437303030303031");
    entries.assign(std::istreambuf_iterator<char>(f), {});
  }
  std::ofstream(index / "3437303030303031", std::ios::trunc) << entries.substr(entries.find('\n') + 1);
  EXPECT_NE(CheckAuditIndex(Path).find("leaves out line "), std::string::npos) << CheckAuditIndex(Path);
  fs::remove(index / "3437303030303031");
  EXPECT_NE(CheckAuditIndex(Path).find("leaves out line "), std::string::npos);

  // An index folder that is a link elsewhere is neither used nor emptied.
  fs::remove_all(index);
  fs::create_directories(Dir / "elsewhere");
  std::ofstream(Dir / "elsewhere" / "keep") << "keep";
  fs::create_directory_symlink(Dir / "elsewhere", index);
  append(1, "47000001");
  expectTrailsOwn("index folder a link");
  EXPECT_TRUE(fs::exists(Dir / "elsewhere" / "keep"));
  EXPECT_FALSE(fs::exists(Dir / "elsewhere" / "covered"));
}

// A trail whose last line lost its end: the next line is written on a line of its own, never
// joined to the cut one, which stays where the chain breaks.
TEST_F(AuditTest, ALineIsNeverJoinedToACutOne) {
  WriteThree();
  auto lines = Lines();
  lines[2].resize(lines[2].size() / 2);
  {
    std::ofstream f(Path, std::ios::trunc);
    f << lines[0] << "\n" << lines[1] << "\n" << lines[2];  // no end after the cut line
  }
  TAuditEntry e;
  e.Action = "set-clock";
  e.Serial = "47000001";
  ASSERT_TRUE(TAuditLog(Path, "test").Append(e));
  const std::vector<TAuditLine> read = ReadAuditLog(Path);
  ASSERT_EQ(read.size(), 4u);
  EXPECT_EQ(read[2].Text, lines[2]);
  EXPECT_EQ(read[3].Entry.Action, "set-clock");
  EXPECT_EQ(VerifyAuditLog(Path).BrokenAt, std::optional<std::size_t>(3));
  EXPECT_EQ(ReadAuditLinesOfLogger(Path, "47000001").back().Number, 4u);
}

TEST_F(AuditTest, ALoggersLinesAreReadWithoutTheRest) {
  const TAuditLog log(Path, "test");
  const std::string huge(3u << 19, 'x');  // 1.5 MiB: longer than a piece of the reader
  for (int i = 0; i < 30; ++i) {
    TAuditEntry e;
    e.Action = i % 3 == 0 ? "download" : "set-clock";
    e.Serial = i % 2 == 0 ? "47000001" : "47000002";
    if (i == 10) e.Detail = huge;
    std::string error;
    ASSERT_TRUE(log.Append(e, &error)) << error;
  }
  std::vector<TAuditLine> expected;
  for (const TAuditLine& l : ReadAuditLog(Path))
    if (l.Entry.Serial == "47000001") expected.push_back(l);
  const std::vector<TAuditLine> got = ReadAuditLinesOfLogger(Path, "47000001");
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].Number, expected[i].Number);
    EXPECT_EQ(got[i].Text, expected[i].Text);
    EXPECT_EQ(got[i].Entry.Action, expected[i].Entry.Action);
  }
  EXPECT_EQ(got[5].Entry.Detail.size(), huge.size());  // line 11, the long one
  EXPECT_TRUE(ReadAuditLinesOfLogger(Path, "none").empty());
  fs::remove(Path);
  EXPECT_TRUE(ReadAuditLinesOfLogger(Path, "47000001").empty());
  ASSERT_EQ(::mkfifo(Path.c_str(), 0600), 0);
  EXPECT_THROW(ReadAuditLinesOfLogger(Path, "47000001"), std::exception);
}

/*
 * Covers the file-level history store on a fresh per-process directory under the system temp
 * folder. It round-trips a record set through SaveHistoryFile and LoadHistoryFile, refuses to
 * overwrite an existing file, and checks that foreign, short and damaged files are rejected. It
 * also checks that a failing writer given to SaveFileAtomicWith leaves no file in the directory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "uFileStore.h"
#include "uHistoryFile.h"
#include "uMemStream.h"

namespace fs = std::filesystem;

namespace {

class FileStore : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = fs::temp_directory_path() / ("lgr47_filestore_" + std::to_string(::getpid()));
    // Clears leftovers from an earlier run with the same process id, so Names() starts from an
    // empty directory.
    fs::remove_all(FDir);
    fs::create_directories(FDir);
  }
  void TearDown() override {
    // Restores the owner's rights first, because remove_all needs write access to the directory to
    // delete its entries.
    fs::permissions(FDir, fs::perms::owner_all);
    fs::remove_all(FDir);
  }
  std::string Path(const std::string& name) const { return (FDir / name).string(); }
  static std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(FDir)) out.push_back(e.path().filename().string());
    // Sorted, so comparisons do not depend on the order the directory yields its entries.
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path FDir;
};

TEST_F(FileStore, HistoryFileRoundTripKeepsExistingFiles) {
  TAnalyRec r;
  r.Values = {{45356.5, 23.4, 45.6, 1013.2, 11.0, 74.1}};
  r.Model = 2;
  r.Count = 1;
  r.DeviceName = "LAB1";
  r.FileName = "a.log";
  const std::string p = Path("a.log");
  SaveHistoryFile(p, r, 1033);
  // A second save to the same path must throw EFileExists; the load below shows the first file's
  // content survived.
  EXPECT_THROW(SaveHistoryFile(p, TAnalyRec{}, 1033), EFileExists);

  TAnalyRec back;
  ASSERT_TRUE(LoadHistoryFile(p, back, 1033));
  ASSERT_EQ(1u, back.Values.size());
  EXPECT_EQ(1013.2, back.Values[0].Pressure);
  EXPECT_EQ("LAB1", back.DeviceName);

  // The length is given explicitly because the text holds a NUL byte. A first byte of 2 is a
  // foreign layout, which the load reports as false rather than throwing.
  SaveFileAtomic(Path("foreign.log"), std::string("\x02\x09\x01\x00 and more", 13), TSaveMode::KeepExisting);
  EXPECT_FALSE(LoadHistoryFile(Path("foreign.log"), back, 1033));
  SaveFileAtomic(Path("short.log"), std::string("\x01\x09\x01\x00", 4), TSaveMode::KeepExisting);
  EXPECT_THROW(LoadHistoryFile(Path("short.log"), back, 1033), EStreamReadError);
  // The failed load left the record as the earlier successful load filled it.
  EXPECT_EQ("LAB1", back.DeviceName);
}

TEST_F(FileStore, WriterFailuresLeaveNothingBehind) {
  // A stream write error inside the writer surfaces as EFileError, while any other exception
  // passes through unchanged.
  EXPECT_THROW(SaveFileAtomicWith(Path("a.csv"), TSaveMode::Replace, [](TStream&) { throw EStreamWriteError(); }),
               EFileError);
  EXPECT_THROW(
      SaveFileAtomicWith(Path("b.csv"), TSaveMode::Replace, [](TStream&) { throw std::runtime_error("stop"); }),
      std::runtime_error);
  EXPECT_TRUE(Names().empty());
}

TEST_F(FileStore, DamagedHistoryFilesAreRefusedFromDisk) {
  TAnalyRec r;
  r.Values.resize(2);
  SaveHistoryFile(Path("ok.log"), r, 1033);
  std::string bytes = Content(Path("ok.log"));
  // An empty record set takes 196 bytes, and each of the 2 measurements takes 48.
  ASSERT_EQ(196u + 96u, bytes.size());
  const int32_t hostile = INT32_MAX;
  // Offset 140 holds the 32-bit measurement count.
  std::memcpy(bytes.data() + 140, &hostile, 4);
  SaveFileAtomic(Path("hostile.log"), bytes, TSaveMode::KeepExisting);
  TAnalyRec back;
  EXPECT_THROW(LoadHistoryFile(Path("hostile.log"), back, 1033), EStreamReadError);
  SaveFileAtomic(Path("cut.log"), Content(Path("ok.log")).substr(0, 250), TSaveMode::KeepExisting);
  EXPECT_THROW(LoadHistoryFile(Path("cut.log"), back, 1033), EStreamReadError);
  ASSERT_TRUE(LoadHistoryFile(Path("ok.log"), back, 1033));
  EXPECT_EQ(2u, back.Values.size());
}

}  // namespace

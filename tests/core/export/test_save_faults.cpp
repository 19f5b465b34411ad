// Every writer of the program's files into a full file system and into a folder that cannot be
// written: the save fails with the system's reason, leaves no temporary or partial file, and an
// existing file keeps its content.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "../base/SmallFs.h"
#include "uDateTime.h"
#include "uFileAccess.h"
#include "uGridExport.h"
#include "uHistoryFile.h"
#include "uIniFile.h"
#include "uLangIniObj.h"
#include "uRecordGrid.h"

namespace {

// A record set large enough that its file cannot fit the space a full file system has left.
TAnalyRec Records() {
  TAnalyRec rec;
  const double start = *EncodeDateTime({2024, 5, 6, 0, 0, 0, 0});
  for (int i = 0; i < 4000; ++i) rec.Values.push_back({start + i / 1440.0, 20.5, 45.0, 1013.2, 8.2, 68.9});
  rec.Count = static_cast<int32_t>(rec.Values.size());
  rec.Model = 2;
  rec.DeviceName = "LAB1";
  return rec;
}

// A save into path; it returns the failure's text, or "" when the save succeeded.
using TSave = std::function<std::string(const std::string& path)>;

std::string Thrown(const std::function<void()>& save) {
  try {
    save();
  } catch (const EFileError& e) {
    return e.what();
  }
  return "";
}

struct TWriter {
  const char* Name;
  const char* File;
  bool Replaces;  // whether it replaces an existing file (otherwise it refuses one)
  TSave Save;
};

const std::vector<TWriter>& Writers() {
  static const TAnalyRec rec = Records();
  static const TLangIniObj lang;  // every text empty: the header's words do not matter here
  static const std::vector<uint32_t> shown = [] {
    std::vector<uint32_t> all;
    for (uint32_t i = 0; i < rec.Values.size(); ++i) all.push_back(i);
    return all;
  }();
  static const std::vector<TWriter> writers = {
      {"history file", "set.log", false,
       [](const std::string& p) { return Thrown([&] { SaveHistoryFile(p, rec, 1033); }); }},
      {"CSV export", "set.csv", false,
       [](const std::string& p) {
         const TRecordGridTexts grid(rec.Values, shown, GridHeaderOf(lang, 1033));
         return Thrown([&] { ExportGrid(p, grid, TExportType::Csv, 1033, TSaveMode::KeepExisting); });
       }},
      {"text export", "set.txt", false,
       [](const std::string& p) {
         const TRecordGridTexts grid(rec.Values, shown, GridHeaderOf(lang, 1033));
         return Thrown([&] { ExportGrid(p, grid, TExportType::Text, 1033, TSaveMode::KeepExisting); });
       }},
      {"CSV export formatted on threads", "set.csv", false,
       [](const std::string& p) {
         // Blocks of 100 rows on two workers, which are still formatting when a chunk fails.
         const TRecordGridTexts grid(rec.Values, shown, GridHeaderOf(lang, 1033));
         return Thrown([&] {
           ExportGrid(p, grid, TExportType::Csv, 1033, TSaveMode::KeepExisting, 4096, TExportThreads{100, 2});
         });
       }},
      {"settings file", "sys.ini", true,
       [](const std::string& p) {
         TIniFile ini(p);
         ini.WriteString("sys", "Padding", std::string(300000, 'x'));
         std::string error;
         return ini.UpdateFile(&error) ? std::string() : error;
       }},
  };
  return writers;
}

class SaveFaults : public ::testing::TestWithParam<TTestFs::TKind> {};

TEST_P(SaveFaults, ReasonGivenNothingLeftExistingFileIntact) {
  const TTestFs::TKind kind = GetParam();
  for (const TWriter& w : Writers()) {
    SCOPED_TRACE(w.Name);
    TTestFs fs(kind);
    if (!fs.Ready()) GTEST_SKIP() << fs.Why();
    const std::string existing = "[sys]\nLangCode=1033\n";
    fs.Put(std::string("old_") + w.File, existing);
    if (w.Replaces) fs.Put(w.File, existing);
    ASSERT_TRUE(fs.Close());
    const std::vector<std::string> before = fs.Names();

    const std::string why = w.Save(fs / w.File);
    ASSERT_FALSE(why.empty()) << "the save reported success";
    const int err = kind == TTestFs::TKind::Full ? ENOSPC : (::geteuid() == 0 ? EROFS : EACCES);
    EXPECT_NE(why.find(std::strerror(err)), std::string::npos) << why;
    EXPECT_NE(why.find(fs / w.File), std::string::npos) << why;  // it names the file
    EXPECT_EQ(fs.Names(), before);                               // no temporary, no partial file
    if (w.Replaces) {
      std::ifstream in(fs / w.File, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), existing);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachFault, SaveFaults, ::testing::Values(TTestFs::TKind::Full, TTestFs::TKind::ReadOnly),
                         [](const auto& info) { return info.param == TTestFs::TKind::Full ? "Full" : "ReadOnly"; });

}  // namespace

#include "uHistoryFile.h"

#include <unistd.h>

#include "uFileStore.h"
#include "uFileStream.h"
#include "uQvDynamic.h"

// Both directions go straight between the file and the record's memory: the measurements are
// one block transfer, without a second copy of the file in memory.

bool LoadHistoryFile(const std::string& path, TAnalyRec& rec, int langCode) {
  const int fd = OpenFileForReading(path);
  TFileStream stream(fd);
  try {
    const bool ok = TQvDynamic::ReadRecord(stream, rec, kHistoryDataVersion, langCode);
    ::close(fd);
    return ok;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

void SaveHistoryFile(const std::string& path, const TAnalyRec& rec, int langCode) {
  SaveFileAtomicWith(path, TSaveMode::KeepExisting, [&](TStream& stream) {
    TQvDynamic::WriteRecord(stream, rec, kHistoryDataVersion, kHistoryFileOptions, true, langCode);
  });
}

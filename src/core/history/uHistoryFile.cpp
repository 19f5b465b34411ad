#include "uHistoryFile.h"

#include "uFileStore.h"
#include "uQvDynamic.h"

bool LoadHistoryFile(const std::string& path, TAnalyRec& rec, int langCode) {
  TMemoryStream stream(ReadFileBytes(path));
  return TQvDynamic::ReadRecord(stream, rec, kHistoryDataVersion, langCode);
}

void SaveHistoryFile(const std::string& path, const TAnalyRec& rec, int langCode) {
  TMemoryStream stream;
  TQvDynamic::WriteRecord(stream, rec, kHistoryDataVersion, kHistoryFileOptions, true, langCode);
  const auto& bytes = stream.Bytes();
  SaveFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                 TSaveMode::KeepExisting);
}

#include "uHistoryFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "uFileStore.h"
#include "uFileStream.h"
#include "uQvDynamic.h"
#include "uTripBlock.h"

// Both directions go straight between the file and the record's memory: the measurements are
// one block transfer, without a second copy of the file in memory.

EHistoryTooLarge::EHistoryTooLarge(const std::string& path, bool afterRecord)
    : EFileError(path + (afterRecord ? ": too large for a history file (more than " +
                                           std::to_string(kMaxBytesAfterRecord >> 20) + " MiB after its record)"
                                     : ": too large for a history file (more than " +
                                           std::to_string(kMaxRecordSetValues) + " records)")),
      FAfterRecord(afterRecord) {}

bool LoadHistoryFile(const std::string& path, TAnalyRec& rec, int langCode, THistoryFileExtra* extra,
                     TValuesArrival* arrival) {
  const int fd = OpenFileForReading(path);
  TFileStream stream(fd);
  try {
    // Refused before anything is read or allocated: the memory a file takes follows its size.
    const uint64_t largest = TQvDynamic::RecordSize(static_cast<std::size_t>(kMaxRecordSetValues), 0);
    if (stream.Size() > largest + kMaxBytesAfterRecord) throw EHistoryTooLarge(path);
    TAnalyRec read;
    TArrivalGuard guard(arrival);  // runs before read is freed
    bool ok = false;
    try {
      ok = TQvDynamic::ReadRecord(stream, read, kHistoryDataVersion, langCode, arrival);
    } catch (const EQvDynamicLimit&) {
      throw EHistoryTooLarge(path);
    }
    if (ok) {
      // What follows the record: the trip block, perhaps, and bytes nobody here knows; more than
      // the program's own block can take is refused before it is read.
      if (stream.Remaining() > kMaxBytesAfterRecord) throw EHistoryTooLarge(path, true);
      std::vector<uint8_t> after(static_cast<std::size_t>(stream.Remaining()));
      if (!after.empty()) stream.ReadBuffer(after.data(), after.size());
      const uint64_t recordEnd = stream.Position() - after.size();
      THistoryFileExtra found;
      found.Trip = ReadTripBlock(after);
      found.UnknownBytes = after.size() - found.Trip.Used;
      read.Trip = found.Trip.Info;
      // The seal is checked for callers that ask what the file holds besides its record.
      if (extra != nullptr && read.Trip && read.Trip->Seal) found.Seal = CheckSeal(read, stream, recordEnd);
      // A block that is there but cannot be read may have held a seal: the file is not "unsealed",
      // it is damaged, so a flipped byte can never lower tampering to a file that was never sealed.
      if (found.Trip.Status == TTripBlockStatus::Damaged || found.Trip.Status == TTripBlockStatus::Unknown) {
        found.Seal.State = TSealState::Damaged;
        found.Seal.Problem = found.Trip.Problem;
      }
      found.RecordBytes = recordEnd;
      if (extra != nullptr) *extra = std::move(found);
      guard.Keep();
      rec = std::move(read);  // the measurements' block moves with its vector
    }
    ::close(fd);
    return ok;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

std::optional<TTripInfo> SaveHistoryFile(const std::string& path, const TAnalyRec& rec, int langCode,
                                         const TSealKey* key, TSaveMode mode, std::optional<TTrailHead> trailHead) {
  std::optional<TTripInfo> trip = rec.Trip;
  if (key != nullptr) trip = SealedTrip(rec, langCode, *key, std::move(trailHead));
  SaveFileAtomicWith(path, mode, [&](TStream& stream) {
    TQvDynamic::WriteRecord(stream, rec, kHistoryDataVersion, kHistoryFileOptions, true, langCode);
    if (trip) {
      const std::string block = TripBlockBytes(*trip);
      stream.WriteBuffer(block.data(), block.size());
    }
  });
  return trip;
}

std::string HistoryTooLargeText(const std::string& name, int langCode, bool afterRecord) {
  if (afterRecord) {
    const std::string mib = std::to_string(kMaxBytesAfterRecord >> 20);
    switch (langCode) {
      case 1028:
        return name + ": 文檔過大,不是歷史文檔(記錄之後多於 " + mib + " MiB)";
      case 2052:
        return name + ": 文件过大,不是历史文件(记录之后多于 " + mib + " MiB)";
      default:
        return name + ": the file is too large for a history file (more than " + mib + " MiB after its record)";
    }
  }
  const std::string limit = std::to_string(kMaxRecordSetValues);
  switch (langCode) {
    case 1028:
      return name + ": 文檔過大,不是歷史文檔(多於 " + limit + " 條記錄)";
    case 2052:
      return name + ": 文件过大,不是历史文件(多于 " + limit + " 条记录)";
    default:
      return name + ": the file is too large for a history file (more than " + limit + " records)";
  }
}

std::string UnknownBytesNotice(const std::string& name, uint64_t bytes, int langCode) {
  const std::string n = std::to_string(bytes);
  switch (langCode) {
    case 1028:
      return name + ": 文檔在記錄之後還有 " + n + " 個未知字節,其中可能藏有讀數。程式不會更改該文檔。";
    case 2052:
      return name + ": 文件在记录之后还有 " + n + " 个未知字节,其中可能藏有读数。程序不会更改该文件。";
    default:
      return name + ": the file holds " + n +
             " bytes after its record that this program does not know; readings may be hidden there. "
             "The file is left as it is.";
  }
}

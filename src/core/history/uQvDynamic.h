#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "uAnalyRec.h"
#include "uMemStream.h"
#include "uValuesArrival.h"

/// Base of the errors of the record writer and reader.
class EQvDynamic : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A field kind the record writer cannot store ("Unsupported field type %s").
class EQvDynamicInvalidType : public EQvDynamic {
 public:
  explicit EQvDynamicInvalidType(const std::string& typeName);
};

/// An array too large for the count width in use ("Invalid dynamic array size %d (max %d)").
class EQvDynamicLimit : public EQvDynamic {
 public:
  EQvDynamicLimit(int64_t size, int64_t max);
};

/// An array of more than 65535 elements written with 16-bit counts.
class EQvDynamicWordLimit : public EQvDynamicLimit {
 public:
  explicit EQvDynamicWordLimit(int64_t size) : EQvDynamicLimit(size, 65535) {}
};

/// Option bits of the record header's flag byte.
enum TQvOption : uint8_t {
  qoUtf8Strings = 0x02,     ///< texts stored as UTF-8 (no such field in these records)
  qoWordCounts = 0x04,      ///< element counts as unsigned 16-bit words
  qoCodePageWords = 0x08,   ///< code-page words on 8-bit texts (no such field in these records)
  qoExtendedFloats = 0x10,  ///< extended-precision floats (no such field in these records)
};

/// The options a history file is written with.
inline constexpr uint8_t kHistoryFileOptions = qoCodePageWords;

/// The most measurements a record set read from a file may hold: 16,777,216 (768 MiB of values).
/// A logger holds at most 65,535 records; sets merged by users may hold many more, and a count
/// beyond this is a damaged or hostile file that would only take the machine's memory.
inline constexpr int64_t kMaxRecordSetValues = int64_t{1} << 24;

/// Writer and reader of record sets in the history file layout.
///
/// The layout is a 4-byte header (layout version 1, option flags, data version) followed by
/// the record: 136 bytes of statistics and times, the element count and the measurements as
/// one block, then model, count and the two short texts. Short texts are stored in the code
/// page of the language in effect.
class TQvDynamic {
 public:
  /// Writes header and record at the stream's position; with preallocate the stream grows once.
  static void WriteRecord(TStream& stream, const TAnalyRec& rec, uint16_t dataVersion, uint8_t options,
                          bool preallocate, int langCode);

  /// Reads a record; false (position and record untouched) when the header does not match.
  ///
  /// Damaged data raises EStreamReadError: a short read, an element count that is negative or
  /// larger than the rest of the stream can hold (checked before anything is allocated), or a
  /// model outside 0..2 or a text length beyond its capacity, which show that the record does
  /// not end where its count says. A count above kMaxRecordSetValues raises EQvDynamicLimit.
  ///
  /// With arrival the measurements are read in pieces and the watcher follows them (see
  /// TValuesArrival); it is abandoned when the read fails.
  static bool ReadRecord(TStream& stream, TAnalyRec& rec, uint16_t dataVersion, int langCode,
                         TValuesArrival* arrival = nullptr);

  /// Bytes a record of count measurements takes, header included.
  static uint64_t RecordSize(std::size_t count, uint8_t options);
};

#include "uQvDynamic.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "uCodePage.h"
#include "uLargeBlock.h"
#include "uLittleEndian.h"

static_assert(std::endian::native == std::endian::little, "the file layout is the little-endian memory image");
static_assert(sizeof(double) == 8);

namespace {

constexpr uint8_t kFormatVersion = 1;
constexpr uint8_t kAlwaysSet = 0x01;
constexpr std::size_t kFixedHead = 136;  // Stats, FirstTime, LastTime
constexpr std::size_t kDeviceNameCap = 10;
constexpr std::size_t kFileNameCap = 30;
constexpr std::size_t kTail = 4 + 4 + (1 + kDeviceNameCap) + (1 + kFileNameCap) + 2;  // 52

void PutShortText(uint8_t* out, const std::string& utf8, std::size_t cap, int langCode) {
  const std::string bytes = CutCodePageBytes(Utf8ToCodePage(utf8, langCode), cap, langCode);
  const std::size_t n = bytes.size() < cap ? bytes.size() : cap;
  out[0] = static_cast<uint8_t>(n);
  std::memcpy(out + 1, bytes.data(), n);
}

std::string GetShortText(const uint8_t* in, std::size_t cap, int langCode) {
  const std::size_t n = in[0] < cap ? in[0] : cap;
  return CodePageToUtf8(std::string(reinterpret_cast<const char*>(in + 1), n), langCode);
}

}  // namespace

EQvDynamicInvalidType::EQvDynamicInvalidType(const std::string& typeName)
    : EQvDynamic("Unsupported field type " + typeName) {}

EQvDynamicLimit::EQvDynamicLimit(int64_t size, int64_t max)
    : EQvDynamic("Invalid dynamic array size " + std::to_string(size) + " (max " + std::to_string(max) + ")") {}

uint64_t TQvDynamic::RecordSize(std::size_t count, uint8_t options) {
  const uint64_t countBytes = (options & qoWordCounts) ? 2 : 4;
  return 4 + kFixedHead + countBytes + uint64_t{sizeof(TAnalyValueRec)} * count + kTail;
}

void TQvDynamic::WriteRecord(TStream& stream, const TAnalyRec& rec, uint16_t dataVersion, uint8_t options,
                             bool preallocate, int langCode) {
  const std::size_t n = rec.Values.size();
  const bool wordCounts = (options & qoWordCounts) != 0;
  if (wordCounts && n > 65535) throw EQvDynamicWordLimit(static_cast<int64_t>(n));
  if (!wordCounts && n > static_cast<std::size_t>(INT32_MAX)) throw EQvDynamicLimit(static_cast<int64_t>(n), INT32_MAX);

  if (preallocate) {
    const uint64_t pos = stream.Position();
    const uint64_t end = pos + RecordSize(n, options);
    if (stream.Size() < end) {
      stream.SetSize(end);
      stream.Seek(pos);
    }
  }

  const uint8_t header[4] = {kFormatVersion, static_cast<uint8_t>(kAlwaysSet | (options & 0x1E)),
                             static_cast<uint8_t>(dataVersion & 0xFF), static_cast<uint8_t>(dataVersion >> 8)};
  stream.WriteBuffer(header, sizeof header);

  uint8_t head[kFixedHead];
  std::memcpy(head, rec.Stats.data(), 120);
  std::memcpy(head + 120, &rec.FirstTime, 8);
  std::memcpy(head + 128, &rec.LastTime, 8);
  stream.WriteBuffer(head, sizeof head);

  if (wordCounts) {
    const uint16_t c = static_cast<uint16_t>(n);
    stream.WriteBuffer(&c, 2);
  } else {
    const int32_t c = static_cast<int32_t>(n);
    stream.WriteBuffer(&c, 4);
  }
  stream.WriteBuffer(rec.Values.data(), n * sizeof(TAnalyValueRec));

  uint8_t tail[kTail] = {};
  std::memcpy(tail, &rec.Model, 4);
  std::memcpy(tail + 4, &rec.Count, 4);
  PutShortText(tail + 8, rec.DeviceName, kDeviceNameCap, langCode);
  PutShortText(tail + 8 + 1 + kDeviceNameCap, rec.FileName, kFileNameCap, langCode);
  stream.WriteBuffer(tail, sizeof tail);
}

bool TQvDynamic::ReadRecord(TStream& stream, TAnalyRec& rec, uint16_t dataVersion, int langCode,
                            TValuesArrival* arrival) {
  uint8_t header[4];
  stream.ReadBuffer(header, sizeof header);
  const uint16_t storedVersion = ReadU16LE(header, 2);
  if (header[0] != kFormatVersion || storedVersion != dataVersion) {
    stream.Seek(stream.Position() - sizeof header);
    return false;
  }

  // Fill a fresh record so that a damaged file leaves the caller's record as it was.
  TAnalyRec out;
  TArrivalGuard guard(arrival);  // runs before out is freed
  uint8_t head[kFixedHead];
  stream.ReadBuffer(head, sizeof head);
  std::memcpy(out.Stats.data(), head, 120);
  std::memcpy(&out.FirstTime, head + 120, 8);
  std::memcpy(&out.LastTime, head + 128, 8);

  int64_t count;
  if (header[1] & qoWordCounts) {
    uint16_t c;
    stream.ReadBuffer(&c, 2);
    count = c;
  } else {
    int32_t c;
    stream.ReadBuffer(&c, 4);
    count = c;
  }
  // A damaged or hostile count must not make us allocate what the stream cannot hold.
  if (count < 0 || static_cast<uint64_t>(count) > stream.Remaining() / sizeof(TAnalyValueRec)) throw EStreamReadError();
  if (count > kMaxRecordSetValues) throw EQvDynamicLimit(count, kMaxRecordSetValues);
  out.Values.reserve(static_cast<std::size_t>(count));
  AdviseHugePages(out.Values.data(), out.Values.capacity() * sizeof(TAnalyValueRec));
  out.Values.resize(static_cast<std::size_t>(count));
  if (arrival == nullptr) {
    stream.ReadBuffer(out.Values.data(), out.Values.size() * sizeof(TAnalyValueRec));
  } else {
    // Pieces of about a megabyte: the watcher works on one while the next is read, and finds
    // it still in the processor's cache.
    constexpr std::size_t kPiece = (std::size_t{1} << 20) / sizeof(TAnalyValueRec);
    arrival->Begin(out.Values.data(), out.Values.size());
    for (std::size_t done = 0; done < out.Values.size();) {
      const std::size_t n = std::min(kPiece, out.Values.size() - done);
      stream.ReadBuffer(out.Values.data() + done, n * sizeof(TAnalyValueRec));
      done += n;
      arrival->Arrived(done);
    }
  }

  uint8_t tail[kTail];
  stream.ReadBuffer(tail, sizeof tail);
  // A count smaller than the file's would put the record's end among the measurements: what is
  // read as model and short texts is then part of a measurement, and the records after it would
  // be lost without a word. A model outside 0..2 or a length byte beyond its text's capacity
  // tells such a file, which is damaged.
  int32_t model = 0;
  std::memcpy(&model, tail, 4);
  if (model < 0 || model > 2 || tail[8] > kDeviceNameCap || tail[8 + 1 + kDeviceNameCap] > kFileNameCap)
    throw EStreamReadError();
  std::memcpy(&out.Model, tail, 4);
  std::memcpy(&out.Count, tail + 4, 4);
  out.DeviceName = GetShortText(tail + 8, kDeviceNameCap, langCode);
  out.FileName = GetShortText(tail + 8 + 1 + kDeviceNameCap, kFileNameCap, langCode);

  guard.Keep();
  rec = std::move(out);  // the block moves with its vector: the watcher's pointer stays good
  return true;
}

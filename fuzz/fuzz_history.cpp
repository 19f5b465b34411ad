// The history file reader on any bytes: it reads a record set or refuses the bytes, never more
// measurements than the bytes hold, never a record whose model or text lengths show that it does
// not end where its count says, and what it reads writes back as the same file.
#include <cstring>

#include "uFuzzCheck.h"
#include "uHistoryFile.h"
#include "uMemStream.h"
#include "uQvDynamic.h"

namespace {

constexpr int kLangs[] = {1033, 2052, 1028};
constexpr std::size_t kHeadBytes = 4 + 136;  // header, statistics and times

bool SameBits(const TAnalyRec& a, const TAnalyRec& b) {
  return std::memcmp(a.Stats.data(), b.Stats.data(), sizeof a.Stats) == 0 &&
         std::memcmp(&a.FirstTime, &b.FirstTime, 8) == 0 && std::memcmp(&a.LastTime, &b.LastTime, 8) == 0 &&
         a.Values.size() == b.Values.size() &&
         (a.Values.empty() ||
          std::memcmp(a.Values.data(), b.Values.data(), a.Values.size() * sizeof(TAnalyValueRec)) == 0) &&
         a.Model == b.Model && a.Count == b.Count && a.DeviceName == b.DeviceName && a.FileName == b.FileName;
}

std::vector<uint8_t> Write(const TAnalyRec& rec, uint8_t options, int lang) {
  TMemoryStream out;
  TQvDynamic::WriteRecord(out, rec, kHistoryDataVersion, options, false, lang);
  return out.TakeBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const int lang = kLangs[size % 3];
  const std::vector<uint8_t> input(data, data + size);
  TMemoryStream in(input);
  TAnalyRec rec;
  rec.Model = 77;  // the caller's record, which a refused file leaves as it was
  bool ok = false;
  try {
    ok = TQvDynamic::ReadRecord(in, rec, kHistoryDataVersion, lang);
  } catch (const EStreamReadError&) {
    FUZZ_CHECK(rec.Model == 77 && rec.Values.empty(), "a damaged file changed the caller's record");
    return 0;
  } catch (const EQvDynamicLimit&) {
    FUZZ_CHECK(false, "a count above the bound in fewer bytes than it needs");  // the bytes run out first
  }
  if (!ok) {
    FUZZ_CHECK(rec.Model == 77 && rec.Values.empty(), "a foreign file changed the caller's record");
    FUZZ_CHECK(in.Position() == 0, "a foreign file moved the stream");
    return 0;
  }
  FUZZ_CHECK(rec.Values.size() <= size / sizeof(TAnalyValueRec), "more measurements than the bytes hold");
  const std::size_t consumed = static_cast<std::size_t>(in.Position());
  FUZZ_CHECK(consumed <= size, "read past the end");
  // The record ends where its count says: the model and the texts' lengths there are in range.
  FUZZ_CHECK(rec.Model >= 0 && rec.Model <= 2, "a model outside 0..2 was accepted");
  FUZZ_CHECK(input[consumed - 44] <= 10 && input[consumed - 33] <= 30, "a text length beyond its field was accepted");

  // Written back with the file's own options: the numbers come out bit for bit as they were read.
  const uint8_t options = static_cast<uint8_t>(input[1] & 0x1E);
  const std::vector<uint8_t> out = Write(rec, options, lang);
  FUZZ_CHECK(out.size() == consumed, "the written file differs in size from the one read");
  FUZZ_CHECK(out[0] == input[0] && out[2] == input[2] && out[3] == input[3], "header changed");
  FUZZ_CHECK((out[1] & 0x1E) == options, "options changed");
  const std::size_t countBytes = (options & qoWordCounts) ? 2 : 4;
  const std::size_t numbersEnd = kHeadBytes + countBytes + rec.Values.size() * sizeof(TAnalyValueRec) + 8;
  FUZZ_CHECK(std::memcmp(out.data() + 4, input.data() + 4, numbersEnd - 4) == 0, "statistics or measurements changed");

  // The short texts settle in one pass: the written file reads back as the same record and
  // writes the same bytes again.
  TMemoryStream again(out);
  TAnalyRec back;
  FUZZ_CHECK(TQvDynamic::ReadRecord(again, back, kHistoryDataVersion, lang), "the written file is refused");
  FUZZ_CHECK(SameBits(back, rec), "the written file reads back as another record");
  FUZZ_CHECK(Write(back, options, lang) == out, "writing the read-back record gives other bytes");
  return 0;
}

// The emulator's record CSV reader on any text: it reads records or names the bad line; the
// records it reads are ones the logger can hold, and they cross the wire to the host unchanged.
#include <sstream>

#include "uComPortBasic.h"
#include "uEmuLogger.h"
#include "uEmuRecords.h"
#include "uFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::istringstream in{std::string(FuzzText(data, size))};
  std::vector<TEmuRecord> records;
  try {
    records = LoadEmuRecordsCsv(in, "fuzz.csv");
  } catch (const std::runtime_error& e) {
    FUZZ_CHECK(std::string(e.what()).starts_with("fuzz.csv:"), "an error that does not name its line");
    return 0;
  }
  FUZZ_CHECK(records.size() <= static_cast<std::size_t>(kEmuMaxCapacity), "more records than a logger reports");
  for (const TEmuRecord& r : records) {
    const TCivilTime t = SecondsToCivil(r.Time);
    FUZZ_CHECK(t.Year >= kEmuMinYear && t.Year <= kEmuMaxYear, "a time the logger cannot store");
  }
  if (records.empty()) return 0;

  // Downloaded by the host: the same times and readings, in tenths.
  TEmuState state;
  state.Model = 2;
  state.Capacity = static_cast<uint16_t>(std::max<std::size_t>(records.size(), 1));
  state.Records = records;
  TEmuLogger logger(state, [] { return int64_t{0}; });
  const auto request = BuildFrame(ccDownload, {});
  const std::vector<TEmuChunk> chunks = logger.Feed(request);
  FUZZ_CHECK(chunks.size() == 1, "the download is not one reply");
  TComPortCmd host;
  host.ReplyText = chunks[0].Bytes;
  FUZZ_CHECK(host.CheckDownloadReply(), "the host refuses the download");
  TDecodeContext ctx;
  ctx.Model = 2;
  host.DecodeRecords(ctx);
  FUZZ_CHECK(host.AnalyRec.Values.size() == records.size(), "records lost on the wire");
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TAnalyValueRec& v = host.AnalyRec.Values[i];
    const auto expected = EncodeDateTime(SecondsToCivil(records[i].Time));
    FUZZ_CHECK(expected && v.DateTime == *expected, "a time changed on the wire");
    FUZZ_CHECK(v.TempC == records[i].Temp * 0.1, "a temperature changed on the wire");
    FUZZ_CHECK(v.Humidity == records[i].Humidity * 0.1 && v.Pressure == records[i].Pressure * 0.1,
               "humidity or pressure changed on the wire");
  }
  return 0;
}

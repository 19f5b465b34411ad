// The reading of the standard instrument's text lines (comma-separated fields, quotes) and of the
// time of day they carry: any line is taken apart without reading past it, into no more fields
// than it has characters, and a time of day read is one of the day.
#include "uFuzzCheck.h"
#include "uStdInstrumentData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view line = FuzzText(data, size);
  const std::vector<std::string> fields = SplitCommaText(line);
  std::size_t bytes = 0;
  for (const auto& f : fields) bytes += f.size();
  FUZZ_CHECK(fields.size() <= size + 1, "more fields than the line has characters");
  FUZZ_CHECK(bytes <= size, "fields hold more than the line");
  if (const auto r = ParseStdReading(line)) {
    FUZZ_CHECK(fields.size() >= 4 && r->Time == fields[1] && r->Temp == fields[2], "a reading from the wrong fields");
    FUZZ_CHECK(r->Humidity.size() <= 4, "humidity longer than four characters");
    if (const auto t = ParseTimeOfDay(r->Time)) FUZZ_CHECK(*t >= 0 && *t < 86400, "a time of day outside the day");
  }
  if (const auto t = ParseTimeOfDay(line)) FUZZ_CHECK(*t >= 0 && *t < 86400, "a time of day outside the day");
  return 0;
}

// The download check and the record decoding on any bytes: a reply passes only with its header,
// its announced length and (with records) its checksum; the decoded records never outnumber what
// the bytes hold, and every record is either a real reading or left all zero.
#include <cmath>
#include <cstring>

#include "uCodePage.h"
#include "uComPortBasic.h"
#include "uFuzzCheck.h"
#include "uLittleEndian.h"

namespace {

bool AllZero(const TAnalyValueRec& v) {
  const TAnalyValueRec zero{};
  return std::memcmp(&v, &zero, sizeof v) == 0;
}

void CheckDecoded(const TComPortCmd& c, int32_t model, std::size_t bytes) {
  const TAnalyRec& r = c.AnalyRec;
  const std::size_t expected = c.RecordCount > 0 ? static_cast<std::size_t>(c.RecordCount) : 0;
  FUZZ_CHECK(r.Values.size() == expected && r.Count == static_cast<int32_t>(expected), "count and records disagree");
  FUZZ_CHECK(r.Model == model, "model not taken from the context");
  const std::size_t held = bytes >= 8 ? (bytes - 8) / 12 : 0;
  for (std::size_t i = 0; i < r.Values.size(); ++i) {
    const TAnalyValueRec& v = r.Values[i];
    if (AllZero(v)) continue;
    FUZZ_CHECK(i < held, "a record decoded from bytes that are not there");
    FUZZ_CHECK(HasKnownTime(v.DateTime), "a decoded record without a valid time");
    // The bounds as the decoder computes them (tenths times 0.1): 32767 * 0.1 lies one step of a
    // double above the literal 3276.7.
    FUZZ_CHECK(v.TempC >= -32768 * 0.1 && v.TempC <= 32767 * 0.1 && std::isfinite(v.TempF),
               "temperature out of its range");
    if (model == 1 || model == 2) {
      FUZZ_CHECK(v.Humidity >= 0 && v.Humidity <= 65535 * 0.1 && v.Pressure >= 0 && v.Pressure <= 65535 * 0.1,
                 "humidity or pressure out of its range");
      FUZZ_CHECK(std::isnan(v.DewPoint) || std::isfinite(v.DewPoint), "dew point infinite");
    } else {
      FUZZ_CHECK(v.Humidity == 0 && v.Pressure == 0 && v.DewPoint == 0, "model A record with humidity");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  const int32_t model = size > 2 ? data[2] % 4 : 2;  // 3 is no model: decoded as model A
  TDecodeContext ctx;
  ctx.Model = model;
  ctx.ShortText = [](const std::string& text, std::size_t maxBytes) { return ShortTextOf(text, maxBytes, 2052); };

  TComPortCmd c;
  c.Info.UserName = "LGR47-C";
  c.RecordCount = -5;
  c.ReplyText = bytes;
  if (c.CheckDownloadReply()) {
    FUZZ_CHECK(size >= 8 && data[0] == 0xAB && data[1] == 0xCD, "accepted without its header");
    FUZZ_CHECK(ReadU32LE(bytes, 4) == size - 8, "accepted with a wrong announced length");
    FUZZ_CHECK(c.RecordCount >= 0 && static_cast<std::size_t>(c.RecordCount) <= (size - 8) / 12,
               "more records announced than the bytes hold");
    if (c.RecordCount > 0) {
      uint32_t sum = 0;
      for (std::size_t i = 0; i + 2 < size; ++i) sum += data[i];
      FUZZ_CHECK((sum & 0xFFFF) == ReadU16LE(bytes, size - 2), "accepted with a wrong checksum");
    }
    c.DecodeRecords(ctx);
    CheckDecoded(c, model, size);
    FUZZ_CHECK(c.AnalyRec.DeviceName == "LGR47-C", "device name changed");
  } else {
    FUZZ_CHECK(c.ReplyText.empty(), "a refused reply is kept");
  }

  // Decoding never reads past the bytes, even with a record count the bytes do not hold (a reply
  // that was not checked).
  TComPortCmd unchecked;
  unchecked.DownloadItems = bytes;
  unchecked.RecordCount = static_cast<int32_t>(size / 12 + 1 + (size > 0 ? data[0] % 32 : 0));
  unchecked.DecodeRecords(ctx);
  CheckDecoded(unchecked, model, size);
  return 0;
}

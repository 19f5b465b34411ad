// The setup form's checks on any field texts (one line each: user name, interval, delay, the four
// alarm thresholds, three offsets, old and new passwords). What the checks let through is what the
// logger accepts: the request the program then sends is acknowledged by the emulated logger with
// status 0, and the offsets it sends lie in the logger's range.
#include "../tests/core/protocol/FakePort.h"
#include "uComPortBasic.h"
#include "uEmuLogger.h"
#include "uFuzzCheck.h"
#include "uSetupFields.h"

namespace {

// What the dialog and the command line trim from the name and the interval before sending.
std::string Trimmed(std::string_view s) {
  const char* blanks = " \t\r\n\v\f";
  const std::size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(blanks) - b + 1));
}

// The logger's status byte for a request, or -1 without a reply.
int StatusOf(const std::vector<uint8_t>& request) {
  TEmuLogger logger(TEmuState{}, [] { return int64_t{45000} * 86400; });
  const auto chunks = logger.Feed(request);
  if (chunks.size() != 1 || chunks[0].Bytes.size() != 7) return -1;
  return chunks[0].Bytes[4];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string_view> l = FuzzLines(FuzzText(data, size));
  l.resize(13);
  TSetupFields f;
  f.UserName = l[0];
  f.LogInterval = l[1];
  f.DelayTimer = l[2];
  f.Ch1High = l[3];
  f.Ch1Low = l[4];
  f.Ch2High = l[5];
  f.Ch2Low = l[6];
  f.RecordMode = (size & 1) != 0;
  f.StartMode = static_cast<int>(size % 3) - 1;  // -1 when nothing is chosen
  for (TSetupField field : {TSetupField::UserName, TSetupField::LogInterval, TSetupField::DelayTimer, TSetupField::Ch1,
                            TSetupField::Ch2, TSetupField::Password, TSetupField::Offset})
    (void)FieldAccepts(field, l[0]);
  (void)FieldValue(l[1]);

  if (CheckSetupFields(f).empty()) {
    TFakePort port;
    TComPortCmd cmd;
    cmd.Port = &port;
    cmd.SendWriteInfo(Trimmed(f.UserName), Trimmed(f.LogInterval), f.RecordMode ? 1 : 0,
                      f.StartMode < 0 ? 0 : f.StartMode, f.DelayTimer, f.Ch1High, f.Ch1Low, f.Ch2High, f.Ch2Low);
    FUZZ_CHECK(StatusOf(port.Bytes) == 0, "the checks passed parameters the logger refuses");
  }

  const TOffsetTexts offsets{std::string(l[7]), std::string(l[8]), std::string(l[9])};
  for (char sep : {'.', ','}) {
    if (!CheckOffsetFields(offsets, sep).empty()) continue;
    const auto v = OffsetValuesToSend(offsets, sep);
    TFakePort port;
    TComPortCmd cmd;
    cmd.Port = &port;
    cmd.SendWriteUserOffset(v[0], v[1], v[2]);
    FUZZ_CHECK(StatusOf(port.Bytes) == 0, "the checks passed offsets the logger refuses");
  }
  (void)CheckPasswordFields(l[10], l[11], l[12]);
  return 0;
}

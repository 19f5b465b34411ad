// Every reply decoder on any bytes: a reply is accepted only when it passes its checks and is
// long enough for every field the decoder reads; a refused reply changes no decoded field.
#include "uComPortBasic.h"
#include "uFuzzCheck.h"
#include "uLittleEndian.h"
#include "uSysFunc.h"
#include "uUtf8.h"

namespace {

// A command object whose every decoded field holds a value no reply gives.
void Mark(TComPortCmd& c) {
  // Each marker is a value the checks below treat as untouched: -7 for the counts and modes, -7777
  // for thresholds and offsets, and texts no decoded serial or clock can equal.
  c.Info.UserName = "\x01unset";
  c.Info.Model = -7;
  c.Info.IdSerial = "unset";
  c.Info.LogInterval = c.Info.LogCount = c.Info.LogCapacity = c.Info.FlashTime = c.Info.StartMode = c.Info.DelayTime =
      -7;
  c.Info.RecordMode = -7;
  c.Info.DeviceTime = "unset";
  c.Info.Ch1High = c.Info.Ch1Low = c.Info.Ch2High = c.Info.Ch2Low = -7777;
  c.Offsets.CurTemp = c.Offsets.UserTOffset = c.Offsets.MfrTOffset = c.Offsets.CurHumidity = c.Offsets.UserPOffset =
      c.Offsets.MfrPOffset = -7777;
  c.Offsets.CurPressure = c.Offsets.UserHOffset = c.Offsets.MfrHOffset = -7777;
  c.ReplyLength = -7;
}

// Compares every decoded field that Mark sets with its marker, so a single decoder write anywhere
// makes it false.
bool Unchanged(const TComPortCmd& c) {
  const TDeviceInfo& i = c.Info;
  const TDeviceOffsets& o = c.Offsets;
  return i.UserName == "\x01unset" && i.Model == -7 && i.IdSerial == "unset" && i.LogInterval == -7 &&
         i.LogCount == -7 && i.LogCapacity == -7 && i.FlashTime == -7 && i.RecordMode == -7 && i.StartMode == -7 &&
         i.DelayTime == -7 && i.DeviceTime == "unset" && i.Ch1High == -7777 && i.Ch1Low == -7777 &&
         i.Ch2High == -7777 && i.Ch2Low == -7777 && o.CurTemp == -7777 && o.CurHumidity == -7777 &&
         o.CurPressure == -7777 && o.UserTOffset == -7777 && o.UserHOffset == -7777 && o.UserPOffset == -7777 &&
         o.MfrTOffset == -7777 && o.MfrHOffset == -7777 && o.MfrPOffset == -7777;
}

// Requires at least five bytes, so three come before the two CRC bytes; the Modbus CRC-16 of all
// but the last two bytes must equal those two bytes read little-endian.
bool CrcHolds(const std::vector<uint8_t>& t) {
  return t.size() >= 5 && Crc16Modbus(t.data(), t.size() - 2) == ReadU16LE(t, t.size() - 2);
}

// Only the AB CD header and a length byte at index 2 are required here; the CRC is checked per
// decoder.
bool HeaderHolds(const std::vector<uint8_t>& t) {
  return t.size() >= 3 && t[0] == 0xAB && t[1] == 0xCD;
}

enum class TDecoder { Ack, Connect, Info, Offset };

// Each call starts from a fresh, marked command object, so one decoder's outcome cannot leak into
// the next decoder's checks.
void Run(TDecoder which, const std::vector<uint8_t>& bytes) {
  TComPortCmd c;
  Mark(c);
  c.ReplyText = bytes;
  bool ok = false;
  switch (which) {
    case TDecoder::Ack:
      ok = c.DecodeAck();
      break;
    case TDecoder::Connect:
      ok = c.DecodeConnectReply();
      break;
    case TDecoder::Info:
      ok = c.DecodeInfoReply();
      break;
    case TDecoder::Offset:
      ok = c.DecodeOffsetReply();
      break;
  }
  // A refusal must clear the kept reply and leave every marker in place.
  if (!ok) {
    FUZZ_CHECK(c.ReplyText.empty(), "a refused reply is kept");
    FUZZ_CHECK(Unchanged(c), "a refused reply changed a decoded field");
    return;
  }
  // An accepted reply is kept byte for byte, and its header must be present whatever the decoder.
  FUZZ_CHECK(c.ReplyText == bytes, "an accepted reply was changed");
  FUZZ_CHECK(HeaderHolds(bytes), "accepted without AB CD");
  switch (which) {
    case TDecoder::Ack:
      // An acknowledgement decodes no field, so it must match the whole frame shape: header,
      // length, command, status, two CRC bytes (7 bytes), with status 0 at index 4.
      FUZZ_CHECK(bytes.size() == 7 && bytes[4] == 0, "acknowledgement accepted without its size or status");
      FUZZ_CHECK(Unchanged(c), "an acknowledgement changed a decoded field");
      break;
    case TDecoder::Connect:
      FUZZ_CHECK(CrcHolds(bytes), "connect reply accepted with a wrong CRC");
      // The length byte counts the bytes after it: a length byte of 13 makes a 16-byte reply, the
      // shortest allowed by the next check.
      FUZZ_CHECK(bytes.size() == static_cast<std::size_t>(bytes[2]) + 3, "connect reply accepted with a wrong length");
      FUZZ_CHECK(bytes.size() >= 16, "connect reply accepted without room for the user name");
      break;
    case TDecoder::Info:
      FUZZ_CHECK(CrcHolds(bytes), "information reply accepted with a wrong CRC");
      FUZZ_CHECK(bytes.size() >= 46, "information reply accepted shorter than its layout");
      // The clock's fields are shown as the logger sends them: a byte above 99 takes three digits,
      // so the text has 19 characters and up to five more.
      FUZZ_CHECK(c.Info.IdSerial.size() == 8 && c.Info.DeviceTime.size() >= 19 && c.Info.DeviceTime.size() <= 24,
                 "serial or clock text malformed");
      break;
    case TDecoder::Offset:
      FUZZ_CHECK(CrcHolds(bytes), "offsets reply accepted with a wrong CRC");
      FUZZ_CHECK(bytes.size() >= 18, "offsets reply accepted shorter than its layout");
      break;
  }
  // Only these two decoders fill the user name; its ten bytes can spell at most ten code points.
  if (which == TDecoder::Connect || which == TDecoder::Info) {
    FUZZ_CHECK(IsValidUtf8(c.Info.UserName), "user name is not UTF-8");
    FUZZ_CHECK(Utf8ToCodePoints(c.Info.UserName).size() <= 10, "user name longer than its ten bytes");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  for (TDecoder d : {TDecoder::Ack, TDecoder::Connect, TDecoder::Info, TDecoder::Offset}) Run(d, bytes);
  // The reply text form names the same bytes.
  TComPortCmd c;
  // The reply is turned into hex text and read back, which must give exactly the input bytes,
  // empty input included.
  c.SetReplyText(BytesToHexText(bytes));
  FUZZ_CHECK(c.ReplyText == bytes, "the reply text does not read back as its bytes");
  return 0;
}

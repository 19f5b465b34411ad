#include "uComPortBasic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "uAsciiText.h"
#include "uIntText.h"
#include "uLittleEndian.h"
#include "uLoggerModel.h"
#include "uSysFunc.h"
#include "uUserName.h"
#include "uUtf8.h"

namespace {

// Lenient integer reading of a dialog text: blanks and tabs around, optional sign, decimal digits,
// within 32 bits; anything else gives the default. The setup form's checks read the fields the
// same way (FieldValue), so a value they accept is the value sent.
int32_t TextToIntDef(const std::string& text, int32_t def) {
  return static_cast<int32_t>(ReadIntText(text, {.Blanks = " \t"}).ValueOr(def));
}

uint8_t LowByte(int32_t v) {
  return static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFF);
}

// Offsets travel in tenths, truncated toward zero, as a two's complement byte.
uint8_t OffsetByte(double v) {
  const double tenths = std::trunc(v * 10.0);
  if (!std::isfinite(tenths) || tenths > 1e9 || tenths < -1e9) return 0;
  return LowByte(static_cast<int32_t>(tenths));
}

// The connect reply: header, command byte, the ten name bytes, CRC.
constexpr std::size_t kConnectReplyBytes = 4 + kUserNameBytes + 2;

// The offset byte that leaves a channel's offset as it is (10.0, what an empty field sends).
constexpr uint8_t kKeepOffsetByte = 100;

int8_t S8(uint8_t b) {
  return static_cast<int8_t>(b);
}

// The user name of a reply: its bytes from 4 on (as many of the ten as the reply holds).
std::string DecodeName(const std::vector<uint8_t>& t) {
  if (t.size() <= 4) return {};
  return UserNameText(std::span<const uint8_t>(t).subspan(4, std::min(kUserNameBytes, t.size() - 4)));
}

std::string CutUtf8(const std::string& s, std::size_t maxBytes) {
  if (s.size() <= maxBytes) return s;
  std::size_t n = maxBytes;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

}  // namespace

std::vector<uint8_t> BuildFrame(uint8_t cmd, std::span<const uint8_t> payload) {
  std::vector<uint8_t> f;
  f.reserve(payload.size() + 6);
  f.push_back(0xAB);
  f.push_back(0xCD);
  f.push_back(static_cast<uint8_t>(payload.size() + 3));
  f.push_back(cmd);
  for (uint8_t b : payload) f.push_back(b);
  AppendLE(f, Crc16Modbus(f.data(), f.size()), 2);
  return f;
}

TComPortCmd::TComPortCmd() = default;

TComPortCmd::~TComPortCmd() {
  Port = nullptr;
}

void TComPortCmd::SetReplyText(std::string_view text) {
  ReplyText = HexTextToBytes(text);
}

std::string TComPortCmd::ReplyHexText() const {
  return BytesToHexText(ReplyText);
}

bool TComPortCmd::SendBuilt(TPurge purge, int32_t cmdType, bool stopOnError) {
  if (purge != TPurge::None) Port->Purge(purge == TPurge::Both, true);
  for (uint8_t b : TxBytes)
    if (!Port->WriteByte(b) && stopOnError) break;
  SentFrame.swap(TxBytes);
  TxBytes.clear();
  CmdType = cmdType;
  return true;
}

bool TComPortCmd::SendFixed(std::initializer_list<uint8_t> frame, TPurge purge, int32_t cmdType) {
  if (!Port) return false;
  TxBytes.assign(frame);
  return SendBuilt(purge, cmdType, false);
}

bool TComPortCmd::SendConnect() {
  return SendFixed({0xAB, 0xCD, 0x03, 0x51, 0x70, 0xF3}, TPurge::Both, ctConnect);
}
bool TComPortCmd::SendReadInfo() {
  return SendFixed({0xAB, 0xCD, 0x03, 0x11, 0x71, 0x03}, TPurge::Both, ctReadInfo);
}
bool TComPortCmd::SendReadOffset() {
  return SendFixed({0xAB, 0xCD, 0x03, 0x17, 0xF1, 0x01}, TPurge::None, ctReadOffset);
}
bool TComPortCmd::SendDeleteData() {
  return SendFixed({0xAB, 0xCD, 0x03, 0x18, 0xB1, 0x05}, TPurge::Both, ctDeleteData);
}
bool TComPortCmd::SendDownload() {
  if (!Port) return false;
  ReplyText.clear();
  return SendFixed({0xAB, 0xCD, 0x03, 0x19, 0x70, 0xC5}, TPurge::Both, ctDownload);
}
bool TComPortCmd::SendRestoreFactory() {
  return SendFixed({0xAB, 0xCD, 0x03, 0x20, 0xB0, 0xD7}, TPurge::Both, ctRestoreFactory);
}
bool TComPortCmd::SendDisconnect() {
  return SendFixed({0xAB, 0xCD, 0x03, 0x54, 0xB0, 0xF0}, TPurge::None, ctDisconnect);
}

bool TComPortCmd::SendSyncTime() {
  if (!Port) return false;
  const TCivilTime now = Clock();
  const uint8_t payload[] = {static_cast<uint8_t>(now.Year % 100), static_cast<uint8_t>(now.Month),
                             static_cast<uint8_t>(now.Day),        static_cast<uint8_t>(now.Hour),
                             static_cast<uint8_t>(now.Minute),     static_cast<uint8_t>(now.Second)};
  TxBytes = BuildFrame(ccSyncTime, payload);
  return SendBuilt(TPurge::TxOnly, ctSyncTime, true);
}

bool TComPortCmd::SendPassword(const std::string& newPassword) {
  if (!Port) return false;
  // Six bytes each; a shorter password is filled with 00 bytes.
  auto sixBytes = [](const std::string& text, bool trim, uint8_t* out) {
    std::u32string cps = Utf8ToCodePoints(text);
    if (trim) {
      std::size_t b = 0, e = cps.size();
      while (b < e && cps[b] <= U' ') ++b;
      while (e > b && cps[e - 1] <= U' ') --e;
      cps = cps.substr(b, e - b);
    }
    for (std::size_t i = 0; i < 6; ++i) out[i] = i < cps.size() ? static_cast<uint8_t>(cps[i] & 0xFF) : 0;
  };
  uint8_t payload[12];
  sixBytes(Password, false, payload);
  sixBytes(newPassword, true, payload + 6);
  TxBytes = BuildFrame(ccPassword, payload);
  return SendBuilt(TPurge::None, ctPassword, false);
}

bool TComPortCmd::SendOffsets(uint8_t cmd, double t, double h, double p, int32_t cmdType) {
  if (!Port) return false;
  const uint8_t payload[] = {OffsetByte(t), OffsetByte(h), OffsetByte(p)};
  TxBytes = BuildFrame(cmd, payload);
  return SendBuilt(TPurge::TxOnly, cmdType, true);
}

bool TComPortCmd::SendWriteUserOffset(double t, double h, double p) {
  return SendOffsets(ccWriteUserOffset, t, h, p, ctWriteUserOffset);
}

bool TComPortCmd::SendWriteMfrOffset(double t, double h, double p) {
  return SendOffsets(ccWriteMfrOffset, t, h, p, ctWriteMfrOffset);
}

bool TComPortCmd::SendWriteInfo(const std::string& userName, const std::string& logInterval, int recordMode,
                                int startMode, const std::string& delay, const std::string& ch1High,
                                const std::string& ch1Low, const std::string& ch2High, const std::string& ch2Low) {
  if (!Port) return false;
  std::vector<uint8_t> payload;
  payload.reserve(23);
  for (char32_t c : Utf8ToCodePoints(PadLeftStr(userName, 10))) payload.push_back(static_cast<uint8_t>(c & 0xFF));
  AppendLE(payload, static_cast<uint32_t>(TextToIntDef(logInterval, 5)), 3);
  payload.push_back(LowByte(recordMode));
  payload.push_back(LowByte(startMode));
  AppendLE(payload, static_cast<uint32_t>(TextToIntDef(delay, 0)), 4);
  payload.push_back(LowByte(TextToIntDef(ch1High, 0)));
  payload.push_back(LowByte(TextToIntDef(ch1Low, 0)));
  payload.push_back(LowByte(TextToIntDef(ch2High, 0)));
  payload.push_back(LowByte(TextToIntDef(ch2Low, 0)));
  TxBytes = BuildFrame(ccWriteInfo, payload);
  return SendBuilt(TPurge::TxOnly, ctWriteInfo, true);
}

bool TComPortCmd::Fail() {
  ReplyText.clear();
  return false;
}

bool TComPortCmd::CheckCrcFrame(bool checkCount) {
  const auto& t = ReplyText;
  const std::size_t n = t.size();
  if (n < 3 || t[0] != 0xAB || t[1] != 0xCD) return false;
  ReplyLength = t[2];
  if (checkCount && n != static_cast<std::size_t>(ReplyLength) + 3) return false;
  if (n < 5) return false;
  const uint16_t crc = Crc16Modbus(t.data(), n - 2);
  return crc == ReadU16LE(t, n - 2);
}

namespace {

// The information of a checked information reply of 46 bytes or more.
TDeviceInfo InfoOfReply(const std::vector<uint8_t>& t) {
  TDeviceInfo i;
  i.UserName = DecodeName(t);
  i.Model = t[15];
  char serial[9];
  std::snprintf(serial, sizeof serial, "%02X%02X%02X%02X", t[16], t[17], t[18], t[19]);
  i.IdSerial = serial;
  i.LogInterval = static_cast<int32_t>(ReadLE(t, 20, 3));
  i.LogCount = ReadU16LE(t, 23);
  i.LogCapacity = ReadU16LE(t, 25);
  i.FlashTime = t[27];
  i.RecordMode = t[28];
  i.StartMode = t[29];
  i.DelayTime = static_cast<int32_t>(ReadU32LE(t, 30));
  i.Ch1High = S8(t[34]);
  i.Ch1Low = S8(t[35]);
  i.Ch2High = t[36];
  i.Ch2Low = t[37];
  char clock[32];
  std::snprintf(clock, sizeof clock, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", t[38] + 2000, t[39], t[40], t[41], t[42], t[43]);
  i.DeviceTime = clock;
  return i;
}

// The readings and offsets of a checked read-offsets reply of 18 bytes or more.
TDeviceOffsets OffsetsOfReply(const std::vector<uint8_t>& t) {
  TDeviceOffsets o;
  o.CurTemp = ReadS16LE(t, 4) * 0.1;
  o.UserTOffset = S8(t[6]) * 0.1;
  o.CurHumidity = ReadU16LE(t, 7) * 0.1;
  o.UserHOffset = S8(t[9]) * 0.1;
  o.CurPressure = ReadS16LE(t, 10) * 0.1;
  o.UserPOffset = S8(t[12]) * 0.1;
  o.MfrTOffset = S8(t[13]) * 0.1;
  o.MfrHOffset = S8(t[14]) * 0.1;
  o.MfrPOffset = S8(t[15]) * 0.1;
  return o;
}

}  // namespace

bool TComPortCmd::DecodeAck() {
  const auto& t = ReplyText;
  if (t.size() != 7 || t[0] != 0xAB || t[1] != 0xCD || t[4] != 0) return Fail();
  return true;
}

bool TComPortCmd::DecodeConnectReply() {
  // A frame too short for the ten name bytes would hand its CRC bytes over as the name.
  if (!CheckCrcFrame(true) || ReplyText.size() < kConnectReplyBytes) return Fail();
  Info.UserName = DecodeName(ReplyText);
  return true;
}

bool TComPortCmd::DecodeInfoReply() {
  if (!CheckCrcFrame(false) || ReplyText.size() < 46) return Fail();
  Info = InfoOfReply(ReplyText);
  return true;
}

bool TComPortCmd::DecodeOffsetReply() {
  if (!CheckCrcFrame(false) || ReplyText.size() < 18) return Fail();
  Offsets = OffsetsOfReply(ReplyText);
  return true;
}

void TComPortCmd::ApplyAcceptedWrite() {
  const auto& t = SentFrame;  // AB CD length command payload... CRC
  const auto byte = [&t](std::size_t i) { return i < t.size() ? t[i] : uint8_t{0}; };
  switch (CmdType) {
    case ctWriteInfo:
      if (t.size() < 29) return;
      Info.LogInterval = static_cast<int32_t>(ReadLE(t, 14, 3));
      Info.RecordMode = byte(17);
      Info.StartMode = byte(18);
      Info.DelayTime = static_cast<int32_t>(ReadU32LE(t, 19));
      Info.Ch1High = S8(byte(23));
      Info.Ch1Low = S8(byte(24));
      Info.Ch2High = byte(25);
      Info.Ch2Low = byte(26);
      return;
    case ctWriteUserOffset:
    case ctWriteMfrOffset: {
      if (t.size() < 9) return;
      const bool user = CmdType == ctWriteUserOffset;
      double* const channels[] = {user ? &Offsets.UserTOffset : &Offsets.MfrTOffset,
                                  user ? &Offsets.UserHOffset : &Offsets.MfrHOffset,
                                  user ? &Offsets.UserPOffset : &Offsets.MfrPOffset};
      // 10.0 (the byte 100) asks the logger to keep that channel's offset.
      for (std::size_t i = 0; i < 3; ++i)
        if (byte(4 + i) != kKeepOffsetByte) *channels[i] = S8(byte(4 + i)) * 0.1;
      return;
    }
    case ctSyncTime: {
      if (t.size() < 12) return;
      char clock[32];
      std::snprintf(clock, sizeof clock, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", byte(4) + 2000, byte(5), byte(6), byte(7),
                    byte(8), byte(9));
      Info.DeviceTime = clock;
      return;
    }
    case ctDeleteData:
      Info.LogCount = 0;
      return;
    default:
      return;
  }
}

bool TComPortCmd::CheckDownloadReply() {
  if (ReplyText.empty()) return Fail();
  DownloadItems = ReplyText;
  const auto& t = DownloadItems;
  const std::size_t n = t.size();
  if (n < 8 || t[0] != 0xAB || t[1] != 0xCD) return Fail();
  const uint32_t announced = ReadU32LE(t, 4);
  if (announced != n - 8) return Fail();
  RecordCount = static_cast<int32_t>(announced / 12);
  if (RecordCount == 0) return true;
  uint32_t sum = 0;
  for (std::size_t i = 0; i + 2 < n; ++i) sum += t[i];
  if ((sum & 0xFFFF) != ReadU16LE(t, n - 2)) return Fail();
  return true;
}

void TComPortCmd::DecodeRecords(const TDecodeContext& ctx) {
  AnalyRec = TAnalyRec{};
  if (ctx.BusyCursor) ctx.BusyCursor(true);
  if (ctx.ProgressSetup) ctx.ProgressSetup(RecordCount);
  const int32_t count = RecordCount > 0 ? RecordCount : 0;
  AnalyRec.Values.assign(static_cast<std::size_t>(count), TAnalyValueRec{});
  AnalyRec.Count = count;
  AnalyRec.DeviceName = ctx.ShortText ? ctx.ShortText(Info.UserName, 10) : CutUtf8(Info.UserName, 10);
  AnalyRec.Model = ctx.Model;
  // A reply of a model code that is none of the three carries temperature only, as model A does:
  // its other bytes are not known to hold readings.
  const bool hasHumidity = IsLoggerModel(ctx.Model) && ChannelsOf(ctx.Model).Humidity;
  const auto& t = DownloadItems;
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
    const std::size_t p = 8 + 12 * i;
    if (p + 12 > t.size()) break;  // only a reply that was not checked can be this short
    const TCivilTime ct{t[p] + 2000, t[p + 1], t[p + 2], t[p + 3], t[p + 4], t[p + 5], 0};
    const auto dt = EncodeDateTime(ct);
    if (!dt) continue;  // impossible date: the record's time is unknown, it stays all zero
    TAnalyValueRec& v = AnalyRec.Values[i];
    v.DateTime = *dt;
    v.TempC = ReadS16LE(t, p + 6) * 0.1;
    v.TempF = FahrenheitOf(v.TempC);
    if (hasHumidity) {
      v.Humidity = ReadU16LE(t, p + 8) * 0.1;
      v.Pressure = ReadU16LE(t, p + 10) * 0.1;
      // A humidity of 0 has no dew point; the rest of the record is still a valid reading.
      v.DewPoint = DewPointOf(v.TempC, v.Humidity);
    }
  }
  if (ctx.BusyCursor) ctx.BusyCursor(false);
}

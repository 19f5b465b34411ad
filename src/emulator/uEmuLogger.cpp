/*
 * Plays a logger's side of the protocol. Feed gathers host bytes and finds whole requests with a
 * valid CRC. For each request it catches up live logging, takes the first matching fault rule, and
 * builds the reply through Execute, or a refusal for a status1 fault. It then logs the request and
 * returns the reply as timed chunks through Shape and Paced. Execute dispatches on the command
 * byte to reply builders that read FState and to writers that check the payload before changing
 * it. Times in replies come from DeviceNow, which SetClock moves by storing an offset to the host
 * clock.
 */
#include "uEmuLogger.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "uComPortBasic.h"
#include "uEmuRecords.h"
#include "uLittleEndian.h"
#include "uSysFunc.h"

namespace {

// The longest request the logger knows is the parameter write (length byte 26); a longer
// length byte can only be noise, and waiting for its bytes would swallow real requests.
constexpr std::size_t kMaxRequestLength = 26;

// Paced cuts each reply into pieces of at most this many bytes, so a long download arrives bit by
// bit rather than as one block.
constexpr std::size_t kPaceChunkBytes = 288;  // 25 ms of the line

const char* CommandName(uint8_t cmd) {
  switch (cmd) {
    case ccConnect:
      return "connect";
    case ccReadInfo:
      return "read information";
    case ccWriteInfo:
      return "write parameters";
    case ccSyncTime:
      return "set clock";
    case ccPassword:
      return "change password";
    case ccWriteUserOffset:
      return "write user offsets";
    case ccReadOffset:
      return "read readings and offsets";
    case ccDeleteData:
      return "delete records";
    case ccDownload:
      return "download";
    case ccRestoreFactory:
      return "restore defaults";
    case ccWriteMfrOffset:
      return "write manufacturer offsets";
    case ccDisconnect:
      return "disconnect";
    default:
      return "unknown command";
  }
}

// A one-byte status payload: 0 accepted, 1 refused.
std::vector<uint8_t> Ack(uint8_t cmd, bool ok) {
  const uint8_t status[] = {static_cast<uint8_t>(ok ? 0 : 1)};
  return BuildFrame(cmd, status);
}

// A frame's CRC made to fit its bytes again.
void RefitCrc(std::vector<uint8_t>& frame) {
  // The CRC covers every byte before its own two and is stored low byte first.
  const uint16_t crc = Crc16Modbus(frame.data(), frame.size() - 2);
  frame[frame.size() - 2] = static_cast<uint8_t>(crc & 0xFF);
  frame[frame.size() - 1] = static_cast<uint8_t>(crc >> 8);
}

// A download reply's additive checksum made to fit its bytes again.
void RefitChecksum(std::vector<uint8_t>& reply) {
  // Sums every byte except the last two, the AB CD head included, and stores the low 16 bits low
  // byte first, as DownloadReply does.
  uint32_t sum = 0;
  for (std::size_t i = 0; i + 2 < reply.size(); ++i) sum += reply[i];
  reply[reply.size() - 2] = static_cast<uint8_t>(sum & 0xFF);
  reply[reply.size() - 1] = static_cast<uint8_t>((sum >> 8) & 0xFF);
}

template <typename T>
T ClampTo(long v) {
  // The sum is formed in long and clamped to the field's range, so a temperature of 32760 plus an
  // offset of 20 stays at 32767 instead of wrapping.
  return static_cast<T>(std::clamp<long>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

}  // namespace

TEmuLogger::TEmuLogger(TEmuState state, THostClock hostClock)
    : FState(std::move(state)), FHostClock(std::move(hostClock)) {}

void TEmuLogger::AddFault(const TEmuFault& fault) {
  // Each rule starts with no hits. Rules are checked in the order they were added.
  FRules.push_back({fault, 0});
}

void TEmuLogger::SetLiveLogging(bool on) {
  FLive = on;
  if (!on) return;
  const int64_t now = DeviceNow(), interval = std::max<int64_t>(1, FState.LogInterval);
  // The next moment on the interval's grid, but never a time before the newest record.
  FNextLog = now - ((now % interval) + interval) % interval + interval;
  if (!FState.Records.empty()) FNextLog = std::max(FNextLog, FState.Records.back().Time + interval);
}

void TEmuLogger::CatchUpLogging() {
  if (!FLive) return;
  const int64_t now = DeviceNow(), interval = std::max<int64_t>(1, FState.LogInterval);
  // Records are only made when a request arrives and this runs; then every grid point reached
  // since is filled in at once.
  if (FNextLog > now) return;
  // After a long jump of the clock only the most recent records could still fit in memory.
  const int64_t missed = (now - FNextLog) / interval;
  // Points more than kEmuMaxCapacity intervals back are skipped without being generated, so a
  // clock set years ahead costs at most that many readings.
  if (missed > kEmuMaxCapacity) FNextLog += (missed - kEmuMaxCapacity) * interval;
  // Once memory is full, later points pass without a record and the older records are kept.
  for (; FNextLog <= now; FNextLog += interval)
    if (FState.Records.size() < FState.Capacity) FState.Records.push_back(Reading(FNextLog));
}

TEmuRecord TEmuLogger::Reading(int64_t time) const {
  // The base curve depends only on time, model and seed, so the same moment always reads the same
  // before offsets. User and manufacturer offsets are added on top: humidity only from model 1 and
  // pressure only from model 2.
  TEmuRecord r = EmuCurveAt(time, FState.Model, FState.Seed);
  const auto& u = FState.UserOffset;
  const auto& m = FState.MfrOffset;
  r.Temp = ClampTo<int16_t>(long{r.Temp} + u[0] + m[0]);
  if (FState.Model >= 1) r.Humidity = ClampTo<uint16_t>(long{r.Humidity} + u[1] + m[1]);
  if (FState.Model >= 2) r.Pressure = ClampTo<uint16_t>(long{r.Pressure} + u[2] + m[2]);
  return r;
}

std::vector<TEmuChunk> TEmuLogger::Feed(std::span<const uint8_t> bytes) {
  FInput.insert(FInput.end(), bytes.begin(), bytes.end());
  std::vector<TEmuChunk> out;
  std::size_t skipped = 0;
  for (;;) {
    std::size_t i = 0;
    while (i < FInput.size() && !(FInput[i] == 0xAB && (i + 1 == FInput.size() || FInput[i + 1] == 0xCD))) ++i;
    skipped += i;
    FInput.erase(FInput.begin(), FInput.begin() + static_cast<std::ptrdiff_t>(i));
    // The length byte is the third byte, so fewer than three bytes wait for more input.
    if (FInput.size() < 3) break;
    const std::size_t len = FInput[2];
    // A length of 3 is the least: a command byte and two CRC bytes. Dropping only the AB and
    // searching again lets a real request that starts inside the noise be found.
    if (len < 3 || len > kMaxRequestLength) {
      FInput.erase(FInput.begin());
      ++skipped;
      continue;
    }
    // A request with length byte len takes len + 3 bytes: AB CD, the length byte, and the len
    // bytes it counts. Length 3 needs 6 bytes.
    if (FInput.size() < len + 3) break;
    // The CRC covers len + 1 bytes (AB CD, the length byte, the command and the payload) and sits
    // right after them.
    const uint16_t crc = Crc16Modbus(FInput.data(), len + 1);
    if (crc != ReadU16LE(FInput, len + 1)) {
      // Look for a real request inside the damaged one rather than throwing all of it away.
      Log("ignored a request with a wrong CRC");
      FInput.erase(FInput.begin());
      ++skipped;
      continue;
    }
    // Stray bytes are reported once, just before the request that follows them.
    if (skipped) Log("skipped " + std::to_string(skipped) + " stray bytes");
    skipped = 0;
    const uint8_t cmd = FInput[3];
    // The payload lies between the command byte and the CRC, len - 3 bytes, so length 26 carries
    // the 23 bytes of the parameter write.
    const std::vector<uint8_t> payload(FInput.begin() + 4, FInput.begin() + static_cast<std::ptrdiff_t>(len + 1));
    FInput.erase(FInput.begin(), FInput.begin() + static_cast<std::ptrdiff_t>(len + 3));

    ++FRequests;
    // Live records are brought up to date before the command runs, so a download or a count
    // includes readings up to now.
    CatchUpLogging();
    const TEmuFault* fault = MatchFault(cmd);
    // A status1 fault refuses without running the command, so the state does not change. Every
    // other fault works on the reply Execute built, after the command has taken effect.
    std::vector<uint8_t> reply =
        fault && fault->Kind == TEmuFaultKind::Status1 ? Ack(cmd, false) : Execute(cmd, payload);
    char head[64];
    std::snprintf(head, sizeof head, "request 0x%02X %s: ", cmd, CommandName(cmd));
    std::string line = head + (reply.empty() ? std::string("no reply") : std::to_string(reply.size()) + " bytes");
    if (fault) line += " [fault: " + DescribeEmuFault(*fault) + "]";
    Log(line);
    for (auto& c : Paced(Shape(std::move(reply), fault))) out.push_back(std::move(c));
  }
  // Stray bytes with no valid request after them are reported once all input is used up.
  if (skipped) Log("skipped " + std::to_string(skipped) + " stray bytes");
  return out;
}

const TEmuFault* TEmuLogger::MatchFault(uint8_t cmd) {
  for (auto& rule : FRules) {
    if (rule.Fault.Command && *rule.Fault.Command != cmd) continue;
    // A rule limited to its first K requests stops matching once they are used up, which leaves
    // the request to a later rule or to none. Only the rule that is returned counts a hit.
    if (rule.Fault.First > 0 && rule.Hits >= rule.Fault.First) continue;
    ++rule.Hits;
    return &rule.Fault;
  }
  return nullptr;
}

std::vector<uint8_t> TEmuLogger::Execute(uint8_t cmd, std::span<const uint8_t> p) {
  // Each known command has one payload size; anything else is refused like a bad value.
  auto sized = [&](std::size_t n) { return p.size() == n; };
  switch (cmd) {
    case ccConnect:
      return sized(0) ? ConnectReply() : Ack(cmd, false);
    case ccReadInfo:
      return sized(0) ? InfoReply() : Ack(cmd, false);
    case ccReadOffset:
      return sized(0) ? OffsetReply() : Ack(cmd, false);
    case ccDownload:
      return sized(0) ? DownloadReply() : Ack(cmd, false);
    case ccWriteInfo:
      // The && skips the writer when the size is wrong, so a writer only ever sees a payload of
      // its exact size.
      return Ack(cmd, sized(23) && WriteInfo(p));
    case ccSyncTime:
      return Ack(cmd, sized(6) && SetClock(p));
    case ccPassword:
      return Ack(cmd, sized(12) && ChangePassword(p));
    case ccWriteUserOffset:
      return Ack(cmd, sized(3) && WriteOffsets(p, FState.UserOffset));
    case ccWriteMfrOffset:
      return Ack(cmd, sized(3) && WriteOffsets(p, FState.MfrOffset));
    case ccDeleteData:
      if (!sized(0)) return Ack(cmd, false);
      FState.Records.clear();
      return Ack(cmd, true);
    case ccRestoreFactory:
      if (!sized(0)) return Ack(cmd, false);
      RestoreEmuDefaults(FState);
      return Ack(cmd, true);
    case ccDisconnect:
      return Ack(cmd, sized(0));
    default:
      // No reply at all, so Shape gets an empty vector and sends nothing.
      return {};  // the logger stays silent on commands it does not know
  }
}

std::vector<uint8_t> TEmuLogger::ConnectReply() const {
  return BuildFrame(ccConnect, FState.Name);
}

std::vector<uint8_t> TEmuLogger::InfoReply() const {
  std::vector<uint8_t> p(FState.Name.begin(), FState.Name.end());
  p.push_back(0);
  p.push_back(FState.Model);
  p.insert(p.end(), FState.Serial.begin(), FState.Serial.end());
  AppendLE(p, FState.LogInterval, 3);
  // The count field is capped at kEmuMaxCapacity, the same bound DownloadReply uses for the
  // records it sends.
  AppendLE(p, static_cast<uint32_t>(std::min<std::size_t>(FState.Records.size(), kEmuMaxCapacity)), 2);
  AppendLE(p, FState.Capacity, 2);
  p.push_back(FState.FlashTime);
  p.push_back(FState.RecordMode);
  p.push_back(FState.StartMode);
  AppendLE(p, FState.DelayTime, 4);
  p.push_back(static_cast<uint8_t>(FState.Ch1High));
  p.push_back(static_cast<uint8_t>(FState.Ch1Low));
  p.push_back(FState.Ch2High);
  p.push_back(FState.Ch2Low);
  const TCivilTime t = SecondsToCivil(DeviceNow());
  // The year goes out as one byte counted from 2000.
  for (int v : {t.Year - 2000, t.Month, t.Day, t.Hour, t.Minute, t.Second}) p.push_back(static_cast<uint8_t>(v));
  return BuildFrame(ccReadInfo, p);
}

std::vector<uint8_t> TEmuLogger::OffsetReply() const {
  const TEmuRecord now = Reading(DeviceNow());
  std::vector<uint8_t> p;
  AppendLE(p, static_cast<uint16_t>(now.Temp), 2);
  p.push_back(static_cast<uint8_t>(FState.UserOffset[0]));
  AppendLE(p, now.Humidity, 2);
  p.push_back(static_cast<uint8_t>(FState.UserOffset[1]));
  AppendLE(p, now.Pressure, 2);
  p.push_back(static_cast<uint8_t>(FState.UserOffset[2]));
  for (int8_t v : FState.MfrOffset) p.push_back(static_cast<uint8_t>(v));
  return BuildFrame(ccReadOffset, p);
}

std::vector<uint8_t> TEmuLogger::DownloadReply() const {
  const std::size_t count = std::min<std::size_t>(FState.Records.size(), kEmuMaxCapacity);
  // Byte 2 is 0 where a frame would have its length byte. The four bytes after the command give
  // the length of the rest: 12 per record plus 2 for the checksum. For 3 records they announce 38,
  // and the whole reply is 8 + 36 + 2 = 46 bytes.
  std::vector<uint8_t> out{0xAB, 0xCD, 0x00, ccDownload};
  out.reserve(8 + 12 * count + 2);
  AppendLE(out, static_cast<uint32_t>(12 * count + 2), 4);
  for (std::size_t i = 0; i < count; ++i) {
    const TEmuRecord& r = FState.Records[i];
    const TCivilTime t = SecondsToCivil(r.Time);
    for (int v : {t.Year - 2000, t.Month, t.Day, t.Hour, t.Minute, t.Second}) out.push_back(static_cast<uint8_t>(v));
    AppendLE(out, static_cast<uint16_t>(r.Temp), 2);
    AppendLE(out, r.Humidity, 2);
    AppendLE(out, r.Pressure, 2);
  }
  uint32_t sum = 0;
  // The checksum is the plain sum of every byte so far, head included, cut to 16 bits.
  for (uint8_t b : out) sum += b;
  AppendLE(out, sum & 0xFFFF, 2);
  return out;
}

bool TEmuLogger::WriteInfo(std::span<const uint8_t> p) {
  // Bytes 0 to 9 hold the name, 10 to 12 the interval, 13 and 14 the modes, 15 to 18 the delay,
  // and 19 to 22 the channel limits.
  const uint32_t interval = ReadLE(p, 10, 3);
  const uint8_t recordMode = p[13], startMode = p[14];
  const uint32_t delay = ReadU32LE(p, 15);
  const auto ch1High = static_cast<int8_t>(p[19]), ch1Low = static_cast<int8_t>(p[20]);
  const uint8_t ch2High = p[21], ch2Low = p[22];
  // The limits the logger's firmware holds to; a refused write changes nothing.
  if (interval < 1 || interval > 86400 || recordMode > 1 || startMode > 1 || delay > 604800) return false;
  // Channel 1 limits are signed bytes and channel 2 limits unsigned, so only channel 1 has a lower
  // bound to check.
  if (ch1High > 80 || ch1Low < -40 || ch1Low >= ch1High || ch2High > 100 || ch2Low >= ch2High) return false;
  std::copy(p.begin(), p.begin() + 10, FState.Name.begin());
  FState.LogInterval = interval;
  FState.RecordMode = recordMode;
  FState.StartMode = startMode;
  FState.DelayTime = delay;
  FState.Ch1High = ch1High;
  FState.Ch1Low = ch1Low;
  FState.Ch2High = ch2High;
  FState.Ch2Low = ch2Low;
  // New parameters start a new logging run: after the delay, or one interval from now.
  FNextLog = DeviceNow() + (startMode == 1 ? static_cast<int64_t>(delay) : static_cast<int64_t>(interval));
  return true;
}

bool TEmuLogger::SetClock(std::span<const uint8_t> p) {
  // The year byte counts from kEmuMinYear. Impossible dates such as month 13 are refused before
  // the offset changes.
  const TCivilTime t{kEmuMinYear + p[0], p[1], p[2], p[3], p[4], p[5], 0};
  if (!IsValidCivilTime(t)) return false;
  // Only the difference to the host clock is stored, so the device clock keeps running on from the
  // time that was set.
  FState.ClockOffset = CivilToSeconds(t) - FHostClock();
  if (FLive) SetLiveLogging(true);  // the logging grid follows the new clock
  return true;
}

bool TEmuLogger::ChangePassword(std::span<const uint8_t> p) {
  // The first six payload bytes must match the stored password, and the last six replace it.
  if (!std::equal(p.begin(), p.begin() + 6, FState.Password.begin())) return false;
  std::copy(p.begin() + 6, p.end(), FState.Password.begin());
  return true;
}

bool TEmuLogger::WriteOffsets(std::span<const uint8_t> p, std::array<int8_t, 3>& target) {
  // 100 (10.0 in units) stands for a field the user left empty: that channel keeps its offset.
  constexpr int kKeep = 100, kLimit = 60;
  // Every byte is checked before any is stored, so one channel out of range refuses the whole
  // write. The limit of 60 is 6.0 in units.
  for (uint8_t b : p) {
    const int v = static_cast<int8_t>(b);
    if (v != kKeep && (v < -kLimit || v > kLimit)) return false;
  }
  for (std::size_t i = 0; i < 3; ++i)
    if (static_cast<int8_t>(p[i]) != kKeep) target[i] = static_cast<int8_t>(p[i]);
  return true;
}

std::vector<TEmuChunk> TEmuLogger::Shape(std::vector<uint8_t> reply, const TEmuFault* fault) const {
  std::vector<TEmuChunk> out;
  auto piece = [&](std::size_t from, std::size_t to, std::chrono::microseconds delay, bool hangUp) {
    // Empty pieces are skipped unless they carry a hang-up, which needs a chunk even with no bytes
    // in it.
    if (from >= to && !hangUp) return;
    out.push_back({delay,
                   std::vector<uint8_t>(reply.begin() + static_cast<std::ptrdiff_t>(from),
                                        reply.begin() + static_cast<std::ptrdiff_t>(to)),
                   hangUp});
  };
  const std::size_t n = reply.size();
  // A byte count from the rule is capped at the reply's size, and the kind's default applies
  // without one. This is only called after the null check below.
  const auto at = [&](std::size_t def) { return fault->Bytes >= 0 ? std::min<std::size_t>(fault->Bytes, n) : def; };
  if (!fault) {
    piece(0, n, {}, false);
    return out;
  }
  // The download reply is no frame: its byte 2 is 0, where a frame's length byte is at least 3.
  const bool download = n >= 10 && reply[2] == 0 && reply[3] == ccDownload;
  // A frame needs at least 6 bytes: AB CD, length, command and two CRC bytes. The empty reply to
  // an unknown command is neither a frame nor a download.
  const bool frame = !download && n >= 6;
  switch (fault->Kind) {
    case TEmuFaultKind::NoReply:
      break;
    case TEmuFaultKind::Status1:
      piece(0, n, {}, false);
      break;
    case TEmuFaultKind::BadCrc:
      // Flipping every bit of the last byte, the CRC high byte or the checksum's high byte, always
      // makes it mismatch.
      if (n) reply.back() ^= 0xFF;
      piece(0, n, {}, false);
      break;
    case TEmuFaultKind::Split: {
      // Example: a 40-byte reply splits at 20 by default. With bytes=50 the cap of 40 leaves an
      // empty second piece, which is skipped.
      const std::size_t k = at(n / 2);
      const std::chrono::microseconds pause = std::chrono::milliseconds(fault->Pause());
      piece(0, k, {}, false);
      piece(k, n, pause, false);
      break;
    }
    case TEmuFaultKind::Truncate:
      piece(0, at(n / 2), {}, false);
      break;
    case TEmuFaultKind::Garbage: {
      const std::vector<uint8_t> noise = Noise(static_cast<std::size_t>(fault->BytesOr(16)), false);
      reply.insert(reply.begin(), noise.begin(), noise.end());
      piece(0, reply.size(), {}, false);
      break;
    }
    case TEmuFaultKind::HangUp:
      // With the default of 0 the line drops before anything is sent, and the hang-up rides on an
      // empty chunk.
      piece(0, at(0), {}, true);
      break;
    case TEmuFaultKind::BadLength:
      if (frame) {
        // By default the length byte claims one byte more than the frame holds. RefitCrc makes the
        // CRC match again, so only the length is wrong.
        reply[2] = static_cast<uint8_t>(fault->BytesOr(reply[2] + 1));
        RefitCrc(reply);
      }
      piece(0, reply.size(), {}, false);
      break;
    case TEmuFaultKind::ShortFrame:
      if (frame) {
        // The payload lies between the 4-byte head and the 2-byte CRC, and BuildFrame makes a
        // consistent frame from the part kept. A 20-byte reply has 14 payload bytes and keeps 7 by
        // default.
        const std::size_t payload = n - 6;
        const std::size_t keep =
            std::min<std::size_t>(static_cast<std::size_t>(fault->BytesOr(static_cast<int>(payload / 2))), payload);
        reply = BuildFrame(reply[3], std::span<const uint8_t>(reply).subspan(4, keep));
      }
      piece(0, reply.size(), {}, false);
      break;
    case TEmuFaultKind::Overclaim:
      if (download) {
        // Adds the extra to the announced length. The default of 1200 is 100 records of 12 bytes.
        const uint32_t announced = ReadU32LE(reply, 4) + static_cast<uint32_t>(fault->BytesOr(1200));
        for (std::size_t i = 0; i < 4; ++i) reply[4 + i] = static_cast<uint8_t>(announced >> (8 * i));
        RefitChecksum(reply);
      }
      piece(0, reply.size(), {}, false);
      break;
    case TEmuFaultKind::Oversend:
      if (download) {
        // Whole records more than announced: copies of the first record, or zeros without one.
        const std::size_t extra = static_cast<std::size_t>(fault->BytesOr(1200));
        std::vector<uint8_t> more(extra, 0);
        // Byte 8 starts the first record, so the extra bytes repeat that 12-byte record. With no
        // records the reply is 10 bytes and they stay zero. They go in before the checksum, which
        // is then refitted.
        if (n > 10)
          for (std::size_t i = 0; i < extra; ++i) more[i] = reply[8 + i % 12];
        reply.insert(reply.end() - 2, more.begin(), more.end());
        RefitChecksum(reply);
      }
      piece(0, reply.size(), {}, false);
      break;
    case TEmuFaultKind::Trickle: {
      // A byte that never starts a frame, again and again: the line is never silent for long.
      const auto pause = std::chrono::milliseconds(fault->Pause());
      const int count = fault->BytesOr(600);
      // 0x55 is never AB, so it never starts a frame. By default 600 bytes come 500 ms apart,
      // which keeps the line busy for about five minutes.
      reply.assign(1, 0x55);
      for (int i = 0; i < count; ++i) piece(0, 1, i == 0 ? std::chrono::microseconds{} : pause, false);
      break;
    }
    case TEmuFaultKind::Flood:
      // A flood may contain AB, so it can hold what look like frame starts.
      reply = Noise(static_cast<std::size_t>(fault->BytesOr(kEmuFloodBytes)), true);
      piece(0, reply.size(), {}, false);
      break;
  }
  return out;
}

std::vector<uint8_t> TEmuLogger::Noise(std::size_t count, bool frameStarts) const {
  std::vector<uint8_t> noise;
  noise.reserve(count);
  // A linear congruential generator seeded from the request count, so each request gets different
  // noise while a run repeats exactly. Each byte is the top byte of the state.
  uint32_t x = 0x2545F491u + static_cast<uint32_t>(FRequests);
  for (std::size_t i = 0; i < count; ++i) {
    x = x * 1664525u + 1013904223u;
    const auto b = static_cast<uint8_t>(x >> 24);
    // Stray bytes before a reply never start a frame, so that the reply after them stays whole; a
    // flood holds frame starts too, as a foreign device's bytes would.
    noise.push_back(!frameStarts && b == 0xAB ? 0x55 : b);
  }
  return noise;
}

std::vector<TEmuChunk> TEmuLogger::Paced(std::vector<TEmuChunk> chunks) const {
  // Without pacing the chunks pass through unchanged.
  if (!FPace) return chunks;
  std::vector<TEmuChunk> out;
  for (auto& c : chunks) {
    // Each piece arrives once its last byte has crossed the line; times are taken from the
    // running byte count so that rounding does not add up over a long download.
    const auto timeOf = [](std::size_t bytes) {
      return std::chrono::microseconds(static_cast<int64_t>(bytes) * 1000000 / kEmuLineBytesPerSecond);
    };
    // An empty chunk is kept as it is, which keeps a hang-up that carries no bytes.
    if (c.Bytes.empty()) {
      out.push_back(std::move(c));
      continue;
    }
    for (std::size_t from = 0; from < c.Bytes.size(); from += kPaceChunkBytes) {
      const std::size_t to = std::min(c.Bytes.size(), from + kPaceChunkBytes);
      TEmuChunk p;
      // Example: the second 288-byte piece waits timeOf(576) - timeOf(288). The chunk's own delay
      // applies only to its first piece.
      p.Delay = (from == 0 ? c.Delay : std::chrono::microseconds{}) + timeOf(to) - timeOf(from);
      p.Bytes.assign(c.Bytes.begin() + static_cast<std::ptrdiff_t>(from),
                     c.Bytes.begin() + static_cast<std::ptrdiff_t>(to));
      // Only the last piece carries the hang-up, so every byte plays before the line drops.
      p.HangUp = c.HangUp && to == c.Bytes.size();
      out.push_back(std::move(p));
    }
  }
  return out;
}

void TEmuLogger::Log(const std::string& line) const {
  // Without a log function set, log lines are dropped.
  if (FLog) FLog(line);
}

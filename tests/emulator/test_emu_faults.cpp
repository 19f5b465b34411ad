// Fault injection: each fault damages the reply the way the host must cope with.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "EmuHost.h"
#include "uSysFunc.h"

namespace {

// Fixed request frames fed straight to the logger, so each fault is applied to a known request
// without going through the host's builders.
const std::vector<uint8_t> kReadInfo{0xAB, 0xCD, 0x03, 0x11, 0x71, 0x03};
const std::vector<uint8_t> kDownload{0xAB, 0xCD, 0x03, 0x19, 0x70, 0xC5};
const std::vector<uint8_t> kDelete{0xAB, 0xCD, 0x03, 0x18, 0xB1, 0x05};

// Logger is declared before Host, so it is built first; Host keeps a reference to it.
struct TRig {
  explicit TRig(const std::string& spec) : Logger(EmuTestState(), EmuTestNow), Host(Logger) {
    Logger.AddFault(ParseEmuFault(spec));
  }
  TEmuLogger Logger;
  TEmuHost Host;
  // Returns the raw chunks with their delays and hang-up flags, unlike Exchange, which joins them.
  std::vector<TEmuChunk> Send(const std::vector<uint8_t>& req) { return Logger.Feed(req); }
  // Decodes the bytes as the host would after its 800 ms silence.
  bool InfoAccepted(const std::vector<uint8_t>& bytes) {
    Host.Cmd.ReplyText = bytes;
    return Host.Cmd.DecodeInfoReply();
  }
  bool DownloadAccepted(const std::vector<uint8_t>& bytes) {
    Host.Cmd.ReplyText = bytes;
    return Host.Cmd.CheckDownloadReply();
  }
};

// The delete is carried out even though nothing comes back: the five records are gone.
TEST(EmuFaults, NoReplySendsNothingButCarriesOutTheRequest) {
  TRig rig("no-reply");
  EXPECT_TRUE(rig.Send(kDelete).empty());
  EXPECT_TRUE(rig.Logger.State().Records.empty());
}

TEST(EmuFaults, BadCrcSpoilsFramesAndTheDownloadChecksum) {
  TRig rig("bad-crc");
  const auto info = TEmuHost::Joined(rig.Send(kReadInfo));
  EXPECT_EQ(info.size(), 46u);
  EXPECT_FALSE(rig.InfoAccepted(info));
  const auto download = TEmuHost::Joined(rig.Send(kDownload));
  EXPECT_FALSE(rig.DownloadAccepted(download));
  // The record count is taken from the reply before the checksum is found wrong.
  EXPECT_EQ(rig.Host.Cmd.RecordCount, 5);  // the length was right, only the sum is not
}

TEST(EmuFaults, Status1RefusesAndChangesNothing) {
  TRig rig("status1");
  rig.Host.Cmd.ReplyText = TEmuHost::Joined(rig.Send(kDelete));
  // The refusal is a 7-byte reply that DecodeAck rejects; the fault covers every request, so the
  // info reply is refused too.
  EXPECT_EQ(rig.Host.Cmd.ReplyText.size(), 7u);
  EXPECT_FALSE(rig.Host.Cmd.DecodeAck());
  EXPECT_EQ(rig.Logger.State().Records.size(), 5u);
  EXPECT_FALSE(rig.InfoAccepted(TEmuHost::Joined(rig.Send(kReadInfo))));
}

// The host ends a reply after 800 ms of silence, so with pauses of 1000 or 900 ms it decodes only
// the first part and refuses it; the joined chunks decode.
TEST(EmuFaults, SplitReplyPausesLongerThanTheHostWaits) {
  struct Case {
    const char* spec;
    std::size_t firstPart;
    std::chrono::milliseconds pause;
  } cases[] = {{"split", 23, std::chrono::milliseconds(1000)},
               {"split,bytes=3,pause=900", 3, std::chrono::milliseconds(900)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    TRig rig(c.spec);
    const auto chunks = rig.Send(kReadInfo);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].Bytes.size(), c.firstPart);
    EXPECT_EQ(chunks[1].Delay, c.pause);
    EXPECT_FALSE(rig.InfoAccepted(chunks[0].Bytes));
    EXPECT_TRUE(rig.InfoAccepted(TEmuHost::Joined(chunks)));
  }
}

TEST(EmuFaults, TruncateCutsTheDownloadOnly) {
  TRig rig("truncate,bytes=40");
  EXPECT_TRUE(rig.InfoAccepted(TEmuHost::Joined(rig.Send(kReadInfo))));
  const auto download = TEmuHost::Joined(rig.Send(kDownload));
  EXPECT_EQ(download.size(), 40u);
  EXPECT_FALSE(rig.DownloadAccepted(download));
}

TEST(EmuFaults, GarbageComesBeforeAnIntactReply) {
  TRig rig("garbage,bytes=5");
  const auto bytes = TEmuHost::Joined(rig.Send(kReadInfo));
  ASSERT_EQ(bytes.size(), 5u + 46);
  EXPECT_FALSE(rig.InfoAccepted(bytes));
  // None of the leading garbage bytes is 0xAB, and dropping all five leaves a reply the decoder
  // accepts.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_NE(bytes[i], 0xAB);
  EXPECT_TRUE(rig.InfoAccepted(std::vector<uint8_t>(bytes.begin() + 5, bytes.end())));
}

// bytes=n passes at most n bytes of the 46-byte reply in one chunk that carries the hang-up: n=100
// gives 46 bytes, and n=0 gives an empty chunk that still hangs up.
TEST(EmuFaults, HangUpAfterSomeBytes) {
  for (int n : {0, 10, 100}) {
    SCOPED_TRACE(n);
    TRig rig("hangup,bytes=" + std::to_string(n));
    const auto chunks = rig.Send(kReadInfo);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_TRUE(chunks[0].HangUp);
    EXPECT_EQ(chunks[0].Bytes.size(), std::min<std::size_t>(n, 46));
  }
}

TEST(EmuFaults, PacedHangUpStillEndsTheLine) {
  TEmuLogger logger(EmuTestState(2, 100), EmuTestNow);  // a download of 1210 bytes
  logger.AddFault(ParseEmuFault("hangup,cmd=0x19,bytes=1000"));
  logger.SetPace(true);
  const auto chunks = logger.Feed(kDownload);
  ASSERT_GT(chunks.size(), 1u);
  EXPECT_EQ(TEmuHost::Joined(chunks).size(), 1000u);
  // With pacing the reply comes in several chunks; only the last carries the hang-up, after
  // exactly 1000 bytes.
  for (std::size_t i = 0; i + 1 < chunks.size(); ++i) EXPECT_FALSE(chunks[i].HangUp);
  EXPECT_TRUE(chunks.back().HangUp);
}

// Rules are checked in the order added; a request taken by an earlier rule is not counted by a
// later one, so bad-crc's first=1 lands on the third feed.
TEST(EmuFaults, FirstAndCmdChooseTheRequestsHit) {
  TEmuLogger logger(EmuTestState(), EmuTestNow);
  logger.AddFault(ParseEmuFault("no-reply,first=2"));
  logger.AddFault(ParseEmuFault("bad-crc,cmd=0x19,first=1"));
  TEmuHost host(logger);
  EXPECT_TRUE(logger.Feed(kReadInfo).empty());  // request 1
  EXPECT_TRUE(logger.Feed(kDownload).empty());  // request 2: the first rule wins
  host.Cmd.ReplyText = TEmuHost::Joined(logger.Feed(kDownload));
  EXPECT_FALSE(host.Cmd.CheckDownloadReply());  // the first download the second rule sees
  host.Cmd.ReplyText = TEmuHost::Joined(logger.Feed(kDownload));
  EXPECT_TRUE(host.Cmd.CheckDownloadReply());
  host.Cmd.ReplyText = TEmuHost::Joined(logger.Feed(kReadInfo));
  EXPECT_TRUE(host.Cmd.DecodeInfoReply());
}

const std::vector<uint8_t> kConnect{0xAB, 0xCD, 0x03, 0x51, 0x70, 0xF3};

// CRC-16/Modbus over all but the last two bytes, compared with them low byte first; a frame under
// 5 bytes never fits.
bool CrcFits(const std::vector<uint8_t>& f) {
  return f.size() >= 5 && Crc16Modbus(f.data(), f.size() - 2) == (f[f.size() - 2] | f[f.size() - 1] << 8);
}

// 16-bit sum of every byte but the last two, stored low byte first; a reply under 10 bytes never
// fits.
bool ChecksumFits(const std::vector<uint8_t>& r) {
  uint32_t sum = 0;
  for (std::size_t i = 0; i + 2 < r.size(); ++i) sum += r[i];
  return r.size() >= 10 && (sum & 0xFFFF) == static_cast<uint32_t>(r[r.size() - 2] | r[r.size() - 1] << 8);
}

// Little-endian 32-bit count in bytes 4 to 7; the cast on byte 7 keeps the shift by 24 from
// overflowing int.
uint32_t Announced(const std::vector<uint8_t>& r) {
  return r[4] | r[5] << 8 | r[6] << 16 | static_cast<uint32_t>(r[7]) << 24;
}

// A broken or foreign device: each misbehaviour keeps every check but the one it breaks, so the
// host's other checks cannot catch it by accident.
TEST(EmuFaults, LengthByteDisagreesButTheCrcFits) {
  // The correct length byte is 46 - 3 = 43 (0x2B); the default fault writes 0x2C, one more, and
  // bytes=n writes n itself.
  struct Case {
    const char* spec;
    uint8_t length;
  } cases[] = {{"bad-length", 0x2C}, {"bad-length,bytes=2", 0x02}, {"bad-length,bytes=255", 0xFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    TRig rig(c.spec);
    const auto info = TEmuHost::Joined(rig.Send(kReadInfo));
    ASSERT_EQ(info.size(), 46u);
    EXPECT_EQ(info[2], c.length);
    EXPECT_TRUE(CrcFits(info));
    // The download reply has no length byte: it comes as it is.
    EXPECT_TRUE(rig.DownloadAccepted(TEmuHost::Joined(rig.Send(kDownload))));
  }
}

// The default drops to 20 data bytes, a 26-byte frame; bytes=41 gives the full 46, which decodes,
// so only the shortfall makes the decoder refuse.
TEST(EmuFaults, ShortFrameFitsItsLengthAndCrcButNotItsDecoder) {
  struct Case {
    const char* spec;
    std::size_t size;
  } cases[] = {{"short-frame", 6 + 20}, {"short-frame,bytes=0", 6}, {"short-frame,bytes=41", 46}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    TRig rig(c.spec);
    const auto info = TEmuHost::Joined(rig.Send(kReadInfo));
    ASSERT_EQ(info.size(), c.size);
    EXPECT_EQ(info[2] + 3u, info.size());
    EXPECT_TRUE(CrcFits(info));
    EXPECT_EQ(rig.InfoAccepted(info), c.size == 46);
  }
  // On the connect request the short frame is 11 bytes, and DecodeConnectReply refuses it.
  TRig rig("short-frame,cmd=0x51");
  rig.Host.Cmd.ReplyText = TEmuHost::Joined(rig.Send(kConnect));
  EXPECT_EQ(rig.Host.Cmd.ReplyText.size(), 11u);
  EXPECT_FALSE(rig.Host.Cmd.DecodeConnectReply());
}

// The intact download is 70 bytes announcing 62; overclaim adds bytes to the announced count,
// oversend appends bytes, and the checksum still fits, so only the mismatch can cause the refusal.
TEST(EmuFaults, DownloadAnnouncingOtherThanItSends) {
  struct Case {
    const char* spec;
    std::size_t sent;    // bytes of the reply
    uint32_t announced;  // the count it announces
  } cases[] = {{"overclaim", 70, 62 + 1200},
               {"overclaim,bytes=1", 70, 63},
               {"oversend", 70 + 1200, 62},
               {"oversend,bytes=12", 82, 62}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    TRig rig(c.spec);
    EXPECT_TRUE(rig.InfoAccepted(TEmuHost::Joined(rig.Send(kReadInfo))));  // only the download is hit
    const auto download = TEmuHost::Joined(rig.Send(kDownload));
    ASSERT_EQ(download.size(), c.sent);
    EXPECT_EQ(Announced(download), c.announced);
    EXPECT_TRUE(ChecksumFits(download));
    EXPECT_FALSE(rig.DownloadAccepted(download));
  }
}

// Twenty single bytes 400 ms apart: each gap is under the host's 800 ms silence, so the reply
// never seems to end; the default pause is 500 ms.
TEST(EmuFaults, TrickleNeverFallsSilentForLong) {
  TRig rig("trickle,cmd=0x11,bytes=20,pause=400");
  const auto chunks = rig.Send(kReadInfo);
  ASSERT_EQ(chunks.size(), 20u);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].Bytes, std::vector<uint8_t>{0x55});
    EXPECT_EQ(chunks[i].Delay, std::chrono::milliseconds(i == 0 ? 0 : 400));
  }
  EXPECT_EQ(ParseEmuFault("trickle").Pause(), 500);
}

TEST(EmuFaults, FloodIsLongerThanAnyReplyAndHoldsFrameStarts) {
  TRig rig("flood");
  const auto bytes = TEmuHost::Joined(rig.Send(kDownload));
  ASSERT_EQ(bytes.size(), std::size_t{1} << 20);
  // 8 + 12 * 65535 + 2 = 786430, below the 1048576 bytes of the default flood.
  EXPECT_GT(bytes.size(), 8u + 12u * 65535u + 2u);
  EXPECT_NE(std::find(bytes.begin(), bytes.end(), 0xAB), bytes.end());
  TRig small("flood,bytes=300");
  EXPECT_EQ(TEmuHost::Joined(small.Send(kReadInfo)).size(), 300u);
}

TEST(EmuFaultSpec, ReadsEveryOption) {
  const TEmuFault f = ParseEmuFault("split,cmd=0x19,first=3,bytes=100,pause=1500");
  EXPECT_EQ(f.Kind, TEmuFaultKind::Split);
  ASSERT_TRUE(f.Command.has_value());
  EXPECT_EQ(*f.Command, 0x19);
  EXPECT_EQ(f.First, 3);
  EXPECT_EQ(f.Bytes, 100);
  EXPECT_EQ(f.PauseMs, 1500);
  // A cmd without 0x is still read as hex: 11 gives 0x11.
  EXPECT_EQ(ParseEmuFault("no-reply,cmd=11").Command, uint8_t{0x11});
  for (const char* downloadOnly : {"truncate", "overclaim", "oversend"})
    EXPECT_EQ(ParseEmuFault(downloadOnly).Command, uint8_t{0x19}) << downloadOnly;
  for (const char* anyRequest : {"garbage", "bad-length", "short-frame", "trickle", "flood"})
    EXPECT_FALSE(ParseEmuFault(anyRequest).Command.has_value()) << anyRequest;
  EXPECT_EQ(ParseEmuFault("split").Pause(), 1000);
}

// Each is refused: empty, unknown kind, trailing comma, key without value, cmd over one byte,
// non-hex cmd, first below 1, non-numeric bytes, a unit on pause, and an unknown key.
TEST(EmuFaultSpec, RefusesBadSpecs) {
  for (const char* spec : {"", "explode", "split,", "split,cmd", "split,cmd=0x100", "split,cmd=zz", "no-reply,first=0",
                           "no-reply,first=-1", "hangup,bytes=x", "split,pause=5s", "split,colour=red"}) {
    SCOPED_TRACE(spec);
    EXPECT_THROW(ParseEmuFault(spec), std::invalid_argument);
  }
}

}  // namespace

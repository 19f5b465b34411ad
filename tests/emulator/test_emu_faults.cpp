// Fault injection: each fault damages the reply the way the host must cope with.
#include <gtest/gtest.h>

#include <stdexcept>

#include "EmuHost.h"

namespace {

const std::vector<uint8_t> kReadInfo{0xAB, 0xCD, 0x03, 0x11, 0x71, 0x03};
const std::vector<uint8_t> kDownload{0xAB, 0xCD, 0x03, 0x19, 0x70, 0xC5};
const std::vector<uint8_t> kDelete{0xAB, 0xCD, 0x03, 0x18, 0xB1, 0x05};

struct TRig {
  explicit TRig(const std::string& spec) : Logger(EmuTestState(), EmuTestNow), Host(Logger) {
    Logger.AddFault(ParseEmuFault(spec));
  }
  TEmuLogger Logger;
  TEmuHost Host;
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
  EXPECT_EQ(rig.Host.Cmd.RecordCount, 5);  // the length was right, only the sum is not
}

TEST(EmuFaults, Status1RefusesAndChangesNothing) {
  TRig rig("status1");
  rig.Host.Cmd.ReplyText = TEmuHost::Joined(rig.Send(kDelete));
  EXPECT_EQ(rig.Host.Cmd.ReplyText.size(), 7u);
  EXPECT_FALSE(rig.Host.Cmd.DecodeAck());
  EXPECT_EQ(rig.Logger.State().Records.size(), 5u);
  EXPECT_FALSE(rig.InfoAccepted(TEmuHost::Joined(rig.Send(kReadInfo))));
}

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
  for (std::size_t i = 0; i < 5; ++i) EXPECT_NE(bytes[i], 0xAB);
  EXPECT_TRUE(rig.InfoAccepted(std::vector<uint8_t>(bytes.begin() + 5, bytes.end())));
}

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
  for (std::size_t i = 0; i + 1 < chunks.size(); ++i) EXPECT_FALSE(chunks[i].HangUp);
  EXPECT_TRUE(chunks.back().HangUp);
}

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

TEST(EmuFaultSpec, ReadsEveryOption) {
  const TEmuFault f = ParseEmuFault("split,cmd=0x19,first=3,bytes=100,pause=1500");
  EXPECT_EQ(f.Kind, TEmuFaultKind::Split);
  ASSERT_TRUE(f.Command.has_value());
  EXPECT_EQ(*f.Command, 0x19);
  EXPECT_EQ(f.First, 3);
  EXPECT_EQ(f.Bytes, 100);
  EXPECT_EQ(f.PauseMs, 1500);
  EXPECT_EQ(ParseEmuFault("no-reply,cmd=11").Command, uint8_t{0x11});
  EXPECT_EQ(ParseEmuFault("truncate").Command, uint8_t{0x19});
  EXPECT_FALSE(ParseEmuFault("garbage").Command.has_value());
}

TEST(EmuFaultSpec, RefusesBadSpecs) {
  for (const char* spec : {"", "explode", "split,", "split,cmd", "split,cmd=0x100", "split,cmd=zz", "no-reply,first=0",
                           "no-reply,first=-1", "hangup,bytes=x", "split,pause=5s", "split,colour=red"}) {
    SCOPED_TRACE(spec);
    EXPECT_THROW(ParseEmuFault(spec), std::invalid_argument);
  }
}

}  // namespace

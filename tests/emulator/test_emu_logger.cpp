// The emulated logger answers the core's requests with replies its decoders accept.
#include <gtest/gtest.h>

#include <cmath>

#include "EmuHost.h"
#include "uEmuRecords.h"

namespace {

// Each test starts from EmuTestState() with the clock frozen at Now. A test moves time by adding
// to Now and sends requests through Cmd, the host's command object, with Host.Exchange between the
// send and the decode.
class EmuLoggerTest : public ::testing::Test {
 protected:
  // The emulated clock. The logger reads it through the lambda below, so adding seconds here moves
  // the device time without any sleep.
  int64_t Now = EmuTestNow();
  // Members are built in declaration order, so Now must stay above Logger, Logger above Host, and
  // Host above Cmd, which refers into Host. Reordering them would hand a constructor an object not
  // yet built.
  TEmuLogger Logger{EmuTestState(), [this] { return Now; }};
  TEmuHost Host{Logger};
  TComPortCmd& Cmd = Host.Cmd;

  // An ASSERT in a helper returns only from the helper, so a failed step is reported but the
  // calling test carries on.
  void ReadInfo() {
    ASSERT_TRUE(Cmd.SendReadInfo());
    Host.Exchange();
    ASSERT_TRUE(Cmd.DecodeInfoReply());
  }
  void ReadOffsets() {
    ASSERT_TRUE(Cmd.SendReadOffset());
    Host.Exchange();
    ASSERT_TRUE(Cmd.DecodeOffsetReply());
  }
  // Returns false when the logger refuses the request; the refusal tests check this with
  // EXPECT_FALSE instead of asserting.
  bool Acked() {
    Host.Exchange();
    return Cmd.DecodeAck();
  }
};

TEST_F(EmuLoggerTest, ConnectReplyCarriesTheName) {
  Cmd.SendConnect();
  Host.Exchange();
  EXPECT_EQ(Cmd.ReplyText.size(), 16u);
  ASSERT_TRUE(Cmd.DecodeConnectReply());
  EXPECT_EQ(Cmd.Info.UserName, "LAB-1");
}

TEST_F(EmuLoggerTest, InfoReplyCarriesTheStateAndARunningClock) {
  ReadInfo();
  EXPECT_EQ(Cmd.ReplyText.size(), 46u);
  EXPECT_EQ(Cmd.Info.UserName, "LAB-1");
  EXPECT_EQ(Cmd.Info.Model, 2);
  EXPECT_EQ(Cmd.Info.IdSerial, "12345678");
  EXPECT_EQ(Cmd.Info.LogInterval, 60);
  EXPECT_EQ(Cmd.Info.LogCount, 5);
  EXPECT_EQ(Cmd.Info.LogCapacity, 16000);
  EXPECT_EQ(Cmd.Info.FlashTime, 3);
  EXPECT_EQ(Cmd.Info.RecordMode, 0);
  EXPECT_EQ(Cmd.Info.StartMode, 0);
  EXPECT_EQ(Cmd.Info.DelayTime, 0);
  EXPECT_EQ(Cmd.Info.Ch1High, 35);
  EXPECT_EQ(Cmd.Info.Ch1Low, -5);
  EXPECT_EQ(Cmd.Info.Ch2High, 90);
  EXPECT_EQ(Cmd.Info.Ch2Low, 10);
  EXPECT_EQ(Cmd.Info.DeviceTime, "2024-05-06 13:45:30");
  // Adding 86400 + 65 s moves 13:45:30 on 6 May to 13:46:35 on 7 May, so the date rolls over as
  // well as the time.
  Now += 24 * 3600 + 65;  // across midnight
  ReadInfo();
  EXPECT_EQ(Cmd.Info.DeviceTime, "2024-05-07 13:46:35");
}

TEST_F(EmuLoggerTest, OffsetReplyCarriesReadingsWithOffsetsApplied) {
  Cmd.SendWriteUserOffset(-0.5, 1.2, 0.3);
  ASSERT_TRUE(Acked());
  Cmd.SendWriteMfrOffset(0.2, -1.0, -0.7);
  ASSERT_TRUE(Acked());
  ReadOffsets();
  // The raw reading the curve gives at this moment for model 2 and the state's seed, before any
  // offset is applied.
  const TEmuRecord curve = EmuCurveAt(Now, 2, Logger.State().Seed);
  // Offsets count in tenths of the reading. The user -0.5 and maker 0.2 add -5 and +2 to
  // temperature, 1.2 and -1.0 add 12 and -10 to humidity, and 0.3 and -0.7 add 3 and -7 to
  // pressure.
  EXPECT_NEAR(Cmd.Offsets.CurTemp, (curve.Temp - 5 + 2) * 0.1, 1e-9);
  EXPECT_NEAR(Cmd.Offsets.CurHumidity, (curve.Humidity + 12 - 10) * 0.1, 1e-9);
  EXPECT_NEAR(Cmd.Offsets.CurPressure, (curve.Pressure + 3 - 7) * 0.1, 1e-9);
  EXPECT_NEAR(Cmd.Offsets.UserTOffset, -0.5, 1e-9);
  EXPECT_NEAR(Cmd.Offsets.UserHOffset, 1.2, 1e-9);
  EXPECT_NEAR(Cmd.Offsets.UserPOffset, 0.3, 1e-9);
  EXPECT_NEAR(Cmd.Offsets.MfrTOffset, 0.2, 1e-9);
  EXPECT_NEAR(Cmd.Offsets.MfrHOffset, -1.0, 1e-9);
  EXPECT_NEAR(Cmd.Offsets.MfrPOffset, -0.7, 1e-9);
}

// Runs once for each of models 0, 1 and 2 with four stored records, and checks that every record's
// time and channels survive the download reply.
TEST(EmuLoggerModels, DownloadDecodesToTheStoredRecords) {
  for (uint8_t model : {0, 1, 2}) {
    SCOPED_TRACE(model);
    const TEmuState state = EmuTestState(model, 4);
    TEmuLogger logger(state, EmuTestNow);
    TEmuHost host(logger);
    host.Cmd.SendDownload();
    host.Exchange();
    // There are 8 bytes before the records, 12 per record and 2 after: 8 + 48 + 2 = 58.
    ASSERT_EQ(host.Cmd.ReplyText.size(), 8u + 4 * 12 + 2);
    ASSERT_TRUE(host.Cmd.CheckDownloadReply());
    ASSERT_EQ(host.Cmd.RecordCount, 4);
    host.Cmd.DecodeRecords({model, {}, {}, {}});
    ASSERT_EQ(host.Cmd.AnalyRec.Count, 4);
    for (int i = 0; i < 4; ++i) {
      const TEmuRecord& r = state.Records[static_cast<std::size_t>(i)];
      const TAnalyValueRec& v = host.Cmd.AnalyRec.Values[static_cast<std::size_t>(i)];
      // Times are compared as the formatted text of the encoded civil time, so both sides pass
      // through the same encoding.
      EXPECT_EQ(FormatDateTime(v.DateTime), FormatDateTime(*EncodeDateTime(SecondsToCivil(r.Time))));
      EXPECT_NEAR(v.TempC, r.Temp * 0.1, 1e-9);
      EXPECT_NEAR(v.Humidity, r.Humidity * 0.1, 1e-9);
      EXPECT_NEAR(v.Pressure, r.Pressure * 0.1, 1e-9);
    }
    // The first record is -20.0 degrees, as negative temperatures travel in two's complement.
    EXPECT_NEAR(host.Cmd.AnalyRec.Values[0].TempC, -20.0, 1e-9);
  }
}

TEST_F(EmuLoggerTest, WriteInfoChangesTheParameters) {
  // The arguments are name, interval, record mode, start mode, delay, then channel 1 high and low
  // and channel 2 high and low; the numbers are passed as text.
  Cmd.SendWriteInfo("NEWNAME", "600", 1, 1, "3600", "30", "-10", "95", "5");
  ASSERT_TRUE(Acked());
  ReadInfo();
  EXPECT_EQ(Cmd.Info.UserName, "NEWNAME");
  EXPECT_EQ(Cmd.Info.LogInterval, 600);
  EXPECT_EQ(Cmd.Info.RecordMode, 1);
  EXPECT_EQ(Cmd.Info.StartMode, 1);
  EXPECT_EQ(Cmd.Info.DelayTime, 3600);
  EXPECT_EQ(Cmd.Info.Ch1High, 30);
  EXPECT_EQ(Cmd.Info.Ch1Low, -10);
  EXPECT_EQ(Cmd.Info.Ch2High, 95);
  EXPECT_EQ(Cmd.Info.Ch2Low, 5);
  // Connect shows the new name too.
  Cmd.SendConnect();
  Host.Exchange();
  ASSERT_TRUE(Cmd.DecodeConnectReply());
  EXPECT_EQ(Cmd.Info.UserName, "NEWNAME");
}

TEST_F(EmuLoggerTest, WriteInfoAcceptsTheLimits) {
  // Each value sits exactly on an accepted bound: interval 86400 s, delay 604800 s, channel 1 from
  // -40 to 80, and channel 2 from 0 to 100.
  Cmd.SendWriteInfo("X", "86400", 0, 0, "604800", "80", "-40", "100", "0");
  ASSERT_TRUE(Acked());
  ReadInfo();
  EXPECT_EQ(Cmd.Info.LogInterval, 86400);
  EXPECT_EQ(Cmd.Info.DelayTime, 604800);
  EXPECT_EQ(Cmd.Info.Ch1High, 80);
  EXPECT_EQ(Cmd.Info.Ch1Low, -40);
  EXPECT_EQ(Cmd.Info.Ch2High, 100);
  EXPECT_EQ(Cmd.Info.Ch2Low, 0);
}

TEST_F(EmuLoggerTest, WriteInfoOutOfRangeIsRefusedAndChangesNothing) {
  struct Case {
    const char *interval, *delay, *ch1h, *ch1l, *ch2h, *ch2l;
    int recordMode, startMode;
  } cases[] = {
      {"0", "0", "30", "-10", "90", "10", 0, 0},       {"86401", "0", "30", "-10", "90", "10", 0, 0},
      {"60", "604801", "30", "-10", "90", "10", 0, 0}, {"60", "0", "81", "-10", "90", "10", 0, 0},
      {"60", "0", "30", "-41", "90", "10", 0, 0},      {"60", "0", "30", "30", "90", "10", 0, 0},
      {"60", "0", "30", "-10", "101", "10", 0, 0},     {"60", "0", "30", "-10", "50", "50", 0, 0},
      {"60", "0", "30", "-10", "90", "10", 2, 0},      {"60", "0", "30", "-10", "90", "10", 0, 2},
  };
  // Each case breaks one rule: interval 0 or 86401, delay 604801, channel 1 high 81, low -41 or
  // low equal to high, channel 2 high 101 or low equal to high, record mode 2, start mode 2. After
  // each refusal the name, interval and channel 1 high keep their starting values, so even the
  // valid fields are not stored.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.interval) + " " + c.delay + " " + c.ch1h + " " + c.ch1l + " " + c.ch2h + " " + c.ch2l);
    Cmd.SendWriteInfo("BAD", c.interval, c.recordMode, c.startMode, c.delay, c.ch1h, c.ch1l, c.ch2h, c.ch2l);
    EXPECT_FALSE(Acked());
    ReadInfo();
    EXPECT_EQ(Cmd.Info.UserName, "LAB-1");
    EXPECT_EQ(Cmd.Info.LogInterval, 60);
    EXPECT_EQ(Cmd.Info.Ch1High, 35);
  }
}

TEST_F(EmuLoggerTest, SyncTimeSetsTheRunningClock) {
  // The sync takes Cmd's clock, fixed here at 03:04:05. Ten seconds later on Now the device reads
  // 03:04:15, so the synced time keeps running.
  Cmd.Clock = [] { return TCivilTime{2025, 1, 2, 3, 4, 5, 0}; };
  ASSERT_TRUE(Cmd.SendSyncTime());
  ASSERT_TRUE(Acked());
  Now += 10;
  ReadInfo();
  EXPECT_EQ(Cmd.Info.DeviceTime, "2025-01-02 03:04:15");
}

TEST_F(EmuLoggerTest, SyncTimeWithAnImpossibleDateIsRefused) {
  const uint8_t payload[] = {24, 2, 30, 12, 0, 0};  // 30 February
  // The frame is built by hand so that the impossible date reaches the logger without passing
  // through Cmd. The refusal leaves the clock at the test's starting time.
  Cmd.ReplyText = Host.Joined(Logger.Feed(BuildFrame(ccSyncTime, payload)));
  EXPECT_FALSE(Cmd.DecodeAck());
  ReadInfo();
  EXPECT_EQ(Cmd.Info.DeviceTime, "2024-05-06 13:45:30");
}

TEST_F(EmuLoggerTest, OffsetWritesKeepChannelsSentAsTen) {
  // Sending 10.0 for a channel keeps that channel's offset. The second user write keeps -0.5 and
  // 1.2 and sets only pressure. The maker write keeps humidity at its initial 0 and sets the
  // bounds 6.0 and -6.0.
  Cmd.SendWriteUserOffset(-0.5, 1.2, 0.0);
  ASSERT_TRUE(Acked());
  Cmd.SendWriteUserOffset(10.0, 10.0, -0.3);
  ASSERT_TRUE(Acked());
  Cmd.SendWriteMfrOffset(6.0, 10.0, -6.0);
  ASSERT_TRUE(Acked());
  ReadOffsets();
  EXPECT_NEAR(Cmd.Offsets.UserTOffset, -0.5, 1e-9);
  EXPECT_NEAR(Cmd.Offsets.UserHOffset, 1.2, 1e-9);
  EXPECT_NEAR(Cmd.Offsets.UserPOffset, -0.3, 1e-9);
  EXPECT_NEAR(Cmd.Offsets.MfrTOffset, 6.0, 1e-9);
  EXPECT_NEAR(Cmd.Offsets.MfrHOffset, 0.0, 1e-9);
  EXPECT_NEAR(Cmd.Offsets.MfrPOffset, -6.0, 1e-9);
}

TEST_F(EmuLoggerTest, OffsetOutOfRangeIsRefusedForAllThreeChannels) {
  // 6.1 and -6.1 lie just past the ±6.0 bound; 9.9 and -12.8 are further off but are not the 10.0
  // keep value. One bad channel refuses the whole write, so the valid 1.0 values are never stored
  // and all six offsets stay 0.
  for (double bad : {6.1, -6.1, 9.9, -12.8}) {
    SCOPED_TRACE(bad);
    Cmd.SendWriteUserOffset(1.0, bad, 1.0);
    EXPECT_FALSE(Acked());
    Cmd.SendWriteMfrOffset(bad, 1.0, 1.0);
    EXPECT_FALSE(Acked());
  }
  ReadOffsets();
  for (double v : {Cmd.Offsets.UserTOffset, Cmd.Offsets.UserHOffset, Cmd.Offsets.UserPOffset, Cmd.Offsets.MfrTOffset,
                   Cmd.Offsets.MfrHOffset, Cmd.Offsets.MfrPOffset})
    EXPECT_EQ(v, 0.0);
}

TEST_F(EmuLoggerTest, DeleteEmptiesTheMemory) {
  Cmd.SendDeleteData();
  ASSERT_TRUE(Acked());
  ReadInfo();
  EXPECT_EQ(Cmd.Info.LogCount, 0);
  EXPECT_EQ(Cmd.Info.LogCapacity, 16000);
  Cmd.SendDownload();
  Host.Exchange();
  // An empty download is 8 + 0 × 12 + 2 = 10 bytes.
  EXPECT_EQ(Cmd.ReplyText.size(), 10u);
  ASSERT_TRUE(Cmd.CheckDownloadReply());
  EXPECT_EQ(Cmd.RecordCount, 0);
}

TEST_F(EmuLoggerTest, RestoreBringsBackTheFactorySettingsOnly) {
  // Parameters and both offset sets are changed first, so the restore has something to undo.
  Cmd.SendWriteInfo("CHANGED", "600", 1, 1, "60", "30", "0", "70", "30");
  ASSERT_TRUE(Acked());
  Cmd.SendWriteUserOffset(1.0, 1.0, 1.0);
  ASSERT_TRUE(Acked());
  Cmd.SendWriteMfrOffset(0.5, 0.5, 0.5);
  ASSERT_TRUE(Acked());
  Cmd.SendRestoreFactory();
  ASSERT_TRUE(Acked());
  ReadInfo();
  // A default-built TEmuState holds the factory values the restored parameters are compared with.
  const TEmuState factory;
  EXPECT_EQ(Cmd.Info.UserName, "LGR47-C");
  EXPECT_EQ(Cmd.Info.LogInterval, static_cast<int32_t>(factory.LogInterval));
  EXPECT_EQ(Cmd.Info.RecordMode, 0);
  EXPECT_EQ(Cmd.Info.StartMode, 0);
  EXPECT_EQ(Cmd.Info.DelayTime, 0);
  EXPECT_EQ(Cmd.Info.Ch1High, factory.Ch1High);
  EXPECT_EQ(Cmd.Info.Ch1Low, factory.Ch1Low);
  EXPECT_EQ(Cmd.Info.Ch2High, factory.Ch2High);
  EXPECT_EQ(Cmd.Info.Ch2Low, factory.Ch2Low);
  EXPECT_EQ(Cmd.Info.LogCount, 5);  // records survive a restore
  EXPECT_EQ(Cmd.Info.IdSerial, "12345678");
  ReadOffsets();
  EXPECT_EQ(Cmd.Offsets.UserTOffset, 0.0);
  // User offsets go back to 0, while the maker offset written above is kept.
  EXPECT_NEAR(Cmd.Offsets.MfrTOffset, 0.5, 1e-9);
}

// The logger accepts a new password only when Cmd.Password matches the one it currently holds.
TEST_F(EmuLoggerTest, PasswordChangeNeedsTheCurrentPassword) {
  ASSERT_TRUE(Cmd.SendPassword("123456"));  // from the unset password
  ASSERT_TRUE(Acked());
  ASSERT_TRUE(Cmd.SendPassword("654321"));  // Cmd.Password still empty: refused
  EXPECT_FALSE(Acked());
  Cmd.Password = "123456";
  ASSERT_TRUE(Cmd.SendPassword("654321"));
  EXPECT_TRUE(Acked());
}

TEST_F(EmuLoggerTest, DisconnectIsAcknowledged) {
  Cmd.SendDisconnect();
  EXPECT_TRUE(Acked());
}

TEST_F(EmuLoggerTest, RequestInPiecesIsAnsweredWhenComplete) {
  // Two noise bytes come before the read-info request, and the logger must skip them until the
  // frame begins.
  const std::vector<uint8_t> req{0x13, 0x00, 0xCD, 0xAB, 0xCD, 0x03, 0x11, 0x71, 0x03};  // noise first
  // Every byte but the last is fed alone and must produce no reply; after that the logger reports
  // a request in progress.
  for (std::size_t i = 0; i + 1 < req.size(); ++i) EXPECT_TRUE(Logger.Feed({&req[i], 1}).empty());
  EXPECT_TRUE(Logger.HasPartialRequest());
  Cmd.ReplyText = Host.Joined(Logger.Feed({&req.back(), 1}));
  EXPECT_TRUE(Cmd.DecodeInfoReply());
  EXPECT_FALSE(Logger.HasPartialRequest());
}

TEST_F(EmuLoggerTest, TwoRequestsInOneReadGetTwoReplies) {
  // A connect request followed at once by a read-info request. The replies come back as 16 and 46
  // bytes, the same sizes as for each request sent alone.
  const std::vector<uint8_t> req{0xAB, 0xCD, 0x03, 0x51, 0x70, 0xF3, 0xAB, 0xCD, 0x03, 0x11, 0x71, 0x03};
  const auto chunks = Logger.Feed(req);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].Bytes.size(), 16u);
  EXPECT_EQ(chunks[1].Bytes.size(), 46u);
}

TEST_F(EmuLoggerTest, DamagedFramesDoNotHideTheNextRequest) {
  struct Case {
    const char* name;
    std::vector<uint8_t> noise;
  } cases[] = {
      {"wrong CRC", {0xAB, 0xCD, 0x03, 0x11, 0x71, 0x04}},
      {"impossible length", {0xAB, 0xCD, 0xFF}},
      {"length too short", {0xAB, 0xCD, 0x01, 0xAB}},
      {"cut-off request", {0xAB, 0xCD, 0x1A, 0x10, 0x20}},
  };
  // Each damaged frame is followed by a valid connect request, which must still be answered. A
  // frame whose length asks for more bytes than arrived takes the connect bytes into its own body
  // and yields nothing, so the test drops the partial request and sends the connect again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> in = c.noise;
    for (uint8_t b : {0xAB, 0xCD, 0x03, 0x51, 0x70, 0xF3}) in.push_back(b);
    const auto chunks = Logger.Feed(in);
    if (chunks.empty()) {
      // A cut-off parameter write still waits for its bytes: the host's silence ends it.
      ASSERT_TRUE(Logger.HasPartialRequest());
      Logger.DropPartialRequest();
      const std::vector<uint8_t> again{0xAB, 0xCD, 0x03, 0x51, 0x70, 0xF3};
      Cmd.ReplyText = Host.Joined(Logger.Feed(again));
    } else {
      Cmd.ReplyText = Host.Joined(chunks);
    }
    EXPECT_TRUE(Cmd.DecodeConnectReply());
  }
}

TEST_F(EmuLoggerTest, UnknownCommandGetsNoReplyAndWrongSizeIsRefused) {
  const uint8_t none[] = {0};
  // Command 0x33 is unknown and gets no reply at all, not even a refusal.
  EXPECT_TRUE(Logger.Feed(BuildFrame(0x33, {})).empty());
  Cmd.ReplyText = Host.Joined(Logger.Feed(BuildFrame(ccDeleteData, none)));  // delete with a payload
  // A delete carrying one payload byte gets a 7-byte refusal, and the five records stay.
  EXPECT_EQ(Cmd.ReplyText.size(), 7u);
  EXPECT_FALSE(Cmd.DecodeAck());
  ReadInfo();
  EXPECT_EQ(Cmd.Info.LogCount, 5);
  // Three requests were counted: the unknown one, the refused delete and the read-info. So unknown
  // commands are counted too.
  EXPECT_EQ(Logger.RequestCount(), 3);
}

TEST(EmuLoggerPace, RepliesTakeTheLineTime) {
  TEmuState state = EmuTestState(2, 0);
  // 1000 records make a download of 8 + 12000 + 2 = 12010 bytes.
  state.Records = GenerateEmuRecords(1000, 60, EmuTestNow(), 2, 1);
  TEmuLogger paced(state, EmuTestNow), plain(state, EmuTestNow);
  paced.SetPace(true);
  const std::vector<uint8_t> download{0xAB, 0xCD, 0x03, 0x19, 0x70, 0xC5};
  const auto chunks = paced.Feed(download);
  const auto whole = TEmuHost::Joined(plain.Feed(download));
  ASSERT_EQ(whole.size(), 8u + 12000 + 2);
  // Pacing splits the reply into delayed chunks but must not change its bytes.
  EXPECT_EQ(TEmuHost::Joined(chunks), whole);
  std::chrono::microseconds total{0};
  for (const auto& c : chunks) {
    EXPECT_LE(c.Bytes.size(), 288u);
    // No gap in a paced stream comes near the host's 800 ms end-of-reply silence.
    EXPECT_LT(c.Delay, std::chrono::milliseconds(100));
    total += c.Delay;
  }
  // The summed delays must match 11520 bytes per second: 12010 × 1000000 / 11520 ≈ 1042534 µs,
  // within 1 ms.
  const auto expected = std::chrono::microseconds(static_cast<int64_t>(whole.size()) * 1000000 / 11520);
  EXPECT_NEAR(static_cast<double>(total.count()), static_cast<double>(expected.count()), 1000.0);
}

TEST(EmuLoggerLive, KeepsLoggingAtTheIntervalUntilMemoryIsFull) {
  int64_t now = EmuTestNow();
  TEmuState state = EmuTestState(1, 0);
  // The logger starts empty with room for four records; live logging adds one at each whole
  // interval on the clock.
  state.Capacity = 4;
  state.LogInterval = 60;
  TEmuLogger logger(state, [&] { return now; });
  logger.SetLiveLogging(true);
  TEmuHost host(logger);
  now += 120;  // 13:47:30: on the grid of whole minutes, 13:46:00 and 13:47:00 have passed
  host.Cmd.SendDownload();
  host.Exchange();
  ASSERT_TRUE(host.Cmd.CheckDownloadReply());
  ASSERT_EQ(host.Cmd.RecordCount, 2);
  host.Cmd.DecodeRecords({1, {}, {}, {}});
  EXPECT_EQ(FormatDateTime(host.Cmd.AnalyRec.Values[0].DateTime), "2024-05-06 13:46:00");
  EXPECT_EQ(FormatDateTime(host.Cmd.AnalyRec.Values[1].DateTime), "2024-05-06 13:47:00");
  EXPECT_GT(host.Cmd.AnalyRec.Values[1].Humidity, 0.0);
  // An hour later about 60 more grid points have passed, but the count stops at the capacity of 4.
  now += 3600;
  host.Cmd.SendReadInfo();
  host.Exchange();
  ASSERT_TRUE(host.Cmd.DecodeInfoReply());
  EXPECT_EQ(host.Cmd.Info.LogCount, 4);  // full: logging stops
}

TEST(EmuLoggerDefaults, ADefaultStateIsAModelCLoggerWithItsFactoryName) {
  // A default-built state: model 2, the factory name and no records.
  TEmuLogger logger{TEmuState{}, EmuTestNow};
  TEmuHost host(logger);
  host.Cmd.SendReadInfo();
  host.Exchange();
  ASSERT_TRUE(host.Cmd.DecodeInfoReply());
  EXPECT_EQ(host.Cmd.Info.UserName, "LGR47-C");
  EXPECT_EQ(host.Cmd.Info.Model, 2);
  EXPECT_EQ(host.Cmd.Info.LogCount, 0);
}

}  // namespace

// The lgr47-emu program over its real pseudo-terminal.
#include <gtest/gtest.h>

#include <filesystem>

#include "EmuProcess.h"
#include "uComPortBasic.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kEmu = LGR47_BIN_DIR "/lgr47-emu";
const std::vector<uint8_t> kConnect{0xAB, 0xCD, 0x03, 0x51, 0x70, 0xF3};
const std::vector<uint8_t> kReadInfo{0xAB, 0xCD, 0x03, 0x11, 0x71, 0x03};
const std::vector<uint8_t> kDownload{0xAB, 0xCD, 0x03, 0x19, 0x70, 0xC5};

class EmuPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::path(::testing::TempDir()) / ("emu_pty_" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    Link = (Dir / "ttyLGR47").string();
  }
  void TearDown() override {
    if (Port >= 0) ::close(Port);
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  void Start(std::vector<std::string> args) {
    args.insert(args.end(), {"--link", Link, "--quiet"});
    Emu = std::make_unique<TChildProcess>(kEmu, args);
    ASSERT_TRUE(Emu->Started()) << kEmu;
    Device = Emu->ReadLine(5s);
    ASSERT_FALSE(Device.empty()) << "the emulator printed no device path";
  }
  void OpenPort() {
    if (Port >= 0) ::close(Port);
    Port = OpenRawPort(Link);
    ASSERT_GE(Port, 0) << Link;
  }
  std::vector<uint8_t> Ask(const std::vector<uint8_t>& request) {
    ::tcflush(Port, TCIOFLUSH);  // as the host's connect and download requests do
    EXPECT_EQ(::write(Port, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    return ReadReply(Port, 2000ms, 300ms);
  }

  fs::path Dir;
  std::string Link, Device;
  std::unique_ptr<TChildProcess> Emu;
  int Port = -1;
  TComPortCmd Cmd;
};

TEST_F(EmuPtyTest, ConnectRequestInValidConnectReplyOut) {
  Start({"--name", "PTY-TEST", "--model", "B"});
  EXPECT_TRUE(Device.starts_with("/dev/"));
  EXPECT_EQ(fs::read_symlink(Link).string(), Device);
  OpenPort();
  Cmd.ReplyText = Ask(kConnect);
  EXPECT_EQ(Cmd.ReplyText.size(), 16u);
  ASSERT_TRUE(Cmd.DecodeConnectReply());
  EXPECT_EQ(Cmd.Info.UserName, "PTY-TEST");
  // A clean stop removes the link it made.
  EXPECT_TRUE(WIFEXITED(Emu->Stop()));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Link)));
}

TEST_F(EmuPtyTest, HostMayCloseAndReopenThePort) {
  Start({"--pace", "--records", "2000"});  // a download of about 2 s on the paced line
  OpenPort();
  Cmd.ReplyText = Ask(kConnect);
  ASSERT_TRUE(Cmd.DecodeConnectReply());
  ASSERT_EQ(::write(Port, kDownload.data(), kDownload.size()), 6);
  ReadReply(Port, 2000ms, 0ms);  // the download has begun
  ::close(Port);                 // and the host goes away in the middle of it
  Port = -1;
  ::poll(nullptr, 0, 500);
  OpenPort();
  // The rest of the old download is not sent to the new session.
  Cmd.ReplyText = Ask(kReadInfo);
  EXPECT_EQ(Cmd.ReplyText.size(), 46u);
  ASSERT_TRUE(Cmd.DecodeInfoReply());
  EXPECT_EQ(Cmd.Info.LogCount, 2000);
}

TEST_F(EmuPtyTest, HangUpDropsTheLineAndANewDeviceFollows) {
  Start({"--fault", "hangup,cmd=0x11,first=1,bytes=10"});
  OpenPort();
  const auto cut = Ask(kReadInfo);
  EXPECT_EQ(cut.size(), 10u);
  const std::string second = Emu->ReadLine(5s);  // the new device side is announced
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(fs::read_symlink(Link).string(), second);
  OpenPort();
  Cmd.ReplyText = Ask(kReadInfo);
  EXPECT_TRUE(Cmd.DecodeInfoReply());
}

TEST_F(EmuPtyTest, AnIncompleteRequestIsForgottenAfterTheLineFallsSilent) {
  Start({});
  OpenPort();
  const std::vector<uint8_t> cut{0xAB, 0xCD, 0x1A, 0x10, 0x20, 0x20};  // a parameter write, cut off
  ASSERT_EQ(::write(Port, cut.data(), cut.size()), 6);
  ::poll(nullptr, 0, 1000);
  Cmd.ReplyText = Ask(kConnect);
  EXPECT_TRUE(Cmd.DecodeConnectReply());
}

TEST(EmuProgram, BadArgumentsStopWithAClearMessage) {
  TChildProcess emu(kEmu, {"--records", "lots"});
  ASSERT_TRUE(emu.Started());
  ASSERT_TRUE(emu.Wait(5s));
  EXPECT_EQ(WEXITSTATUS(emu.Stop()), 2);
}

}  // namespace

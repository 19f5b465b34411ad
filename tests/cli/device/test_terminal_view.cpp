// The terminal view: which messages are questions, how --yes answers them, and the byte count.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "uComSession.h"
#include "uTerminalView.h"

namespace {

/// A view writing into a temporary file and reading its answers from another (never a terminal).
class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FErr = std::tmpfile();
    FIn = std::tmpfile();
    ASSERT_NE(FErr, nullptr);
    ASSERT_NE(FIn, nullptr);
  }
  void TearDown() override {
    std::fclose(FErr);
    std::fclose(FIn);
  }
  std::unique_ptr<TTerminalView> Make(bool yes) {
    TTerminalView::TOptions o;
    o.LangCode = 1033;
    o.AssumeYes = yes;
    o.Text = [](const QString& key) { return "<" + key + ">"; };
    return std::make_unique<TTerminalView>(o, FErr, FIn);
  }
  std::string Written() {
    std::fflush(FErr);
    std::rewind(FErr);
    std::string s;
    for (int c; (c = std::fgetc(FErr)) != EOF;) s.push_back(static_cast<char>(c));
    return s;
  }
  FILE* FErr = nullptr;
  FILE* FIn = nullptr;
};

TEST_F(ViewTest, OnlyQuestionsAreAsked) {
  auto view = Make(false);
  // A notice that carries a Cancel button (no bridge, logger removed) is shown, not asked.
  TSessionMessage notice = TSessionMessage::Table("no bridge");
  notice.WithCancel = true;
  view->ShowMessage(notice);
  EXPECT_FALSE(view->QuestionDeclined());
  // A question without --yes and without a terminal to ask on is answered Cancel.
  EXPECT_FALSE(view->Ask("delete?"));
  EXPECT_TRUE(view->QuestionDeclined());
  // The next notice is shown again.
  view->ShowMessage(notice);
  const std::string out = Written();
  EXPECT_NE(out.find("<no bridge>"), std::string::npos);
  EXPECT_NE(out.find("delete?"), std::string::npos);
  EXPECT_NE(out.find("--yes"), std::string::npos);
  EXPECT_EQ(out.rfind("<no bridge>"), out.find("<no bridge>", out.find("delete?")));
}

TEST_F(ViewTest, YesAnswersTheQuestion) {
  auto view = Make(true);
  EXPECT_TRUE(view->Ask("restore?"));
  EXPECT_FALSE(view->QuestionDeclined());
}

TEST_F(ViewTest, MutedViewShowsNothing) {
  auto view = Make(false);
  view->SetMuted(true);
  view->ShowMessage(TSessionMessage::Table("CmdFail"));
  EXPECT_EQ(Written(), "");
}

TEST_F(ViewTest, ByteCountIsThrottledButTheLastOneIsShown) {
  auto view = Make(false);
  for (int i = 1; i <= 2000; ++i) view->ShowStatusHint(QString("received %1 bytes").arg(i * 12));
  view->CloseProgressHint();
  const std::string out = Written();
  std::size_t lines = 0;
  for (char c : out) lines += c == '\n';
  EXPECT_LE(lines, 3u) << out;
  EXPECT_NE(out.find("received 24000 bytes"), std::string::npos) << out;
  EXPECT_GE(view->LastChunkMs(), 0);
}

TEST_F(ViewTest, SetupConversationAndTheFormsFields) {
  auto view = Make(false);
  TComPortCmd cmd;
  TComSession session(cmd);
  view->Listen(session);
  EXPECT_FALSE(session.InSetup());
  session.BeginSetup();
  EXPECT_TRUE(session.InSetup());
  session.EndSetup();
  EXPECT_FALSE(session.InSetup());

  cmd.Info.UserName = "LAB1";
  cmd.Info.LogInterval = 60;
  emit session.DeviceInfoRead(cmd.Info);
  EXPECT_EQ(view->SetupFields().UserName, "LAB1");
  EXPECT_EQ(view->SetupFields().LogInterval, "60");
}

TEST_F(ViewTest, WriteInfoShowsTheFailedCheck) {
  auto view = Make(false);
  TSetupFields& f = view->SetupFields();
  f.LogInterval = "60";
  f.DelayTimer = "0";
  f.Ch1High = "10";
  f.Ch1Low = "10";
  f.Ch2High = "80";
  f.Ch2Low = "20";
  EXPECT_FALSE(view->WriteInfo());
  EXPECT_EQ(view->LastCheckFailure(), "tempRang");
  EXPECT_NE(Written().find("<tempRang>"), std::string::npos);
}

}  // namespace

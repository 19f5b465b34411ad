// The setup dialog's checks as the configure and offsets commands apply them.

#include <gtest/gtest.h>

#include "uSetupFields.h"

namespace {

TSetupFields Valid() {
  TSetupFields f;
  f.UserName = "LAB1";
  f.LogInterval = "300";
  f.DelayTimer = "0";
  f.Ch1High = "40";
  f.Ch1Low = "-10";
  f.Ch2High = "80";
  f.Ch2Low = "20";
  return f;
}

TEST(SetupFields, WriteInfoChecksInTheirOrder) {
  struct Case {
    std::string TSetupFields::*Field;
    const char* Text;
    const char* Expected;  // language key of the refusal, "" when accepted
  };
  const Case cases[] = {
      {&TSetupFields::LogInterval, "86400", ""},
      {&TSetupFields::LogInterval, "86401", "logIntervalHint"},
      {&TSetupFields::LogInterval, "0", "logIntervalHint"},
      {&TSetupFields::LogInterval, "", "logIntervalHint"},
      {&TSetupFields::LogInterval, "12x", "logIntervalHint"},  // not a whole number: 0
      {&TSetupFields::DelayTimer, "604800", ""},
      {&TSetupFields::DelayTimer, "604801", "delayHint"},
      {&TSetupFields::DelayTimer, "", "delayHint"},
      {&TSetupFields::Ch1High, "80", ""},
      {&TSetupFields::Ch1High, "81", "tempRang"},
      {&TSetupFields::Ch1Low, "-40", ""},
      {&TSetupFields::Ch1Low, "-41", "tempRang"},
      {&TSetupFields::Ch1Low, "40", "tempRang"},  // low equal to high
      {&TSetupFields::Ch1Low, "-", ""},           // reads as 0, below 40
      {&TSetupFields::Ch1High, "", "tempRang"},
      {&TSetupFields::Ch2High, "100", ""},
      {&TSetupFields::Ch2High, "101", "humiRang"},
      {&TSetupFields::Ch2Low, "80", "humiRang"},
      {&TSetupFields::Ch2Low, "", "humiRang"},
  };
  for (const Case& c : cases) {
    TSetupFields f = Valid();
    f.*c.Field = c.Text;
    EXPECT_EQ(CheckSetupFields(f), c.Expected) << c.Text;
  }
  // The interval is checked before the thresholds, channel 1 before channel 2.
  TSetupFields f = Valid();
  f.LogInterval = "0";
  f.Ch1High = "99";
  f.Ch2High = "999";
  EXPECT_EQ(CheckSetupFields(f), "logIntervalHint");
  f.LogInterval = "60";
  EXPECT_EQ(CheckSetupFields(f), "tempRang");
}

TEST(SetupFields, FilledFromTheDeviceInformation) {
  TComPortCmd cmd;
  cmd.UserName = "LAB1";
  cmd.LogInterval = 60;
  cmd.RecordMode = 1;
  cmd.StartMode = 7;  // outside the list: nothing selected, sent as 0
  cmd.DelayTime = 3600;
  cmd.Ch1High = 35;
  cmd.Ch1Low = -5;
  cmd.Ch2High = 90;
  cmd.Ch2Low = 10;
  const TSetupFields f = SetupFieldsOf(cmd);
  EXPECT_EQ(f.UserName, "LAB1");
  EXPECT_EQ(f.LogInterval, "60");
  EXPECT_TRUE(f.RecordMode);
  EXPECT_EQ(f.StartMode, -1);
  EXPECT_EQ(f.DelayTimer, "3600");
  EXPECT_EQ(f.Ch1Low, "-5");
  EXPECT_EQ(CheckSetupFields(f), "");
}

TEST(SetupFields, OffsetRangeAndEmptyFields) {
  struct Case {
    TOffsetTexts Texts;
    const char* Expected;
  };
  const Case cases[] = {
      {{"-6.0", "6", "0"}, ""}, {{"-6.1", "0", "0"}, "offSetValueError"}, {{"0", "6.01", "0"}, "offSetValueError"},
      {{"", "", ""}, ""},     // empty fields are never out of range
      {{"-", ".", "x"}, ""},  // text that is not a number reads as 0
  };
  for (const Case& c : cases) EXPECT_EQ(CheckOffsetFields(c.Texts), c.Expected) << c.Texts[0] << "," << c.Texts[1];

  const std::array<double, 3> sent = OffsetValuesToSend({"1.25", "", "-0.5"});
  EXPECT_DOUBLE_EQ(sent[0], 1.25);
  EXPECT_DOUBLE_EQ(sent[1], 10.0);  // the logger keeps that channel's offset
  EXPECT_DOUBLE_EQ(sent[2], -0.5);
}

}  // namespace

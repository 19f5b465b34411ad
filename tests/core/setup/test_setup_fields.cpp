// The setup dialog's field rules and checks, as the dialog and the command line apply them.

#include <gtest/gtest.h>

#include "../protocol/FakePort.h"
#include "uComPortBasic.h"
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

TEST(SetupFields, NumbersBeyondThe32BitRangeFailTheirCheck) {
  // Text that is no number at all counts as 0; a number the logger's fields cannot hold is refused
  // with the check's own message instead of being sent as 0.
  struct Case {
    std::string TSetupFields::*Field;
    const char* Text;
    const char* Expected;
  };
  const Case cases[] = {
      {&TSetupFields::LogInterval, "99999999999", "logIntervalHint"},
      {&TSetupFields::DelayTimer, "99999999999", "delayHint"},
      {&TSetupFields::DelayTimer, "4294967296", "delayHint"},  // would wrap to 0 in 32 bits
      {&TSetupFields::Ch1High, "-99999999999", "tempRang"},
      {&TSetupFields::Ch1Low, "-99999999999", "tempRang"},
      {&TSetupFields::Ch2High, "99999999999", "humiRang"},
      {&TSetupFields::Ch2Low, "99999999999", "humiRang"},
      {&TSetupFields::DelayTimer, "2147483647", "delayHint"},  // in range, but above the limit
      {&TSetupFields::DelayTimer, "-", ""},                    // no number: 0
      {&TSetupFields::DelayTimer, ".", ""},
  };
  for (const Case& c : cases) {
    TSetupFields f = Valid();
    f.*c.Field = c.Text;
    EXPECT_EQ(CheckSetupFields(f), c.Expected) << c.Text;
  }
  EXPECT_EQ(FieldValue("2147483647"), 2147483647);
  EXPECT_EQ(FieldValue("-2147483648"), -2147483648LL);
  EXPECT_EQ(FieldValue("2147483648"), std::nullopt);
  EXPECT_EQ(FieldValue("12x"), 0);
  EXPECT_EQ(FieldValue(""), 0);
}

TEST(SetupFields, KeystrokeRulesOfEachField) {
  struct Case {
    TSetupField Field;
    const char* Text;
    bool Accepted;
  };
  const Case cases[] = {
      {TSetupField::UserName, "LAB1abc999", true},
      {TSetupField::UserName, "LAB1abc9999", false},  // 11 characters
      {TSetupField::UserName, "LAB 1", false},
      {TSetupField::UserName, "LAB-1", false},
      {TSetupField::LogInterval, "86400", true},
      {TSetupField::LogInterval, "123456789", false},  // 9 digits
      {TSetupField::LogInterval, "-1", false},
      {TSetupField::DelayTimer, "604800000", true},
      {TSetupField::Ch1, "-40", true},
      {TSetupField::Ch1, "4-0", true},  // typed anywhere
      {TSetupField::Ch1, "4.5", false},
      {TSetupField::Ch2, "-1", false},
      {TSetupField::Password, "abc123", true},
      {TSetupField::Password, "abc1234", false},
      {TSetupField::Offset, "-1.25", true},
      {TSetupField::Offset, "1,5", false},
      {TSetupField::Offset, "", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FieldAccepts(c.Field, c.Text), c.Accepted) << static_cast<int>(c.Field) << " " << c.Text;
  EXPECT_EQ(FieldPattern(TSetupField::UserName), "[0-9A-Za-z]{0,10}");
  EXPECT_EQ(FieldPattern(TSetupField::Ch1), "[\\-0-9]*");
  EXPECT_STREQ(FieldRule(TSetupField::Offset).HintKey, "offSetHint");
}

TEST(SetupFields, RecordCountShowsTheShareOfMemoryUsed) {
  EXPECT_EQ(LogCountText(35, 16000), "35/16000");
  EXPECT_EQ(LogCountText(8000, 16000), "8000/16000  50%");
  EXPECT_EQ(LogCountText(16000, 16000), "16000/16000  100%");
  EXPECT_EQ(LogCountText(32000, 16000), "32000/16000  200%");
  EXPECT_EQ(LogCountText(5, 0), "5/0");  // no share without a capacity
  EXPECT_EQ(LogCountText(2147483647, 1), "2147483647/1  214748364700%");
}

TEST(SetupFields, ProductTexts) {
  EXPECT_EQ(ProductModelText(0), "R7052");
  EXPECT_EQ(ProductModelText(3), std::nullopt);
  EXPECT_EQ(ProductTypeText(1), " Hygro-Thermometer Datalogger");
  EXPECT_EQ(ProductTypeText(2), " Humidity/Temperature/Pressure Datalogger");
  EXPECT_EQ(ProductTypeText(-1), std::nullopt);
}

TEST(SetupFields, PasswordPageChecks) {
  EXPECT_EQ(CheckPasswordFields("", "abc123", "abc123"), "");
  EXPECT_EQ(CheckPasswordFields("x", "abc123", "abc123"), "PwsError");  // the old password is never known
  EXPECT_EQ(CheckPasswordFields("", "abc12", "abc12"), "PwsError");     // shorter than six
  EXPECT_EQ(CheckPasswordFields("", "abc123", "abc124"), "PwsError");
  EXPECT_EQ(CheckPasswordFields("", "", ""), "PwsError");
}

// The checks and the parameter write read a field's text alike: what passes the checks is sent
// with the values the checks saw (a value between blanks or tabs is that value on both ways), and a
// negative interval or delay, which the logger's unsigned fields cannot hold, fails its check.
TEST(SetupFields, ValuesSentAreTheValuesChecked) {
  struct Case {
    std::string TSetupFields::*Field;
    const char* Text;
    const char* Expected;
  };
  const Case cases[] = {
      {&TSetupFields::Ch1High, "8\t", ""},
      {&TSetupFields::Ch1Low, "\t-5 ", ""},
      {&TSetupFields::DelayTimer, "\t60", ""},
      {&TSetupFields::Ch2High, "90\t", ""},
      {&TSetupFields::Ch2Low, " \t10", ""},
      {&TSetupFields::LogInterval, "-5", "logIntervalHint"},
      {&TSetupFields::DelayTimer, "-1", "delayHint"},
      {&TSetupFields::LogInterval, "1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TSetupFields f = Valid();
    f.*c.Field = c.Text;
    ASSERT_EQ(CheckSetupFields(f), c.Expected);
    if (*c.Expected) continue;
    TFakePort port;
    TComPortCmd cmd;
    cmd.Port = &port;
    cmd.SendWriteInfo(f.UserName, f.LogInterval, 0, 0, f.DelayTimer, f.Ch1High, f.Ch1Low, f.Ch2High, f.Ch2Low);
    const std::vector<uint8_t>& b = port.Bytes;
    ASSERT_EQ(b.size(), 29u);
    EXPECT_EQ(b[14] | b[15] << 8 | b[16] << 16, *FieldValue(f.LogInterval));
    EXPECT_EQ(static_cast<int32_t>(b[19] | b[20] << 8 | b[21] << 16 | static_cast<uint32_t>(b[22]) << 24),
              *FieldValue(f.DelayTimer));
    EXPECT_EQ(static_cast<int8_t>(b[23]), *FieldValue(f.Ch1High));
    EXPECT_EQ(static_cast<int8_t>(b[24]), *FieldValue(f.Ch1Low));
    EXPECT_EQ(b[25], *FieldValue(f.Ch2High));
    EXPECT_EQ(b[26], *FieldValue(f.Ch2Low));
  }
}

TEST(SetupFields, FilledFromTheDeviceInformation) {
  TComPortCmd cmd;
  cmd.Info.UserName = "LAB1";
  cmd.Info.LogInterval = 60;
  cmd.Info.RecordMode = 1;
  cmd.Info.StartMode = 7;  // outside the list: nothing selected, sent as 0
  cmd.Info.DelayTime = 3600;
  cmd.Info.Ch1High = 35;
  cmd.Info.Ch1Low = -5;
  cmd.Info.Ch2High = 90;
  cmd.Info.Ch2Low = 10;
  const TSetupFields f = SetupFieldsOf(cmd.Info);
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

  // With a comma as the decimal separator a point does not read as a number.
  EXPECT_DOUBLE_EQ(OffsetFieldValue("1,5", ','), 1.5);
  EXPECT_DOUBLE_EQ(OffsetFieldValue("1.5", ','), 0.0);
  EXPECT_EQ(CheckOffsetFields({"-6,1", "", ""}, ','), "offSetValueError");
}

}  // namespace

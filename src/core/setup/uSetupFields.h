#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "uDeviceValues.h"

/// The fields of the device setup dialog as texts, the way the dialog holds them, and the rules
/// the dialog applies to them: which characters each field takes, the Write Info checks in their
/// order, the offsets page's checks and the values it sends. The dialog and the command line
/// (`lgr47 configure`, `lgr47 offsets --set`) both run these.

/// The parameter fields of the first page.
struct TSetupFields {
  std::string UserName;                          ///< `edtUserName`
  std::string LogInterval;                       ///< `edtLogInterval`, seconds
  bool RecordMode = false;                       ///< `chk_RecModel`
  int StartMode = -1;                            ///< item index of `cbbStartModel`; -1 when nothing is chosen
  std::string DelayTimer;                        ///< `edtDelayTimer`, seconds
  std::string Ch1High, Ch1Low, Ch2High, Ch2Low;  ///< alarm thresholds
};

/// The fields as the dialog shows them after a device-information reply.
TSetupFields SetupFieldsOf(const TDeviceInfo& info);

/// The text fields of the dialog that take typed input.
enum class TSetupField {
  UserName,     ///< `edtUserName`
  LogInterval,  ///< `edtLogInterval`
  DelayTimer,   ///< `edtDelayTimer`
  Ch1,          ///< `edtCH1High`, `edtCH1Low`
  Ch2,          ///< `edtCH2High`, `edtCH2Low`
  Password,     ///< `edtDeviceoldPws`, `edtPWsA`, `edtPwsB`
  Offset,       ///< the six offset fields of the offsets page
};

/// What a field takes: the characters a keystroke may add, its length limit and its hint.
struct TFieldRule {
  const char* Chars;    ///< the accepted characters as a regular-expression class body ("0-9A-Za-z")
  int MaxLength;        ///< most characters the field holds; 0 for no limit
  const char* HintKey;  ///< language key (section "message") of its hint; "" for none
};

/// The input rule of a field.
const TFieldRule& FieldRule(TSetupField field);

/// The whole text a field can hold, as an anchored-free regular expression ("[0-9]{0,8}"); a
/// text matching it can be typed into the field.
std::string FieldPattern(TSetupField field);

/// Whether text can be typed into the field (every character accepted, length within the limit).
bool FieldAccepts(TSetupField field, std::string_view text);

/// Product model text of a model code ("R7052"); nullopt for an unknown model.
std::optional<std::string> ProductModelText(int model);

/// Product description of a model code (" Temperature Datalogger" ...); nullopt for an unknown model.
std::optional<std::string> ProductTypeText(int model);

/// The record count field: "LogCount/LogCapacity", followed by two blanks and the share of memory
/// used in whole percent when that share is not 0 ("8000/16000  50%"); no share without a capacity.
std::string LogCountText(int32_t logCount, int32_t logCapacity);

/// Whole-number value of a field text, as the logger's 32-bit fields take it: text that is not a
/// whole number counts as 0; nullopt for a whole number outside the 32-bit range.
std::optional<int32_t> FieldValue(std::string_view text);

/// Language key (section "message") of the first failed Write Info check; empty when all pass.
std::string CheckSetupFields(const TSetupFields& f);

/// The values a parameter write sends, as the request builder takes them.
struct TWriteInfoValues {
  std::string UserName;                                      ///< without blanks around it
  std::string LogInterval;                                   ///< without blanks around it
  int RecordMode = 0;                                        ///< 0 or 1
  int StartMode = 0;                                         ///< the item chosen; 0 when none is
  std::string DelayTimer, Ch1High, Ch1Low, Ch2High, Ch2Low;  ///< as typed
};

/// The one Write Info normaliser: the fields (checked by CheckSetupFields) as they are sent.
TWriteInfoValues WriteInfoValuesOf(const TSetupFields& f);

/// Language key of the first failed check of the (hidden) password page; empty when all pass.
/// oldPassword must equal the device password known to the program, which is always empty.
std::string CheckPasswordFields(std::string_view oldPassword, std::string_view newA, std::string_view newB);

/// The three offset fields of the offsets page (temperature, humidity, pressure); empty = left empty.
using TOffsetTexts = std::array<std::string, 3>;

/// Value of an offset text with the given decimal separator: empty or not a number counts as 0.
double OffsetFieldValue(std::string_view text, char decimalSeparator = '.');

/// "offSetValueError" when a value lies outside -6.0 .. 6.0, else empty.
std::string CheckOffsetFields(const TOffsetTexts& texts, char decimalSeparator = '.');

/// The values to send: each field's value, and 10.0 (channel left unchanged) for an empty field.
std::array<double, 3> OffsetValuesToSend(const TOffsetTexts& texts, char decimalSeparator = '.');

/// An offset write as the offsets page prepares it: the range check's message, or the values.
struct TOffsetRequest {
  std::string ErrorKey;    ///< "offSetValueError" when a value is out of range; empty otherwise
  TChannelOffsets Values;  ///< what is sent (an empty field as 10.0) when ErrorKey is empty
};

/// The one preparation of an offset write from the page's three fields (the dialog, the
/// calibration window and `lgr47 offsets --set` alike): the range check, then the values.
TOffsetRequest OffsetRequestOf(const TOffsetTexts& texts, char decimalSeparator = '.');

/// Message of a wrong manufacturer password, the same in every language.
inline constexpr const char* kWrongMfrPasswordText = "密码错误！";

/// Prompt text of the manufacturer password question.
inline constexpr const char* kMfrPasswordPrompt = "deany";

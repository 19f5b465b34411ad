#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "uComPortBasic.h"

/// The parameter fields of the device setup dialog, as texts the way the dialog holds them.
///
/// The command line fills them from the logger, replaces what the user gave and runs the same
/// checks as the dialog's Write Info button before anything is written.
struct TSetupFields {
  std::string UserName;                          ///< `edtUserName`
  std::string LogInterval;                       ///< `edtLogInterval`, seconds
  bool RecordMode = false;                       ///< `chk_RecModel`
  int StartMode = -1;                            ///< item index of `cbbStartModel`; -1 when nothing is chosen
  std::string DelayTimer;                        ///< `edtDelayTimer`, seconds
  std::string Ch1High, Ch1Low, Ch2High, Ch2Low;  ///< alarm thresholds
};

/// The fields as the dialog shows them after a device-information reply.
TSetupFields SetupFieldsOf(const TComPortCmd& cmd);

/// Product model text of a model code ("R7052"); nullopt for an unknown model.
std::optional<std::string> ProductModelText(int model);

/// Whole-number value of a field text; text that is not a whole number counts as 0.
int64_t FieldValue(std::string_view text);

/// Language key (section "message") of the first failed Write Info check; empty when all pass.
std::string CheckSetupFields(const TSetupFields& f);

/// The three offset fields of the offsets page (temperature, humidity, pressure); empty = left empty.
using TOffsetTexts = std::array<std::string, 3>;

/// Value of an offset text: empty or not a number counts as 0.
double OffsetFieldValue(std::string_view text);

/// "offSetValueError" when a value lies outside -6.0 .. 6.0, else empty.
std::string CheckOffsetFields(const TOffsetTexts& texts);

/// The values to send: each field's value, and 10.0 (channel left unchanged) for an empty field.
std::array<double, 3> OffsetValuesToSend(const TOffsetTexts& texts);

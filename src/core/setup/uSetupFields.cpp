#include "uSetupFields.h"

#include <charconv>
#include <cmath>
#include <string>

#include "uIntText.h"

namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The dialog's keystroke filters and length limits; Backspace is always accepted.
const TFieldRule kRules[] = {
    {"0-9A-Za-z", 10, "DeviceNameHint"},  // UserName
    {"0-9", 8, "logIntervalHint"},        // LogInterval
    {"0-9", 0, "delayHint"},              // DelayTimer
    {"\\-0-9", 0, "tempRang"},            // Ch1
    {"0-9", 0, "humiRang"},               // Ch2
    {"0-9A-Za-z", 6, "pwsHint"},          // Password
    {"\\-.0-9", 0, "offSetHint"},         // Offset
};

bool CharAccepted(TSetupField field, char c) {
  const bool digit = c >= '0' && c <= '9';
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  switch (field) {
    case TSetupField::UserName:
    case TSetupField::Password:
      return digit || letter;
    case TSetupField::LogInterval:
    case TSetupField::DelayTimer:
    case TSetupField::Ch2:
      return digit;
    case TSetupField::Ch1:
      return digit || c == '-';
    case TSetupField::Offset:
      return digit || c == '-' || c == '.';
  }
  return false;
}

}  // namespace

TSetupFields SetupFieldsOf(const TDeviceInfo& info) {
  TSetupFields f;
  f.UserName = info.UserName;
  f.LogInterval = std::to_string(info.LogInterval);
  f.RecordMode = info.RecordMode != 0;
  // The start-mode list has two items; a value outside it selects nothing.
  f.StartMode = (info.StartMode == 0 || info.StartMode == 1) ? info.StartMode : -1;
  f.DelayTimer = std::to_string(info.DelayTime);
  f.Ch1High = std::to_string(info.Ch1High);
  f.Ch1Low = std::to_string(info.Ch1Low);
  f.Ch2High = std::to_string(info.Ch2High);
  f.Ch2Low = std::to_string(info.Ch2Low);
  return f;
}

const TFieldRule& FieldRule(TSetupField field) {
  return kRules[static_cast<int>(field)];
}

std::string FieldPattern(TSetupField field) {
  const TFieldRule& r = FieldRule(field);
  std::string p = std::string("[") + r.Chars + "]";
  return p + (r.MaxLength > 0 ? "{0," + std::to_string(r.MaxLength) + "}" : "*");
}

bool FieldAccepts(TSetupField field, std::string_view text) {
  const TFieldRule& r = FieldRule(field);
  if (r.MaxLength > 0 && text.size() > static_cast<std::size_t>(r.MaxLength)) return false;
  for (char c : text)
    if (!CharAccepted(field, c)) return false;
  return true;
}

std::optional<std::string> ProductModelText(int model) {
  if (model >= 0 && model <= 2) return std::string("R7052");
  return std::nullopt;
}

std::optional<std::string> ProductTypeText(int model) {
  switch (model) {
    case 0:
      return std::string(" Temperature Datalogger");
    case 1:
      return std::string(" Hygro-Thermometer Datalogger");
    case 2:
      return std::string(" Humidity/Temperature/Pressure Datalogger");
    default:
      return std::nullopt;
  }
}

std::string LogCountText(int32_t logCount, int32_t logCapacity) {
  std::string s = std::to_string(logCount) + "/" + std::to_string(logCapacity);
  if (logCapacity == 0) return s;
  // The share of memory used; 64 bits so that counts near the 32-bit limit cannot overflow.
  const int64_t percent = static_cast<int64_t>(logCount) * 100 / logCapacity;
  if (percent != 0) s += "  " + std::to_string(percent) + "%";
  return s;
}

std::optional<int32_t> FieldValue(std::string_view text) {
  const TIntRead r = ReadIntText(text, {.Blanks = " \t"});
  // A whole number the logger's fields cannot hold is no value at all, never 0.
  if (r.Status == TIntStatus::OutOfRange) return std::nullopt;
  return static_cast<int32_t>(r.ValueOr(0));
}

std::string CheckSetupFields(const TSetupFields& f) {
  const std::optional<int32_t> interval = FieldValue(f.LogInterval);
  // The logger's interval and delay fields are unsigned: a negative value would arrive as a huge one.
  if (f.LogInterval.empty() || !interval || *interval > 86400 || *interval < 1) return "logIntervalHint";
  const std::optional<int32_t> delay = FieldValue(f.DelayTimer);
  if (f.DelayTimer.empty() || !delay || *delay > 604800 || *delay < 0) return "delayHint";
  const std::optional<int32_t> t1 = FieldValue(f.Ch1High), t2 = FieldValue(f.Ch1Low);
  if (f.Ch1High.empty() || f.Ch1Low.empty() || !t1 || !t2 || *t1 > 80 || *t2 < -40 || *t2 >= *t1) return "tempRang";
  const std::optional<int32_t> h1 = FieldValue(f.Ch2High), h2 = FieldValue(f.Ch2Low);
  if (f.Ch2High.empty() || f.Ch2Low.empty() || !h1 || !h2 || *h1 > 100 || *h2 < 0 || *h2 >= *h1) return "humiRang";
  return {};
}

std::string CheckPasswordFields(std::string_view oldPassword, std::string_view newA, std::string_view newB) {
  // The program never learns the device password, so only an empty old password matches it.
  if (!oldPassword.empty()) return "PwsError";
  if (newA.empty() || newA != newB || Trimmed(newA).size() != 6) return "PwsError";
  return {};
}

double OffsetFieldValue(std::string_view text, char decimalSeparator) {
  std::string s(Trimmed(text));
  if (decimalSeparator != '.') {
    // The point is not this locale's separator: a text with one does not read as a number.
    if (s.find('.') != std::string::npos) return 0;
    for (char& c : s)
      if (c == decimalSeparator) c = '.';
  }
  std::string_view v = s;
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  // from_chars reads the C form whatever the process locale says.
  double value = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value, std::chars_format::fixed);
  if (v.empty() || ec != std::errc() || end != v.data() + v.size() || !std::isfinite(value)) return 0;
  return value;
}

std::string CheckOffsetFields(const TOffsetTexts& texts, char decimalSeparator) {
  for (const auto& t : texts) {
    const double v = OffsetFieldValue(t, decimalSeparator);
    if (v < -6.0 || v > 6.0) return "offSetValueError";
  }
  return {};
}

std::array<double, 3> OffsetValuesToSend(const TOffsetTexts& texts, char decimalSeparator) {
  std::array<double, 3> values{};
  for (std::size_t i = 0; i < texts.size(); ++i)
    values[i] = texts[i].empty() ? 10.0 : OffsetFieldValue(texts[i], decimalSeparator);
  return values;
}

TWriteInfoValues WriteInfoValuesOf(const TSetupFields& f) {
  // The checks and the write read a field alike: blanks and tabs around it dropped.
  const auto trimmed = [](const std::string& text) { return std::string(Trimmed(text)); };
  TWriteInfoValues v;
  v.UserName = trimmed(f.UserName);
  v.LogInterval = trimmed(f.LogInterval);
  v.RecordMode = f.RecordMode ? 1 : 0;
  v.StartMode = f.StartMode < 0 ? 0 : f.StartMode;
  v.DelayTimer = f.DelayTimer;
  v.Ch1High = f.Ch1High;
  v.Ch1Low = f.Ch1Low;
  v.Ch2High = f.Ch2High;
  v.Ch2Low = f.Ch2Low;
  return v;
}

TOffsetRequest OffsetRequestOf(const TOffsetTexts& texts, char decimalSeparator) {
  TOffsetRequest r;
  r.ErrorKey = CheckOffsetFields(texts, decimalSeparator);
  if (!r.ErrorKey.empty()) return r;
  const std::array<double, 3> v = OffsetValuesToSend(texts, decimalSeparator);
  r.Values = {v[0], v[1], v[2]};
  return r;
}

/*
 * Turns a device-information reply into the setup form's text fields, and checks those texts and
 * the offset texts before anything is written. Texts are parsed by FieldValue or OffsetFieldValue.
 * Text that cannot be parsed counts as 0 in both, so the checks test for blank fields separately
 * to reject them.
 */
#include "uSetupFields.h"

#include <charconv>
#include <string>

namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

TSetupFields SetupFieldsOf(const TComPortCmd& cmd) {
  TSetupFields f;
  f.UserName = cmd.UserName;
  f.LogInterval = std::to_string(cmd.LogInterval);
  f.RecordMode = cmd.RecordMode != 0;
  // The start-mode list has two items; a value outside it selects nothing.
  f.StartMode = (cmd.StartMode == 0 || cmd.StartMode == 1) ? cmd.StartMode : -1;
  f.DelayTimer = std::to_string(cmd.DelayTime);
  f.Ch1High = std::to_string(cmd.Ch1High);
  f.Ch1Low = std::to_string(cmd.Ch1Low);
  f.Ch2High = std::to_string(cmd.Ch2High);
  f.Ch2Low = std::to_string(cmd.Ch2Low);
  return f;
}

std::optional<std::string> ProductModelText(int model) {
  if (model >= 0 && model <= 2) return std::string("R7052");
  return std::nullopt;
}

// Leading and trailing blanks and tabs are dropped, and one leading '+' is allowed. A number
// outside the int32 range makes from_chars fail, so "3000000000" gives 0.
int64_t FieldValue(std::string_view text) {
  std::string_view s = Trimmed(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int32_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return 0;
  return value;
}

std::string CheckSetupFields(const TSetupFields& f) {
  auto empty = [](const std::string& s) { return s.empty(); };
  const int64_t interval = FieldValue(f.LogInterval);
  // Text that cannot be parsed reads as 0, so "abc" fails here just like "0".
  if (empty(f.LogInterval) || interval > 86400 || interval == 0) return "logIntervalHint";
  if (empty(f.DelayTimer) || FieldValue(f.DelayTimer) > 604800) return "delayHint";
  const int64_t t1 = FieldValue(f.Ch1High), t2 = FieldValue(f.Ch1Low);
  // Example: high 30 with low 30 fails, because the low must be strictly below the high. The
  // checks run in order, so only the first failure's key comes back.
  if (empty(f.Ch1High) || empty(f.Ch1Low) || t1 > 80 || t2 < -40 || t2 >= t1) return "tempRang";
  const int64_t h1 = FieldValue(f.Ch2High), h2 = FieldValue(f.Ch2Low);
  if (empty(f.Ch2High) || empty(f.Ch2Low) || h1 > 100 || h2 < 0 || h2 >= h1) return "humiRang";
  return {};
}

double OffsetFieldValue(std::string_view text) {
  // from_chars reads the C form whatever the process locale says.
  std::string_view s = Trimmed(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v != v) return 0;
  return v;
}

std::string CheckOffsetFields(const TOffsetTexts& texts) {
  for (const auto& t : texts) {
    const double v = OffsetFieldValue(t);
    if (v < -6.0 || v > 6.0) return "offSetValueError";
  }
  return {};
}

std::array<double, 3> OffsetValuesToSend(const TOffsetTexts& texts) {
  std::array<double, 3> values{};
  // An empty field sends 10.0, which lies outside the accepted -6.0..6.0 range. Text that does not
  // parse sends 0 instead.
  for (std::size_t i = 0; i < texts.size(); ++i) values[i] = texts[i].empty() ? 10.0 : OffsetFieldValue(texts[i]);
  return values;
}

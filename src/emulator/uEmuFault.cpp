/*
 * Turns fault rule text into TEmuFault values, and a TEmuFault back into a short description.
 * ParseEmuFault splits the spec on commas and matches the first part against the kKinds name
 * table. It then reads each key=value with ParseInt, which throws std::invalid_argument naming the
 * key and its allowed range. DescribeEmuFault takes its names from the same table, so a kind
 * missing from kKinds can be neither parsed nor described.
 */
#include "uEmuFault.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "uIntText.h"

namespace {

struct TKindName {
  TEmuFaultKind Kind;
  const char* Name;
};

constexpr TKindName kKinds[] = {
    {TEmuFaultKind::NoReply, "no-reply"},
    {TEmuFaultKind::BadCrc, "bad-crc"},
    {TEmuFaultKind::Status1, "status1"},
    {TEmuFaultKind::Split, "split"},
    {TEmuFaultKind::Truncate, "truncate"},
    {TEmuFaultKind::Garbage, "garbage"},
    {TEmuFaultKind::HangUp, "hangup"},
    {TEmuFaultKind::BadLength, "bad-length"},
    {TEmuFaultKind::ShortFrame, "short-frame"},
    {TEmuFaultKind::Overclaim, "overclaim"},
    {TEmuFaultKind::Oversend, "oversend"},
    {TEmuFaultKind::Trickle, "trickle"},
    {TEmuFaultKind::Flood, "flood"},
};

std::string KindNames() {
  std::string names;
  // Joins the names in table order for error messages: "no-reply, bad-crc, ...".
  for (const auto& k : kKinds) names += (names.empty() ? "" : ", ") + std::string(k.Name);
  return names;
}

int ParseInt(std::string_view text, int base, int minValue, int maxValue, std::string_view key) {
  const TIntRead r = ReadIntText(text, {.Min = minValue,
                                        .Max = maxValue,
                                        .Blanks = "",
                                        .PlusSign = false,
                                        .Digits = base == 16 ? TIntDigits::Hex : TIntDigits::Decimal});
  // Any value ReadIntText rejects gives one message naming the range. For first=0 it reads "fault
  // option first=0 is not a number in 1..1000000".
  if (!r.Ok())
    throw std::invalid_argument("fault option " + std::string(key) + "=" + std::string(text) + " is not a number in " +
                                std::to_string(minValue) + ".." + std::to_string(maxValue));
  return static_cast<int>(r.Value);
}

}  // namespace

TEmuFault ParseEmuFault(std::string_view spec) {
  std::vector<std::string_view> parts;
  // Empty parts are kept. "split,,pause=5" has an empty middle part, which then fails for lacking
  // =, and an empty spec fails as an unknown fault.
  for (std::size_t start = 0;;) {
    const std::size_t comma = spec.find(',', start);
    parts.push_back(spec.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  TEmuFault f;
  bool known = false;
  // Each name is compared exactly, so case matters.
  for (const auto& k : kKinds)
    if (parts[0] == k.Name) {
      f.Kind = k.Kind;
      known = true;
    }
  if (!known) throw std::invalid_argument("unknown fault \"" + std::string(parts[0]) + "\" (" + KindNames() + ")");
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::size_t eq = parts[i].find('=');
    if (eq == std::string_view::npos)
      throw std::invalid_argument("fault option \"" + std::string(parts[i]) + "\" lacks =");
    const std::string_view key = parts[i].substr(0, eq), value = parts[i].substr(eq + 1);
    if (key == "cmd") {
      std::string_view hex = value;
      // cmd is hex with or without 0x, so both 0x19 and 19 give decimal 25.
      if (hex.starts_with("0x") || hex.starts_with("0X")) hex.remove_prefix(2);
      f.Command = static_cast<uint8_t>(ParseInt(hex, 16, 0, 255, key));
    } else if (key == "first") {
      // first starts at 1, because 0 already means every matching request.
      f.First = ParseInt(value, 10, 1, 1000000, key);
    } else if (key == "bytes") {
      f.Bytes = ParseInt(value, 10, 0, 100000000, key);
    } else if (key == "pause") {
      f.PauseMs = ParseInt(value, 10, 0, 600000, key);
    } else {
      throw std::invalid_argument("unknown fault option \"" + std::string(key) + "\" (cmd, first, bytes, pause)");
    }
  }
  const bool downloadOnly =
      f.Kind == TEmuFaultKind::Truncate || f.Kind == TEmuFaultKind::Overclaim || f.Kind == TEmuFaultKind::Oversend;
  // Truncate, overclaim and oversend rules without cmd are aimed at the download command 0x19. A
  // rule that names cmd keeps its own value.
  if (downloadOnly && !f.Command) f.Command = 0x19;
  return f;
}

std::string DescribeEmuFault(const TEmuFault& fault) {
  std::string s;
  for (const auto& k : kKinds)
    if (k.Kind == fault.Kind) s = k.Name;
  if (fault.Command) {
    char buf[16];
    std::snprintf(buf, sizeof buf, " on 0x%02X", *fault.Command);
    s += buf;
  }
  // Only the options the rule set are shown, apart from pause. A split rule with no options reads
  // "split pause=1000ms", showing the default.
  if (fault.First > 0) s += " for the first " + std::to_string(fault.First);
  if (fault.Bytes >= 0) s += " bytes=" + std::to_string(fault.Bytes);
  if (fault.Kind == TEmuFaultKind::Split || fault.Kind == TEmuFaultKind::Trickle)
    s += " pause=" + std::to_string(fault.Pause()) + "ms";
  return s;
}

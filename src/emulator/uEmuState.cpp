/*
 * Converts between civil times and a signed count of seconds since 1899-12-30, and handles the
 * logger's user name and factory settings. Name bytes are built from UTF-8, right-aligned in ten
 * bytes. RestoreEmuDefaults copies the user settings from a default-constructed TEmuState.
 */
#include "uEmuState.h"

#include <stdexcept>

#include "uUserName.h"
#include "uUtf8.h"

int64_t CivilToSeconds(const TCivilTime& t) {
  return static_cast<int64_t>(DaysFromEpoch(t.Year, t.Month, t.Day)) * 86400 + t.Hour * 3600 + t.Minute * 60 + t.Second;
}

TCivilTime SecondsToCivil(int64_t seconds) {
  // Division truncates toward zero, so -1 second first gives days 0 and rest -1. The correction
  // turns this into days -1 and rest 86399, which is 23:59:59 on 1899-12-29.
  int64_t days = seconds / 86400, rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Whole days convert exactly; the time of day is added by hand so no rounding enters.
  TCivilTime t = DecodeDateTime(static_cast<double>(days));
  t.Hour = static_cast<int>(rest / 3600);
  t.Minute = static_cast<int>(rest / 60 % 60);
  t.Second = static_cast<int>(rest % 60);
  t.MSec = 0;
  return t;
}

int64_t LocalSeconds() {
  return CivilToSeconds(LocalNow());
}

std::array<uint8_t, 10> EmuNameBytes(std::string_view utf8Name) {
  const std::u32string cps = Utf8ToCodePoints(utf8Name);
  if (cps.size() > 10) throw std::invalid_argument("the user name has more than 10 characters");
  std::array<uint8_t, 10> out;
  out.fill(' ');
  // The name is right-aligned: "AB" fills bytes 8 and 9 after eight blanks.
  const std::size_t start = 10 - cps.size();
  for (std::size_t i = 0; i < cps.size(); ++i) {
    // Only code points up to U+00FF fit in one byte each.
    if (cps[i] > 0xFF) throw std::invalid_argument("the user name holds a character the logger cannot store");
    out[start + i] = static_cast<uint8_t>(cps[i]);
  }
  return out;
}

std::string EmuNameText(const std::array<uint8_t, 10>& name) {
  return UserNameText(name);
}

std::string EmuDefaultName(uint8_t model) {
  static const char* const names[] = {"LGR47-A", "LGR47-B", "LGR47-C"};
  // Any model above 2 falls back to the model C name.
  return names[model < 3 ? model : 2];
}

void RestoreEmuDefaults(TEmuState& state) {
  // Model is left unchanged, so the restored name matches the current model.
  const TEmuState factory;
  state.Name = EmuNameBytes(EmuDefaultName(state.Model));
  state.LogInterval = factory.LogInterval;
  state.RecordMode = factory.RecordMode;
  state.StartMode = factory.StartMode;
  state.DelayTime = factory.DelayTime;
  state.Ch1High = factory.Ch1High;
  state.Ch1Low = factory.Ch1Low;
  state.Ch2High = factory.Ch2High;
  state.Ch2Low = factory.Ch2Low;
  state.UserOffset = factory.UserOffset;
}

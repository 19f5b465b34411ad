// The calibration standards file (para.ini) on any bytes, with several regional forms: every
// value read is a number or a moment the program can use, and what is written reads back as
// written.
#include <cmath>

#include "uDateTime.h"
#include "uFuzzCheck.h"
#include "uIniFile.h"
#include "uStdParaObj.h"

namespace {

const TRegionalFormat kRegional[] = {{'.', "yyyy-MM-dd"}, {',', "dd.MM.yyyy"}, {'.', "M/d/yy"}};

void CheckUsable(const TStdParaObj& p) {
  for (double t : p.FStdTime) FUZZ_CHECK(IsValidDateTime(t), "a group moment that is not a valid time");
  for (const auto& g : p.FStdValues)
    FUZZ_CHECK(std::isfinite(g.FStdT) && std::isfinite(g.FStdRh) && std::isfinite(g.FStdHpa), "a value not finite");
  for (double v : {p.MinT, p.MaxT, p.MinRh, p.MaxRh, p.MinHpa, p.MaxHpa})
    FUZZ_CHECK(std::isfinite(v), "a pass limit not finite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TIniFile ini;
  if (!ini.LoadFromBytes(FuzzText(data, size))) return 0;
  TStdParaObj para("/nonexistent", kRegional[size % 3]);
  para.ReadIni(&ini);
  CheckUsable(para);

  // Written and read back, then written again: the same text both times.
  TIniFile first;
  para.WriteIni(&first);
  TStdParaObj back("/nonexistent", para.Regional());
  back.ReadIni(&first);
  CheckUsable(back);
  TIniFile second;
  back.WriteIni(&second);
  FUZZ_CHECK(first.SaveToBytes() == second.SaveToBytes(), "the values do not read back as written");
  return 0;
}

#pragma once

#include <string>
#include <vector>

#include "uComPortIntf.h"
#include "uSysFunc.h"

/// A port that records what a builder does: purges and written bytes, in order.
class TFakePort : public TComPortIntf {
 public:
  void Purge(bool receive, bool transmit) override {
    Log.push_back(std::string("purge:") + (receive ? "rx" : "") + (transmit ? "tx" : ""));
  }
  bool WriteByte(uint8_t b) override {
    ++Writes;
    if (FailAfter >= 0 && Writes > FailAfter) return false;
    Bytes.push_back(b);
    return true;
  }
  std::string Hex() const { return BytesToHexText(Bytes); }

  std::vector<std::string> Log;
  std::vector<uint8_t> Bytes;
  int Writes = 0;
  int FailAfter = -1;  ///< writes after this many fail (-1: never)
};

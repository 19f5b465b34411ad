#pragma once

#include <cstring>

/// Two neighbouring doubles in one register (SSE2, NEON): loops over the measurements handle two
/// quantities of a record in one instruction.
typedef double TValuePair __attribute__((vector_size(2 * sizeof(double))));

/// The two doubles from first on (a record's neighbouring fields).
inline TValuePair ValuePairAt(const double* first) {
  TValuePair p;
  std::memcpy(&p, first, sizeof p);
  return p;
}

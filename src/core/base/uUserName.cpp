#include "uUserName.h"

#include <vector>

#include "uUtf8.h"

std::string UserNameText(std::span<const uint8_t> nameBytes) {
  // The logger pads the name with blanks in front (it is right-aligned) and may leave 00 bytes.
  std::vector<uint8_t> kept;
  kept.reserve(nameBytes.size());
  for (uint8_t b : nameBytes)
    if (b != 0) kept.push_back(b);
  std::size_t b = 0, e = kept.size();
  while (b < e && kept[b] <= ' ') ++b;
  while (e > b && kept[e - 1] <= ' ') --e;
  return Latin1ToUtf8(std::span<const uint8_t>(kept.data() + b, e - b));
}

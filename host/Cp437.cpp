// The way back from Unicode to code page 437, over the table of base/.
#include "host/Cp437.h"

bool UnicodeToCp437(char32_t codePoint, std::uint8_t& byte) {
  if (codePoint < 0x80) {
    byte = static_cast<std::uint8_t>(codePoint);
    return true;
  }
  // Byte 00h shows as a blank, so the search starts at 01h; a blank is 20h.
  for (int b = 1; b < 256; ++b) {
    if (Cp437Characters[b] == codePoint) {
      byte = static_cast<std::uint8_t>(b);
      return true;
    }
  }
  return false;
}

#pragma once
// Code page 437 on the terminal: cells are shown through the table of
// base/Cp437.h and typed UTF-8 comes back through it.
#include <cstdint>

#include "base/Cp437.h"

// The code page 437 byte of a Unicode character; false where there is none.
bool UnicodeToCp437(char32_t codePoint, std::uint8_t& byte);

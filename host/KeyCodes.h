#pragma once
// The PC key codes the programs read (ReadKey). A plain key is its code page
// 437 code; an extended key (cursor keys, Home, F1...) is 0 followed by its
// scan code, and the letters H, P, K and M typed as such share those codes.
#include <cstdint>

constexpr std::uint8_t KeyExtended = 0;  // the next code is a scan code
constexpr std::uint8_t KeyBackspace = 8;
constexpr std::uint8_t KeyEnter = 13;
constexpr std::uint8_t KeyEscape = 27;
constexpr std::uint8_t KeySpace = 32;

// Scan codes, after KeyExtended.
constexpr std::uint8_t ScanF1 = 59;  // F2..F10 follow it
constexpr std::uint8_t ScanHome = 71, ScanUp = 72, ScanPageUp = 73;
constexpr std::uint8_t ScanLeft = 75, ScanRight = 77;
constexpr std::uint8_t ScanEnd = 79, ScanDown = 80, ScanPageDown = 81;
constexpr std::uint8_t ScanInsert = 82, ScanDelete = 83;

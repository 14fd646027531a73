#pragma once
// Code page 437, the PC screen's character set, and its Unicode characters:
// the terminal shows cells through it and typed UTF-8 comes back through it.
#include <cstdint>
#include <string>

// The Unicode character a code page 437 byte stands for on screen. The
// control range 01h-1Fh and 7Fh are the PC's graphic characters; 00h shows
// as a blank.
char32_t Cp437ToUnicode(std::uint8_t byte);
// The code page 437 byte of a Unicode character; false where there is none.
bool UnicodeToCp437(char32_t codePoint, std::uint8_t& byte);
// Appends the UTF-8 form of the byte's character.
void AppendCp437AsUtf8(std::string& out, std::uint8_t byte);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);

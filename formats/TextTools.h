#pragma once
// Texts as every writer takes them: names from the files (code page 437
// bytes, OMM names UTF-8) turned into UTF-8, trimmed, and UTF-8 checked.
#include <cstddef>
#include <string>
#include <string_view>

#include "elements/ElementSetRecord.h"

// Without the blanks at either end.
std::string_view TrimmedBlanks(std::string_view text);
// Without the blanks at its end.
std::string_view TrimmedTrailingBlanks(std::string_view text);
// Without blanks and tabs at either end, nor line ends after it.
std::string_view TrimmedSpace(std::string_view text);
// Code page 437 bytes to UTF-8, every byte the character the PC screen
// shows for it (the control range as its graphic characters).
std::string Cp437TextAsUtf8(std::string_view bytes);
// The same, but ASCII bytes other than NUL stay themselves, so a control
// character stays a control character for an escaper to deal with.
std::string Cp437TextKeepingAscii(std::string_view bytes);
// Length of the UTF-8 sequence that starts at text[i], 0 when the bytes
// there are not one (overlong forms, surrogates and values past U+10FFFF
// included).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i, char32_t& codePoint);
bool IsUtf8(std::string_view text);
// The name of an element set as the tabular writers give it: the whole name
// line, trimmed, in UTF-8.
std::string ElementSetName(const RequestElementSet& set);
// An element set's name text: OMM files are UTF-8; a name that is not, and
// every two-line name, is code page 437 (ASCII kept).
std::string SetNameUtf8(const RequestElementSet& set, std::string_view name);

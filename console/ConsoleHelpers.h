#pragma once
// Cursor control, the Yes/No question and the small integer helpers shared
// by both programs' screens.
#include <cstdint>

void ShowCursor();
void HideCursor();

// Which program's copy of the Yes/No question runs: the pass-schedule
// program pauses 1000 ms after the echo, the updater returns at once.
enum class YesNoStyle : std::uint8_t { PauseAfterAnswer, NoPause };
extern YesNoStyle AskYesNoStyle;

// Waits for Y or N (either case), echoes "Yes" or "No" and a line end.
bool AskYesNo();

std::int16_t SmallerOf(std::int16_t a, std::int16_t b);
std::int16_t LargerOf(std::int16_t a, std::int16_t b);

#pragma once
// Inside the host layer only: the cell copy of the screen that both backends
// share, and the hooks by which the terminal backend renders it.
#include <cstdint>
#include <string>

#include "host/Host.h"

namespace hostimpl {

struct ScreenState {
  ScreenCell Cells[ScreenLines][ScreenColumns];
  int CursorColumn = 1;  // 1..80
  int CursorLine = 1;    // 1..25
  std::uint8_t Colour = LightGrey;
  std::uint8_t Background = Black;
  bool CursorShown = true;
};
extern ScreenState Screen;

enum class BackendKind : std::uint8_t { Memory, Terminal };
extern BackendKind Active;

// Terminal backend (Terminal.cpp). Each is called after the cell copy has
// been changed, so the terminal can render from it.
void TerminalCellsChanged(int line, int fromColumn, int toColumn);
void TerminalScrolled();  // called before the copy scrolls up
void TerminalCleared();
void TerminalCursorMoved();
void TerminalCursorShown();
void TerminalBell();
bool TerminalKeyPressed();
std::uint8_t TerminalReadKey();
void TerminalDelay(int milliseconds);
void TerminalTone(bool on, int hertz);
void TerminalFlushSoon();
bool TerminalShowsColours();
void TerminalGiveBack();  // restore the terminal as it was found (idempotent)
// Raw mode again after a child program, whose last screen stays visible:
// nothing is repainted, only what changes from now on is drawn.
void TerminalTakeBackKeepingScreen();

// Ends the program with a one-line message on standard error (after the
// terminal is given back); the memory backend records it (LastEndMessage).
[[noreturn]] void EndWithMessage(int exitCode, const std::string& line);

// Memory backend: the key script ran dry.
[[noreturn]] void KeyScriptEnded();

}  // namespace hostimpl

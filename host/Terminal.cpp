// The terminal backend: renders the cell copy to a terminal and reads keys.
#include "host/Backend.h"

namespace hostimpl {

void TerminalCellsChanged(int, int, int) {}
void TerminalScrolled() {}
void TerminalCleared() {}
void TerminalCursorMoved() {}
void TerminalCursorShown() {}
void TerminalBell() {}
bool TerminalKeyPressed() { return false; }
std::uint8_t TerminalReadKey() { EndWithMessage(1, "Input ended while a key was wanted"); }
void TerminalDelay(int) {}
void TerminalTone(bool, int) {}
void TerminalFlushSoon() {}
void TerminalGiveBack() {}
void TerminalTakeBack() {}
void TerminalTakeBackKeepingScreen() {}

}  // namespace hostimpl

void UseTerminalBackend() { hostimpl::Active = hostimpl::BackendKind::Terminal; }

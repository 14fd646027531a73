// The emulated PC text screen: one cell copy of 80 x 25, written with the PC
// console's rules, for both backends; the memory backend's keys, waits and
// tones.
#include <algorithm>
#include <cstring>
#include <deque>

#include "host/Backend.h"

namespace hostimpl {
// Cursor positions count from 1 while the cell array counts from 0, hence the - 1 at each access.
ScreenState Screen;
BackendKind Active = BackendKind::Memory;
}  // namespace hostimpl

using namespace hostimpl;

namespace {

// Holds codes, not keys: an extended key takes two entries, 0 and then its scan code.
std::deque<std::uint8_t> KeyScript;
// Moved on by Delay alone, so scripted runs take no real time and tone times come out the same on
// each run.
long long VirtualClockMs = 0;
std::vector<ToneRecord> Tones;
int Bells = 0;
// The bytes as given to WriteText, control codes included, gathered only while the terminal is not
// active.
std::string Written;
// True while the last entry of Tones is still sounding; Tones.back() is touched only then, so the
// list is not empty.
bool ToneOn = false;

bool Terminal() { return Active == BackendKind::Terminal; }

// Takes a line from 1 to 25. The blanks get the colours set at the moment of the call, so a scroll
// or a clear paints in the current background.
void BlankLine(int line) {
  for (auto& cell : Screen.Cells[line - 1])
    cell = ScreenCell{' ', Screen.Colour, Screen.Background};
}

void ScrollUp() {
  // The terminal first, while the top line is still in the copy.
  if (Terminal()) TerminalScrolled();
  // Lines 2-25 up by one; the rows are one block of cells.
  std::memmove(&Screen.Cells[0][0], &Screen.Cells[1][0],
               sizeof(Screen.Cells[0]) * (ScreenLines - 1));
  BlankLine(ScreenLines);
}

void LineFeed() {
  if (Screen.CursorLine == ScreenLines)
    ScrollUp();
  else
    ++Screen.CursorLine;
}

}  // namespace

void UseMemoryBackend() {
  Active = BackendKind::Memory;
  Screen = ScreenState{};
  // The colours must be set before the lines are blanked, as BlankLine reads them from Screen.
  Screen.Colour = LightGrey;
  Screen.Background = Black;
  for (int line = 1; line <= ScreenLines; ++line) BlankLine(line);
  KeyScript.clear();
  VirtualClockMs = 0;
  Tones.clear();
  Bells = 0;
  Written.clear();
  ToneOn = false;
}

void ClearScreen() {
  for (int line = 1; line <= ScreenLines; ++line) BlankLine(line);
  Screen.CursorColumn = 1;
  Screen.CursorLine = 1;
  // The terminal is told after the copy and the cursor have their new state, unlike in ScrollUp,
  // where it is told first.
  if (Terminal()) TerminalCleared();
}

// Blanks from the cursor's own cell through column 80 and leaves the cursor where it is.
void ClearToEndOfLine() {
  auto& row = Screen.Cells[Screen.CursorLine - 1];
  for (int c = Screen.CursorColumn; c <= ScreenColumns; ++c)
    row[c - 1] = ScreenCell{' ', Screen.Colour, Screen.Background};
  if (Terminal()) TerminalCellsChanged(Screen.CursorLine, Screen.CursorColumn, ScreenColumns);
}

void GoToXY(int column, int line) {
  // The PC console ignores a move outside the screen.
  if (column < 1 || column > ScreenColumns || line < 1 || line > ScreenLines) return;
  Screen.CursorColumn = column;
  Screen.CursorLine = line;
  if (Terminal()) TerminalCursorMoved();
}

int WhereX() { return Screen.CursorColumn; }
int WhereY() { return Screen.CursorLine; }
// Only the low four bits count: 30 becomes 14. The background below keeps three, so 9 becomes 1.
void TextColour(int colour) { Screen.Colour = static_cast<std::uint8_t>(colour & 15); }
void TextBackground(int colour) { Screen.Background = static_cast<std::uint8_t>(colour & 7); }
int CurrentTextColour() { return Screen.Colour; }
int CurrentBackground() { return Screen.Background; }

void WriteText(std::string_view text) {
  if (!Terminal()) Written.append(text);
  int runLine = 0, runFrom = 0, runTo = 0;  // cells changed since the last flush to the sink
  auto flushRun = [&] {
    if (runLine && Terminal()) TerminalCellsChanged(runLine, runFrom, runTo);
    runLine = 0;
  };
  for (char ch : text) {
    auto byte = static_cast<std::uint8_t>(ch);
    switch (byte) {
      case '\r':
        flushRun();
        Screen.CursorColumn = 1;
        break;
      case '\n':
        // The run is handed over before the line feed, because a scroll would move its cells to
        // another line than runLine says.
        flushRun();
        LineFeed();
        break;
      case 0x08:
        flushRun();
        // Only moves the cursor: the character stays until overwritten, and column 1 is the stop.
        if (Screen.CursorColumn > 1) --Screen.CursorColumn;
        break;
      case 0x07:
        flushRun();
        ++Bells;
        if (Terminal()) TerminalBell();
        break;
      default: {
        Screen.Cells[Screen.CursorLine - 1][Screen.CursorColumn - 1] =
            ScreenCell{byte, Screen.Colour, Screen.Background};
        // A new run starts when the cell does not directly follow the last one. After a flush
        // runLine is 0, which matches no line, so the next character starts one too.
        if (runLine != Screen.CursorLine || runTo != Screen.CursorColumn - 1) {
          flushRun();
          runLine = Screen.CursorLine;
          runFrom = Screen.CursorColumn;
        }
        runTo = Screen.CursorColumn;
        // Like the PC console, the 80th character of a line moves the
        // cursor to the start of the next one at once.
        if (++Screen.CursorColumn > ScreenColumns) {
          flushRun();
          Screen.CursorColumn = 1;
          LineFeed();
        }
      }
    }
  }
  flushRun();
  if (Terminal()) TerminalCursorMoved();
}

void WriteChar(char c) { WriteText(std::string_view(&c, 1)); }

void WriteLine(std::string_view text) {
  WriteText(text);
  // Text that ends exactly in column 80 has already moved the cursor to the next line, so this
  // line end leaves that line empty.
  WriteText("\r\n");
}

bool KeyPressed() {
  if (Terminal()) return TerminalKeyPressed();
  return !KeyScript.empty();
}

std::uint8_t ReadKey() {
  if (Terminal()) return TerminalReadKey();
  // KeyScriptEnded does not return: with the memory backend active it ends in a ProgramEnded
  // exception with exit code 1, so front() below is never reached on an empty script.
  if (KeyScript.empty()) KeyScriptEnded();
  std::uint8_t code = KeyScript.front();
  KeyScript.pop_front();
  return code;
}

void Delay(int milliseconds) {
  if (Terminal()) {
    TerminalDelay(milliseconds);
    return;
  }
  if (milliseconds > 0) VirtualClockMs += milliseconds;
}

void Sound(int hertz) {
  if (Terminal()) {
    TerminalTone(true, hertz);
    return;
  }
  // A new tone ends the one before it. Sound(440), Delay(100), Sound(880) from time 0 records 440
  // from 0 to 100, and 880 from 100 with StopMs at -1, which marks a tone not yet ended.
  if (ToneOn) Tones.back().StopMs = VirtualClockMs;
  Tones.push_back(ToneRecord{hertz, VirtualClockMs, -1});
  ToneOn = true;
}

void NoSound() {
  if (Terminal()) {
    TerminalTone(false, 0);
    return;
  }
  if (ToneOn) Tones.back().StopMs = VirtualClockMs;
  ToneOn = false;
}

void SetCursorVisible(bool visible) {
  Screen.CursorShown = visible;
  if (Terminal()) TerminalCursorShown();
}
bool CursorVisible() { return Screen.CursorShown; }
void FlushScreenSoon() {
  if (Terminal()) TerminalFlushSoon();
}
bool ColoursShown() { return !Terminal() || TerminalShowsColours(); }

// ---- memory backend test access ----

void ScriptKeys(std::string_view codes) {
  // A zero byte in the text is queued too, and makes the byte after it a scan code.
  for (char c : codes) KeyScript.push_back(static_cast<std::uint8_t>(c));
}
void ScriptKey(std::uint8_t code) { KeyScript.push_back(code); }
void ScriptExtendedKey(std::uint8_t scanCode) {
  KeyScript.push_back(0);
  KeyScript.push_back(scanCode);
}
std::size_t ScriptedKeysLeft() { return KeyScript.size(); }

// Positions outside the screen give the nearest edge cell. The reference is to the live screen, so
// later writes show through it.
const ScreenCell& CellAt(int column, int line) {
  column = std::clamp(column, 1, ScreenColumns);
  line = std::clamp(line, 1, ScreenLines);
  return Screen.Cells[line - 1][column - 1];
}

std::string LineText(int line) {
  std::string text;
  for (int c = 1; c <= ScreenColumns; ++c) text.push_back(static_cast<char>(CellAt(c, line).Char));
  return text;
}

std::string LineTextTrimmed(int line) {
  std::string text = LineText(line);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// There are always 24 line feeds, so blank lines keep their place and a line can be found by
// counting.
std::string ScreenText() {
  std::string all;
  for (int line = 1; line <= ScreenLines; ++line) {
    if (line > 1) all.push_back('\n');
    all += LineTextTrimmed(line);
  }
  return all;
}

long long VirtualMilliseconds() { return VirtualClockMs; }
const std::vector<ToneRecord>& RecordedTones() { return Tones; }
int BellCount() { return Bells; }
// With clear set, the next call returns only what was written after this one.
std::string WrittenBytes(bool clear) {
  std::string copy = Written;
  if (clear) Written.clear();
  return copy;
}

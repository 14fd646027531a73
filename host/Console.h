#pragma once
// The emulated 80 x 25 PC text screen and keyboard. Every screen routine of
// both programs calls only these functions; each passes on to the backend the
// program (terminal) or the test (memory) chose at its start.
#include <cstdint>
#include <string_view>

constexpr int ScreenColumns = 80;
constexpr int ScreenLines = 25;

// PC console colours used by the programs.
enum PcColour : int {
  Black = 0,
  Blue = 1,
  Brown = 6,
  LightGrey = 7,
  LightGreen = 10,
  LightRed = 12,
  Yellow = 14,
  White = 15,
};

void ClearScreen();                 // fills with blanks in the current colours, cursor to (1,1)
void ClearToEndOfLine();            // from the cursor, cursor stays
void GoToXY(int column, int line);  // both from 1
int WhereX();                       // cursor column, from 1
int WhereY();                       // cursor line, from 1
void TextColour(int colour);        // 0-15
void TextBackground(int colour);    // 0-7
int CurrentTextColour();
int CurrentBackground();
// Writes bytes (code page 437) at the cursor, PC-console style: one cell a
// byte, wrap after column 80, LF below line 25 scrolls, CR to column 1,
// BS one cell back without erasing, BEL rings.
void WriteText(std::string_view text);
void WriteChar(char c);
void WriteLine(std::string_view text = {});  // text, then CR LF
bool KeyPressed();
std::uint8_t ReadKey();  // one key code; extended keys give 0 then the scan code
void Delay(int milliseconds);
void Sound(int hertz);
void NoSound();
void SetCursorVisible(bool visible);
bool CursorVisible();
// Lets the terminal backend know that a long computation is spinning, so its
// buffered output is flushed at least every 50 ms (no-op in memory).
void FlushScreenSoon();
// False when the terminal shows no colours (NO_COLOR): a highlight must then
// be a background colour, which shows as reverse video.
bool ColoursShown();

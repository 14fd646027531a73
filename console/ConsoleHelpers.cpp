/*
 * Wraps the host's cursor and keyboard calls for the screens, with a blocking Yes/No question that
 * ignores other keys.
 */
#include "console/ConsoleHelpers.h"

#include <cctype>

#include "host/Host.h"

// Read after each answer, so a program that wants no pause must set it before asking.
YesNoStyle AskYesNoStyle = YesNoStyle::PauseAfterAnswer;

void ShowCursor() { SetCursorVisible(true); }
void HideCursor() { SetCursorVisible(false); }

bool AskYesNo() {
  ShowCursor();
  bool answer = false;
  for (;;) {
    // An extended key reads as two codes; each is judged on its own.
    int code = std::toupper(ReadKey());
    if (code == 'Y') {
      WriteLine("Yes");
      answer = true;
      break;
    }
    if (code == 'N') {
      WriteLine("No");
      answer = false;
      break;
    }
  }
  // Hidden before the pause, so no cursor shows during it.
  HideCursor();
  if (AskYesNoStyle == YesNoStyle::PauseAfterAnswer) Delay(1000);
  return answer;
}

std::int16_t SmallerOf(std::int16_t a, std::int16_t b) { return b < a ? b : a; }
std::int16_t LargerOf(std::int16_t a, std::int16_t b) { return b > a ? b : a; }

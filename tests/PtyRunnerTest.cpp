// The pseudo-terminal runner's screen: what the programs emit, drawn as a
// terminal draws it, and waits that look only past the previous match.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/PtyRunner.h"

namespace {

using ptyrunner::VtScreen;

struct ScreenCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;  // the 4 x 10 screen, trailing blanks trimmed
  int cursorLine, cursorColumn;
};

TEST(VtScreen, DrawsWhatTheProgramsEmit) {
  const ScreenCase cases[] = {
      {"plain text and line ends", "ab\r\ncd", {"ab", "cd", "", ""}, 2, 3},
      {"a line feed keeps the column", "ab\ncd", {"ab", "  cd", "", ""}, 2, 5},
      {"autowrap at the last column only on the next character",
       "0123456789",
       {"0123456789", "", "", ""},
       1,
       10},
      {"autowrap goes on to the next line", "0123456789x", {"0123456789", "x", "", ""}, 2, 2},
      {"cursor position from 1, clamped",
       "\x1b[2;3Hx\x1b[99;99Hy",
       {"", "  x", "", "         y"},
       4,
       10},
      {"erase to the end of the line", "abcdef\x1b[1;3H\x1b[K", {"ab", "", "", ""}, 1, 3},
      {"erase the whole screen", "ab\r\ncd\x1b[2J", {"", "", "", ""}, 2, 3},
      {"scrolling at the bottom", "1\r\n2\r\n3\r\n4\r\n5", {"2", "3", "4", "5"}, 4, 2},
      {"scroll region keeps the lines outside it",
       "top\x1b[2;3r\x1b[3;1Ha\r\nb\x1b[4;1Hbottom",
       {"top", "a", "b", "bottom"},
       4,
       7},
      {"UTF-8 box drawing as code page 437",
       "\xe2\x94\x80\xe2\x95\x90",
       {"\xc4\xcd", "", "", ""},
       1,
       3},
      {"a broken UTF-8 sequence shows '?'",
       "\xe2"
       "a",
       {"?a", "", "", ""},
       1,
       3},
      {"colours and modes change no text",
       "\x1b[1;31mred\x1b[0m\x1b[?25l",
       {"red", "", "", ""},
       1,
       4},
      {"backspace and tab", "abc\b\bX\tY", {"aXc     Y", "", "", ""}, 1, 10},
      {"save and restore the cursor",
       "\x1b"
       "7ab\x1b"
       "8X",
       {"Xb", "", "", ""},
       1,
       2},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    VtScreen screen(4, 10);
    screen.Feed(c.bytes);
    EXPECT_EQ(screen.Lines(), c.lines);
    EXPECT_EQ(screen.CursorLine(), c.cursorLine);
    EXPECT_EQ(screen.CursorColumn(), c.cursorColumn);
  }
}

TEST(VtScreen, KeepsTheScrolledLinesAndTheCursorState) {
  VtScreen screen(2, 10);
  screen.Feed("one\r\ntwo\r\nthree\r\nfour\x1b[?25l");
  EXPECT_EQ(screen.Scrollback(), (std::vector<std::string>{"one", "two"}));
  EXPECT_FALSE(screen.CursorVisible());
  screen.Feed("\x1b[?25h\a");
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(screen.Bells(), 1);
  screen.Resize(3, 12);
  EXPECT_EQ(screen.Lines(), (std::vector<std::string>{"three", "four", ""}));
}

// A question asked twice is found twice: the second wait looks only at what
// was drawn after the first match.
TEST(VtScreen, AWaitLooksOnlyPastThePreviousMatch) {
  VtScreen screen(4, 20);
  std::string raw = "\x1b[1;1HReplace? ";
  screen.Feed(raw);
  long long first = ptyrunner::FindOutputAfter(screen, raw, "Replace? ", -1);
  ASSERT_GE(first, 0);
  EXPECT_LT(ptyrunner::FindOutputAfter(screen, raw, "Replace? ", first), 0);
  // The same question drawn again in the same place.
  std::string again = "\x1b[1;1H\x1b[KReplace? ";
  screen.Feed(again);
  raw += again;
  long long second = ptyrunner::FindOutputAfter(screen, raw, "Replace? ", first);
  EXPECT_GT(second, first);
  // Text drawn before a match does not meet a later wait, even though it is
  // still on the screen.
  std::string more = "\x1b[3;1Hdone";
  screen.Feed(more);
  raw += more;
  long long done = ptyrunner::FindOutputAfter(screen, raw, "done", second);
  ASSERT_GT(done, second);
  EXPECT_LT(ptyrunner::FindOutputAfter(screen, raw, "Replace? ", done), 0);
  // A wait for text the screen shows only split by cursor moves is met
  // on the screen, not in the raw bytes.
  VtScreen split(2, 10);
  std::string parts = "\x1b[1;3Hcd\x1b[1;1Hab";
  split.Feed(parts);
  EXPECT_EQ(ptyrunner::FindOutputAfter(split, parts, "abcd", -1),
            static_cast<long long>(parts.size()) - 1);
}

}  // namespace

// The emulated PC screen on the memory backend: one cell a byte, wrap after
// column 80, scrolling below line 25, CR, BS and BEL, colours of the cells.
#include <gtest/gtest.h>

#include <string>

#include "host/Host.h"

namespace {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { UseMemoryBackend(); }
};

TEST_F(ScreenTest, TheEightiethCharacterMovesTheCursorToTheNextLine) {
  GoToXY(79, 3);
  WriteText("ab");
  EXPECT_EQ(CellAt(79, 3).Char, 'a');
  EXPECT_EQ(CellAt(80, 3).Char, 'b');
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 4);
  WriteText("c");
  EXPECT_EQ(LineTextTrimmed(4), "c");
}

TEST_F(ScreenTest, LineFeedOnTheLastLineScrollsInTheCurrentColours) {
  for (int line = 1; line <= ScreenLines; ++line) {
    GoToXY(1, line);
    WriteText("L" + std::to_string(line));
  }
  TextBackground(Blue);
  WriteText("\r\nX");
  EXPECT_EQ(LineTextTrimmed(1), "L2");
  EXPECT_EQ(LineTextTrimmed(24), "L25");
  EXPECT_EQ(LineTextTrimmed(25), "X");
  EXPECT_EQ(CellAt(80, 25).Background, Blue);
  EXPECT_EQ(CellAt(80, 24).Background, Black);
  EXPECT_EQ(WhereY(), 25);
}

TEST_F(ScreenTest, WritingTheLastCellOfTheScreenScrollsAtOnce) {
  GoToXY(1, 1);
  WriteText("top");
  GoToXY(80, 25);
  WriteText("z");
  EXPECT_EQ(LineTextTrimmed(1), "");
  EXPECT_EQ(CellAt(80, 24).Char, 'z');
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 25);
}

TEST_F(ScreenTest, ControlBytesMoveOrRingAndOthersAreCells) {
  GoToXY(1, 2);
  WriteText("abc\bX\rY\a\x01");
  // BS went back onto "c" without erasing it; the control byte 01h is a cell.
  EXPECT_EQ(LineText(2).substr(0, 4), "Y\x01X ");
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(BellCount(), 1);
  // Backspace at column 1 stays there and erases nothing.
  GoToXY(1, 2);
  WriteText("\b");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(CellAt(1, 2).Char, 'Y');
}

TEST_F(ScreenTest, CellsTakeTheColoursOfTheirWriteAndClearsFillWithTheCurrentOnes) {
  TextColour(Yellow);
  TextBackground(Brown);
  GoToXY(10, 5);
  WriteText("Y");
  EXPECT_EQ(CellAt(10, 5).Colour, Yellow);
  EXPECT_EQ(CellAt(10, 5).Background, Brown);
  TextColour(White);
  TextBackground(Blue);
  GoToXY(5, 5);
  ClearToEndOfLine();
  EXPECT_EQ(WhereX(), 5);
  EXPECT_EQ(CellAt(10, 5).Char, ' ');
  EXPECT_EQ(CellAt(80, 5).Background, Blue);
  EXPECT_EQ(CellAt(4, 5).Background, Black);
  ClearScreen();
  EXPECT_EQ(CellAt(1, 1).Background, Blue);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
}

TEST_F(ScreenTest, AMoveOutsideTheScreenIsIgnored) {
  GoToXY(7, 8);
  const int outside[][2] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}};
  for (const auto& place : outside) {
    GoToXY(place[0], place[1]);
    EXPECT_EQ(WhereX(), 7);
    EXPECT_EQ(WhereY(), 8);
  }
}

TEST_F(ScreenTest, KeysWaitsAndTonesOfTheMemoryBackend) {
  ScriptKeys("a");
  ScriptExtendedKey(72);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 72);
  EXPECT_FALSE(KeyPressed());
  Delay(100);
  Sound(440);
  Delay(250);
  NoSound();
  EXPECT_EQ(VirtualMilliseconds(), 350);
  ASSERT_EQ(RecordedTones().size(), 1u);
  EXPECT_EQ(RecordedTones()[0].Hertz, 440);
  EXPECT_EQ(RecordedTones()[0].StopMs - RecordedTones()[0].StartMs, 250);
  // A key wanted from an empty script ends the program with code 1.
  try {
    ReadKey();
    ADD_FAILURE() << "ReadKey returned";
  } catch (const ProgramEnded& end) {
    EXPECT_EQ(end.ExitCode, 1);
  }
  EXPECT_EQ(LastEndMessage(), "Input ended while a key was wanted");
}

}  // namespace

// The Yes/No question, cursor control and the small integer helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/ConsoleHelpers.h"
#include "host/Host.h"
#include "tests/TestSupport.h"

namespace {

// A class of its own, though empty, gives these tests their own suite name on top of the shared
// memory screen.
class AskYesNoTest : public MemoryScreenTest {};

// A key as the script gives it: extended keys are 0 then the scan code.
struct Key {
  std::uint8_t Code;
  // The default lets a plain key be written {'Y'}; only extended keys need the second value.
  bool Extended = false;
};

void Script(const std::vector<Key>& keys) {
  for (const Key& key : keys) {
    if (key.Extended)
      ScriptExtendedKey(key.Code);
    else
      ScriptKey(key.Code);
  }
}

// KeysLeft counts the codes still unread once the question is answered, which shows that nothing
// after the answer was swallowed.
struct AnswerCase {
  const char* Name;
  std::vector<Key> Keys;
  bool Expected;
  const char* Echo;
  std::size_t KeysLeft;
};

TEST_F(AskYesNoTest, TakesOnlyYOrNAndEchoesTheAnswerAfterTheQuestion) {
  const AnswerCase cases[] = {
      {"capital Y", {{'Y'}}, true, "Yes", 0},
      {"small y", {{'y'}}, true, "Yes", 0},
      {"small n", {{'n'}}, false, "No", 0},
      {"capital N", {{'N'}}, false, "No", 0},
      {"arrow key, then Y", {{72, true}, {'Y'}}, true, "Yes", 0},
      {"other letters, Enter and Escape ignored",
       {{'x'}, {13}, {27}, {'1'}, {'n'}},
       false,
       "No",
       0},
      // Each code of an extended key counts alone: Shift-F6 has scan code 89, 'Y'.
      {"extended key with the scan code of Y", {{89, true}}, true, "Yes", 0},
      {"keys after the answer stay unread", {{'y'}, {'n'}}, true, "Yes", 1},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.Name);
    UseMemoryBackend();
    WriteText("Go on? ");
    Script(c.Keys);
    EXPECT_EQ(AskYesNo(), c.Expected);
    EXPECT_EQ(LineTextTrimmed(1), std::string("Go on? ") + c.Echo);
    EXPECT_EQ(WhereX(), 1) << "the echo ends its line";
    EXPECT_EQ(WhereY(), 2);
    EXPECT_EQ(ScriptedKeysLeft(), c.KeysLeft);
  }
}

TEST_F(AskYesNoTest, EchoIsInTheCurrentColour) {
  TextColour(Yellow);
  ScriptKey('y');
  AskYesNo();
  // No question is written here, so the echo "Yes" fills columns 1 to 3.
  for (int column = 1; column <= 3; ++column) EXPECT_EQ(CellAt(column, 1).Colour, Yellow);
}

TEST_F(AskYesNoTest, CursorIsShownWhileWaitingAndHiddenAfter) {
  // Starts hidden so that a visible cursor afterwards can only come from AskYesNo.
  HideCursor();
  // No key scripted: the wait ends the program, and the cursor stands shown.
  EXPECT_EQ(ExitCodeOf([] { AskYesNo(); }), 1);
  EXPECT_TRUE(CursorVisible());

  UseMemoryBackend();
  // The opposite start: shown before, so AskYesNo itself must have hidden it.
  ShowCursor();
  ScriptKey('n');
  AskYesNo();
  EXPECT_FALSE(CursorVisible());
}

TEST_F(AskYesNoTest, PausesASecondOnlyInThePassScheduleStyle) {
  struct {
    YesNoStyle Style;
    long long PauseMs;
  } const cases[] = {{YesNoStyle::PauseAfterAnswer, 1000}, {YesNoStyle::NoPause, 0}};
  for (const auto& c : cases) {
    UseMemoryBackend();
    // The style is a variable and not an argument, so it must be set before the call.
    AskYesNoStyle = c.Style;
    // The ignored x comes first to show that the pause follows the answer and not every key: a
    // pause for each would make 2000.
    ScriptKeys("xY");
    // Only the difference counts, so the clock need not stand at zero.
    long long before = VirtualMilliseconds();
    AskYesNo();
    EXPECT_EQ(VirtualMilliseconds() - before, c.PauseMs);
  }
}

TEST(SmallerLargerTest, Examples) {
  struct {
    // The rows with -32768 and 32767 guard against comparing by a 16-bit subtraction: the
    // difference -65535 would wrap to 1 and turn the order round.
    std::int16_t A, B, Smaller, Larger;
  } const cases[] = {
      {6, 5, 5, 6},
      {1, -3, -3, 1},
      {4, 4, 4, 4},
      {-32768, 32767, -32768, 32767},
      {32767, -32768, -32768, 32767},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SmallerOf(c.A, c.B), c.Smaller) << c.A << ", " << c.B;
    EXPECT_EQ(LargerOf(c.A, c.B), c.Larger) << c.A << ", " << c.B;
  }
}

}  // namespace

// The offer to run the updater on the "Select Satellite Database" screen.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "host/Host.h"
#include "scheduler/Catalogue.h"
#include "scheduler/Launcher.h"
#include "tests/TestSupport.h"

namespace {

// Tests the offer to start the updater on an in-memory screen with scripted keys, without running
// any program. A hook stands in for the program start: it records the name asked for and returns a
// chosen DOS code. When the scripted keys run out, the code under test exits with 1, and
// ExitCodeOf catches this so that a test can look at the screen while a prompt is still waiting.
// The offer expects the title box to be drawn already.
const std::string Question = "Update satellite databases? ";
const std::string Prompt = "<Processing complete, press any key to continue>";

class LauncherTest : public MemoryScreenTest {
 protected:
  std::vector<std::string> started;

  // The screen as the catalogue screen leaves it before the offer.
  void StartWithCode(int code) {
    // The name arrives as a view, so a copy is stored for the checks made after the call.
    SetProgramStartHook([this, code](std::string_view name) {
      started.emplace_back(name);
      return code;
    });
    ClearScreen();
    WriteCatalogueTitle();
  }
  // The hook holds a pointer to this fixture and must not outlive it.
  void TearDown() override { SetProgramStartHook(nullptr); }

  void ExpectTitleOnly() {
    EXPECT_EQ(LineTextTrimmed(1), "\xC9" + std::string(27, '\xCD') + "\xBB");
    EXPECT_EQ(LineTextTrimmed(2), "\xBA Select Satellite Database \xBA");
    EXPECT_EQ(LineTextTrimmed(3), "\xC8" + std::string(27, '\xCD') + "\xBC");
    for (int line = 4; line <= ScreenLines; ++line) EXPECT_EQ(LineTextTrimmed(line), "") << line;
  }
};

TEST_F(LauncherTest, NoStartsNothingAndClearsTheQuestion) {
  StartWithCode(0);
  // Neither another letter nor an arrow key answers.
  ScriptKey('x');
  // 72 is the scan code of the up arrow.
  ScriptExtendedKey(72);
  ScriptKey('n');
  long long before = VirtualMilliseconds();
  OfferUpdate();
  EXPECT_TRUE(started.empty());
  ExpectTitleOnly();
  // The answer stays visible for one second before the question is cleared. The clock is virtual,
  // so the test does not really wait.
  EXPECT_EQ(VirtualMilliseconds() - before, 1000);
  EXPECT_FALSE(CursorVisible());
  EXPECT_EQ(ScriptedKeysLeft(), 0u);
}

struct FailureCase {
  int Code;
  const char* Message;
};

// Names the case in test listings, which would otherwise show its raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << "DOS code " << c.Code; }

// Joins the hook and helpers of LauncherTest with one code and message for each case.
class LauncherFailureTest : public LauncherTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LauncherFailureTest, MessageBesideTheBoxThenPrompt) {
  StartWithCode(GetParam().Code);
  ScriptKeys("y");
  // The key script runs dry at the prompt: the screen as the user sees it.
  EXPECT_EQ(ExitCodeOf([] { OfferUpdate(); }), 1);

  ASSERT_EQ(started, std::vector<std::string>{"ZENRENEW.EXE"});
  const std::string message = GetParam().Message;
  // The box is 27 + 2 = 29 columns wide; 11 blanks more make 40, so the message starts in column
  // 41.
  EXPECT_EQ(LineTextTrimmed(2),
            "\xBA Select Satellite Database \xBA" + std::string(11, ' ') + message);
  for (int column = 41; column < 41 + static_cast<int>(message.size()); ++column)
    EXPECT_EQ(CellAt(column, 2).Colour, Yellow) << column;
  EXPECT_EQ(LineTextTrimmed(5), Question + "Yes");
  EXPECT_EQ(LineTextTrimmed(24), Prompt);
  // The colour must have been set back after the yellow message.
  EXPECT_EQ(CellAt(1, 24).Colour, LightGrey);
  EXPECT_FALSE(CursorVisible());
}

// Codes 2 and 8 have messages of their own; any other code is shown as a number, tried here with
// one and three digits.
INSTANTIATE_TEST_SUITE_P(Codes, LauncherFailureTest,
                         ::testing::Values(FailureCase{2, "Program ZENRENEW.EXE not found!"},
                                           FailureCase{8, "Not enough memory!"},
                                           FailureCase{5, "Unknown error 5 -- report!"},
                                           FailureCase{152, "Unknown error 152 -- report!"}),
                         [](const auto& testInfo) { return std::to_string(testInfo.param.Code); });

// The first offer is stopped at the prompt to see the screen; the second runs on to the end. The
// recorded starts add up over both, hence 2.
TEST_F(LauncherTest, StartedUpdaterLeavesNoMessageAndKeyRedrawsTheBox) {
  StartWithCode(0);
  ScriptKeys("Y");
  EXPECT_EQ(ExitCodeOf([] { OfferUpdate(); }), 1);
  EXPECT_EQ(started.size(), 1u);
  EXPECT_EQ(LineTextTrimmed(2), "\xBA Select Satellite Database \xBA");
  EXPECT_EQ(LineTextTrimmed(24), Prompt);

  // An arrow key at the prompt is one key: nothing of it is left for the picker.
  ScriptKey('Y');
  // An extended key reaches a DOS program as two codes, a zero and then the scan code, here 80 for
  // the down arrow. If only the zero were read, the picker would take the 80 for a key.
  ScriptExtendedKey(80);
  OfferUpdate();
  EXPECT_EQ(ScriptedKeysLeft(), 0u);
  EXPECT_EQ(started.size(), 2u);
  ExpectTitleOnly();
  // The cursor is left on the line just below the three-line box.
  EXPECT_EQ(WhereY(), 4);
  EXPECT_EQ(CurrentTextColour(), LightGrey);
}

// The yellow message stands on the box's own line, so the redraw must clear the rest of that line
// too.
TEST_F(LauncherTest, FailedStartAlsoRedrawsTheBoxAfterAKey) {
  StartWithCode(2);
  ScriptKeys("y ");
  OfferUpdate();
  ExpectTitleOnly();
  EXPECT_EQ(ScriptedKeysLeft(), 0u);
}

// Without a hook the in-memory host reports the program as missing. Offset 40 is column 41, and
// the message is 31 characters long.
TEST_F(LauncherTest, DefaultStartInMemoryIsNotFound) {
  SetProgramStartHook(nullptr);
  ClearScreen();
  WriteCatalogueTitle();
  ScriptKeys("y");
  EXPECT_EQ(ExitCodeOf([] { OfferUpdate(); }), 1);
  EXPECT_EQ(LineText(2).substr(40, 31), "Program ZENRENEW.EXE not found!");
}

}  // namespace

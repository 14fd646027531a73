/*
 * Drives the field editor with scripted keys on an in-memory screen and checks the value it
 * returns, the text it leaves on the line and where the cursor ends up. The main table holds one
 * edit per row: a prompt, a template that says which characters each position takes, a starting
 * value and the keys. Keys must be scripted before the editor is called, because it reads them
 * until Enter or Escape ends the edit. The tests after the table cover cursor visibility, colour,
 * the rule for the field's column and a template that ends in a separator.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "console/FieldEditor.h"
#include "host/Host.h"
#include "tests/TestSupport.h"

namespace {

// An extended key is scripted as two codes, Extended and then its scan code. Left, Right and Up
// are also the letters K, M and H, so the leading 0 alone tells them apart.
constexpr std::uint8_t Extended = 0, Left = 75, Right = 77, Up = 72;
constexpr std::uint8_t Backspace = 8, Enter = 13, Escape = 27;

// The field starts three columns after the colon. Here the colon is in column 14, so the field is
// at 17, and the value covers the placeholder.
constexpr std::string_view StartPrompt =
    "        Start:  Dy/HrMn Mon Year";  // field from column 17
// The colon is in column 23, which puts the field at 26; the word after the placeholder must stay
// on the screen.
constexpr std::string_view ElevationPrompt =
    "     Minimum elevation:  00 degrees";  // from column 26

// One edit and its outcome. The label becomes part of the test's name, so it must be unique and
// made of letters and digits only.
struct EditCase {
  const char* Label;
  std::string_view Prompt;
  const char* Template;
  const char* Value;
  std::vector<std::uint8_t> Keys;  // the last one ends the edit
  const char* Result;
  int CursorColumn;  // where the cursor is left
};

using FieldEditorTest = MemoryScreenTest;

// Names the case in test listings, which would otherwise show its raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.Label; }

// Adds the parameter to the memory screen fixture, so that table rows and plain tests run on the
// same kind of screen.
class FieldEditorCases : public MemoryScreenTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(FieldEditorCases, ValueScreenAndCursorAgree) {
  const EditCase& c = GetParam();
  for (std::uint8_t key : c.Keys) ScriptKey(key);
  // Sixteen characters are just enough for the longest value, "01/0000 Jan 1990".
  FixedText<16> value(c.Value);

  EditField(7, c.Prompt, c.Template, value);

  EXPECT_EQ(value, c.Result);
  // The field shows exactly the value returned, over the prompt's placeholder.
  std::string line = LineText(7);
  std::size_t colon = c.Prompt.find(':');
  // The same column rule as the editor's, worked out again for prompts with a colon or with no
  // mark at all; without a mark the field starts at index 2.
  std::size_t column = colon == std::string_view::npos ? 2 : colon + 3;  // 0-based
  // A prompt may end before its field starts: "Code:" has 5 characters but its field is at index
  // 7. Only the prompt's own characters are compared then, not the blanks between.
  std::size_t promptPart = std::min(column, c.Prompt.size());
  EXPECT_EQ(line.substr(0, promptPart), std::string(c.Prompt.substr(0, promptPart)));
  EXPECT_EQ(line.substr(column, value.Size()), value.Str());
  EXPECT_EQ(WhereX(), c.CursorColumn);
  EXPECT_EQ(WhereY(), 7);
  // Keys left over would mean that the edit ended before its last key.
  EXPECT_EQ(ScriptedKeysLeft(), 0u);
}

// Typing moves on and stays on the last position, where a further digit overwrites: 4, 5, 6 gives
// 46. Going back restores the starting character, so 1, 5, 1 and two backspaces give 11/0000, the
// second 1 being the old one. Letters take the case of the template. A character such as '-' in
// the template holds the cursor but accepts nothing until cursor right passes it. Escape restores
// the whole value and leaves the cursor just past the field, at 17 + 16 = 33.
INSTANTIATE_TEST_SUITE_P(
    Keys, FieldEditorCases,
    ::testing::Values(
        // The slash after the second digit and the blank after the seventh are jumped over.
        EditCase{"WindowDigits",
                 StartPrompt,
                 "##/#### Aaa ####",
                 "01/0000 Jan 1990",
                 {'1', '5', '1', '2', '3', '0', Enter},
                 "15/1230 Jan 1990",
                 25},
        EditCase{"WindowMonthLetters",
                 StartPrompt,
                 "##/#### Aaa ####",
                 "01/0000 Jan 1990",
                 {'1', '5', '1', '2', '3', '0', 'f', '7', 'E', 'B', Enter},
                 "15/1230 Feb 1990",
                 29},
        EditCase{"WindowYearRunsToTheEnd",
                 StartPrompt,
                 "##/#### Aaa ####",
                 "01/0000 Jan 1990",
                 {Extended, Right, Extended, Right, Extended, Right, Extended, Right,
                  Extended, Right, Extended, Right, Extended, Right, Extended, Right,
                  Extended, Right, '2',      '0',   '2',      '7',   '8',      Enter},
                 "01/0000 Jan 2028",
                 32},
        EditCase{"TwoDigitsFirst", ElevationPrompt, "##", "10", {'4', Enter}, "40", 27},
        EditCase{"TwoDigitsLastStays", ElevationPrompt, "##", "10", {'4', '5', Enter}, "45", 27},
        EditCase{"TwoDigitsLastOverwritten",
                 ElevationPrompt,
                 "##",
                 "10",
                 {'4', '5', '6', Enter},
                 "46",
                 27},
        EditCase{
            "BackspaceTakesBack", ElevationPrompt, "##", "10", {'4', Backspace, Enter}, "10", 26},
        EditCase{"BackspaceOnTheLastPosition",
                 ElevationPrompt,
                 "##",
                 "10",
                 {'4', '5', Backspace, Enter},
                 "10",
                 26},
        EditCase{"BackspaceAtTheFirstPosition",
                 ElevationPrompt,
                 "##",
                 "10",
                 {'4', Backspace, Backspace, Enter},
                 "10",
                 26},
        EditCase{"BackspaceJumpsTheSlash",
                 StartPrompt,
                 "##/#### Aaa ####",
                 "01/0000 Jan 1990",
                 {'1', '5', '1', Backspace, Backspace, Enter},
                 "11/0000 Jan 1990",
                 18},
        EditCase{"CursorLeftTakesBack",
                 ElevationPrompt,
                 "##",
                 "10",
                 {'4', Extended, Left, Enter},
                 "10",
                 26},
        EditCase{"CursorRightKeepsInitial",
                 ElevationPrompt,
                 "##",
                 "10",
                 {Extended, Right, '7', Enter},
                 "17",
                 27},
        EditCase{"CursorRightOnLastKeepsTyped",
                 ElevationPrompt,
                 "##",
                 "10",
                 {'4', '5', Extended, Right, Enter},
                 "45",
                 27},
        EditCase{"EscapeRestores",
                 StartPrompt,
                 "##/#### Aaa ####",
                 "01/0000 Jan 1990",
                 {'3', '1', '2', '3', '5', '9', 'd', 'e', 'c', Escape},
                 "01/0000 Jan 1990",
                 33},
        EditCase{"EnterWithoutTyping",
                 StartPrompt,
                 "##/#### Aaa ####",
                 "14/1400 Mar 1990",
                 {Enter},
                 "14/1400 Mar 1990",
                 17},
        EditCase{"DigitsRefusedAtLetters",
                 StartPrompt,
                 "##/#### Aaa ####",
                 "01/0000 Jan 1990",
                 {Extended, Right, Extended, Right, Extended, Right, Extended, Right, Extended,
                  Right, Extended, Right, '7', '.', ' ', Enter},
                 "01/0000 Jan 1990",
                 25},
        // Cursor up arrives as 0 then 72, the code of H: it must not be typed.
        EditCase{
            "ExtendedCodesAreNotLetters", "Code:", "AA", "XY", {Extended, Up, 'K', Enter}, "KY", 9},
        // Typed as such, K and M are letters, not cursor moves.
        EditCase{"LetterKIsTyped", "Code:", "AA", "XY", {'k', 'm', Enter}, "KM", 9},
        EditCase{"LowerCaseTemplate", "Code:", "aa", "xy", {'Q', 'r', Enter}, "qr", 9},
        EditCase{"PointAndDigits", "Value:", ".#.", "000", {'.', '.', '5', '.', Enter}, ".5.", 11},
        EditCase{
            "NorthSouth", "Lat:", "#N", "1N", {Extended, Right, 'x', 'e', 's', Enter}, "1S", 8},
        EditCase{"EastWest", "Lon:", "#W", "1E", {Extended, Right, 'n', 's', 'w', Enter}, "1W", 8},
        EditCase{"OtherTemplateCharacterStopsButRefuses",
                 "Id:",
                 "#-#",
                 "1-2",
                 {'3', '4', Extended, Right, '5', Enter},
                 "3-5",
                 8},
        EditCase{"UnknownCodesIgnored", "Id:", "##", "12", {0x84, 9, '!', Enter}, "12", 6}),
    [](const auto& testInfo) { return std::string(testInfo.param.Label); });

TEST_F(FieldEditorTest, FieldEditorShowsAndHidesTheCursor) {
  SetCursorVisible(false);
  // "\r" is code 13, the Enter key.
  ScriptKeys("\r");
  FixedText<16> value("10");
  EditField(15, ElevationPrompt, "##", value);
  EXPECT_FALSE(CursorVisible());
  // The value 10 has replaced the placeholder 00, and the rest of the prompt is untouched.
  EXPECT_EQ(LineTextTrimmed(15), "     Minimum elevation:  10 degrees");
}

TEST_F(FieldEditorTest, FieldEditorWritesInTheCurrentColour) {
  TextColour(White);
  ScriptKeys("4\r");
  FixedText<16> value("10");
  EditField(15, ElevationPrompt, "##", value);
  // The prompt is 35 characters long, so this covers the text before the field, the typed value
  // and the word after it.
  for (int column = 1; column <= 35; ++column)
    EXPECT_EQ(CellAt(column, 15).Colour, White) << column;
  EXPECT_EQ(LineTextTrimmed(16), "");  // nothing outside the prompt line
}

// The column is 3 plus the positions of the question mark and of the colon, a missing mark
// counting 0. "Name?" gives 5 + 3 = 8, and "Why? At:" gives 4 + 8 + 3 = 15. With no mark the field
// starts at column 3 and covers part of the prompt.
TEST_F(FieldEditorTest, FieldColumnCountsQuestionMarkAndColon) {
  struct Case {
    std::string_view Prompt;
    int Column;
  };
  for (Case c : {Case{"Name?", 8}, Case{"Time: ", 8}, Case{"No mark", 3}, Case{"Why? At:", 15}}) {
    UseMemoryBackend();
    ScriptKeys("\r");
    FixedText<16> value("42");
    EditField(3, c.Prompt, "##", value);
    EXPECT_EQ(WhereX(), c.Column) << c.Prompt;
    EXPECT_EQ(LineText(3).substr(static_cast<std::size_t>(c.Column - 1), 2), "42") << c.Prompt;
  }
}

// A template that ends in a separator must not make the cursor search on.
TEST_F(FieldEditorTest, FieldEditorStopsAtTheEndsOfAnOddTemplate) {
  // Only the first position can be edited. The 2 tries to go on past the end and the extra
  // backspaces to go back before the start; the edit must survive both and end with the starting
  // value restored.
  ScriptKeys("12\b\b\b\r");
  FixedText<16> value("0 ");
  EditField(3, "X:", "# ", value);
  EXPECT_EQ(value, "0 ");
}

}  // namespace

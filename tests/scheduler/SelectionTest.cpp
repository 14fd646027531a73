// The satellite selection screen: pages of 54 entries in three columns, the
// cursor moves with their page turns, the marks and their count.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "host/Host.h"
#include "scheduler/ScheduleState.h"
#include "scheduler/Selection.h"
#include "tests/TestSupport.h"

namespace {

// The second codes of the arrow keys, as ScriptExtendedKey takes them. As plain characters the
// same numbers are the letters H, P, K and M, which is why the cases "ppphkm" and "PM" can move
// the cursor.
constexpr std::uint8_t Up = 72, Down = 80, Left = 75, Right = 77;
// Indexed by n % 4, so entry 1 is Yellow and entry 4 LightGreen. LightGrey must stay out of the
// list, because the tests tell an entry's text from its closing bar by that colour.
const int EntryColours[] = {LightGreen, Yellow, LightRed, Brown};

// Entry n: satellite number n in five digits, an 11-character name and
// element set number n mod 1000.
void FillCatalogue(int count) {
  // Entries are numbered from 1 and slot 0 is not written. EntrySelected and SelectedCount are
  // left as they are, so marks last through a second filling within one test.
  Catalogue.CatalogueCount = static_cast<std::int16_t>(count);
  for (int n = 1; n <= count; ++n) {
    char name[24], number[16], elset[16];
    std::snprintf(name, sizeof name, "SAT-%03d    ", n);
    std::snprintf(number, sizeof number, "%05d", n);
    std::snprintf(elset, sizeof elset, "%03d", n % 1000);
    // Besides the leading 1, just the satellite number and the element set number are filled in,
    // at offsets 2 and 65. Entry 55 gets "00055" and "055"; the rest stays blank.
    std::string line1(69, ' ');
    line1.replace(0, 2, "1 ");
    line1.replace(2, 5, number);
    line1.replace(65, 3, elset);
    Catalogue.EntryName[n] = name;
    Catalogue.EntryLine1[n] = line1;
    Catalogue.EntryColour[n] = static_cast<std::int16_t>(EntryColours[n % 4]);
  }
}

// Builds the 25 cells of a row: 22 of text, the mark, a blank and the bar. Six blanks follow the
// name because its field is 11 wide and two more separate it from the element set number.
std::string RowText(int n, bool marked) {
  char text[40];
  std::snprintf(text, sizeof text, "%05d SAT-%03d      %03d%s", n, n, n % 1000,
                marked ? "* \xBA" : "  \xBA");
  return text;
}

// Where entry n starts when its page has the given rows per column.
struct Place {
  int Column, Line;
};
Place PlaceOf(int n, int rows) {
  int k = (n - 1) % SelectionPageSize;
  return Place{(k / rows) * 26 + 2, k % rows + 5};
}

// The satellite number of the one highlighted row, or 0 when none is.
int HighlightedEntry() {
  // A count of blue cells other than 0 or 22 comes back negative. A highlight left behind by a
  // move gives -44, which can't be taken for an entry number.
  int found = 0, blueCells = 0;
  for (int line = 1; line <= ScreenLines; ++line)
    for (int column = 1; column <= ScreenColumns; ++column)
      if (CellAt(column, line).Background == Blue) {
        // The scan runs line by line from the left, so the first blue cell is the first digit of
        // the satellite number.
        if (blueCells++ == 0)
          found = std::stoi(LineText(line).substr(static_cast<std::size_t>(column - 1), 5));
      }
  // Number, blank, 11-character name, two blanks, element set number.
  return blueCells == 22 ? found : (blueCells == 0 ? 0 : -blueCells);
}

// Keys by letter: U D L R are the arrows, anything else goes as it is.
void ScriptMoves(const std::string& moves) {
  // The capitals U, D, L and R are used up as arrows, so those four characters can't be sent to
  // the screen as letters this way.
  for (char c : moves) {
    switch (c) {
      case 'U':
        ScriptExtendedKey(Up);
        break;
      case 'D':
        ScriptExtendedKey(Down);
        break;
      case 'L':
        ScriptExtendedKey(Left);
        break;
      case 'R':
        ScriptExtendedKey(Right);
        break;
      default:
        ScriptKey(static_cast<std::uint8_t>(c));
    }
  }
}

class SelectionTest : public MemoryScreenTest {
 protected:
  // Runs the screen over count entries with the moves, then Esc.
  void Run(int count, const std::string& moves) {
    FillCatalogue(count);
    ScriptMoves(moves);
    ScriptKey(27);
    SelectSatellites();
    // An empty queue shows that the closing Esc was read, so no earlier key ended the screen.
    EXPECT_EQ(ScriptedKeysLeft(), 0u);
  }
};

// From entry 1 to entry 54 of the first page of a full page.
const std::string ToEntry54 = "RR" + std::string(17, 'D');

struct MoveCase {
  // Also becomes the last part of the test's name, so it must be unique and made of letters,
  // digits or underscores.
  const char* Label;
  int Count;
  std::string Moves;
  int Entry;  // highlighted afterwards
  // Counted from 0: entries 1 to 54 are on page 0, entries 55 to 108 on page 1.
  int Page;
};

// Names the case in test listings, which would otherwise show its raw bytes.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.Label; }

class SelectionMoveTest : public SelectionTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(SelectionMoveTest, MovesTheHighlight) {
  const MoveCase& c = GetParam();
  Run(c.Count, c.Moves);
  EXPECT_EQ(HighlightedEntry(), c.Entry);
  EXPECT_EQ(Selection.SelectionPage, c.Page);
  EXPECT_EQ(Catalogue.SelectedCount, 0);
}

// Ten entries stand in columns of 4, 4 and 2, so DDDRR goes to 4, 8 and, as there is no entry 12,
// to 10. A full page has 18 rows: RR gives 19 and 37, and 17 downs give 54. Right turns the page
// from its last entry; from higher in the third column it goes to that entry first, as RRR does
// with 110 entries. Left in the first column goes to the page's first entry, and turns back when
// it is already there.
INSTANTIATE_TEST_SUITE_P(
    Keys, SelectionMoveTest,
    ::testing::Values(
        MoveCase{"Start", 10, "", 1, 0}, MoveCase{"DownInColumn", 10, "DDD", 4, 0},
        MoveCase{"DownToNextColumn", 10, "DDDD", 5, 0},
        MoveCase{"DownStopsAtLast", 10, std::string(12, 'D'), 10, 0},
        MoveCase{"UpStopsAtFirst", 10, "DUU", 1, 0}, MoveCase{"UpToPreviousColumn", 10, "RU", 4, 0},
        MoveCase{"RightSameRow", 10, "RR", 9, 0},
        MoveCase{"RightToShorterColumn", 10, "DDDRR", 10, 0},
        MoveCase{"LeftSameRow", 10, "RRL", 5, 0}, MoveCase{"LeftStopsAtFirst", 10, "DL", 1, 0},
        MoveCase{"LeftOnFirstPage", 10, "L", 1, 0}, MoveCase{"LettersAsArrows", 10, "ppphkm", 5, 0},
        MoveCase{"CapitalLetters", 10, "PM", 6, 0}, MoveCase{"OtherKeysNothing", 10, "Dxq\t", 2, 0},
        MoveCase{"FullPageRightOn54", 54, ToEntry54 + "R", 54, 0},
        MoveCase{"RightOn54Turns", 55, ToEntry54 + "R", 55, 1},
        MoveCase{"LeftOn55TurnsBack", 55, ToEntry54 + "RL", 54, 0},
        MoveCase{"SingleEntryPageStays", 55, ToEntry54 + "RUDR", 55, 1},
        MoveCase{"RightFromThirdColumnStaysOnPage", 110, "RRR", 54, 0},
        MoveCase{"SecondPageToThird", 162, ToEntry54 + "R" + ToEntry54 + "R", 109, 2},
        MoveCase{"ThirdPageBackToSecond", 162, ToEntry54 + "R" + ToEntry54 + "RL", 108, 1},
        MoveCase{"LeftInsideSecondPage", 110, ToEntry54 + "RDL", 55, 1}),
    [](const auto& testInfo) { return std::string(testInfo.param.Label); });

TEST_F(SelectionTest, TenEntriesInFourRows) {
  Run(10, "");
  // Ten entries over three columns, rounded up; the last column holds two.
  EXPECT_EQ(Selection.RowsPerColumn, 4);
  EXPECT_EQ(Selection.PageEntryCount, 10);
  EXPECT_EQ(LineTextTrimmed(1), "Satellites selected for look angle generation:   0");
  EXPECT_EQ(CellAt(1, 1).Colour, Yellow);
  // The caption takes 46 columns, two blanks follow, and the count is right-aligned in the next
  // two, so a single digit stands in column 50.
  EXPECT_EQ(CellAt(50, 1).Colour, Yellow);
  EXPECT_EQ(LineTextTrimmed(2), "");
  const std::string title = " SatNr Name        ElSet \xBA";
  const std::string rule = std::string(25, '\xCD') + "\xBA";
  EXPECT_EQ(LineTextTrimmed(3), title + title + title);
  EXPECT_EQ(LineTextTrimmed(4), rule + rule + rule);
  EXPECT_EQ(CellAt(1, 3).Colour, LightGrey);

  for (int n = 1; n <= 10; ++n) {
    Place at = PlaceOf(n, 4);
    SCOPED_TRACE(n);
    EXPECT_EQ(LineText(at.Line).substr(static_cast<std::size_t>(at.Column - 1), 25),
              RowText(n, false));
    EXPECT_EQ(CellAt(at.Column, at.Line).Colour, EntryColours[n % 4]);
    EXPECT_EQ(CellAt(at.Column + 21, at.Line).Colour, EntryColours[n % 4]);
    EXPECT_EQ(CellAt(at.Column + 24, at.Line).Colour, LightGrey);  // the closing bar
  }
  // Checks PlaceOf against a plain number, since the loop above would follow a wrong PlaceOf to
  // the wrong cells.
  EXPECT_EQ(PlaceOf(9, 4).Column, 54);
  EXPECT_EQ(LineTextTrimmed(9), "");
  // The first entry is highlighted: its colour on blue, the mark column not.
  EXPECT_EQ(HighlightedEntry(), 1);
  EXPECT_EQ(CellAt(2, 5).Background, Blue);
  EXPECT_EQ(CellAt(23, 5).Background, Blue);
  EXPECT_EQ(CellAt(24, 5).Background, Black);
  EXPECT_EQ(LineTextTrimmed(24),
            "<Cursor keys to position, CR to toggle selection, [ESC]=Exit> Exiting");
  EXPECT_EQ(LineText(24).find("Exiting"), 62u);
}

TEST_F(SelectionTest, FullPageHasEighteenRowsAndBarsUnderTitles) {
  Run(54, "");
  EXPECT_EQ(Selection.RowsPerColumn, 18);
  EXPECT_EQ(LineText(22).substr(1, 25), RowText(18, false));
  EXPECT_EQ(LineText(5).substr(27, 25), RowText(19, false));
  EXPECT_EQ(LineText(22).substr(53, 25), RowText(54, false));
  EXPECT_EQ(LineTextTrimmed(23), "");
  // Row text starts in columns 2, 28 and 54, and the bar is 24 cells further on. The titles must
  // put theirs in the same columns.
  for (int column : {26, 52, 78}) {
    EXPECT_EQ(CellAt(column, 3).Char, 0xBA);
    EXPECT_EQ(CellAt(column, 22).Char, 0xBA);
  }
}

TEST_F(SelectionTest, PageTurnsRedrawBothWays) {
  Run(55, ToEntry54 + "R");
  EXPECT_EQ(Selection.PageFirstIndex, 54);
  EXPECT_EQ(Selection.PageEntryCount, 1);
  EXPECT_EQ(Selection.RowsPerColumn, 1);
  EXPECT_EQ(LineTextTrimmed(1), "Satellites selected for look angle generation:   0");
  EXPECT_EQ(LineText(5).substr(1, 25), RowText(55, false));
  // One blank and the 25 cells of entry 55. The page went from 18 rows in three columns to a
  // single row, so nothing of the old columns may remain.
  EXPECT_EQ(LineTextTrimmed(5).size(), 26u);
  EXPECT_EQ(LineTextTrimmed(6), "");
  EXPECT_EQ(LineTextTrimmed(22), "");
  EXPECT_EQ(LineText(24).substr(0, 61),
            "<Cursor keys to position, CR to toggle selection, [ESC]=Exit>");

  Run(55, ToEntry54 + "RL");
  EXPECT_EQ(Selection.RowsPerColumn, 18);
  EXPECT_EQ(HighlightedEntry(), 54);
  EXPECT_EQ(CellAt(54, 22).Background, Blue);
  EXPECT_EQ(LineText(5).substr(1, 25), RowText(1, false));
  EXPECT_EQ(LineText(24).substr(0, 61),
            "<Cursor keys to position, CR to toggle selection, [ESC]=Exit>");
}

// Marking also moves the cursor on: Enter marks 1 and goes to 2, space marks 2 and goes to 3, two
// ups return to 1, and the last Enter clears it and goes to 2.
TEST_F(SelectionTest, MarksToggleAndCount) {
  // Mark 1 (Enter) and 2 (space), then clear 1 again.
  Run(10, "\r UU\r");
  EXPECT_FALSE(Catalogue.EntrySelected[1]);
  EXPECT_TRUE(Catalogue.EntrySelected[2]);
  EXPECT_EQ(Catalogue.SelectedCount, 1);
  EXPECT_EQ(HighlightedEntry(), 2);
  EXPECT_EQ(LineText(5).substr(1, 25), RowText(1, false));
  EXPECT_EQ(LineText(6).substr(1, 25), RowText(2, true));
  EXPECT_EQ(CellAt(24, 6).Colour, LightGrey);
  EXPECT_EQ(CellAt(24, 6).Background, Black);
  EXPECT_EQ(LineText(1).substr(48, 2), " 1");
  EXPECT_EQ(CellAt(50, 1).Colour, Yellow);
}

// The step after a mark must not turn the page, even with entry 55 waiting on the next one. The
// second run does the same at the end of the catalogue; the mark on 54 is still set then, so no
// count is checked.
TEST_F(SelectionTest, EnterOnLastEntryOfPageKeepsCursor) {
  Run(55, ToEntry54 + "\r");
  EXPECT_TRUE(Catalogue.EntrySelected[54]);
  EXPECT_EQ(HighlightedEntry(), 54);
  EXPECT_EQ(Selection.SelectionPage, 0);
  EXPECT_EQ(LineText(22).substr(53, 25), RowText(54, true));

  Run(10, std::string(9, 'D') + "\r");
  EXPECT_TRUE(Catalogue.EntrySelected[10]);
  EXPECT_EQ(HighlightedEntry(), 10);
}

TEST_F(SelectionTest, CountInThreeColumnsAndBackToTwo) {
  FillCatalogue(162);
  for (int n = 2; n <= 100; ++n) Catalogue.EntrySelected[n] = true;
  // The count is stored apart from the marks, so both are set by hand. Entries 2 to 100 make 99,
  // and Enter on entry 1 makes 100, whose last digit needs column 51.
  Catalogue.SelectedCount = 99;
  ScriptMoves("\r");
  ScriptKey(27);
  SelectSatellites();
  EXPECT_EQ(LineTextTrimmed(1), "Satellites selected for look angle generation:  100");
  EXPECT_EQ(CellAt(51, 1).Colour, Yellow);
  // Marks made before the screen show on its first page.
  EXPECT_EQ(LineText(6).substr(1, 25), RowText(2, true));

  ScriptMoves("\r");  // the cursor starts on entry 1 again: clears it
  ScriptKey(27);
  SelectSatellites();
  EXPECT_EQ(Catalogue.SelectedCount, 99);
  // Going from 100 to 99 shortens the number by one column. If column 51 were not wiped, the line
  // would end in 990.
  EXPECT_EQ(LineTextTrimmed(1), "Satellites selected for look angle generation:  99");
}

TEST_F(SelectionTest, EscapeWritesExitingAndWaits) {
  FillCatalogue(3);
  ScriptKey(27);
  long long before = VirtualMilliseconds();
  SelectSatellites();
  EXPECT_EQ(VirtualMilliseconds() - before, 750);
  EXPECT_EQ(LineText(24).substr(62, 7), "Exiting");
  EXPECT_EQ(CellAt(63, 24).Colour, LightGrey);
  EXPECT_EQ(ScriptedKeysLeft(), 0u);
}

TEST_F(SelectionTest, EmptyCatalogueIgnoresAllButEscape) {
  // With no entries, Enter and space have nothing to mark and the arrows nothing to highlight, yet
  // the titles and the prompt are still drawn.
  Run(0, "\r DRUL x");
  EXPECT_EQ(LineTextTrimmed(1), "Satellites selected for look angle generation:   0");
  EXPECT_EQ(LineText(3).substr(0, 26), " SatNr Name        ElSet \xBA");
  for (int line = 5; line <= 23; ++line) EXPECT_EQ(LineTextTrimmed(line), "") << line;
  EXPECT_EQ(HighlightedEntry(), 0);
  EXPECT_EQ(Catalogue.SelectedCount, 0);
  for (bool mark : Catalogue.EntrySelected) EXPECT_FALSE(mark);
  EXPECT_EQ(LineTextTrimmed(24),
            "<Cursor keys to position, CR to toggle selection, [ESC]=Exit> Exiting");
}

}  // namespace

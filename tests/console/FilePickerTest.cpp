/*
 * Drives the file picker with scripted keys on an in-memory screen and checks what it leaves
 * behind. A test writes files into its work directory, queues the keys, and then calls PickFile
 * with a pattern, a path prefix and a name that serves as both default and result. The keys have
 * to be queued first because the call returns only once a choice is made. Checks then read the
 * name, the text and colour of screen cells, the cursor and the virtual clock. A search that finds
 * nothing ends the program, so those calls run inside ExitCodeOf.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "console/FilePicker.h"
#include "host/Host.h"
#include "scheduler/ScheduleState.h"
#include "tests/TestSupport.h"

namespace {

// The directory prefix the program hands the picker.
std::string DataPath() { return Config.DataDrive.Str() + Config.DataDirectory.Str(); }

// Second bytes of the extended keys, sent after a 0. They equal the character codes of 'P', 'H',
// 'K' and 'M', which is why those capitals move the selection too.
constexpr std::uint8_t Up = 72, Down = 80, Left = 75, Right = 77;

// Where entry k of the grid starts.
int EntryColumn(int k) { return (k - 1) % 4 * 15 + 1; }
int EntryLine(int k) { return (k - 1) / 4 + 5; }

class FilePickerTest : public MemoryScreenTest {
 protected:
  TempWorkDir work;

  // The directory is joined to each name as it stands, so it has to end in a slash.
  void MakeFiles(const std::vector<std::string>& names, const std::string& directory = "") {
    for (const auto& name : names) work.Write(directory + name, "");
  }

  // The one entry drawn in yellow; 0 when none or more than one is.
  int HighlightedEntry(int count) {
    int found = 0;
    for (int k = 1; k <= count; ++k) {
      if (CellAt(EntryColumn(k), EntryLine(k)).Colour == Yellow) {
        if (found) return 0;
        found = k;
      }
    }
    return found;
  }
};

const std::vector<std::string> SixFiles = {"A.OBS", "B.OBS", "C.OBS", "D.OBS", "E.OBS", "F.OBS"};

struct MoveCase {
  const char* Label;
  int FileCount;
  const char* StartName;           // the configured default
  // An arrow takes two bytes here, 0 and then its code.
  std::vector<std::uint8_t> Keys;  // before the Enter
  const char* Chosen;
};

// Names the case in test listings, which would otherwise show its raw bytes.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.Label; }

class FilePickerMoves : public FilePickerTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(FilePickerMoves, EndsOnTheExpectedEntry) {
  const MoveCase& c = GetParam();
  MakeFiles(std::vector<std::string>(SixFiles.begin(), SixFiles.begin() + c.FileCount));
  for (std::uint8_t key : c.Keys) ScriptKey(key);
  ScriptKey(13);
  FixedText<30> name(c.StartName);

  PickFile("*.OBS", DataPath(), name);

  EXPECT_EQ(name, c.Chosen);
  // The file's letter gives its entry number: "F.OBS" is 'F' - 'A' + 1 = 6.
  int chosen = c.Chosen[0] - 'A' + 1;
  EXPECT_EQ(HighlightedEntry(c.FileCount), chosen);
  // A key left over would mean the picker returned before reading the whole script.
  EXPECT_EQ(ScriptedKeysLeft(), 0u);
}

// Down adds 4 and Up subtracts 4, held within 1 and the file count: from C, 3 + 4 = 7 becomes 6,
// and from B, 2 - 4 becomes 1. Left and Right step by one across line ends. A default that matches
// no file starts at entry 1.
INSTANTIATE_TEST_SUITE_P(
    Grid, FilePickerMoves,
    ::testing::Values(
        MoveCase{"DownPastTheLastStopsThere", 6, "C.OBS", {0, Down}, "F.OBS"},
        MoveCase{"DownFromTheFirstLine", 6, "B.OBS", {0, Down}, "F.OBS"},
        MoveCase{"DownOnTheLastLine", 6, "F.OBS", {0, Down}, "F.OBS"},
        MoveCase{"UpFromTheFirstLineSelectsTheFirst", 5, "B.OBS", {0, Up}, "A.OBS"},
        MoveCase{"UpFromTheSecondLine", 6, "F.OBS", {0, Up}, "B.OBS"},
        MoveCase{"RightAtLineEndGoesToNextLine", 6, "D.OBS", {0, Right}, "E.OBS"},
        MoveCase{"LeftAtLineStartGoesToPreviousLine", 6, "E.OBS", {0, Left}, "D.OBS"},
        MoveCase{"LeftAtTheFirstStops", 6, "A.OBS", {0, Left}, "A.OBS"},
        MoveCase{"RightAtTheLastStops", 6, "F.OBS", {0, Right}, "F.OBS"},
        MoveCase{"LetterPMovesDown", 6, "B.OBS", {'P'}, "F.OBS"},
        MoveCase{"LetterHMovesUp", 6, "F.OBS", {'H'}, "B.OBS"},
        MoveCase{"LettersKAndM", 6, "C.OBS", {'M', 'M', 'K'}, "D.OBS"},
        MoveCase{"LowerCaseLettersDoNotMove", 6, "C.OBS", {'p', 'm'}, "C.OBS"},
        MoveCase{"OtherKeysDoNotMove", 6, "C.OBS", {'x', 0, 71, ' '}, "C.OBS"},
        MoveCase{
            "OneFileIgnoresEveryMove", 1, "A.OBS", {0, Down, 0, Up, 0, Left, 0, Right}, "A.OBS"},
        MoveCase{"DefaultThatMatchesNothing", 6, "NONE.OBS", {}, "A.OBS"},
        // Names are opened letter case aside, so they are found so too.
        MoveCase{"DefaultDifferingInCaseOnly", 6, "c.obs", {}, "C.OBS"},
        MoveCase{"EmptyDefault", 6, "", {0, Right}, "B.OBS"}),
    [](const auto& testInfo) { return std::string(testInfo.param.Label); });

TEST_F(FilePickerTest, DrawsTheGridAndTheSelectedLine) {
  MakeFiles(SixFiles);
  ScriptKey(13);
  FixedText<30> name("C.OBS");

  PickFile("*.OBS", DataPath(), name);

  EXPECT_EQ(LineTextTrimmed(5), "A.OBS          B.OBS          C.OBS          D.OBS");
  EXPECT_EQ(LineTextTrimmed(6), "E.OBS          F.OBS");
  for (int k : {1, 2, 4, 5, 6})
    EXPECT_EQ(CellAt(EntryColumn(k), EntryLine(k)).Colour, LightGrey) << k;
  // Entry 3, C.OBS, starts at column 2 * 15 + 1 = 31.
  EXPECT_EQ(CellAt(31, 5).Colour, Yellow);
  EXPECT_EQ(LineTextTrimmed(2), std::string(40, ' ') + "C.OBS selected");
  // "C.OBS selected" has 14 characters, so it fills columns 41 to 54.
  for (int column = 41; column <= 54; ++column)
    EXPECT_EQ(CellAt(column, 2).Colour, Yellow) << column;
  EXPECT_EQ(LineTextTrimmed(24), "");  // the prompt is gone
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 24);
  EXPECT_EQ(CurrentTextColour(), LightGrey);
  EXPECT_EQ(VirtualMilliseconds(), 1000);
}

TEST_F(FilePickerTest, OffersOnlyTheFirstFortyEightOfFifty) {
  std::vector<std::string> names;
  for (int i = 0; i < 50; ++i) {
    char name[16];
    // Numbering from 10 keeps two digits in each name, so name order is also number order.
    std::snprintf(name, sizeof name, "F%d.TLE", 10 + i);
    names.push_back(name);
  }
  MakeFiles(names);
  // Eleven moves reach entry 1 + 4 * 11 = 45; the twelfth stops at 48, and the rest, like the
  // Right after them, change nothing. Were all fifty offered, the selection would end on F59.TLE.
  for (int i = 0; i < 20; ++i) ScriptExtendedKey(Down);
  ScriptExtendedKey(Right);
  ScriptKey(13);
  FixedText<30> name("F10.TLE");

  PickFile("*.TLE", DataPath(), name);

  EXPECT_EQ(name, "F57.TLE");  // entry 48
  EXPECT_EQ(LineTextTrimmed(16), "F54.TLE        F55.TLE        F56.TLE        F57.TLE");
  EXPECT_EQ(LineTextTrimmed(17), "");
  EXPECT_EQ(HighlightedEntry(48), 48);
}

TEST_F(FilePickerTest, LongPathIsCutToThirtyInTheMessage) {
  const std::string directory = "ABCDEFGHIJKLMNOPQRSTUVWX/";  // 25 characters
  MakeFiles({"OBSERVER.OBS"}, directory);
  Config.DataDrive = "C:";
  Config.DataDirectory = directory;
  ScriptKey(13);
  FixedText<30> name;

  PickFile("*.OBS", DataPath(), name);

  EXPECT_EQ(name, "OBSERVER.OBS");
  // "C:" and the directory take 27 characters, leaving room for only "OBS" of the file name. The
  // name handed back is not cut.
  EXPECT_EQ(LineTextTrimmed(2), std::string(40, ' ') + "C:ABCDEFGHIJKLMNOPQRSTUVWX/OBS selected");
  // The 30 characters and " selected" make 39, so the message ends at column 79.
  EXPECT_EQ(CellAt(79, 2).Colour, Yellow);
}

TEST_F(FilePickerTest, SubdirectoriesAndHiddenFilesAreListedToo) {
  // Writing INSIDE.TXT is what creates SUB.OBS as a directory; its name alone matches the pattern.
  MakeFiles({".HIDDEN.OBS", "PLAIN.OBS", "SUB.OBS/INSIDE.TXT"});
  ScriptKey(13);
  FixedText<30> name;

  PickFile("*.OBS", DataPath(), name);

  EXPECT_EQ(LineTextTrimmed(5), ".HIDDEN.OBS    PLAIN.OBS      SUB.OBS");
}

// A name longer than an entry holds would be opened by its cut form, which
// names no file: such a name is not offered.
TEST_F(FilePickerTest, NamesLongerThanAnEntryAreNotOffered) {
  const std::string longName = std::string(27, 'L') + ".OBS";  // 31 characters
  MakeFiles({longName, "SHORT.OBS"});
  // The long name sorts before SHORT.OBS, so if it were listed, the selection would rest on it
  // here.
  ScriptExtendedKey(Left);
  ScriptKey(13);
  FixedText<30> name;

  PickFile("*.OBS", DataPath(), name);

  EXPECT_EQ(name, "SHORT.OBS");
  EXPECT_EQ(LineTextTrimmed(5), "SHORT.OBS");

  UseMemoryBackend();
  // Only the long name still matches, and the picker has to treat that as finding nothing.
  std::filesystem::remove(work.Path() / "SHORT.OBS");
  EXPECT_EQ(ExitCodeOf([&] { PickFile("*.OBS", DataPath(), name); }), 0);
  EXPECT_EQ(LineTextTrimmed(2), std::string(40, ' ') + "No *.OBS files found!");
}

struct MissingCase {
  const char* Label;
  const char* Directory;
};

// Names the case in test listings, which would otherwise show its raw bytes.
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.Label; }

class FilePickerNothingFound : public FilePickerTest,
                               public ::testing::WithParamInterface<MissingCase> {};

TEST_P(FilePickerNothingFound, EndsTheRunWithTheMessage) {
  // The directory does hold a file, but not one that matches *.OBS.
  MakeFiles({"SITES.TLE"});
  Config.DataDirectory = GetParam().Directory;
  // Hidden beforehand so that the check below shows the cursor was turned back on.
  SetCursorVisible(false);
  FixedText<30> name("SITES.OBS");

  EXPECT_EQ(ExitCodeOf([&] { PickFile("*.OBS", DataPath(), name); }), 0);

  EXPECT_EQ(LineTextTrimmed(2), std::string(40, ' ') + "No *.OBS files found!");
  for (int column = 41; column <= 61; ++column)
    EXPECT_EQ(CellAt(column, 2).Colour, Yellow) << column;
  // Unlike after a successful choice, the prompt stays on the screen.
  EXPECT_EQ(LineTextTrimmed(24), "<Cursor keys to position, CR to select>");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 24);
  EXPECT_TRUE(CursorVisible());
  EXPECT_EQ(CurrentTextColour(), LightGrey);
  // The caller's default is left untouched when nothing is found.
  EXPECT_EQ(name, "SITES.OBS");
}

// An existing directory without a match and a directory that does not exist have to end alike,
// with exit code 0 and the same message.
INSTANTIATE_TEST_SUITE_P(Search, FilePickerNothingFound,
                         ::testing::Values(MissingCase{"NoMatch", ""},
                                           MissingCase{"NoSuchDirectory", "MISSING/"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.Label); });

}  // namespace

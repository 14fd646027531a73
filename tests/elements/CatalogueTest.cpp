// Loading an element file into the satellite catalogue, and the screen that
// goes with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "elements/Catalogue.h"
#include "elements/Selection.h"
#include "host/Host.h"
#include "scheduler/ScheduleState.h"
#include "tests/TestSupport.h"

namespace {

const std::filesystem::path CatalogueFixtures =
    std::filesystem::path(ZEN_FIXTURES_DIR) / "catalogue";

// A complete entry whose satellite number and name carry n.
std::string GeneratedEntry(int n) {
  char text[200];
  std::snprintf(text, sizeof text,
                "SAT %03d\r\n"
                "1 %05dU 26001A   26356.50000000  .00001234  00000-0  12345-4 0  9990\r\n"
                "2 %05d  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391 12340\r\n",
                n, n, n);
  return text;
}

class CatalogueTest : public MemoryScreenTest {
 protected:
  TempWorkDir work;

  // Runs the screen over one element file: no update, Enter in the picker.
  void LoadFile(const std::string& name) {
    Config.ElementFileName = name;
    ScriptKeys("n\r");
    LoadCatalogue(DataDirectoryPath(), Config.ElementFileName);
    EXPECT_EQ(ScriptedKeysLeft(), 0u);
  }
  void LoadFixture(const std::string& name) {
    std::filesystem::copy_file(CatalogueFixtures / name, work.Path() / name);
    LoadFile(name);
  }
  void LoadBytes(std::string_view bytes) {
    work.Write("GIVEN.TLE", bytes);
    LoadFile("GIVEN.TLE");
  }
};

struct LoadCase {
  const char* File;
  int Count;
  const char* LastName;      // EntryName of the last entry
  std::size_t LastLineSize;  // size of both element lines of the last entry
};

// Names the case in test listings, which would otherwise show its raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.File; }

class CatalogueFileTest : public CatalogueTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(CatalogueFileTest, CountsEntriesByPosition) {
  const LoadCase& c = GetParam();
  LoadFixture(c.File);
  ASSERT_EQ(Catalogue.CatalogueCount, c.Count);
  if (c.Count == 0) return;
  EXPECT_EQ(Catalogue.EntryName[c.Count], c.LastName);
  EXPECT_EQ(Catalogue.EntryLine1[c.Count].Size(), c.LastLineSize);
  EXPECT_EQ(Catalogue.EntryLine2[c.Count].Size(), c.LastLineSize);
  EXPECT_TRUE(Catalogue.EntryName[c.Count + 1].Empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, CatalogueFileTest,
    ::testing::Values(
        LoadCase{"THREE.TLE", 3, "NOAA 19    ", 69}, LoadCase{"THREE-LF.TLE", 3, "NOAA 19    ", 69},
        // Blank lines after the last entry are no entry.
        LoadCase{"TRAILING.TLE", 3, "NOAA 19    ", 69},
        // Cut short after its name: still an entry, with empty lines.
        LoadCase{"CUT.TLE", 4, "CUT SHORT S", 0}, LoadCase{"CUTBLANK.TLE", 2, "CUT SHORT S", 0},
        // A blank group with entries after it is an entry of its own.
        LoadCase{"MIDBLANK.TLE", 3, "HUBBLE     ", 69}, LoadCase{"EMPTY.TLE", 0, "", 0},
        // A five-character name line (LF ends, no trailing
        // blanks) is padded to its 11 columns.
        LoadCase{"WIDE.TLE", 1, "METEO      ", 69}),
    [](const auto& testInfo) {
      std::string name = testInfo.param.File;
      name = name.substr(0, name.find('.'));
      if (name.find('-') != std::string::npos) name.replace(name.find('-'), 1, "_");
      return name;
    });

TEST_F(CatalogueTest, KeepsElevenNameAndSixtyNineLineCharacters) {
  LoadFixture("WIDE.TLE");
  std::string wide = ReadWholeFile(CatalogueFixtures / "WIDE.TLE");
  std::string line1 = wide.substr(wide.find("1 43013"), 80);
  EXPECT_EQ(Catalogue.EntryLine1[1], line1.substr(0, 69));

  LoadFixture("THREE.TLE");
  // "ISS (ZARYA)" and thirteen blanks: its first 11 characters.
  EXPECT_EQ(Catalogue.EntryName[1], "ISS (ZARYA)");
  EXPECT_EQ(Catalogue.EntryLine2[3],
            "2 33591  51.6416 247.4627 0006703 130.5360 325.0288 14.12501077 12348");
}

TEST_F(CatalogueTest, ControlCharactersInNamesReadAsBlanks) {
  std::string entry = GeneratedEntry(7);
  entry.replace(0, 7, "A\x1b[2J\x07Z");
  LoadBytes(entry);
  // Every screen and report that shows the name shows blanks there.
  EXPECT_EQ(Catalogue.EntryName[1], "A [2J Z    ");
}

TEST_F(CatalogueTest, StopsAtCapacity) {
  std::string file;
  for (int n = 1; n <= 163; ++n) file += GeneratedEntry(n);
  LoadBytes(file);
  EXPECT_EQ(Catalogue.CatalogueCount, 162);
  EXPECT_EQ(Catalogue.EntryName[162], "SAT 162    ");
  EXPECT_EQ(SatelliteNumberText(Catalogue.EntryLine1[162]), "00162");
  EXPECT_EQ(SatelliteNumberText(Catalogue.EntryLine1[1]), "00001");
}

TEST_F(CatalogueTest, ColoursByEpochAgeAtLoading) {
  // Today is 2026 day 356. The epochs are 0, 20 and 56 days old; add 35.
  std::string file = ReadWholeFile(CatalogueFixtures / "THREE.TLE");
  std::string fourth = GeneratedEntry(4);
  fourth.replace(fourth.find("26356"), 5, "26321");
  LoadBytes(file + fourth);

  ASSERT_EQ(Catalogue.CatalogueCount, 4);
  EXPECT_EQ(Catalogue.EntryColour[1], LightGreen);
  EXPECT_EQ(Catalogue.EntryColour[2], Yellow);
  EXPECT_EQ(Catalogue.EntryColour[3], Brown);
  EXPECT_EQ(Catalogue.EntryColour[4], LightRed);

  // A later date does not change the colours fixed at loading.
  SetFixedClock(ClockReading{2027, 3, 1, 12, 0, 0, 0});
  ScriptKeys("\x1b");
  SelectSatellites();
  EXPECT_EQ(CellAt(2, 5).Colour, LightGreen);
  EXPECT_EQ(CellAt(2, 6).Colour, Yellow);
  EXPECT_EQ(CellAt(28, 5).Colour, Brown);  // two rows per column
  EXPECT_EQ(CellAt(28, 6).Colour, LightRed);
}

TEST_F(CatalogueTest, LoadingClearsMarksAndPage) {
  Catalogue.EntrySelected[2] = true;
  Catalogue.EntrySelected[100] = true;
  Catalogue.SelectedCount = 2;
  Selection.SelectionPage = 2;
  LoadFixture("THREE.TLE");
  for (bool mark : Catalogue.EntrySelected) EXPECT_FALSE(mark);
  EXPECT_EQ(Catalogue.SelectedCount, 0);
  EXPECT_EQ(Selection.SelectionPage, 0);
}

TEST_F(CatalogueTest, ScreenShowsTitleAndInputtingBox) {
  LoadFixture("THREE.TLE");
  EXPECT_EQ(LineTextTrimmed(1), "\xC9" + std::string(27, '\xCD') + "\xBB");
  EXPECT_EQ(LineText(2).substr(0, 29), "\xBA Select Satellite Database \xBA");
  EXPECT_EQ(LineTextTrimmed(3), "\xC8" + std::string(27, '\xCD') + "\xBC");
  EXPECT_EQ(LineTextTrimmed(5), "THREE.TLE");  // the picker's entry: the question is gone
  EXPECT_EQ(LineTextTrimmed(22), "\xC9" + std::string(21, '\xCD') + "\xBB");
  EXPECT_EQ(LineTextTrimmed(23), "\xBA Inputting from disk \xBA");
  EXPECT_EQ(LineTextTrimmed(24), "\xC8" + std::string(21, '\xCD') + "\xBC");
  EXPECT_EQ(CellAt(1, 23).Colour, LightGrey);
}

TEST_F(CatalogueTest, UnreadableChoiceIsRunTimeError) {
  // A directory that matches the pattern is listed, but does not open as a file.
  std::filesystem::create_directory(work.Path() / "NOTAFILE.TLE");
  Config.ElementFileName = "NOTAFILE.TLE";
  ScriptKeys("n\r");
  int code = ExitCodeOf([] { LoadCatalogue(DataDirectoryPath(), Config.ElementFileName); });
  EXPECT_GT(code, 0);
  EXPECT_NE(LastRunTimeError().find("NOTAFILE.TLE"), std::string::npos);
}

}  // namespace

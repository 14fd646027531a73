// The course of a run on the memory backend over the small data directory of
// the screens run: from the start-up box to the observing conditions, and the
// site loop with its pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "host/Host.h"
#include "model/Numeric.h"
#include "model/Sgp.h"
#include "scheduler/ScheduleState.h"
#include "scheduler/Startup.h"
#include "scheduler/WindowScreens.h"
#include "scheduler/ZenplanRun.h"
#include "tests/TestSupport.h"

namespace {

constexpr std::uint8_t Down = 80, Left = 75;

class ZenplanRunTest : public MemoryScreenTest {
 protected:
  TempWorkDir work;

  void SetUp() override {
    MemoryScreenTest::SetUp();
    std::filesystem::copy(std::filesystem::path(ZEN_FIXTURES_DIR) / "screensrun", work.Path(),
                          std::filesystem::copy_options::recursive);
  }
};

TEST_F(ZenplanRunTest, PickersSelectionWindowAndConditionsInTurn) {
  ScriptKeys(" ");          // past the start-up box
  ScriptExtendedKey(Left);  // HOME.OBS is preselected; AWAY.OBS is before it
  ScriptKeys("\r");
  ScriptKeys("n");   // no update
  ScriptKeys("\r");  // SAMPLE.TLE as configured
  ScriptKeys(" ");   // mark entry 1, cursor to 2
  ScriptExtendedKey(Down);
  ScriptKeys("\r\x1b");  // mark entry 3, leave
  ScriptKeys("220000dec2026\r220600dec2026\r");
  ScriptKeys("05\r\r02\r");

  StartProgram();
  ChooseDatabases();
  long long afterChoices = VirtualMilliseconds();
  AskObservingWindow();
  AskObservingConditions();

  EXPECT_EQ(ScriptedKeysLeft(), 0u);
  EXPECT_EQ(Config.ObserverFileName, "AWAY.OBS");
  EXPECT_EQ(Config.ElementFileName, "SAMPLE.TLE");
  EXPECT_EQ(ObserverFile.Mode, FileMode::Reading);
  EXPECT_EQ(Catalogue.CatalogueCount, 3);
  EXPECT_TRUE(Catalogue.EntrySelected[1]);
  EXPECT_FALSE(Catalogue.EntrySelected[2]);
  EXPECT_TRUE(Catalogue.EntrySelected[3]);
  EXPECT_EQ(Catalogue.SelectedCount, 2);
  // Picker 1000, pause 1000, answer 1000, picker 1000, pause 1000, selection 750.
  EXPECT_EQ(afterChoices, 5750);
  EXPECT_EQ(Window.StartTimeText, "22/0000 Dec 2026");
  EXPECT_EQ(Window.StopTimeText, "22/0600 Dec 2026");
  EXPECT_NEAR(Window.WindowStop - Window.WindowStart, 0.25, 1e-9);
  EXPECT_DOUBLE_EQ(Conditions.MinimumElevation, DegreesToRadians(5));
  EXPECT_DOUBLE_EQ(Conditions.MaskAngle, 0.0);
  EXPECT_DOUBLE_EQ(Conditions.MinimumDuration, 2 / 1440.0);
  EXPECT_EQ(LineTextTrimmed(7), "        Start:  22/0000 Dec 2026");
  EXPECT_EQ(LineTextTrimmed(19), "      Minimum duration:  02 minutes");
}

TEST_F(ZenplanRunTest, ShowsTheChosenPathsOfTheDataDirectory) {
  ScriptKeys(" \rn\r\x1b");

  StartProgram();
  ChooseDatabases();

  // The satellite screen stands now; the pickers' lines were seen on the way.
  EXPECT_EQ(Config.ObserverFileName, "HOME.OBS");
  EXPECT_NE(WrittenBytes().find("C:DATA\\HOME.OBS selected"), std::string::npos);
  EXPECT_NE(WrittenBytes().find("C:DATA\\SAMPLE.TLE selected"), std::string::npos);
  EXPECT_EQ(LineTextTrimmed(24).substr(0, 61),
            "<Cursor keys to position, CR to toggle selection, [ESC]=Exit>");
  EXPECT_EQ(Catalogue.SelectedCount, 0);
}

TEST_F(ZenplanRunTest, SitesWithoutPassesGetHeaderAndPageBreakAndBlankLinesNothing) {
  // A blank line between the sites and an empty one after the last.
  work.Write("DATA/HOME.OBS",
             DosLines({"GREENWICH           00 51 28 38 N 000 00 05 W   46", "     ",
                       "HOME                00 51 30 15 N 000 10 05 W  120", ""}));
  ScriptKeys(" \rn\r");  // start-up, HOME.OBS, no update, SAMPLE.TLE
  ScriptKeys("\x1b");    // nothing marked: no site has a pass
  ScriptKeys("220000dec2026\r220600dec2026\r\r\r\r");

  RunZenplan();

  EXPECT_EQ(ScriptedKeysLeft(), 0u);
  const std::string report = work.Read("SCHEDULE.OUT");
  const std::string bottom = "\xC8" + std::string(76, '\xCD') + "\xBC\r\n";
  const std::string top = "\xC9" + std::string(76, '\xCD') + "\xBB\r\n";
  ASSERT_EQ(std::count(report.begin(), report.end(), '\f'), 2) << report;
  const std::size_t first = report.find('\f');
  // Each page is its header alone, the form feed straight after it.
  EXPECT_EQ(report.compare(0, top.size(), top), 0);
  EXPECT_EQ(report.compare(first - bottom.size(), bottom.size(), bottom), 0);
  EXPECT_EQ(report.compare(first + 1, top.size(), top), 0);
  EXPECT_EQ(report.size() - first - 1, first + 1);  // both pages the same size
  EXPECT_NE(report.find("GREENWICH"), std::string::npos);
  EXPECT_NE(report.find("HOME", first), std::string::npos);
  EXPECT_EQ(report.back(), '\f');
  EXPECT_EQ(WrittenBytes().find('\f'), std::string::npos);  // no page break on the screen
}

// The optional eighth line of the configuration: "Y" marks the visible
// passes in the report, "V" keeps only them; the rest of each line stays.
TEST_F(ZenplanRunTest, EighthConfigurationLineMarksOrKeepsVisiblePasses) {
  const std::string seven = work.Read("ZENPLAN.CFG");
  auto schedule = [&](const std::string& eighth) {
    work.Write("ZENPLAN.CFG", seven + eighth);
    ScriptKeys(" \rn\r");   // start-up, HOME.OBS, no update, SAMPLE.TLE
    ScriptKeys("   \x1b");  // all three marked
    ScriptKeys("220000dec2026\r221200dec2026\r\r\r\r");
    RunZenplan();
    EXPECT_EQ(ScriptedKeysLeft(), 0u);
    ResetScheduleState();
    std::vector<std::string> lines;
    const std::string report = work.Read("SCHEDULE.OUT");
    for (std::size_t at = 0, end; (end = report.find("\r\n", at)) != std::string::npos;
         at = end + 2)
      lines.push_back(report.substr(at, end - at));
    return lines;
  };
  const std::vector<std::string> plain = schedule("");
  const std::vector<std::string> marked = schedule("Y  visible passes\r\n");
  const std::vector<std::string> kept = schedule("V\r\n");
  EXPECT_EQ(schedule("N  visible passes\r\n"), plain);

  ASSERT_EQ(marked.size(), plain.size());
  std::vector<std::string> visible;  // the plain lines of the marked passes
  std::size_t passLines = 0;
  for (std::size_t k = 0; k < plain.size(); ++k) {
    const bool passLine = plain[k].rfind("  ", 0) == 0 && plain[k].size() == 76;
    passLines += passLine;
    if (marked[k] == plain[k]) continue;
    SCOPED_TRACE(plain[k]);
    ASSERT_TRUE(passLine);
    EXPECT_EQ(plain[k].substr(73), "   ");
    EXPECT_EQ(marked[k].substr(0, 73), plain[k].substr(0, 73));
    EXPECT_EQ(marked[k].substr(73), "VIS");
    visible.push_back(plain[k]);
  }
  // Some passes of the morning are seen, those of the day are not.
  EXPECT_GT(visible.size(), 0u);
  EXPECT_LT(visible.size(), passLines);
  // Kept: the visible lines in their order (a date shown on the first of a
  // day), after the same headers.
  std::vector<std::string> keptPasses;
  for (const std::string& line : kept)
    if (line.rfind("  ", 0) == 0 && line.size() == 76) keptPasses.push_back(line.substr(26));
  ASSERT_EQ(keptPasses.size(), visible.size());
  for (std::size_t k = 0; k < visible.size(); ++k)
    EXPECT_EQ(keptPasses[k], visible[k].substr(26)) << k;
  EXPECT_EQ(kept.size() - keptPasses.size(), plain.size() - passLines);
}

}  // namespace

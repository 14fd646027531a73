// The real zenplan in a pseudo-terminal, driven by keys through both file
// pickers, the satellite marks, the window screen (with a month it does not
// know) and the conditions screen, over a small data directory and over the
// bundled sample data.
#include <gtest/gtest.h>

#if __has_include("tests/PtyRunner.h")

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/PtyRunner.h"
#include "tests/TestSupport.h"
#include "tests/runs/ZenplanScript.h"

namespace {

const std::string CursorLeft = "\x1b[D", CursorRight = "\x1b[C", CursorDown = "\x1b[B";

// Line n (from 1) of the final screen, "" where the screen has none.
std::string Line(const PtyResult& run, int line) {
  return line >= 1 && line <= static_cast<int>(run.Screen.size())
             ? run.Screen[static_cast<std::size_t>(line - 1)]
             : "";
}

std::string Repeated(const std::string& keys, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += keys;
  return all;
}

class ScreensRun : public ::testing::Test {
 protected:
  TempWorkDir dir;

  void SetUp() override {
    std::filesystem::copy(std::filesystem::path(ZEN_FIXTURES_DIR) / "screensrun", dir.Path(),
                          std::filesystem::copy_options::recursive);
  }
};

TEST_F(ScreensRun, FromTheStartUpBoxThroughEveryScreen) {
  const std::vector<PtyStep> steps = {
      {"<Press any key to continue>", " "},
      // HOME.OBS is preselected; AWAY.OBS stands before it.
      {"Select Observer Database", CursorLeft + "\r"},
      {"C:DATA\\AWAY.OBS selected", ""},
      {"Update satellite databases? ", "n"},
      // SAMPLE.TLE is preselected.
      {"OLD.TLE", "\r"},
      {"C:DATA\\SAMPLE.TLE selected", ""},
      // Mark entry 1 (the cursor moves on to 2), go down to 3 and mark it.
      {"[ESC]=Exit>", " " + CursorDown + "\r"},
      {"generation:   2", "\x1b"},
      {"Exiting", ""},
      {"Specify time interval of interest", "220000xyz2026\r"},
      {"Unknown month", Repeated(CursorRight, 6) + "dec\r"},
      {"Finish:", "220600dec2026\r"},
      {"Specify observing conditions", "05\r\r02\r"},
      {"<Calculations complete>", ""},
  };

  PtyResult run = RunInPty(ZENPLAN_BINARY, dir.Path().string(), steps, 60);

  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_EQ(run.ExitCode, 0) << run.ScreenText();
  EXPECT_TRUE(run.TerminalRestored);

  // What was entered reaches the report: the window texts, the conditions
  // and the element sets of the two marked satellites only.
  std::string report = dir.Read("SCHEDULE.OUT");
  EXPECT_NE(report.find("\xBA Observing Site:  GREENWICH           "
                        "        Start time:  22/0000 Dec 2026 \xBA"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Stop time:  22/0600 Dec 2026 \xBA"), std::string::npos);
  EXPECT_NE(report.find("Min elevation:   5 degrees"), std::string::npos);
  EXPECT_NE(report.find("Mask angle:   0 degrees"), std::string::npos);
  EXPECT_NE(report.find("\xBA ISS (ZARYA)"), std::string::npos);
  EXPECT_NE(report.find("\xBA NOAA 19    "), std::string::npos);
  EXPECT_EQ(report.find("HUBBLE"), std::string::npos);
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.back(), '\f');
}

// The bundled sample data, as the run command starts on it: three sites, the
// first two satellites of the element file marked.
TEST(ScreensRunOnSample, FromTheStartUpBoxToTheScheduleOfEverySite) {
  TempWorkDir dir;
  std::filesystem::copy(std::filesystem::path(ZEN_SOURCE_DIR) / "sample", dir.Path(),
                        std::filesystem::copy_options::recursive);
  ZenplanScript script;
  script.Marks = " \r";
  script.Marked = "generation:   2";
  std::vector<PtyStep> steps = StepsToSchedule(script);
  steps.push_back({"<Calculations complete>", ""});

  PtyResult run = RunInPty(ZENPLAN_BINARY, dir.Path().string(), steps, 60);

  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_EQ(run.ExitCode, 0) << run.ScreenText();
  EXPECT_TRUE(run.TerminalRestored);
  std::string report = dir.Read("SCHEDULE.OUT");
  for (const char* site : {"Royal Obs Greenwich", "Mount Wilson Obs", "Siding Spring Obs"})
    EXPECT_NE(report.find(std::string("Observing Site:  ") + site), std::string::npos) << site;
  EXPECT_NE(report.find("Start time:  22/0000 Dec 2026"), std::string::npos) << report;
  EXPECT_NE(report.find("Stop time:  22/0600 Dec 2026"), std::string::npos);
  EXPECT_NE(report.find("Min elevation:  10 degrees"), std::string::npos);
  EXPECT_NE(report.find("\xBA HST"), std::string::npos);
  EXPECT_NE(report.find("\xBA ISS (ZARYA)"), std::string::npos);
  EXPECT_EQ(report.find("CSS (TIANHE)"), std::string::npos);
  EXPECT_EQ(std::count(report.begin(), report.end(), '\f'), 3);
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.back(), '\f');
}

TEST_F(ScreensRun, UpdateWithoutTheUpdaterBesideItSaysNotFound) {
  const std::string prompt = "<Processing complete, press any key to continue>";
  // The updater is looked for beside zenplan: run a copy of zenplan alone.
  std::filesystem::create_directory(dir.Path() / "alone");
  std::filesystem::copy_file(ZENPLAN_BINARY, dir.Path() / "alone" / "zenplan");
  PtyResult run = RunInPty((dir.Path() / "alone" / "zenplan").string(), dir.Path().string(),
                           {{"<Press any key to continue>", " "},
                            {"Select Observer Database", "\r"},
                            {"Update satellite databases? ", "y"},
                            {prompt, "\x03"}});

  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_EQ(Line(run, 2), "\xBA Select Satellite Database \xBA" + std::string(11, ' ') +
                              "Program ZENRENEW.EXE not found!")
      << run.ScreenText();
  EXPECT_EQ(Line(run, 5), "Update satellite databases? Yes");
  EXPECT_EQ(Line(run, 24), prompt);
  EXPECT_TRUE(run.TerminalRestored);
}

TEST_F(ScreensRun, NoObserverDatabaseEndsTheRunAtThePicker) {
  std::filesystem::remove(dir.Path() / "DATA" / "HOME.OBS");
  std::filesystem::remove(dir.Path() / "DATA" / "AWAY.OBS");
  dir.Write("SCHEDULE.OUT", "old schedule\r\n");

  PtyResult run =
      RunInPty(ZENPLAN_BINARY, dir.Path().string(), {{"<Press any key to continue>", " "}});

  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(Line(run, 2),
            "\xBA Select Observer Database \xBA" + std::string(12, ' ') + "No *.OBS files found!")
      << run.ScreenText();
  EXPECT_EQ(Line(run, 24), "<Cursor keys to position, CR to select>");
  EXPECT_TRUE(run.TerminalRestored);
  // The last schedule stays as it was, and nothing is left beside it.
  EXPECT_EQ(dir.Read("SCHEDULE.OUT"), "old schedule\r\n");
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".zen-"), std::string::npos) << entry.path();
}

}  // namespace

#endif

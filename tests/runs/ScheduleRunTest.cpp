// A whole run of the real zenplan in a pseudo-terminal over a small data
// directory: three sites, three of four satellites marked, a two-day window.
// SCHEDULE.OUT must equal the checked-in schedule byte for byte.
#include <gtest/gtest.h>

#if __has_include("tests/PtyRunner.h")

#include <filesystem>
#include <string>
#include <vector>

#include "tests/PtyRunner.h"
#include "tests/TestSupport.h"

namespace {

const std::string CursorUp = "\x1b[A", CursorDown = "\x1b[B";

const std::filesystem::path Fixture = std::filesystem::path(ZEN_FIXTURES_DIR) / "schedulerun";

class ScheduleRun : public ::testing::Test {
 protected:
  TempWorkDir dir;

  void SetUp() override {
    for (const char* name : {"ZENPLAN.CFG", "SITES.OBS", "SATS.TLE"})
      std::filesystem::copy(Fixture / name, dir.Path() / name);
  }

  PtyResult Run() {
    const std::vector<PtyStep> steps = {
        {"<Press any key to continue>", " "},
        {"Select Observer Database", "\r"},  // SITES.OBS, preselected by the configuration
        {"SITES.OBS selected", ""},
        {"Update satellite databases? ", "n\r"},
        {"SATS.TLE selected", ""},
        // Mark LAGEOS 1 first, then ISS and NOAA 15; AO-7 stays unmarked.
        {"[ESC]=Exit>", CursorDown + CursorDown + "\r" + CursorUp + CursorUp + CursorUp + "\r\r"},
        {"generation:   3", "\x1b"},
        {"Specify time interval of interest", "210000dec2026\r"},
        {"Finish:", "230000dec2026\r"},
        // Minimum elevation 10 (the default), mask angle 5, minimum duration 2.
        {"Specify observing conditions", "\r05\r02\r"},
        {"<Calculations complete>", ""},
    };
    return RunInPty(ZENPLAN_BINARY, dir.Path().string(), steps, 60);
  }
};

TEST_F(ScheduleRun, ScheduleFileEqualsTheCheckedSchedule) {
  PtyResult run = Run();
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(run.TerminalRestored);
  const std::string written = dir.Read("SCHEDULE.OUT");
  const std::string expected = ReadWholeFile(Fixture / "expected" / "SCHEDULE.OUT");
  EXPECT_EQ(written, expected);
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.back(), '\f');
  EXPECT_EQ(std::count(written.begin(), written.end(), '\f'), 3);
  // The screen shows the end of the same report and the closing line.
  EXPECT_NE(run.ScreenText().find("<Calculations complete>"), std::string::npos);
}

TEST_F(ScheduleRun, WithoutReportToFileNoFileIsWritten) {
  std::string config = dir.Read("ZENPLAN.CFG");
  config.replace(config.find("Y          Schedule"), 1, "N");
  dir.Write("ZENPLAN.CFG", config);
  PtyResult run = Run();
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_FALSE(dir.Exists("SCHEDULE.OUT"));
  // The screen shows the same report: its last lines stand above the
  // closing line.
  std::string report = ReadWholeFile(Fixture / "expected" / "SCHEDULE.OUT");
  std::vector<std::string> lines;
  for (std::size_t from = 0, at; (at = report.find("\r\n", from)) != std::string::npos;
       from = at + 2)
    lines.push_back(report.substr(report[from] == '\f' ? from + 1 : from, at - from));
  for (std::string& line : lines)
    while (!line.empty() && line.back() == ' ') line.pop_back();  // as the screen lines are
  ASSERT_GE(lines.size(), 20u);
  std::size_t closing = 0;
  while (closing < run.Screen.size() && run.Screen[closing] != "<Calculations complete>") ++closing;
  ASSERT_GE(closing, 20u) << run.ScreenText();
  for (std::size_t k = 1; k <= 20; ++k)
    EXPECT_EQ(run.Screen[closing - k], lines[lines.size() - k]) << k;
}

}  // namespace

#endif

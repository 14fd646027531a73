// The start of a zenplan run through the real binary in a pseudo-terminal:
// the missing configuration and the configuration that does not read.
#include <gtest/gtest.h>

#include <string>

#include "tests/PtyRunner.h"
#include "tests/TestSupport.h"

namespace {

std::string Line(const PtyResult& run, int line) {
  return line >= 1 && line <= static_cast<int>(run.Screen.size()) ? run.Screen[line - 1] : "";
}

TEST(StartupRun, MissingConfigurationLeavesTheBoxAndEndsWithCodeZero) {
  TempWorkDir dir;
  dir.Write("SCHEDULE.OUT", "old schedule\r\n");
  PtyResult run = RunInPty(ZENPLAN_BINARY, dir.Path().string(),
                           {{"<Press any key to continue>", "x"}});
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_NE(Line(run, 1).find("\xC9"), std::string::npos) << run.ScreenText();
  EXPECT_NE(Line(run, 2).find("Zenplan"), std::string::npos);
  EXPECT_EQ(Line(run, 2).substr(40), "File ZENPLAN.CFG missing!");
  EXPECT_NE(run.ScreenText().find("NOTE:  Predicts are based on NORAD SGP orbital model."),
            std::string::npos);
  EXPECT_TRUE(run.TerminalRestored);
  EXPECT_EQ(dir.Read("SCHEDULE.OUT"), "old schedule\r\n");
}

TEST(StartupRun, FirstLineNotAWholeNumberEndsWithRunTimeError106) {
  TempWorkDir dir;
  dir.Write("ZENPLAN.CFG", DosLines({"two", "Y", "N", "", "", "SITES.OBS", "LOW.TLE"}));
  PtyResult run = RunInPty(ZENPLAN_BINARY, dir.Path().string(),
                           {{"<Press any key to continue>", "\r"}});
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_EQ(run.ExitCode, 106);
  EXPECT_NE(run.ScreenText().find("Runtime error 106"), std::string::npos) << run.ScreenText();
  EXPECT_NE(run.ScreenText().find("ZENPLAN.CFG"), std::string::npos);
  EXPECT_TRUE(run.TerminalRestored);
}

}  // namespace

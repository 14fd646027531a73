// The start of a zenplan run through the real binary in a pseudo-terminal:
// the missing configuration and the configuration that does not read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/PtyRunner.h"
#include "tests/TestSupport.h"

namespace {

std::string Line(const PtyResult& run, int line) {
  return line >= 1 && line <= static_cast<int>(run.Screen.size())
             ? run.Screen[static_cast<std::size_t>(line - 1)]
             : "";
}

TEST(StartupRun, MissingConfigurationLeavesTheBoxAndEndsWithCodeZero) {
  struct Case {
    const char* name;
    bool oldReport;
  };
  for (const Case& c : {Case{"old SCHEDULE.OUT kept", true}, Case{"no SCHEDULE.OUT made", false}}) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    if (c.oldReport) dir.Write("SCHEDULE.OUT", "old schedule\r\n");
    PtyResult run =
        RunInPty(ZENPLAN_BINARY, dir.Path().string(), {{"<Press any key to continue>", "x"}});
    ASSERT_FALSE(run.TimedOut) << run.ScreenText();
    EXPECT_EQ(run.ExitCode, 0);
    // The note below the screen scrolls it up by its one line.
    EXPECT_NE(Line(run, 1).find("Zenplan"), std::string::npos) << run.ScreenText();
    EXPECT_EQ(Line(run, 1).substr(40), "File ZENPLAN.CFG missing!");
    EXPECT_NE(run.ScreenText().find("NOTE:  Predicts are based on NORAD SGP orbital model."),
              std::string::npos);
    EXPECT_TRUE(run.CursorVisible);
    // Below the key prompt, how to make a working directory; the shell's
    // prompt comes on the fresh line after it.
    EXPECT_EQ(Line(run, 23), "<Press any key to continue>");
    EXPECT_EQ(Line(run, 24),
              "zenplan: no ZENPLAN.CFG here; make one with the samples: zenplan --init DIR");
    EXPECT_EQ(run.CursorLine, 25);
    EXPECT_EQ(run.CursorColumn, 1);
    EXPECT_TRUE(run.TerminalRestored);
    if (c.oldReport)
      EXPECT_EQ(dir.Read("SCHEDULE.OUT"), "old schedule\r\n");
    else
      EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "no file is made";
  }
}

TEST(StartupRun, FirstLineNotAWholeNumberEndsWithRunTimeError106) {
  TempWorkDir dir;
  dir.Write("ZENPLAN.CFG", DosLines({"two", "Y", "N", "", "", "SITES.OBS", "LOW.TLE"}));
  PtyResult run =
      RunInPty(ZENPLAN_BINARY, dir.Path().string(), {{"<Press any key to continue>", "\r"}});
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_EQ(run.ExitCode, 106);
  // One line names the error and the file.
  std::string errorLine;
  for (const std::string& line : run.Screen)
    if (line.find("Runtime error 106") != std::string::npos) errorLine = line;
  EXPECT_NE(errorLine.find("ZENPLAN.CFG"), std::string::npos) << run.ScreenText();
  EXPECT_TRUE(run.TerminalRestored);
  EXPECT_TRUE(run.CursorVisible);
}

}  // namespace

// The terminal as the real zenplan leaves it: given back after a normal end,
// after the signals that end it and around a stop; the wait at a terminal
// that is too small; keys read from a standard input that is not a terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/PtyRunner.h"
#include "tests/TestSupport.h"

namespace {

const std::string KeyWait = "<Press any key to continue>";
const std::string ScrollRegion = "\x1b[1;25r";
const std::string RegionReset = "\x1b[r";

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Given back means: input mode as before, the last scroll region set is
// reset after it, and the cursor shown.
void ExpectGivenBack(const PtyResult& run) {
  EXPECT_TRUE(run.TerminalRestored);
  EXPECT_TRUE(run.CursorVisible);
  ASSERT_NE(run.Raw.rfind(ScrollRegion), std::string::npos);
  EXPECT_GT(run.Raw.rfind(RegionReset), run.Raw.rfind(ScrollRegion));
  EXPECT_GT(run.Raw.rfind("\x1b[0m"), run.Raw.rfind(ScrollRegion));
}

TEST(TerminalRun, NormalEndGivesTheTerminalBack) {
  TempWorkDir dir;  // no configuration: the run ends after the key
  PtyResult run = RunInPty(ZENPLAN_BINARY, dir.Path().string(), {{KeyWait, "x"}});
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_EQ(run.ExitCode, 0);
  ExpectGivenBack(run);
  // No alternate screen: what the program showed stays in the terminal.
  EXPECT_EQ(run.Raw.find("\x1b[?1049"), std::string::npos);
  EXPECT_NE(run.ScreenText().find("File ZENPLAN.CFG missing!"), std::string::npos);
  // PC yellow (14) is ANSI bright yellow; the box's C9h goes out as U+2554.
  EXPECT_NE(run.Raw.find("\x1b[93;40mFile ZENPLAN.CFG missing!"), std::string::npos);
  EXPECT_NE(run.Raw.find("\xE2\x95\x94\xE2\x95\x90"), std::string::npos);
}

TEST(TerminalRun, EndingSignalsGiveTheTerminalBack) {
  struct Case {
    const char* name;
    int signal;
    bool byKey;
  };
  const Case cases[] = {
      {"Ctrl-C", SIGINT, true}, {"SIGTERM", SIGTERM, false}, {"SIGHUP", SIGHUP, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    PtyResult run = c.byKey ? RunInPty(ZENPLAN_BINARY, dir.Path().string(), {{KeyWait, "\x03"}})
                            : RunInPtyKilledAfter(ZENPLAN_BINARY, dir.Path().string(),
                                                  {{KeyWait, ""}}, 50, c.signal);
    ASSERT_FALSE(run.TimedOut) << run.ScreenText();
    EXPECT_EQ(run.ExitCode, 128 + c.signal);
    ExpectGivenBack(run);
  }
}

// Each case goes on from the one before it and ends with Ctrl-C at its wait.
TEST(TerminalRun, CtrlCAtEveryKeyWaitGivesTheTerminalBack) {
  const std::string picker = "<Cursor keys to position, CR to select>";
  struct Case {
    const char* name;
    std::vector<PtyStep> before;
    std::string wait;
  };
  const Case cases[] = {
      {"observer picker", {{KeyWait, " "}}, picker},
      {"update question", {{picker, "\r"}}, "Update satellite databases? "},
      {"element picker", {{"Update satellite databases? ", "n"}}, "OLD.TLE"},
      {"satellite selection", {{"OLD.TLE", "\r"}}, "[ESC]=Exit>"},
      {"window field", {{"[ESC]=Exit>", "\x1b"}}, "Start:"},
      {"conditions field", {{"Start:", "\r"}, {"Finish:", "\r"}}, "Minimum elevation:"},
  };
  std::vector<PtyStep> steps;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    steps.insert(steps.end(), c.before.begin(), c.before.end());
    std::vector<PtyStep> stepsToWait = steps;
    stepsToWait.push_back({c.wait, "\x03"});
    TempWorkDir dir;
    std::filesystem::copy(std::filesystem::path(ZEN_FIXTURES_DIR) / "screensrun", dir.Path(),
                          std::filesystem::copy_options::recursive);
    PtyResult run = RunInPty(ZENPLAN_BINARY, dir.Path().string(), stepsToWait);
    ASSERT_FALSE(run.TimedOut) << run.ScreenText();
    EXPECT_EQ(run.ExitCode, 128 + SIGINT) << run.ScreenText();
    ExpectGivenBack(run);
  }
}

TEST(TerminalRun, CtrlZGivesTheTerminalBackAndFgRepaintsTheScreen) {
  TempWorkDir dir;
  // A job-control shell, so that Ctrl-Z really stops the program.
  const std::string shell = "/bin/bash";
  if (!std::filesystem::exists(shell)) GTEST_SKIP() << "no bash for job control";
  PtyResult run = RunInPty(shell, dir.Path().string(),
                           {{"", "PS1='$ '; exec " + shell + " --norc --noprofile -i\r", 300},
                            {"", std::string(ZENPLAN_BINARY) + "\r"},
                            {KeyWait, "\x1a"},
                            {"Stopped", "stty -a; echo STTY-DONE; fg\r"},
                            {"STTY-DONE\r\n", "", 300},
                            {"", "x", 300},
                            {"", "exit\r"}});
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  std::size_t stopped = run.Raw.find("Stopped");
  std::size_t done = run.Raw.find("STTY-DONE\r\n");
  ASSERT_NE(done, std::string::npos);
  // While stopped, line input and echo are back.
  std::string settings = run.Raw.substr(stopped, done - stopped);
  EXPECT_NE(settings.find(" icanon"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("-icanon"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("-echo "), std::string::npos) << settings;
  // After fg the screen is drawn again from the program's copy.
  std::size_t retaken = run.Raw.find(ScrollRegion, done);
  ASSERT_NE(retaken, std::string::npos);
  EXPECT_NE(run.Raw.find(KeyWait, retaken), std::string::npos);
  EXPECT_NE(run.Raw.find("Zenplan", retaken), std::string::npos);
  EXPECT_TRUE(run.TerminalRestored);
}

TEST(TerminalRun, TooSmallTerminalWaitsForAResize) {
  const std::string message =
      "Terminal of 80 x 24 found, 80 x 25 needed: please enlarge the window.";
  {
    SCOPED_TRACE("enlarged");
    TempWorkDir dir;
    PtyResult run = RunInPty(ZENPLAN_BINARY, dir.Path().string(),
                             {{message, "", 200}, {"", "", 0, 25, 80}, {KeyWait, "x"}}, 30, 24, 80);
    ASSERT_FALSE(run.TimedOut) << run.ScreenText();
    EXPECT_EQ(run.ExitCode, 0);
    // Nothing of the program came before the message.
    EXPECT_LT(run.Raw.find(message), run.Raw.find("Zenplan"));
    EXPECT_EQ(run.Screen.size(), 25u);
    EXPECT_NE(run.Screen[0].find("File ZENPLAN.CFG missing!"), std::string::npos);
    ExpectGivenBack(run);
  }
  {
    SCOPED_TRACE("Ctrl-C at the message");
    TempWorkDir dir;
    PtyResult run = RunInPty(ZENPLAN_BINARY, dir.Path().string(), {{message, "\x03"}}, 30, 24, 80);
    ASSERT_FALSE(run.TimedOut) << run.ScreenText();
    EXPECT_EQ(run.ExitCode, 128 + SIGINT);
    EXPECT_TRUE(run.TerminalRestored);
    EXPECT_EQ(run.Raw.find("Zenplan"), std::string::npos);
  }
}

TEST(TerminalRun, KeysFromAFileEndWithAMessageAndCodeOne) {
  TempWorkDir dir;
  std::filesystem::copy(std::filesystem::path(ZEN_FIXTURES_DIR) / "terminal", dir.Path());
  // The first key passes the start-up box; the observer picker then finds
  // the input at its end.
  dir.Write("keys", " ");
  dir.Write("run.sh", "#!/bin/sh\nexec '" + std::string(ZENPLAN_BINARY) + "' < keys\n");
  ::chmod((dir.Path() / "run.sh").c_str(), 0755);
  PtyResult run = RunInPty((dir.Path() / "run.sh").string(), dir.Path().string(), {});
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.ScreenText().find("Select Observer Database"), std::string::npos)
      << run.ScreenText();
  EXPECT_EQ(Count(run.ScreenText(), "Input ended while a key was wanted"), 1u) << run.ScreenText();
  ExpectGivenBack(run);
}

}  // namespace

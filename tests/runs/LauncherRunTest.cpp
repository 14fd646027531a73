// zenplan starts the updater that lies beside its own executable: a program
// named like the updater in the working directory (a folder of downloaded
// data, say) is never run.
#include <gtest/gtest.h>

#if __has_include("tests/PtyRunner.h")

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/PtyRunner.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::string Prompt = "<Processing complete, press any key to continue>";

class LauncherRun : public ::testing::Test {
 protected:
  TempWorkDir dir;

  void SetUp() override {
    fs::copy(fs::path(ZEN_FIXTURES_DIR) / "updater" / "launch", dir.Path(),
             fs::copy_options::recursive);
    // Every name the updater could be found under, each leaving a marker.
    for (const char* name : {"zenrenew", "ZENRENEW", "ZENRENEW.EXE", "zenrenew.exe"}) {
      dir.Write(name, "#!/bin/sh\ntouch planted-program-ran\n");
      ::chmod((dir.Path() / name).c_str(), 0755);
    }
  }
  bool PlantedProgramRan() const { return dir.Exists("planted-program-ran"); }
};

TEST_F(LauncherRun, YesRunsTheUpdaterBesideZenplanNotTheOneInTheWorkingDirectory) {
  PtyResult run = RunInPty(ZENPLAN_BINARY, dir.Path().string(),
                           {{"<Press any key to continue>", " "},
                            {"Select Observer Database", "\r"},
                            {"Update satellite databases? ", "y"},
                            // The real updater's own start screen and question.
                            {"This program will allow the user", " "},
                            {"Update SAMPLE.TLE? ", "n"},
                            {Prompt, "\x03"}},
                           60);
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_FALSE(PlantedProgramRan());
  EXPECT_EQ(run.ScreenText().find("not found"), std::string::npos) << run.ScreenText();
  EXPECT_TRUE(run.TerminalRestored);
}

TEST_F(LauncherRun, WithNoUpdaterBesideZenplanItIsNotFound) {
  // zenplan alone in a directory of its own.
  fs::create_directory(dir.Path() / "alone");
  fs::copy_file(ZENPLAN_BINARY, dir.Path() / "alone" / "zenplan");
  PtyResult run = RunInPty((dir.Path() / "alone" / "zenplan").string(), dir.Path().string(),
                           {{"<Press any key to continue>", " "},
                            {"Select Observer Database", "\r"},
                            {"Update satellite databases? ", "y"},
                            {Prompt, "\x03"}});
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  ASSERT_GE(run.Screen.size(), 2u);
  EXPECT_EQ(run.Screen[1].substr(40), "Program ZENRENEW.EXE not found!") << run.ScreenText();
  EXPECT_FALSE(PlantedProgramRan());
  EXPECT_TRUE(run.TerminalRestored);
}

}  // namespace

#endif

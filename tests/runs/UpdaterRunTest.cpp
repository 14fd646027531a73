// Whole runs of the real zenrenew in a pseudo-terminal over copies of small
// data directories, and of zenplan starting it from its catalogue screen.
#include <gtest/gtest.h>

#if __has_include("tests/PtyRunner.h")

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/PtyRunner.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Drives the real programs through a pseudo-terminal and compares the data directory they leave
// with expected files kept among the fixtures. Each test copies a named fixture into its scratch
// directory, plays a list of awaited texts and keys, then checks the screen, the terminal's state
// and the files. The tests cover a session with each kind of answer, a run ended by a signal, the
// same data run to its end, and the updater started from within zenplan. Backups are compared with
// the untouched fixture, so the scratch copy may be rewritten freely.
std::string Fixture(const std::string& relative) {
  return ReadWholeFile(fs::path(ZEN_FIXTURES_DIR) / "updater" / relative);
}

class UpdaterRun : public ::testing::Test {
 protected:
  TempWorkDir dir;

  // Copies the contents of the fixture, not the directory itself, so DATA comes to lie directly
  // under the scratch directory. Call it before running a program.
  void CopyFixture(const std::string& name) {
    fs::copy(fs::path(ZEN_FIXTURES_DIR) / "updater" / name, dir.Path(),
             fs::copy_options::recursive);
  }
  // Names in the data directory, sorted.
  std::vector<std::string> DataNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path() / "DATA"))
      names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting lets the tests compare with a fixed list.
    // Since the list holds every name, a forgotten temporary file makes the comparison fail.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// ALPHA.TLE's entries lead one after another to the different questions: deleted, kept, replaced,
// bad checksum, not replaced. "Replace? " occurs twice, and only the order of the steps ties each
// answer to its entry.
TEST_F(UpdaterRun, SessionRewritesTheAnsweredFileAndKeepsItsBackup) {
  CopyFixture("session");
  const std::vector<PtyStep> steps = {
      {"<Press any key to continue>", " "},
      {"Update ALPHA.TLE? ", "y"},
      {"New data not found.  Delete? ", "y"},  // 00007
      {"No change...  Delete? ", "n"},         // 11111
      {"Replace? ", "y"},                      // 25544
      {"Checksum(s) bad!", "x\r"},             // 33333: only Enter goes on
      {"Replace? ", "n"},                      // 99999
      {"Update BETA.TLE? ", "n"},
      {"<Processing complete>", ""},
  };
  PtyResult run = RunInPty(ZENRENEW_BINARY, dir.Path().string(), steps, 60);
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(run.TerminalRestored);
  EXPECT_TRUE(run.CursorVisible);
  EXPECT_EQ(run.Screen[0], "Update BETA.TLE? No");
  EXPECT_EQ(run.Screen[23], "<Processing complete>");
  // The master is skipped without a question.
  EXPECT_EQ(run.Raw.find("Update MASTER.TLE"), std::string::npos);

  EXPECT_EQ(dir.Read("DATA/ALPHA.TLE"), Fixture("session-expected/ALPHA.TLE"));
  EXPECT_EQ(dir.Read("DATA/ALPHA.BAK"), Fixture("session/DATA/ALPHA.TLE"));
  // BETA.TLE was answered "n", so it stays as it was, and the list of names below has no BETA.BAK.
  EXPECT_EQ(dir.Read("DATA/BETA.TLE"), Fixture("session/DATA/BETA.TLE"));
  EXPECT_EQ(dir.Read("DATA/MASTER.TLE"), Fixture("session/DATA/MASTER.TLE"));
  EXPECT_EQ(DataNames(), (std::vector<std::string>{"ALPHA.BAK", "ALPHA.TLE", "BETA.TLE",
                                                   "MASTER.TLE", "NOTES.TXT"}));
}

// The new file is written under another name and renamed into place last, so a run stopped before
// that rename must leave the old file whole.
TEST_F(UpdaterRun, CutOffInTheMiddleOfAFileLeavesItWholeAndTheBackupComplete) {
  CopyFixture("long");
  // Read before the run, as both the file and its backup are held against it.
  const std::string before = dir.Read("DATA/MANY.TLE");
  if (!HaveStopHooks()) GTEST_SKIP() << "a build without the stop-at hook";
  // The signal comes just before the whole new file would take the old
  // one's place (the first rename is the backup's).
  PtyResult run = RunInPtyStoppedAt(
      ZENRENEW_BINARY, dir.Path().string(),
      {{"<Press any key to continue>", " "}, {"Update MANY.TLE? ", "y"}}, "rename:2", SIGTERM, 60);
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  // Ended by SIGTERM: 128 + 15 = 143. Unlike SIGKILL this signal can be caught, so the terminal
  // must be put back and the temporary file removed.
  EXPECT_EQ(run.ExitCode, 128 + SIGTERM);
  EXPECT_TRUE(run.TerminalRestored);
  EXPECT_EQ(dir.Read("DATA/MANY.TLE"), before);
  // The backup's rename was the first, so the backup is already complete when the second is
  // stopped.
  EXPECT_EQ(dir.Read("DATA/MANY.BAK"), before);
  // The half-written new file goes with the program.
  EXPECT_EQ(DataNames(), (std::vector<std::string>{"MANY.BAK", "MANY.TLE", "MASTER.TLE"}));
}

// The counterpart of the interrupted run, on the same data: only here may MANY.TLE change, and the
// directory ends with the same three names.
TEST_F(UpdaterRun, LongFileRunToItsEndIsFullyRewritten) {
  CopyFixture("long");
  PtyResult run = RunInPty(ZENRENEW_BINARY, dir.Path().string(),
                           {{"<Press any key to continue>", " "},
                            {"Update MANY.TLE? ", "y"},
                            {"<Processing complete>", ""}},
                           60);
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(dir.Read("DATA/MANY.TLE"), Fixture("long-expected/MANY.TLE"));
  EXPECT_EQ(dir.Read("DATA/MANY.BAK"), Fixture("long/DATA/MANY.TLE"));
  EXPECT_EQ(DataNames(), (std::vector<std::string>{"MANY.BAK", "MANY.TLE", "MASTER.TLE"}));
}

TEST_F(UpdaterRun, ZenplanStartsTheUpdaterAndLoadsTheUpdatedFile) {
  CopyFixture("launch");
  // Puts the updater in the directory where zenplan runs, for zenplan to find and start.
  fs::copy_file(ZENRENEW_BINARY, dir.Path() / "zenrenew");
  // One script serves both programs, as the updater takes over the same terminal and then hands it
  // back. The step with an empty text waits for nothing and sends Enter to the picker; the last
  // one ends zenplan with Ctrl-C.
  const std::vector<PtyStep> steps = {
      {"<Press any key to continue>", " "},
      {"Select Observer Database", "\r"},
      {"Update satellite databases? ", "y"},
      // The updater's own screens.
      {"This program will allow the user", " "},
      {"Update SAMPLE.TLE? ", "y"},
      {"Processing complete, press any key to continue>", " "},
      // The box is drawn again and the picker offers the files as they are now.
      {"", "\r"},
      {"C:DATA\\SAMPLE.TLE selected", ""},
      {"[ESC]=Exit>", "\x03"},
  };
  PtyResult run = RunInPty(ZENPLAN_BINARY, dir.Path().string(), steps, 60);
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_TRUE(run.TerminalRestored);
  EXPECT_EQ(dir.Read("DATA/SAMPLE.TLE"), Fixture("launch-expected/SAMPLE.TLE"));
  EXPECT_EQ(dir.Read("DATA/SAMPLE.BAK"), Fixture("launch/DATA/SAMPLE.TLE"));

  // Searches the raw output, because later screens have overwritten these texts. Each search
  // starts where the one before it matched, so the box drawn before the update cannot pass for the
  // redrawn one.
  std::size_t prompt = run.Raw.find("<Processing complete, press any key to continue>");
  ASSERT_NE(prompt, std::string::npos);
  std::size_t box = run.Raw.find("Select Satellite Database", prompt);
  EXPECT_NE(box, std::string::npos);
  EXPECT_NE(run.Raw.find("SAMPLE.TLE", box), std::string::npos);
  // The catalogue holds the new element set numbers.
  std::string screen = run.ScreenText();
  // The names are padded to a common width, so 321 and 654 begin in the same column.
  EXPECT_NE(screen.find("25544 ISS (ZARYA)  321"), std::string::npos) << screen;
  EXPECT_NE(screen.find("43013 NOAA 20      654"), std::string::npos) << screen;
}

}  // namespace

#endif

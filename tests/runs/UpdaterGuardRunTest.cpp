// Whole runs of the real zenrenew that must leave files unharmed: files
// not in element-set form, the master under other names, two runs at once,
// leftovers of a killed run, a file the user may not write, and links.
#include <gtest/gtest.h>

#if __has_include("tests/PtyRunner.h")

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/PtyRunner.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Runs the real updater in a pseudo-terminal over a scratch copy of fixture data and compares the
// files byte for byte with texts prepared beforehand. GuardRun's SetUp copies the data and works
// out what ONE.TLE must hold after an update; a test then alters the directory, scripts the
// questions and answers, and checks messages and files. Where one file is refused, another is
// updated in the same run, so a refusal is seen to stop only the file concerned. The expected
// texts have to be read before the updater starts, because it rewrites the files they come from.
fs::path Faults() { return fs::path(ZEN_FIXTURES_DIR) / "faults"; }

// ONE.TLE and a master whose sets are all newer: updated without a question.
struct GuardRun : public ::testing::Test {
  TempWorkDir dir;
  fs::path data;
  std::string one, updatedOne, master;

  // The pieces of updatedOne are cut out at text markers. ONE.TLE must therefore have CRLF line
  // ends and hold 25544 before 43013, the latter named NOAA 20, and the master must list the two
  // in the same order.
  void SetUp() override {
    fs::copy(Faults() / "readonly", dir.Path(), fs::copy_options::recursive);
    data = dir.Path() / "DATA";
    one = ReadWholeFile(data / "ONE.TLE");
    master = ReadWholeFile(data / "MASTER.TLE");
    // The old name lines with the master's element lines.
    updatedOne = one.substr(0, one.find("\r\n") + 2) +
                 master.substr(master.find("1 25544"),
                               master.find("MASTER 43013") - master.find("1 25544")) +
                 one.substr(one.find("NOAA 20"), one.find("1 43013") - one.find("NOAA 20")) +
                 master.substr(master.find("1 43013"));
  }
  // Replaces the configuration with a fixed drive line, the data directory and the master's name,
  // in that order. Call it before the updater is started.
  void Configure(const std::string& directory, const std::string& masterLine) const {
    dir.Write("ZENRENEW.CFG", DosLines({"C:", directory, masterLine}));
  }
};

// With nothing unusual in the directory this checks the fixture and updatedOne themselves, on
// which the other tests rely.
TEST_F(GuardRun, UpdaterRunsAsItDidBefore) {
  PtyResult run = RunInPty(ZENRENEW_BINARY, dir.Path().string(),
                           {{"<Press any key to continue>", " "},
                            {"Update ONE.TLE? ", "y"},
                            {"<Processing complete>", ""}});
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_EQ(ReadWholeFile(data / "ONE.TLE"), updatedOne);
}

// Both malformed files are answered with "y", so it is the updater's own check of the form, not
// the user's answer, that keeps them as they were.
TEST_F(GuardRun, FilesNotInElementSetFormStayByteForByteWhileOthersAreUpdated) {
  const std::string blankLine =
      one.substr(0, one.find("NOAA 20")) + "\r\n" + one.substr(one.find("NOAA 20"));
  // 0x1A is the DOS end-of-file mark. A reader that stops there would see one good file and drop
  // the second copy when rewriting, hence the whole joined text is compared afterwards.
  const std::string joined = one + "\x1A" + one;
  WriteWholeFile(data / "BLANK.TLE", blankLine);
  WriteWholeFile(data / "JOINED.TLE", joined);
  PtyResult run = RunInPty(ZENRENEW_BINARY, dir.Path().string(),
                           {{"<Press any key to continue>", " "},
                            {"Update BLANK.TLE? ", "y"},
                            {"Update JOINED.TLE? ", "y"},
                            {"Update ONE.TLE? ", "y"},
                            {"<Processing complete>", ""}},
                           60);
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_EQ(run.ExitCode, 0);
  // One message for each malformed file; a third would mean that ONE.TLE was refused too.
  EXPECT_EQ(Count(run.Raw, "File not in element-set form, left unchanged"), 2);
  EXPECT_EQ(ReadWholeFile(data / "BLANK.TLE"), blankLine);
  EXPECT_EQ(ReadWholeFile(data / "JOINED.TLE"), joined);
  // The refusal has to come before the backup step, so a file that is not rewritten gets no .BAK
  // either.
  EXPECT_FALSE(fs::exists(data / "BLANK.BAK"));
  EXPECT_FALSE(fs::exists(data / "JOINED.BAK"));
  EXPECT_EQ(ReadWholeFile(data / "ONE.TLE"), updatedOne);
  EXPECT_EQ(ReadWholeFile(data / "ONE.BAK"), one);
}

// One way of naming the master: the directory and master lines for the configuration, and how the
// file really lies in DATA.
struct Spelling {
  const char* Name;
  const char* Directory;
  const char* MasterLine;
  const char* MasterOnDisk;  // in DATA
  const char* Link;          // a link in DATA to the master, or ""
};

void PrintTo(const Spelling& spelling, std::ostream* out) { *out << spelling.Name; }

class MasterSpelling : public ::testing::WithParamInterface<Spelling>, public GuardRun {};

// The updater must recognise the master as a file, not by comparing names: it is configured with a
// directory in front, through a link, or under a .BAK name. In each case its bytes must survive
// while ONE.TLE is still updated from it.
TEST_P(MasterSpelling, MasterIsNeverUpdatedNorOverwritten) {
  const Spelling& c = GetParam();
  if (std::string(c.MasterOnDisk) != "MASTER.TLE")
    fs::rename(data / "MASTER.TLE", data / c.MasterOnDisk);
  // The link's target is a bare name, which is resolved from the link's own directory, DATA.
  if (*c.Link) fs::create_symlink(c.MasterOnDisk, data / c.Link);
  Configure(c.Directory, c.MasterLine);
  // With the master under a backup's name, an element file whose backup
  // would overwrite it.
  const bool backupName = std::string(c.MasterOnDisk) == "MASTER.BAK";
  if (backupName) WriteWholeFile(data / "MASTER.TLE", one);
  std::vector<PtyStep> steps = {{"<Press any key to continue>", " "}};
  // The steps are matched in order, and MASTER.TLE is offered before ONE.TLE. In this case it is
  // an ordinary element file, so the question is expected.
  if (backupName) steps.push_back({"Update MASTER.TLE? ", "y"});
  steps.push_back({"Update ONE.TLE? ", "y"});
  steps.push_back({"<Processing complete>", ""});
  PtyResult run = RunInPty(ZENRENEW_BINARY, dir.Path().string(), steps, 60);
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(ReadWholeFile(data / c.MasterOnDisk), master);
  EXPECT_EQ(ReadWholeFile(data / "ONE.TLE"), updatedOne);
  // Backing up MASTER.TLE would write MASTER.BAK, which is the master here. The updater has to
  // refuse the backup and, having none, leave MASTER.TLE alone as well.
  if (backupName) {
    EXPECT_NE(run.Raw.find("Backup not made, file left unchanged"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(data / "MASTER.TLE"), one);
  } else {
    EXPECT_EQ(run.Raw.find("Update MASTER.TLE"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    GuardRun, MasterSpelling,
    ::testing::Values(Spelling{"DirectoryInTheName", "DATA\\", "./MASTER.TLE", "MASTER.TLE", ""},
                      Spelling{"LinkUnderAnotherName", "DATA\\", "M.TLE", "MASTER.TLE", "M.TLE"},
                      Spelling{"BackupName", ".\\DATA\\", "DATA\\MASTER.BAK", "MASTER.BAK", ""}),
    [](const ::testing::TestParamInfo<Spelling>& testInfo) { return testInfo.param.Name; });

// Either run may win, so the test asks only that exactly one is refused. Both get the same script;
// the refused one ends without reaching its first step.
TEST_F(GuardRun, TwoRunsStartedTogetherOneIsRefusedAndNoEntryIsLost) {
  WriteWholeFile(data / "TWO.TLE", one);
  const std::vector<PtyStep> steps = {{"<Press any key to continue>", " "},
                                      {"Update ONE.TLE? ", "y"},
                                      {"Update TWO.TLE? ", "y"},
                                      {"<Processing complete>", ""}};
  PtyResult first, second;
  std::thread other([&] { first = RunInPty(ZENRENEW_BINARY, dir.Path().string(), steps, 60); });
  second = RunInPty(ZENRENEW_BINARY, dir.Path().string(), steps, 60);
  // Joining comes before any look at first, which the other thread fills in.
  other.join();
  // The message stands on line 2 whole, ending at column 79.
  const std::string refusal = "Another update is running in this directory";
  ASSERT_FALSE(first.TimedOut || second.TimedOut);
  EXPECT_EQ(first.ExitCode, 0);
  // Being refused is not reported as an error: both runs end with 0.
  EXPECT_EQ(second.ExitCode, 0);
  EXPECT_TRUE(first.TerminalRestored && second.TerminalRestored);
  bool firstRefused = first.Raw.find(refusal) != std::string::npos;
  bool secondRefused = second.Raw.find(refusal) != std::string::npos;
  EXPECT_NE(firstRefused, secondRefused);
  const PtyResult& refused = firstRefused ? first : second;
  EXPECT_EQ(refused.Raw.find("<Press any key to continue>"), std::string::npos);
  ASSERT_GE(refused.Screen.size(), 3u);
  EXPECT_EQ(refused.Screen[1].substr(36, 43), "Another update is running in this directory");
  // Every entry in its file or its backup: here both files were updated
  // once, by the run that went on.
  for (const char* name : {"ONE", "TWO"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadWholeFile(data / (std::string(name) + ".TLE")), updatedOne);
    EXPECT_EQ(ReadWholeFile(data / (std::string(name) + ".BAK")), one);
  }
  EXPECT_EQ(ReadWholeFile(data / "MASTER.TLE"), master);
}

// SIGKILL cannot be caught, so the killed run has no chance to remove its temporary files; the
// next run has to do it.
TEST_F(GuardRun, LeftoversOfAKilledRunAreClearedByTheNext) {
  fs::remove_all(dir.Path());
  fs::create_directories(dir.Path());
  fs::copy(Faults() / "killed", dir.Path(), fs::copy_options::recursive);
  std::string entry = ReadWholeFile(Faults() / "killed" / "BIG-ENTRY.TXT");
  std::size_t nameEnd = entry.find("\r\n");
  // Puts 16 << 20 = 16,777,216 blanks after the first line's text, so that the file is big enough
  // for the third write to fall within its copying.
  WriteWholeFile(data / "BIG.TLE",
                 entry.substr(0, nameEnd) + std::string(16 << 20, ' ') + entry.substr(nameEnd));
  if (!HaveStopHooks()) GTEST_SKIP() << "a build without the stop-at hook";
  // Killed while the first file is copied.
  PtyResult killed = RunInPtyStoppedAt(
      ZENRENEW_BINARY, dir.Path().string(),
      {{"<Press any key to continue>", " "}, {"Update BIG.TLE? ", "y"}}, "write:3", SIGKILL);
  ASSERT_FALSE(killed.TimedOut) << killed.ScreenText();
  // Death by a signal is reported the way a shell does it, as 128 plus the signal number: 128 + 9
  // = 137.
  EXPECT_EQ(killed.ExitCode, 128 + SIGKILL);
  // Whatever the kill left, and one more of each kind to be sure.
  WriteWholeFile(data / "SMALL.TLE.zen-Ab12Cd", "half a file");
  WriteWholeFile(data / "BIG.BAK.zen-000000", "half a backup");
  // Has the same kind of ending but belongs to a .TXT file, so the clearing must pass it over.
  WriteWholeFile(data / "NOTES.TXT.zen-Ab12Cd", "not the updater's");
  // Both questions are answered "n": the clearing must not depend on a file being updated.
  PtyResult next = RunInPty(ZENRENEW_BINARY, dir.Path().string(),
                            {{"<Press any key to continue>", " "},
                             {"Update BIG.TLE? ", "n"},
                             {"Update SMALL.TLE? ", "n"},
                             {"<Processing complete>", ""}});
  ASSERT_FALSE(next.TimedOut) << next.ScreenText();
  std::vector<std::string> temporaries;
  for (const auto& file : fs::directory_iterator(data)) {
    std::string name = file.path().filename().string();
    if (name.find(".zen-") != std::string::npos) temporaries.push_back(name);
  }
  // Comparing the whole list checks both sides at once: the updater's temporaries are gone and the
  // foreign file is still there.
  EXPECT_EQ(temporaries, std::vector<std::string>{"NOTES.TXT.zen-Ab12Cd"});
}

// Runs the updater as the unprivileged user nobody through a small script,
// when the tests run as root, whom permission bits do not stop.
class UnprivilegedRun : public GuardRun {
 protected:
  // What the test starts: the updater itself, or the script that SetUp writes when running as
  // root.
  std::string program = ZENRENEW_BINARY;
  bool asNobody = false;

  // An ordinary user needs no script and returns early. For root, setpriv is first tried with the
  // command true; if that fails, the skip made here keeps the test body from running.
  void SetUp() override {
    GuardRun::SetUp();
    if (::geteuid() != 0) return;
    if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "cannot run as an unprivileged user here";
    asNobody = true;
    program = (dir.Path() / "as-nobody.sh").string();
    // With exec the updater takes the shell's place, so its exit code reaches the test directly.
    WriteWholeFile(program, "#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups " +
                                std::string(ZENRENEW_BINARY) + "\n");
    // The user nobody is neither owner nor group here, so the bits for others must let it read and
    // execute the script and, below, enter the directory.
    fs::permissions(program, static_cast<fs::perms>(0755));
    fs::permissions(dir.Path(), static_cast<fs::perms>(0755));
  }
  // The file and directory belong to the user who runs the updater.
  void Own(const fs::path& path) const {
    // Without the change of user the files already belong to whoever runs the updater, and nothing
    // needs doing.
    if (asNobody && ::chown(path.c_str(), 65534, 65534) != 0) ADD_FAILURE() << path;
  }
};

TEST_F(UnprivilegedRun, FileTheUserMayNotWriteIsLeftUnchanged) {
  WriteWholeFile(data / "TWO.TLE", one);
  // DATA itself is writable to the updater, so a backup could be created and ONE.TLE even replaced
  // by a rename. Only the file's own permission bits can be the reason for the refusal.
  Own(data);
  Own(data / "TWO.TLE");
  // As nobody, the file belongs to root and 0644 already forbids writing. As an ordinary user the
  // tester owns it, so the owner's write bit must go too: 0444.
  fs::permissions(data / "ONE.TLE", static_cast<fs::perms>(asNobody ? 0644 : 0444));
  PtyResult run = RunInPty(program, dir.Path().string(),
                           {{"<Press any key to continue>", " "},
                            {"Update ONE.TLE? ", "y"},
                            {"Backup not made, file left unchanged", ""},
                            {"Update TWO.TLE? ", "y"},
                            {"<Processing complete>", ""}});
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(ReadWholeFile(data / "ONE.TLE"), one);
  EXPECT_FALSE(fs::exists(data / "ONE.BAK"));
  EXPECT_EQ(ReadWholeFile(data / "TWO.TLE"), updatedOne);
  EXPECT_EQ(ReadWholeFile(data / "TWO.BAK"), one);
}

// A new file renamed over the name in DATA would replace the link and leave the target old. The
// update has to land at the target instead.
TEST_F(GuardRun, LinkedFileIsRewrittenAtItsTargetWithItsPermissionBits) {
  fs::create_directories(dir.Path() / "STORE");
  fs::rename(data / "ONE.TLE", dir.Path() / "STORE" / "REAL.TLE");
  fs::permissions(dir.Path() / "STORE" / "REAL.TLE", static_cast<fs::perms>(0640));
  fs::create_symlink("../STORE/REAL.TLE", data / "ONE.TLE");
  PtyResult run = RunInPty(ZENRENEW_BINARY, dir.Path().string(),
                           {{"<Press any key to continue>", " "},
                            {"Update ONE.TLE? ", "y"},
                            {"<Processing complete>", ""}});
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_TRUE(fs::is_symlink(data / "ONE.TLE"));
  EXPECT_EQ(ReadWholeFile(dir.Path() / "STORE" / "REAL.TLE"), updatedOne);
  // A newly created file would get default bits; 0640 shows that the target's own bits were
  // carried over.
  EXPECT_EQ(static_cast<int>(fs::status(dir.Path() / "STORE" / "REAL.TLE").permissions() &
                             fs::perms::mask),
            0640);
  // The backup goes beside the link in DATA, not beside the target.
  EXPECT_EQ(ReadWholeFile(data / "ONE.BAK"), one);
  // Counts everything in STORE: one entry means that neither a backup nor a temporary file stayed
  // beside the target.
  int inStore = 0;
  for (const auto& entry : fs::directory_iterator(dir.Path() / "STORE"))
    inStore += !entry.path().empty();
  EXPECT_EQ(inStore, 1);
}

}  // namespace

#endif

// Faults from outside, through the real binaries in a pseudo-terminal: a
// report on a full device, a data directory that cannot be written, and
// the updater killed at many points of a run.
#include <gtest/gtest.h>

#if __has_include("tests/PtyRunner.h")

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/PtyRunner.h"
#include "tests/TestSupport.h"
#include "tests/runs/ZenplanScript.h"

namespace {

namespace fs = std::filesystem;

fs::path Fixtures() { return fs::path(ZEN_FIXTURES_DIR) / "faults"; }

void CopyFixture(const std::string& name, const fs::path& to) {
  fs::copy(Fixtures() / name, to, fs::copy_options::recursive);
}

TEST(FaultRun, ReportOnAFullDeviceEndsWithRunTimeError101) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempWorkDir dir;
  CopyFixture("report", dir.Path());
  // Found letter case aside, as SCHEDULE.OUT.
  fs::create_symlink("/dev/full", dir.Path() / "schedule.out");

  const std::vector<PtyStep> steps = {
      {"<Press any key to continue>", " "},
      {"Select Observer Database", "\r"},
      {"Update satellite databases? ", "n"},
      {"ONE.TLE", "\r"},
      {"[ESC]=Exit>", "\x1b"},
      {"Specify time interval of interest", "220000dec2026\r"},
      {"Finish:", "220100dec2026\r"},
      {"Specify observing conditions", "05\r\r02\r"},
  };
  PtyResult run = RunInPty(ZENPLAN_BINARY, dir.Path().string(), steps, 30);

  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_EQ(run.ExitCode, 101) << run.ScreenText();
  EXPECT_NE(run.Raw.find("Runtime error 101: disk write error in SCHEDULE.OUT"), std::string::npos)
      << run.ScreenText();
  // The run stops at the first line that does not go out, not at the close.
  EXPECT_EQ(run.Raw.find("<Calculations complete>"), std::string::npos) << run.ScreenText();
  EXPECT_TRUE(run.TerminalRestored);
  EXPECT_TRUE(run.CursorVisible);
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "schedule.out"));
}

// A run ended mid-search, by Ctrl-C or SIGTERM, leaves the schedule of the
// run before it byte for byte, and no unfinished one beside it.
TEST(FaultRun, RunEndedMidSearchKeepsThePreviousSchedule) {
  struct Case {
    const char* name;
    std::string key;
    int signal;
  };
  const Case cases[] = {{"Ctrl-C", "\x03", 0}, {"SIGTERM", "", SIGTERM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    fs::copy(fs::path(ZEN_SOURCE_DIR) / "sample", dir.Path(), fs::copy_options::recursive);
    const std::string previous = "\xC9 the last good schedule\r\n\f";
    dir.Write("SCHEDULE.OUT", previous);
    ZenplanScript script;
    script.ObserverSelected = script.SatellitesSelected = "";
    script.Marks = " ";
    std::vector<PtyStep> steps = StepsToSchedule(script);
    // The search is held once its spinner shows: the key or signal comes
    // while it runs.
    steps.push_back({"Observing Site:  Royal Obs Greenwich", ""});
    steps.push_back({"Az  El  Vis", ""});  // the column titles, the last line before the search
    steps.push_back({"", c.key, 0, 0, 0, 0, {}, SpinnerFaces});
    PtyResult run = c.signal ? RunInPtyKilledAfter(ZENPLAN_BINARY, dir.Path().string(), steps, 0,
                                                   c.signal, 60, {HoldTheSearch})
                             : RunInPty(ZENPLAN_BINARY, dir.Path().string(), steps, 60, 25, 80,
                                        {HoldTheSearch});
    ASSERT_FALSE(run.TimedOut) << run.ScreenText();
    ASSERT_EQ(run.ExitCode, 128 + (c.signal ? c.signal : SIGINT))
        << "the search ended before the stop";
    EXPECT_TRUE(run.TerminalRestored);
    EXPECT_EQ(ReadWholeFile(dir.Path() / "SCHEDULE.OUT"), previous);
    for (const auto& entry : fs::directory_iterator(dir.Path()))
      EXPECT_EQ(entry.path().filename().string().find(".zen-"), std::string::npos) << entry.path();
  }
}

// Makes a directory unwritable for as long as the object lives: by its
// permission bits, or, for root, whom those do not stop, by the immutable
// attribute of the file system.
class UnwritableDirectory {
 public:
  explicit UnwritableDirectory(const fs::path& path) : path_(path) {
    if (::geteuid() != 0) {
      fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_exec);
      made_ = true;
      return;
    }
    made_ = SetImmutable(true);
  }
  ~UnwritableDirectory() {
    if (!made_) return;
    if (::geteuid() != 0)
      fs::permissions(path_, fs::perms::owner_all);
    else
      SetImmutable(false);
  }
  UnwritableDirectory(const UnwritableDirectory&) = delete;
  UnwritableDirectory& operator=(const UnwritableDirectory&) = delete;
  bool Made() const { return made_; }

 private:
  bool SetImmutable(bool on) {
    int descriptor = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return false;
    int flags = 0;
    bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(descriptor);
    return done;
  }

  fs::path path_;
  bool made_ = false;
};

TEST(FaultRun, UnwritableDataDirectoryLeavesEveryFileAsItWas) {
  TempWorkDir dir;
  CopyFixture("readonly", dir.Path());
  const auto before = Snapshot(dir.Path());
  UnwritableDirectory locked(dir.Path() / "DATA");
  if (!locked.Made()) GTEST_SKIP() << "the data directory cannot be made unwritable here";

  const std::vector<PtyStep> steps = {
      {"<Press any key to continue>", " "},
      {"Update ONE.TLE? ", "y"},
      {"<Processing complete>", ""},
  };
  PtyResult run = RunInPty(ZENRENEW_BINARY, dir.Path().string(), steps, 30);

  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(run.TerminalRestored);
  EXPECT_NE(run.ScreenText().find("Backup not made, file left unchanged"), std::string::npos)
      << run.ScreenText();
  EXPECT_EQ(Snapshot(dir.Path()), before);
}

// The updater killed at a point of its run over two element files that are
// both updated without a question. BIG.TLE has a name line of some
// megabytes, so that its backup copy takes a moment.
class KilledUpdater : public ::testing::TestWithParam<const char*> {};

constexpr const char* NotKilled = "";

TEST_P(KilledUpdater, LeavesEachFileUnchangedOrRewrittenWithItsBackupComplete) {
  TempWorkDir dir;
  CopyFixture("killed", dir.Path());
  std::string entry = ReadWholeFile(Fixtures() / "killed" / "BIG-ENTRY.TXT");
  std::size_t nameEnd = entry.find("\r\n");
  const std::string big =
      entry.substr(0, nameEnd) + std::string(4 << 20, ' ') + entry.substr(nameEnd);
  WriteWholeFile(dir.Path() / "DATA" / "BIG.TLE", big);
  const std::map<std::string, std::string> before = {
      {"BIG.TLE", big}, {"SMALL.TLE", ReadWholeFile(dir.Path() / "DATA" / "SMALL.TLE")}};

  // Both answers at once: the merges ask nothing, so the second waits for
  // the second file's question.
  const std::vector<PtyStep> steps = {{"<Press any key to continue>", " "},
                                      {"Update BIG.TLE? ", "yy"}};
  const std::string stopAt = GetParam();
  const bool killed = stopAt != NotKilled;
  if (killed && !HaveStopHooks()) GTEST_SKIP() << "a build without the stop-at hook";
  const std::string work = dir.Path().string();
  PtyResult run = killed ? RunInPtyStoppedAt(ZENRENEW_BINARY, work, steps, stopAt, SIGKILL)
                         : RunInPty(ZENRENEW_BINARY, work, steps, 30);
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  // A stop past the last step leaves the run to its end.
  EXPECT_EQ(run.ExitCode, killed && stopAt != "write:100000" ? 128 + SIGKILL : 0);

  const fs::path data = dir.Path() / "DATA";
  for (const auto& [name, old] : before) {
    SCOPED_TRACE(name);
    std::string now = ReadWholeFile(data / name);
    std::string rewritten = ReadWholeFile(Fixtures() / "killed-expected" / name);
    if (run.ExitCode == 0) {
      EXPECT_EQ(now, rewritten);
    } else {
      EXPECT_TRUE(now == old || now == rewritten) << now.size() << " bytes";
    }
    // The backup is there whole before the file is rewritten, and never
    // there in part.
    fs::path backup = data / (name.substr(0, name.size() - 4) + ".BAK");
    if (now != old || fs::exists(backup)) {
      EXPECT_TRUE(ReadWholeFile(backup) == old);
    }
  }
  EXPECT_EQ(ReadWholeFile(data / "MASTER.TLE"),
            ReadWholeFile(Fixtures() / "killed" / "DATA" / "MASTER.TLE"));
  // No other element file or backup appears (temporaries of a killed run
  // may stay beside them under names of their own).
  for (const auto& file : fs::directory_iterator(data)) {
    std::string name = file.path().filename().string();
    std::string extension = file.path().extension().string();
    if (extension == ".TLE" || extension == ".BAK") {
      EXPECT_TRUE(name == "BIG.TLE" || name == "BIG.BAK" || name == "SMALL.TLE" ||
                  name == "SMALL.BAK" || name == "MASTER.TLE")
          << name;
    }
  }
}

// Killed just before a file step: the first write of the first backup, in
// the middle of its copy, the renames of the backups and of the new files
// (the fourth step of each kind falls in the second file), past every step,
// and a run left to its end.
INSTANTIATE_TEST_SUITE_P(FaultRun, KilledUpdater,
                         ::testing::Values("write:1", "write:2", "write:10", "write:20", "write:40",
                                           "rename:1", "rename:2", "rename:3", "rename:4",
                                           "write:100000", NotKilled),
                         [](const ::testing::TestParamInfo<const char*>& testInfo) {
                           std::string name = *testInfo.param ? testInfo.param : "NotKilled";
                           for (char& c : name)
                             if (c == ':') c = '_';
                           return name;
                         });

}  // namespace

#endif

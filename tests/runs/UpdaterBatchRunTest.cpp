// zenrenew --batch through the real binary: each policy over the updater's
// session fixture, a dry run that changes no byte, refusals, a second run
// refused, usage errors, and a run killed at many points.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/CommandRunner.h"
#include "tests/PtyRunner.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;

fs::path Fixtures() { return ZEN_FIXTURES_DIR; }

// The three-line entries of a file, by position.
std::vector<std::vector<std::string>> Entries(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  std::vector<std::vector<std::string>> entries;
  for (std::size_t i = 0; i + 2 < lines.size(); i += 3)
    entries.push_back({lines[i], lines[i + 1], lines[i + 2]});
  return entries;
}

CommandResult Batch(const fs::path& work, std::vector<std::string> options) {
  options.insert(options.begin(), ZENRENEW_BINARY);
  return RunCommand(options, work.string());
}

// As Batch, the program stopped by SIGKILL just before the given file step
// (ZEN_TEST_STOP_AT of test builds: "write:N" or "rename:N").
CommandResult BatchStoppedAt(const fs::path& work, const std::vector<std::string>& options,
                             const std::string& stopAt) {
  ::setenv("ZEN_TEST_STOP_AT", (stopAt + ":" + std::to_string(SIGKILL)).c_str(), 1);
  CommandResult run = Batch(work, options);
  ::unsetenv("ZEN_TEST_STOP_AT");
  return run;
}

struct PolicyCase {
  const char* Name;
  std::vector<std::string> Options;
  // For each entry of ALPHA.TLE (00005 00007 11111 25544 33333 99999
  // A0001): U the master's lines under the old name, K kept, D dropped.
  const char* Alpha;
  const char* Count;
  int ChangeLines;
};

void PrintTo(const PolicyCase& policy, std::ostream* out) { *out << policy.Name; }

class UpdaterBatchPolicy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(UpdaterBatchPolicy, AnswersEveryQuestionByPolicyAndSaysWhatChanged) {
  const PolicyCase& c = GetParam();
  TempWorkDir dir;
  fs::copy(Fixtures() / "updater" / "session", dir.Path(), fs::copy_options::recursive);
  const fs::path data = dir.Path() / "DATA";
  const std::string alphaBefore = ReadWholeFile(data / "ALPHA.TLE");
  const std::string betaBefore = ReadWholeFile(data / "BETA.TLE");
  const std::string master = ReadWholeFile(data / "MASTER.TLE");
  std::vector<std::string> options = {"--batch", "--dir", "DATA", "--master", "DATA/MASTER.TLE"};
  options.insert(options.end(), c.Options.begin(), c.Options.end());

  // A dry run first: the same lines, and not one byte changed.
  const auto before = Snapshot(dir.Path());
  std::vector<std::string> dry = options;
  dry.push_back("--dry-run");
  CommandResult dryRun = Batch(dir.Path(), dry);
  EXPECT_EQ(dryRun.ExitCode, 0) << dryRun.Err;
  EXPECT_EQ(Snapshot(dir.Path()), before);
  EXPECT_EQ(fs::directory_iterator(data) == fs::directory_iterator(), false);
  int names = 0;
  for (const auto& e : fs::directory_iterator(data)) names += !e.path().empty();
  EXPECT_EQ(names, 4);

  CommandResult run = Batch(dir.Path(), options);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(dryRun.Out, run.Out.substr(0, run.Out.size() - 1) + " (dry run: nothing written)\n");
  // The bad checksums of 33333 are a warning on the error stream.
  EXPECT_EQ(run.Err,
            "zenrenew: ALPHA.TLE: 33333 OBJECT 33333: the master's lines fail the checksum test, "
            "entry kept\n");
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < run.Out.size();) {
    std::size_t end = run.Out.find('\n', at);
    if (end == std::string::npos) end = run.Out.size();
    lines.push_back(run.Out.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(static_cast<int>(lines.size()), c.ChangeLines + 2) << run.Out;  // BETA's and the count
  EXPECT_EQ(lines.back(), c.Count);
  EXPECT_EQ(lines[0],
            "ALPHA.TLE: 00005 A NAME OF THIRTY CHARACTE: updated, epoch 20100.50000000 -> "
            "20110.50000000, set 100 -> 101");

  auto old = Entries(alphaBefore);
  auto masters = Entries(master.substr(master.find("MASTER 00005")));
  std::string expected;
  for (std::size_t i = 0; i < old.size(); ++i) {
    std::string name = old[i][0].substr(0, 25);
    if (c.Alpha[i] == 'K') expected += name + "\r\n" + old[i][1] + "\r\n" + old[i][2] + "\r\n";
    if (c.Alpha[i] == 'U') {
      const auto& m = masters[i < 1 ? 0 : i - 1];  // the master lacks 00007
      expected += name + "\r\n" + m[1] + "\r\n" + m[2] + "\r\n";
    }
  }
  EXPECT_EQ(ReadWholeFile(data / "ALPHA.TLE"), expected);
  EXPECT_EQ(ReadWholeFile(data / "ALPHA.BAK"), alphaBefore);
  EXPECT_EQ(ReadWholeFile(data / "BETA.BAK"), betaBefore);
  EXPECT_NE(ReadWholeFile(data / "BETA.TLE"), betaBefore);
  EXPECT_EQ(ReadWholeFile(data / "MASTER.TLE"), master);
}

INSTANTIATE_TEST_SUITE_P(
    UpdaterBatchRun, UpdaterBatchPolicy,
    ::testing::Values(
        PolicyCase{"Defaults",
                   {},
                   "UKKKKKU",
                   "Updated 3, unchanged 5, replaced 0, deleted 0, not found 1, bad checksums 1",
                   2},
        PolicyCase{"Replace",
                   {"--replace", "yes"},
                   "UKKUKUU",
                   "Updated 3, unchanged 3, replaced 2, deleted 0, not found 1, bad checksums 1",
                   4},
        PolicyCase{"Delete",
                   {"--delete=yes", "--replace=no"},
                   "UDDKKKU",
                   "Updated 3, unchanged 3, replaced 0, deleted 2, not found 1, bad checksums 1",
                   4},
        PolicyCase{"Both",
                   {"--replace=yes", "--delete=yes"},
                   "UDDUKUU",
                   "Updated 3, unchanged 1, replaced 2, deleted 2, not found 1, bad checksums 1",
                   6}),
    [](const ::testing::TestParamInfo<PolicyCase>& testInfo) { return testInfo.param.Name; });

TEST(UpdaterBatchRun, FilesChosenByListAndRefusedOnesNamed) {
  TempWorkDir dir;
  fs::copy(Fixtures() / "updater" / "session", dir.Path(), fs::copy_options::recursive);
  const fs::path data = dir.Path() / "DATA";
  const std::string beta = ReadWholeFile(data / "BETA.TLE");
  const std::string joined = beta + "\x1A" + beta;
  WriteWholeFile(data / "JOINED.TLE", joined);
  CommandResult run = Batch(dir.Path(), {"--batch", "--dir", "DATA/", "--master", "DATA/MASTER.TLE",
                                         "--files", "joined.tle,BETA.TLE"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "zenrenew: JOINED.TLE: File not in element-set form, left unchanged\n");
  EXPECT_EQ(ReadWholeFile(data / "JOINED.TLE"), joined);
  EXPECT_FALSE(fs::exists(data / "JOINED.BAK"));
  EXPECT_NE(ReadWholeFile(data / "BETA.TLE"), beta);
  EXPECT_FALSE(fs::exists(data / "ALPHA.BAK"));  // not listed

  CommandResult unknown = Batch(dir.Path(), {"--batch", "--dir", "DATA", "--master",
                                             "DATA/MASTER.TLE", "--files", "GAMMA.TLE"});
  EXPECT_EQ(unknown.ExitCode, 2);
  EXPECT_EQ(unknown.Err, "zenrenew: --files: GAMMA.TLE is not a .TLE file in DATA\n");
}

TEST(UpdaterBatchRun, SecondRunInTheDirectoryIsRefusedAndChangesNothing) {
  TempWorkDir dir;
  fs::copy(Fixtures() / "updater" / "session", dir.Path(), fs::copy_options::recursive);
  const auto before = Snapshot(dir.Path());
  int other = ::open((dir.Path() / "DATA").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  CommandResult run =
      Batch(dir.Path(), {"--batch", "--dir", "DATA", "--master", "DATA/MASTER.TLE"});
  ::close(other);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "zenrenew: DATA: Another update is running in this directory\n");
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(Snapshot(dir.Path()), before);
}

struct UsageCase {
  std::vector<std::string> Arguments;
  int ExitCode;
  const char* Out;  // a part of standard output, "" for none
  const char* Err;  // standard error exactly
};

TEST(UpdaterBatchRun, HelpVersionAndUsageErrors) {
  TempWorkDir dir;
  const UsageCase cases[] = {
      {{"--help"}, 0, "Usage: zenrenew", ""},
      {{"--version"}, 0, "zenrenew 1.0.0", ""},
      {{"--replace", "yes"},
       2,
       "",
       "zenrenew: --replace: only with --batch (see zenrenew --help)\n"},
      {{"--batch", "--master", "M", "--delete", "maybe"},
       2,
       "",
       "zenrenew: --delete: 'maybe' is not yes or no (see zenrenew --help)\n"},
      {{"--refresh"}, 2, "", "zenrenew: --refresh: only with --batch (see zenrenew --help)\n"},
      {{"--batch", "--master", "http://127.0.0.1:1/M", "--cache="},
       2,
       "",
       "zenrenew: --cache: the directory is empty (see zenrenew --help)\n"},
      {{"--nonsense"}, 2, "", "zenrenew: --nonsense: unknown option (see zenrenew --help)\n"},
      {{"--batch", "--master", "NOWHERE.TLE"}, 2, "", "zenrenew: NOWHERE.TLE: file not found\n"},
      {{"--batch", "--dir", "NODIR", "--master", "M"},
       3,
       "",
       "zenrenew: NODIR: directory not found\n"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.Arguments[0] + (c.Arguments.size() > 1 ? " " + c.Arguments.back() : ""));
    CommandResult run = Batch(dir.Path(), c.Arguments);
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    EXPECT_EQ(run.Err, c.Err);
    if (*c.Out) {
      EXPECT_NE(run.Out.find(c.Out), std::string::npos) << run.Out;
    } else {
      EXPECT_EQ(run.Out, "");
    }
  }
}

// ---- Runs that change nothing, and masters in their publishers' order ----

TEST(UpdaterBatchRun, ARunThatChangesNothingKeepsEveryFileAndItsBackup) {
  TempWorkDir dir;
  fs::copy(Fixtures() / "updater" / "session", dir.Path(), fs::copy_options::recursive);
  const fs::path data = dir.Path() / "DATA";
  const std::string alphaBefore = ReadWholeFile(data / "ALPHA.TLE");
  const std::vector<std::string> options = {"--batch", "--dir", "DATA", "--master",
                                            "DATA/MASTER.TLE"};
  CommandResult first = Batch(dir.Path(), options);
  ASSERT_EQ(first.ExitCode, 0) << first.Err;
  ASSERT_EQ(ReadWholeFile(data / "ALPHA.BAK"), alphaBefore);
  const auto afterFirst = Snapshot(data);
  struct stat alpha {};
  ASSERT_EQ(::stat((data / "ALPHA.TLE").c_str(), &alpha), 0);

  // Everything is now as the master has it: no file and no backup is
  // written again, so ALPHA.BAK still holds ALPHA.TLE from before its update.
  CommandResult second = Batch(dir.Path(), options);
  ASSERT_EQ(second.ExitCode, 0) << second.Err;
  EXPECT_EQ(second.Out,
            "Updated 0, unchanged 8, replaced 0, deleted 0, not found 1, bad checksums 1\n");
  EXPECT_EQ(Snapshot(data), afterFirst);
  struct stat again {};
  ASSERT_EQ(::stat((data / "ALPHA.TLE").c_str(), &again), 0);
  EXPECT_EQ(again.st_ino, alpha.st_ino);  // not even renamed over with the same bytes
  EXPECT_EQ(ReadWholeFile(data / "ALPHA.BAK"), alphaBefore);
}

// A two-line entry with good checksums: the number in columns 3-7, the
// epoch in 19-32 and the element set number in 65-68 of line 1.
std::string TestEntry(const std::string& number, const std::string& epoch, int set) {
  auto withChecksum = [](std::string line) {
    // The NORAD line checksum: the digits summed, a minus counting one, modulo 10.
    int sum = 0;
    for (char c : line) sum += (c >= '0' && c <= '9') ? c - '0' : c == '-';
    return line + static_cast<char>('0' + sum % 10);
  };
  char setText[8];
  std::snprintf(setText, sizeof setText, "%4d", set);
  std::string line1 =
      "1 " + number + "U 98067A   " + epoch + "  .00002182  00000-0  11606-4 0 " + setText;
  std::string line2 =
      "2 " + number + "  51.6416 247.4627 0006703 130.5360 100.0000 15.72125391 5635";
  return "SAT " + number + "\r\n" + withChecksum(line1) + "\r\n" + withChecksum(line2) + "\r\n";
}

TEST(UpdaterBatchRun, AMasterInAnyOrderGivesTheResultsOfTheSortedOne) {
  struct Set {
    const char* Number;
    int Old, New;
  };
  // Newer sets, two of them past 999; one the master lacks.
  const Set sets[] = {{"00005", 100, 101}, {"00011", 999, 1000}, {"04000", 998, 1001},
                      {"25544", 500, 500}, {"33333", 7, 8},      {"A0001", 999, 1000}};
  std::string oldFile;
  std::vector<std::string> masterEntries;
  for (const Set& set : sets) {
    oldFile += TestEntry(set.Number, "26340.50000000", set.Old);
    if (std::string(set.Number) != "33333")
      masterEntries.push_back(TestEntry(set.Number, "26350.50000000", set.New));
  }
  masterEntries.push_back(TestEntry("77777", "26350.50000000", 1));  // the file lacks it
  auto join = [](const std::vector<std::string>& entries, std::initializer_list<int> order) {
    std::string text = "MASTER LIST\r\n";
    for (int k : order) text += entries[static_cast<std::size_t>(k)];
    return text;
  };
  const std::string orders[] = {join(masterEntries, {0, 1, 2, 3, 4, 5}),
                                join(masterEntries, {5, 4, 3, 2, 1, 0}),
                                join(masterEntries, {3, 0, 5, 2, 4, 1})};
  std::string sortedOut, sortedFile;
  for (const std::string& master : orders) {
    TempWorkDir dir;
    dir.Write("DATA/ALPHA.TLE", oldFile);
    dir.Write("MASTER.TLE", master);
    CommandResult run = Batch(
        dir.Path(), {"--batch", "--dir", "DATA", "--master", "MASTER.TLE", "--delete", "yes"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    if (sortedOut.empty()) {
      sortedOut = run.Out;
      sortedFile = dir.Read("DATA/ALPHA.TLE");
      // Four-digit set numbers are newer, and only the missing entry goes.
      EXPECT_NE(run.Out.find("ALPHA.TLE: 00011 SAT 00011: updated, epoch 26340.50000000 -> "
                             "26350.50000000, set 999 -> 1000\n"),
                std::string::npos)
          << run.Out;
      EXPECT_NE(run.Out.find("ALPHA.TLE: 33333 SAT 33333: deleted, not in the master file\n"),
                std::string::npos);
      EXPECT_EQ(run.Out.substr(run.Out.find("Updated")),
                "Updated 4, unchanged 1, replaced 0, deleted 1, not found 1, bad checksums 0\n");
    }
    EXPECT_EQ(run.Out, sortedOut);
    EXPECT_EQ(dir.Read("DATA/ALPHA.TLE"), sortedFile);
  }
}

// Killed at a point of a run over two files, BIG.TLE with a name line of
// some megabytes so that its copy and rewrite take a moment: each file is
// as it was or as a whole run leaves it, its backup whole whenever it has
// changed, and a later run clears what was left half-written.
class KilledBatch : public ::testing::TestWithParam<const char*> {};

TEST_P(KilledBatch, LosesNoEntry) {
  if (!HaveStopHooks()) GTEST_SKIP() << "a build without the stop-at hook";
  TempWorkDir dir;
  fs::copy(Fixtures() / "faults" / "killed", dir.Path(), fs::copy_options::recursive);
  const fs::path data = dir.Path() / "DATA";
  std::string entry = ReadWholeFile(Fixtures() / "faults" / "killed" / "BIG-ENTRY.TXT");
  std::size_t nameEnd = entry.find("\r\n");
  const std::string big =
      entry.substr(0, nameEnd) + std::string(16 << 20, ' ') + entry.substr(nameEnd);
  WriteWholeFile(data / "BIG.TLE", big);
  const std::map<std::string, std::string> before = {
      {"BIG.TLE", big}, {"SMALL.TLE", ReadWholeFile(data / "SMALL.TLE")}};
  const std::vector<std::string> options = {"--batch", "--dir", "DATA", "--master",
                                            "DATA/MASTER.TLE"};
  CommandResult run = BatchStoppedAt(dir.Path(), options, GetParam());
  EXPECT_EQ(run.ExitCode, 128 + SIGKILL) << run.Err;
  for (const auto& [name, old] : before) {
    SCOPED_TRACE(name);
    std::string now = ReadWholeFile(data / name);
    EXPECT_TRUE(now == old ||
                now == ReadWholeFile(Fixtures() / "faults" / "killed-expected" / name))
        << now.size() << " bytes";
    fs::path backup = data / (name.substr(0, name.size() - 4) + ".BAK");
    if (now != old || fs::exists(backup)) {
      EXPECT_TRUE(ReadWholeFile(backup) == old);
    }
  }
  // The next run starts by clearing what the killed one left.
  CommandResult again = Batch(dir.Path(), options);
  EXPECT_EQ(again.ExitCode, 0) << again.Err;
  for (const auto& file : fs::directory_iterator(data))
    EXPECT_EQ(file.path().filename().string().find(".zen-"), std::string::npos) << file.path();
  EXPECT_EQ(ReadWholeFile(data / "SMALL.TLE"),
            ReadWholeFile(Fixtures() / "faults" / "killed-expected" / "SMALL.TLE"));
  EXPECT_EQ(ReadWholeFile(data / "MASTER.TLE"),
            ReadWholeFile(Fixtures() / "faults" / "killed" / "DATA" / "MASTER.TLE"));
}

// Just before a file step: the writes of BIG.TLE's rewrite, the middle of
// its backup copy (made once the rewrite is complete), and each rename (the
// backups and the new files of both).
INSTANTIATE_TEST_SUITE_P(UpdaterBatchRun, KilledBatch,
                         ::testing::Values("write:1", "write:2", "write:20", "write:100",
                                           "write:200", "rename:1", "rename:2", "rename:3",
                                           "rename:4"),
                         [](const ::testing::TestParamInfo<const char*>& testInfo) {
                           std::string name = std::string("StoppedAt_") + testInfo.param;
                           for (char& c : name)
                             if (c == ':') c = '_';
                           return name;
                         });

}  // namespace

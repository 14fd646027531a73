// zenplan --init: a new working directory from the sample data, never over a
// file that is there already, and one that a first run works in as it is.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Init.h"
#include "tests/TestSupport.h"
#if __has_include("tests/PtyRunner.h")
#include "tests/PtyRunner.h"
// Set only where the terminal runner's header exists; the last test is built on this condition.
#define ZEN_HAVE_PTY 1
#endif

namespace {

namespace fs = std::filesystem;

// The sample directory in the source tree, which the tests compare against and copy from.
const fs::path SourceSample = fs::path(ZEN_SOURCE_DIR) / "sample";

// Sorted, since directory iteration has no fixed order and the lists are compared whole.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct InitRun {
  int Code;
  std::string Out, Err;
};

// Takes the sample directory as an argument, so a test can supply one of its own, and catches both
// output streams.
InitRun Init(const std::string& sample, const std::string& dir) {
  std::ostringstream out, err;
  int code = InitDirectoryFrom(sample, dir, out, err);
  return {code, out.str(), err.str()};
}

TEST(Init, TheBuildTreeFindsTheSourceSample) {
  EXPECT_EQ(fs::path(SampleDirectory()), SourceSample);
}

TEST(Init, MakesTheDirectoryWithEverySampleFileAndSaysHowToStart) {
  TempWorkDir work;
  std::ostringstream out, err;
  // Neither passes nor tonight exists yet, so the missing parent has to be made too.
  ASSERT_EQ(InitDirectory("passes/tonight", out, err), 0) << err.str();
  fs::path made = work.Path() / "passes" / "tonight";
  // Comparing whole lists catches a sample file left out as well as an extra one left behind.
  EXPECT_EQ(Names(made), Names(SourceSample));
  // The sample's configurations already leave drive and directory blank.
  for (const auto& name : Names(SourceSample))
    EXPECT_EQ(ReadWholeFile(made / name), ReadWholeFile(SourceSample / name)) << name;
  EXPECT_EQ(out.str(),
            "Sample sites and element sets are in " + made.string() + "; start with: cd " +
                made.string() +
                " && zenplan\n"
                "or, for tonight's visible passes over your own place, in your time zone:\n"
                "  cd " +
                made.string() +
                " && zenplan --batch --site \"Home,52.3702,4.8952,2\" --elements LOW.TLE \\\n"
                "       --magnitudes MAGNITUDES.TXT --start now --stop +12h --tz local "
                "--visible-only\n"
                "(your name, latitude and longitude in degrees, north and east positive, and "
                "height in metres)\n");
  EXPECT_EQ(err.str(), "");
}

TEST(Init, DriveAndDirectoryLinesAreBlankedWithTheirCommentsKept) {
  TempWorkDir work;
  // In this file the drive and directory stand on the fourth and fifth lines; in ZENRENEW.CFG
  // below they are the first two.
  work.Write("sample/ZENPLAN.CFG",
             DosLines({"2   offset", "Y", "N", "C:  Data drive", "\\SAT\\ Data directory",
                       "HOME.OBS  sites", "ALL.TLE"}));
  // Plain LF ends and no comments after the values, to see that the line ends stay as they were.
  work.Write("sample/ZENRENEW.CFG", "D:\nSAT\\\nMASTER.TXT Master\n");
  work.Write("sample/HOME.OBS", "site\r\n");
  ASSERT_EQ(Init((work.Path() / "sample").string(), "new").Code, 0);
  EXPECT_EQ(work.Read("new/ZENPLAN.CFG"),
            DosLines({"2   offset", "Y", "N", "    Data drive", "      Data directory",
                      "HOME.OBS  sites", "ALL.TLE"}));
  // With no comment to keep in place, the line becomes empty and not a row of spaces.
  EXPECT_EQ(work.Read("new/ZENRENEW.CFG"), "\n\nMASTER.TXT Master\n");
  EXPECT_EQ(work.Read("new/HOME.OBS"), "site\r\n");
}

TEST(Init, AnExistingFileStopsItBeforeAnythingIsWritten) {
  // Also under another letter case, which the programs would open as the same file.
  for (const char* existing : {"ZENPLAN.CFG", "low.tle", "MASTER.TXT"}) {
    SCOPED_TRACE(existing);
    TempWorkDir work;
    work.Write(std::string("passes/") + existing, "mine\r\n");
    InitRun run = Init(SourceSample.string(), "passes");
    EXPECT_EQ(run.Code, ErrAccessDenied);
    // The message names the file as it is spelt on disk, such as low.tle, and not as the sample
    // spells it.
    EXPECT_EQ(run.Err, "zenplan: --init: " + (work.Path() / "passes" / existing).string() +
                           ": exists; nothing was written\n");
    EXPECT_EQ(run.Out, "");
    // The file in the way may be one that comes late in the sample, so finding nothing else here
    // shows that the check covers all names before the first write.
    EXPECT_EQ(Names(work.Path() / "passes"), std::vector<std::string>{existing});
    EXPECT_EQ(work.Read(std::string("passes/") + existing), "mine\r\n");
  }
}

TEST(Init, ClearFailures) {
  TempWorkDir work;
  work.Write("afile", "x");
  struct Case {
    const char* what;
    std::string sample, dir;
    int code;
    const char* reason;
  };
  // An empty reason matches any message, so the case below a file checks the code and the prefix
  // only.
  const Case cases[] = {
      {"target is a file", SourceSample.string(), "afile", ErrAccessDenied,
       "exists and is not a directory"},
      {"below a file", SourceSample.string(), "afile/sub", ErrPathNotFound, ""},
      {"no sample", (work.Path() / "nowhere").string(), "new1", ErrFileNotFound,
       "sample data not found"},
      {"sample without ZENPLAN.CFG", work.Path().string(), "new2", ErrFileNotFound,
       "file not found"},
      {"no directory", SourceSample.string(), "", ErrPathNotFound, "no directory given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    InitRun run = Init(c.sample, c.dir);
    EXPECT_EQ(run.Code, c.code) << run.Err;
    // rfind from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(run.Err.rfind("zenplan: --init: ", 0), 0u) << run.Err;
    EXPECT_NE(run.Err.find(c.reason), std::string::npos) << run.Err;
    // Exactly one line end: each failure is reported in a single line.
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_EQ(run.Out, "");
  }
  // A bad sample must be noticed before the target directory is created.
  EXPECT_FALSE(work.Exists("new1"));
  EXPECT_FALSE(work.Exists("new2"));
}

TEST(Init, AFailedWriteTakesBackWhatWasWritten) {
  // Root could write into the locked directory, and the failure this test needs would not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "file modes do not stop root";
  TempWorkDir work;
  fs::create_directory(work.Path() / "locked");
  ::chmod((work.Path() / "locked").c_str(), 0555);
  InitRun run = Init(SourceSample.string(), "locked");
  EXPECT_EQ(run.Code, ErrAccessDenied);
  EXPECT_TRUE(Names(work.Path() / "locked").empty());
}

TEST(Init, AFullDiskTakesBackWhatWasWritten) {
  TempWorkDir work;
  work.Write("sample/A.OBS", "site\r\n");
  work.Write("sample/B.TLE", std::string(4000, 'x'));
  work.Write("sample/ZENPLAN.CFG", "0\r\n");
  // A file size limit makes the second file's write fail as a full disk would.
  struct sigaction ignore {
  }, old{};
  // Going over the limit raises SIGXFSZ, which would kill the test program; with the signal
  // ignored the write returns an error instead.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit is lowered, because an ordinary process could not raise the hard one
  // again. A.OBS with 6 bytes fits under 1000, B.TLE with 4000 does not.
  small.rlim_cur = 1000;
  ::setrlimit(RLIMIT_FSIZE, &small);
  // The limit holds for the whole process, so it and the signal handler are put back before any
  // result is checked.
  InitRun run = Init((work.Path() / "sample").string(), "new");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(run.Code, ErrDiskWrite);
  EXPECT_NE(run.Err.find("B.TLE"), std::string::npos) << run.Err;
  // A.OBS had been written in full and must be gone too; the new directory itself remains, empty.
  EXPECT_TRUE(Names(work.Path() / "new").empty());
}

TEST(Init, TheStartLineQuotesADirectoryTheShellWouldSplit) {
  TempWorkDir work;
  InitRun run = Init(SourceSample.string(), "my passes/it's");
  ASSERT_EQ(run.Code, 0) << run.Err;
  // Inside single quotes the shell takes no escapes, so the apostrophe closes the quotes, follows
  // as \' and opens them again: it's becomes it'\''s.
  std::string quoted = "'" + (work.Path() / "my passes").string() + "/it'\\''s'";
  EXPECT_NE(run.Out.find("cd " + quoted + " && zenplan\n"), std::string::npos) << run.Out;
}

#ifdef ZEN_HAVE_PTY
TEST(Init, ZenplanRunsInTheNewDirectoryOnItsData) {
  TempWorkDir work;
  ASSERT_EQ(Init(SourceSample.string(), "passes").Code, 0);
  // The configuration it writes chooses SGP4 on its ninth line, and the
  // start-up text says so.
  const std::string config = ReadWholeFile(work.Path() / "passes" / "ZENPLAN.CFG");
  std::size_t at = 0;
  // Each of the eight rounds moves past one CR LF, which leaves the position at the start of the
  // ninth line.
  for (int line = 1; line < 9; ++line) at = config.find("\r\n", at) + 2;
  EXPECT_EQ(config.substr(at, 5), "SGP4 ");
  // Each pair holds a text expected on the screen and the keys to answer it with; an empty answer
  // types nothing. The order follows the start-up dialogue, and the last answer is Ctrl-C at the
  // menu.
  PtyResult run =
      RunInPty(ZENPLAN_BINARY, (work.Path() / "passes").string(),
               {{"NORAD SGP4/SDP4 orbital model.", ""},
                {"<Press any key to continue>", " "},
                {"Select Observer Database", "\r"},
                {"SITES.OBS selected", ""},
                {"Update satellite databases? ", "n"},
                {"<Cursor keys to position, CR to select>", "\r"},  // the satellite files
                {"LOW.TLE selected", ""},
                {"[ESC]=Exit>", "\x03"}});
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  // Leaving by Ctrl-C must still give the terminal its former settings back.
  EXPECT_TRUE(run.TerminalRestored);
}
#endif

}  // namespace

// The real binaries against what a hostile file, folder or server gives
// them: devices, FIFOs and links as outputs, endless inputs, control
// characters in names and values, passwords in URLs, planted cache entries,
// bodies cut short and the leftovers of killed runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/CommandRunner.h"
#include "tests/LoopbackServer.h"
#include "tests/ProgramRun.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;
const fs::path Sample = fs::path(ZEN_SOURCE_DIR) / "sample";

ProgramResult Zenplan(const std::vector<std::string>& arguments, const fs::path& directory) {
  return RunProgram(ZENPLAN_BINARY, arguments, directory.string());
}

std::vector<std::string> With(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// One site, the given element source, one day: a small schedule.
std::vector<std::string> DayOf(const std::string& elements) {
  return {"--batch",          "--sites", (Sample / "SITES.OBS").string(),
          "--elements",       elements,  "--start",
          "2026-12-22T00:00", "--stop",  "2026-12-23T00:00"};
}

bool HasTerminalControls(const std::string& bytes) {
  return bytes.find('\x1b') != std::string::npos || bytes.find('\x07') != std::string::npos;
}

std::vector<std::string> Entries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool IsRoot() { return ::geteuid() == 0; }

// ---- Outputs that are not regular files ----

TEST(OutputNodes, DevicesAndFifosAreWrittenDirectlyAndStayWhatTheyAre) {
  TempWorkDir dir;
  // Character devices 1 3 and 1 7 are the null and the full device.
  if (::mknod((dir.Path() / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      ::mknod((dir.Path() / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "mknod needs root";
  ASSERT_EQ(::mkfifo((dir.Path() / "fifo").c_str(), 0600), 0);
  const std::vector<std::string> day = DayOf((Sample / "LOW.TLE").string());
  ProgramResult toStdout = Zenplan(day, dir.Path());
  ASSERT_EQ(toStdout.ExitCode, 0) << toStdout.Err;
  ASSERT_LT(toStdout.Out.size(), 60000u);  // fits in the FIFO's buffer

  ProgramResult null = Zenplan(With(day, {"--output", "null"}), dir.Path());
  EXPECT_EQ(null.ExitCode, 0) << null.Err;
  EXPECT_EQ(null.Err, "");

  // A full device is the disk write error it is, never a success.
  ProgramResult full = Zenplan(With(day, {"--output", "full"}), dir.Path());
  EXPECT_EQ(full.ExitCode, 101);
  EXPECT_EQ(full.Err, "zenplan: cannot write full: No space left on device\n");

  // The FIFO's reader gets the schedule; read-write, so that opening it
  // never waits and the bytes wait in its buffer.
  int reader = ::open((dir.Path() / "fifo").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ProgramResult fifo = Zenplan(With(day, {"--output", "fifo"}), dir.Path());
  EXPECT_EQ(fifo.ExitCode, 0) << fifo.Err;
  std::string received;
  char block[4096];
  for (ssize_t n; (n = ::read(reader, block, sizeof block)) > 0;)
    received.append(block, static_cast<std::size_t>(n));
  ::close(reader);
  EXPECT_EQ(received, toStdout.Out);

  struct stat info {};
  ASSERT_EQ(::lstat((dir.Path() / "null").c_str(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  ASSERT_EQ(::lstat((dir.Path() / "full").c_str(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  ASSERT_EQ(::lstat((dir.Path() / "fifo").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"fifo", "full", "null"}));
}

TEST(OutputNodes, ALinkIsWrittenAtItsTargetAndStaysALink) {
  TempWorkDir dir;
  fs::create_directory(dir.Path() / "real");
  dir.Write("real/passes.txt", "yesterday\r\n");
  fs::create_symlink("real/passes.txt", dir.Path() / "passes.txt");
  if (::mknod((dir.Path() / "real" / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    fs::create_symlink("real/null", dir.Path() / "to-null");
  const std::vector<std::string> day = DayOf((Sample / "LOW.TLE").string());
  ProgramResult run = Zenplan(With(day, {"--output", "passes.txt"}), dir.Path());
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "passes.txt"));
  EXPECT_EQ(dir.Read("real/passes.txt"), Zenplan(day, dir.Path()).Out);
  if (fs::exists(dir.Path() / "to-null")) {
    ProgramResult toNull = Zenplan(With(day, {"--output", "to-null"}), dir.Path());
    EXPECT_EQ(toNull.ExitCode, 0) << toNull.Err;
    EXPECT_TRUE(fs::is_character_file(dir.Path() / "real" / "null"));
  }
  EXPECT_EQ(Entries(dir.Path() / "real").size(), fs::exists(dir.Path() / "to-null") ? 2u : 1u);
}

TEST(OutputNodes, AKilledRunsTemporaryIsRemovedByTheNextRunToTheSameOutput) {
  TempWorkDir dir;
  const std::vector<std::string> day = DayOf((Sample / "LOW.TLE").string());
  // Killed just before its rename: the temporary stays behind.
  ::setenv("ZEN_TEST_STOP_AT", "rename:1", 1);
  ProgramResult killed = Zenplan(With(day, {"--output", "out.txt"}), dir.Path());
  ::unsetenv("ZEN_TEST_STOP_AT");
  ASSERT_EQ(killed.ExitCode, 128 + SIGKILL);
  std::vector<std::string> left = Entries(dir.Path());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind("out.txt.zen-", 0), 0u);
  // Leftovers of another output, and names outside the pattern, stay.
  dir.Write("other.txt.zen-Ab12Cd", "another output's\n");
  dir.Write("out.txt.zen-mine", "not the pattern\n");
  // One another run is still writing (it holds its lock) stays too.
  dir.Write("out.txt.zen-Live01", "being written\n");
  int live = ::open((dir.Path() / "out.txt.zen-Live01").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  ProgramResult next = Zenplan(With(day, {"--output", "out.txt"}), dir.Path());
  ASSERT_EQ(next.ExitCode, 0) << next.Err;
  EXPECT_EQ(Entries(dir.Path()),
            (std::vector<std::string>{"other.txt.zen-Ab12Cd", "out.txt", "out.txt.zen-Live01",
                                      "out.txt.zen-mine"}));
  // Its writer gone, the next run clears it.
  ::close(live);
  ASSERT_EQ(Zenplan(With(day, {"--output", "out.txt"}), dir.Path()).ExitCode, 0);
  EXPECT_EQ(Entries(dir.Path()),
            (std::vector<std::string>{"other.txt.zen-Ab12Cd", "out.txt", "out.txt.zen-mine"}));
}

// ---- Inputs without an end ----

TEST(EndlessInputs, AreRefusedAtTheSizeLimitWithOneLine) {
  TempWorkDir dir;
  dir.Write("MASTER.TLE", "");
  fs::copy(Sample / "LOW.TLE", dir.Path() / "LOW.TLE");
  const std::string low = dir.Read("LOW.TLE");
  struct Case {
    std::vector<std::string> Command;
    std::string Err;
  } cases[] = {
      {With({ZENPLAN_BINARY}, DayOf("/dev/zero")),
       "zenplan: cannot read /dev/zero: larger than 64 MB\n"},
      {{ZENPLAN_BINARY, "--batch", "--sites", "/dev/zero", "--elements", "LOW.TLE"},
       "zenplan: cannot read /dev/zero: larger than 64 MB\n"},
      // Standard input that never ends.
      {{"/bin/sh", "-c",
        "yes '1 25544U' | exec " ZENPLAN_BINARY " --batch --sites " +
            (Sample / "SITES.OBS").string() + " --elements /dev/stdin"},
       "zenplan: cannot read /dev/stdin: larger than 64 MB\n"},
      {{ZENRENEW_BINARY, "--batch", "--dir", ".", "--master", "/dev/zero"},
       "zenrenew: /dev/zero: larger than 64 MB\n"},
  };
  for (const Case& c : cases) {
    CommandResult run = RunCommand(c.Command, dir.Path().string());
    EXPECT_EQ(run.ExitCode, 8) << c.Command.back() << ": " << run.Err;
    EXPECT_EQ(run.Err, c.Err);
    EXPECT_EQ(dir.Read("LOW.TLE"), low);
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"LOW.TLE", "MASTER.TLE"}));
  }
}

TEST(EndlessInputs, AFifoOrDeviceAmongTheElementFilesIsLeftAsItIs) {
  // zenrenew rewrites what it reads: a FIFO under a .TLE name held the run
  // for ever, waiting for a writer; a device is no file to rewrite either.
  TempWorkDir dir;
  fs::create_directory(dir.Path() / "DATA");
  fs::copy(Sample / "LOW.TLE", dir.Path() / "DATA" / "LOW.TLE");
  ASSERT_EQ(::mkfifo((dir.Path() / "DATA" / "FIFO.TLE").c_str(), 0644), 0);
  std::vector<std::string> refused = {"FIFO.TLE"};
  if (IsRoot()) {
    ASSERT_EQ(::mknod((dir.Path() / "DATA" / "NULL.TLE").c_str(), S_IFCHR | 0666, ::makedev(1, 3)),
              0);
    refused.push_back("NULL.TLE");
  }
  for (bool dryRun : {true, false}) {
    std::vector<std::string> command = {
        ZENRENEW_BINARY, "--batch", "--dir", "DATA", "--master", (Sample / "MASTER.TXT").string()};
    if (dryRun) command.push_back("--dry-run");
    CommandResult run = RunCommand(command, dir.Path().string(), 20000);
    EXPECT_EQ(run.ExitCode, 1) << run.Err;  // a file left unchanged
    for (const std::string& name : refused)
      EXPECT_NE(run.Err.find("zenrenew: " + name + ": Backup not made, file left unchanged\n"),
                std::string::npos)
          << run.Err;
    EXPECT_NE(run.Out.find("LOW.TLE: 25544 ISS (ZARYA): updated"), std::string::npos) << run.Out;
  }
  struct stat info;
  ASSERT_EQ(::lstat((dir.Path() / "DATA" / "FIFO.TLE").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  if (IsRoot()) {
    ASSERT_EQ(::lstat((dir.Path() / "DATA" / "NULL.TLE").c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
  }
  EXPECT_FALSE(fs::exists(dir.Path() / "DATA" / "FIFO.BAK"));
}

// ---- Control characters ----

TEST(ControlCharacters, NeverReachTheTerminalFromANameOrAValue) {
  TempWorkDir dir;
  // The ISS's set under a name that would retitle the terminal and ring.
  std::string low = ReadWholeFile(Sample / "LOW.TLE");
  std::size_t iss = low.find("ISS (ZARYA)");
  ASSERT_NE(iss, std::string::npos);
  low.replace(iss, 11, "ISS\x1b]0;x\x07Z");
  dir.Write("EVIL.TLE", low);
  for (const char* format : {"report", "text", "csv", "json", "html"}) {
    ProgramResult run =
        Zenplan(With(DayOf("EVIL.TLE"), {"--format", format, "--list-element-sets"}), dir.Path());
    EXPECT_EQ(run.ExitCode, 0) << format << ": " << run.Err;
    EXPECT_FALSE(HasTerminalControls(run.Out)) << format;
    EXPECT_NE(run.Out.find("ISS ]0;x Z"), std::string::npos) << format;
  }

  // The updater says which entry it changed without the controls, and keeps
  // the name's bytes in the file.
  fs::create_directory(dir.Path() / "DATA");
  dir.Write("DATA/EVIL.TLE",
            low.substr(iss, low.find("\r\n", low.find("\r\n2 ", iss) + 2) + 2 - iss));
  std::string master = ReadWholeFile(Sample / "LOW.TLE");
  std::size_t set = master.find("  9995\r\n", master.find("1 25544U"));
  ASSERT_NE(set, std::string::npos);
  master.replace(set, 6, " 10009");  // set 1000 after 999, and its checksum
  dir.Write("MASTER.TLE", master);
  CommandResult renew = RunCommand(
      {ZENRENEW_BINARY, "--batch", "--dir", "DATA", "--master", "MASTER.TLE"}, dir.Path().string());
  EXPECT_EQ(renew.ExitCode, 0) << renew.Err;
  EXPECT_NE(renew.Out.find("EVIL.TLE: 25544 ISS ]0;x Z: updated"), std::string::npos)
      << renew.Out << renew.Err;
  EXPECT_FALSE(HasTerminalControls(renew.Out + renew.Err));
  EXPECT_EQ(dir.Read("DATA/EVIL.TLE").rfind("ISS\x1b]0;x\x07Z", 0), 0u);

  // A value that cannot be read is quoted escaped, and the line stays one line.
  dir.Write("EVIL.JSON",
            "[{\"OBJECT_NAME\":\"BAD\\u001b[2J\",\"OBJECT_ID\":\"1998-067A\",\"EPOCH\":"
            "\"2026-12-22T12:00:00\",\"MEAN_MOTION\":\"\\u001b]0;x\\u0007\",\"ECCENTRICITY\":0."
            "0006703,\"INCLINATION\":51.6,\"RA_OF_ASC_NODE\":247.4,\"ARG_OF_PERICENTER\":130.5,"
            "\"MEAN_ANOMALY\":325.0,\"NORAD_CAT_ID\":25544,\"BSTAR\":0.0001}]");
  ProgramResult omm = Zenplan(With(DayOf("EVIL.JSON"), {"--format", "csv"}), dir.Path());
  EXPECT_FALSE(HasTerminalControls(omm.Err)) << omm.Err;
  EXPECT_NE(omm.Err.find("MEAN_MOTION is not a number: \"\\x1b]0;x\\x07\""), std::string::npos)
      << omm.Err;

  // A URL with a line end in it is one line, its controls escaped.
  LoopbackServer server;
  ASSERT_GT(server.Port(), 0);
  ::setenv("no_proxy", "*", 1);
  ProgramResult url = Zenplan(DayOf(server.Url("/missing\r\nX-Evil: \x1b[2J")), dir.Path());
  EXPECT_EQ(url.ExitCode, 69);
  EXPECT_FALSE(HasTerminalControls(url.Err)) << url.Err;
  EXPECT_EQ(std::count(url.Err.begin(), url.Err.end(), '\n'), 1) << url.Err;
  EXPECT_NE(url.Err.find("/missing\\x0d\\x0aX-Evil: \\x1b[2J"), std::string::npos) << url.Err;
}

TEST(ControlCharacters, FileNamesAndTypedValuesAreEscapedOnEveryLine) {
  // A file dropped into the data directory, or a name a script passes on,
  // may hold ESC and BEL: each line that names it stays one plain line.
  TempWorkDir dir;
  const std::string evil = "EV\x1b]0;x\x07IL";
  fs::create_directory(dir.Path() / "DATA");
  dir.Write("DATA/" + evil + ".TLE", ReadWholeFile(Sample / "LOW.TLE"));
  const std::string master = (Sample / "MASTER.TXT").string();
  struct Case {
    std::vector<std::string> command;
    std::string shown;  // the name as the line must show it
  };
  const std::vector<Case> cases = {
      {{ZENPLAN_BINARY, "--batch", "--site", "Home,52,4", "--elements", evil + ".TLE"},
       "EV\\x1b]0;x\\x07IL.TLE"},
      {{ZENPLAN_BINARY, "--batch", "--site", "Home,52,4", "--elements",
        (Sample / "LOW.TLE").string(), "--select", evil},
       "'EV\\x1b]0;x\\x07IL'"},
      {{ZENPLAN_BINARY, "--batch", "--site", "Home,52,4", "--elements",
        (Sample / "LOW.TLE").string(), "--format", evil},
       "EV\\x1b]0;x\\x07IL"},
      {{ZENRENEW_BINARY, "--batch", "--dir", "DATA", "--master", master, "--dry-run"},
       "EV\\x1b]0;x\\x07IL.TLE: 25544 ISS (ZARYA): updated"},
      {{ZENRENEW_BINARY, "--batch", "--dir", evil, "--master", master}, "EV\\x1b]0;x\\x07IL"},
      {{ZENRENEW_BINARY, "--batch", "--dir", "DATA", "--master", evil}, "EV\\x1b]0;x\\x07IL"},
      {{ZENRENEW_BINARY, "--batch", "--dir", "DATA", "--master", master, "--replace", evil},
       "'EV\\x1b]0;x\\x07IL'"},
  };
  for (const Case& c : cases) {
    CommandResult run = RunCommand(c.command, dir.Path().string());
    const std::string all = run.Out + run.Err;
    EXPECT_FALSE(HasTerminalControls(all)) << c.command.back() << ": " << all;
    EXPECT_NE(all.find(c.shown), std::string::npos) << c.shown << ": " << all;
  }
}

// ---- Passwords in URLs ----

TEST(UrlPasswords, AreWrittenNowhere) {
  TempWorkDir dir;
  LoopbackServer server;
  ASSERT_GT(server.Port(), 0);
  ::setenv("no_proxy", "*", 1);
  const std::string port = std::to_string(server.Port());
  const std::string url = "http://user:secret@127.0.0.1:" + port + "/elements";
  const std::string shown = "http://user:***@127.0.0.1:" + port + "/elements";
  for (const char* format : {"report", "text", "csv", "json", "html"}) {
    ProgramResult run =
        Zenplan(With(DayOf(url), {"--format", format, "--list-element-sets", "--cache", "cache"}),
                dir.Path());
    EXPECT_EQ(run.ExitCode, 0) << format << ": " << run.Err;
    EXPECT_EQ(run.Out.find("secret"), std::string::npos) << format;
    EXPECT_EQ(run.Err.find("secret"), std::string::npos) << format;
  }
  ProgramResult page =
      Zenplan(With(DayOf(url), {"--format", "html", "--cache", "cache"}), dir.Path());
  EXPECT_NE(page.Out.find("user:***@"), std::string::npos);
  for (const auto& [name, bytes] : Snapshot(dir.Path() / "cache")) {
    EXPECT_EQ(bytes.find("secret"), std::string::npos) << name;
    EXPECT_NE(bytes.find("url " + shown + "\n"), std::string::npos) << name;
  }
  EXPECT_EQ(server.Requests("/elements"), 1);  // the cache still serves the URL

  // Failures and the updater's lines alike.
  ProgramResult failed =
      Zenplan(DayOf("http://user:secret@127.0.0.1:" + port + "/missing"), dir.Path());
  EXPECT_EQ(failed.ExitCode, 69);
  EXPECT_EQ(failed.Err, "zenplan: cannot fetch http://user:***@127.0.0.1:" + port +
                            "/missing: HTTP status 404\n");
  CommandResult renew = RunCommand({ZENRENEW_BINARY, "--batch", "--dir", ".", "--master",
                                    "http://user:secret@127.0.0.1:" + port + "/html"},
                                   dir.Path().string());
  EXPECT_EQ(renew.ExitCode, 69);
  EXPECT_EQ(renew.Err.find("secret"), std::string::npos) << renew.Err;
  EXPECT_NE(renew.Err.find("user:***@"), std::string::npos) << renew.Err;
}

// ---- The cache ----

class CacheRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("no_proxy", "*", 1);
    ASSERT_GT(server_.Port(), 0);
    url_ = server_.Url("/elements");
  }
  ProgramResult Run(const std::string& cache, const std::string& url = {}) {
    return Zenplan(With(DayOf(url.empty() ? url_ : url), {"--format", "csv", "--cache", cache}),
                   dir_.Path());
  }
  // The one cache entry a first run makes, by its name.
  std::string EntryName(const std::string& cache) {
    ProgramResult first = Run(cache);
    EXPECT_EQ(first.ExitCode, 0) << first.Err;
    std::vector<std::string> names = Entries(dir_.Path() / cache);
    EXPECT_EQ(names.size(), 1u);
    return names.empty() ? std::string() : names[0];
  }
  TempWorkDir dir_;
  LoopbackServer server_;
  std::string url_;
};

TEST_F(CacheRun, PlantedFifosLinksAndForeignFilesAreNeverRead) {
  const std::string name = EntryName("cache");
  const fs::path entry = dir_.Path() / "cache" / name;
  const std::string fresh = ReadWholeFile(entry);
  const std::string schedule = Run("cache").Out;
  ASSERT_NE(schedule.find(",25544,"), std::string::npos);
  int requests = server_.Requests("/elements");

  struct Plant {
    const char* What;
    bool NeedsRoot;
  } plants[] = {{"fifo", false}, {"link to /dev/zero", false}, {"file of another user", true}};
  for (const Plant& plant : plants) {
    if (plant.NeedsRoot && !IsRoot()) continue;
    fs::remove(entry);
    if (std::string(plant.What) == "fifo") {
      ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
    } else if (std::string(plant.What) == "link to /dev/zero") {
      fs::create_symlink("/dev/zero", entry);
    } else {
      // A fresh header over a page: used, it would give an empty schedule.
      WriteWholeFile(entry, fresh.substr(0, fresh.find("\n\n") + 2));
      ASSERT_EQ(::chown(entry.c_str(), 65534, 65534), 0);
    }
    ProgramResult run = Run("cache");
    EXPECT_EQ(run.ExitCode, 0) << plant.What << ": " << run.Err;
    EXPECT_EQ(run.Out, schedule) << plant.What;
    EXPECT_EQ(server_.Requests("/elements"), ++requests) << plant.What;
    // What was planted is replaced by the user's own file, not written through.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry))) << plant.What;
    const std::string now = ReadWholeFile(entry);
    EXPECT_EQ(now.substr(now.find("\n\n")), fresh.substr(fresh.find("\n\n"))) << plant.What;
  }
  EXPECT_TRUE(fs::is_character_file("/dev/zero"));
}

TEST_F(CacheRun, ACachedBodyIsCheckedAsAFreshOne) {
  const std::string name = EntryName("cache");
  const fs::path entry = dir_.Path() / "cache" / name;
  std::string fresh = ReadWholeFile(entry);
  std::size_t body = fresh.find("\n\n") + 2;
  const std::string page = "<!DOCTYPE html><html><body>Sign in</body></html>\n";
  std::string planted = fresh.substr(0, body);
  planted.replace(planted.find("length "), std::string::npos,
                  "length " + std::to_string(page.size()) + "\n\n");
  WriteWholeFile(entry, planted + page);
  ProgramResult run = Run("cache");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find(",25544,"), std::string::npos) << run.Out;
  EXPECT_EQ(server_.Requests("/elements"), 2);
  EXPECT_EQ(ReadWholeFile(entry).substr(body), fresh.substr(body));
}

TEST_F(CacheRun, AFolderOthersMayWriteIsNotUsed) {
  fs::create_directory(dir_.Path() / "shared");
  fs::permissions(dir_.Path() / "shared", fs::perms::all | fs::perms::sticky_bit);
  for (int k = 1; k <= 2; ++k) {
    ProgramResult run = Run("shared");
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "zenplan: warning: " + url_ + ": cache shared not used (others may write " +
                           "it); fetched without it\n");
    EXPECT_NE(run.Out.find(",25544,"), std::string::npos);
    EXPECT_EQ(server_.Requests("/elements"), k);
  }
  EXPECT_TRUE(Entries(dir_.Path() / "shared").empty());
}

// As another user: a folder shared with root is refused, and entries root
// planted in the user's own folder are never read.
TEST_F(CacheRun, AnotherUsersPlantsInASharedFolder) {
  if (!IsRoot() || ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root";
  passwd* nobody = ::getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "no user nobody";
  fs::permissions(dir_.Path(), fs::perms::all);
  auto asNobody = [&](const std::string& cache) {
    return RunCommand(With({"/usr/bin/setpriv", "--reuid", "nobody", "--regid",
                            std::to_string(nobody->pw_gid), "--clear-groups", ZENPLAN_BINARY},
                           With(DayOf(url_), {"--format", "csv", "--cache", cache})),
                      dir_.Path().string());
  };
  fs::create_directory(dir_.Path() / "roots");  // root's, not the user's
  CommandResult shared = asNobody("roots");
  EXPECT_EQ(shared.ExitCode, 0) << shared.Err;
  EXPECT_EQ(shared.Err, "zenplan: warning: " + url_ +
                            ": cache roots not used (not the user's own); fetched without it\n");
  EXPECT_NE(shared.Out.find(",25544,"), std::string::npos);

  fs::create_directory(dir_.Path() / "own");
  ASSERT_EQ(::chown((dir_.Path() / "own").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  fs::permissions(dir_.Path() / "own", fs::perms::owner_all);
  CommandResult first = asNobody("own");
  ASSERT_EQ(first.ExitCode, 0) << first.Err;
  std::vector<std::string> names = Entries(dir_.Path() / "own");
  ASSERT_EQ(names.size(), 1u);
  const fs::path entry = dir_.Path() / "own" / names[0];
  // Root, who can write any folder, puts a FIFO and then a link in its place.
  for (int plant = 0; plant < 2; ++plant) {
    fs::remove(entry);
    if (plant == 0)
      ASSERT_EQ(::mkfifo(entry.c_str(), 0666), 0);
    else
      fs::create_symlink("/dev/zero", entry);
    int before = server_.Requests("/elements");
    CommandResult run = asNobody("own");
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, first.Out);
    EXPECT_EQ(server_.Requests("/elements"), before + 1);
  }
}

// ---- Bodies cut short ----

TEST_F(CacheRun, ABodyCutShortByAClosedConnectionIsAFailedFetch) {
  const std::string cut = server_.Url("/cut");
  ProgramResult run = Run("cache", cut);
  EXPECT_EQ(run.ExitCode, 69);
  EXPECT_EQ(run.Err, "zenplan: cannot fetch " + cut + ": the last entry is cut short\n");
  EXPECT_EQ(run.Out, "");
  EXPECT_FALSE(fs::exists(dir_.Path() / "cache") && !Entries(dir_.Path() / "cache").empty());

  // OMM CSV cut just after a comma: every row has its fields, the last an
  // empty one, and that row would be left out with only a warning.
  const std::string cutCsv = server_.Url("/cutcsv");
  ProgramResult csv = Run("cache", cutCsv);
  EXPECT_EQ(csv.ExitCode, 69);
  EXPECT_EQ(csv.Err, "zenplan: cannot fetch " + cutCsv + ": the last entry is cut short\n");
  EXPECT_EQ(csv.Out, "");
  EXPECT_FALSE(fs::exists(dir_.Path() / "cache") && !Entries(dir_.Path() / "cache").empty());

  dir_.Write("DATA/ALPHA.TLE", ReadWholeFile(Sample / "LOW.TLE"));
  const auto before = Snapshot(dir_.Path() / "DATA");
  CommandResult renew =
      RunCommand({ZENRENEW_BINARY, "--batch", "--dir", "DATA", "--master", cut, "--cache", "cache"},
                 dir_.Path().string());
  EXPECT_EQ(renew.ExitCode, 69);
  EXPECT_EQ(renew.Err, "zenrenew: " + cut + ": the last entry is cut short\n");
  EXPECT_EQ(Snapshot(dir_.Path() / "DATA"), before);
}

}  // namespace

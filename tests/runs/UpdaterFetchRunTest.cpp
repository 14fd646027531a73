// zenrenew --batch --master URL through the real binary against a server on
// the loopback interface (tests/fetch_server.py): a fetched master does what
// the same master does from a file, a master that cannot be had leaves every
// file as it was, and the cache keeps the server from being asked too often.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "host/Fetch.h"
#include "tests/CommandRunner.h"
#include "tests/LoopbackServer.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;

fs::path Fixtures() { return ZEN_FIXTURES_DIR; }

// The loopback server serving one file at /file.
class MasterServer : public LoopbackServer {
 public:
  explicit MasterServer(const fs::path& file) : LoopbackServer({"--file", file.string()}) {}
};

// The updater's session fixture with its master moved out of the data
// directory, so that a local and a fetched master meet the same files.
fs::path SessionWithMasterBeside(const TempWorkDir& dir) {
  fs::copy(Fixtures() / "updater" / "session", dir.Path(), fs::copy_options::recursive);
  fs::rename(dir.Path() / "DATA" / "MASTER.TLE", dir.Path() / "MASTER.TLE");
  return dir.Path() / "MASTER.TLE";
}

// zenrenew with the environment a loopback fetch needs (no proxy) and
// whatever else is given as NAME=VALUE.
CommandResult Renew(const fs::path& work, const std::vector<std::string>& options,
                    std::vector<std::string> environment = {}) {
  std::vector<std::string> arguments = {"/usr/bin/env", "no_proxy=*", "NO_PROXY=*"};
  arguments.insert(arguments.end(), environment.begin(), environment.end());
  arguments.push_back(ZENRENEW_BINARY);
  arguments.insert(arguments.end(), options.begin(), options.end());
  return RunCommand(arguments, work.string());
}

const std::vector<std::string> Policy = {"--batch", "--dir",    "DATA", "--replace",
                                         "yes",     "--delete", "yes"};

std::vector<std::string> With(std::vector<std::string> options,
                              const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

TEST(UpdaterFetchRun, FetchedMasterGivesTheFilesOfTheSameMasterFromAFile) {
  TempWorkDir local, fetched;
  SessionWithMasterBeside(local);
  const fs::path master = SessionWithMasterBeside(fetched);
  MasterServer server(master);
  ASSERT_GT(server.Port(), 0);
  const std::string url = server.Url("/file");

  CommandResult fromFile = Renew(local.Path(), With(Policy, {"--master", "MASTER.TLE"}));
  ASSERT_EQ(fromFile.ExitCode, 0) << fromFile.Err;
  CommandResult fromUrl =
      Renew(fetched.Path(), With(Policy, {"--master", url, "--cache", "CACHE"}));
  ASSERT_EQ(fromUrl.ExitCode, 0) << fromUrl.Err;
  EXPECT_EQ(fromUrl.Out, fromFile.Out);
  EXPECT_EQ(fromUrl.Err, fromFile.Err);  // the bad checksums of 33333, and nothing more
  EXPECT_EQ(Snapshot(fetched.Path() / "DATA"), Snapshot(local.Path() / "DATA"));
  EXPECT_NE(ReadWholeFile(fetched.Path() / "DATA" / "ALPHA.TLE"),
            ReadWholeFile(Fixtures() / "updater" / "session" / "DATA" / "ALPHA.TLE"));
  EXPECT_EQ(server.Requests("/file"), 1);

  // Within two hours: the cached copy, no request. --refresh asks (a
  // conditional request, answered 304), with the same outcome.
  const std::vector<std::string> again =
      With(Policy, {"--master", url, "--cache", "CACHE", "--dry-run"});
  CommandResult cached = Renew(fetched.Path(), again);
  EXPECT_EQ(cached.ExitCode, 0) << cached.Err;
  EXPECT_EQ(server.Requests("/file"), 1);
  CommandResult refreshed = Renew(fetched.Path(), With(again, {"--refresh"}));
  EXPECT_EQ(refreshed.ExitCode, 0) << refreshed.Err;
  EXPECT_EQ(refreshed.Out, cached.Out);
  EXPECT_EQ(server.Requests("/file"), 2);

  // The server gone: the cached copy, with a warning that names its age.
  server.Stop();
  CommandResult offline = Renew(fetched.Path(), With(again, {"--refresh"}));
  EXPECT_EQ(offline.ExitCode, 0) << offline.Err;
  EXPECT_EQ(offline.Out, cached.Out);
  EXPECT_EQ(offline.Err.find("zenrenew: " + url + ": "), 0u) << offline.Err;
  EXPECT_NE(offline.Err.find("using the copy cached 0 minutes ago\n"), std::string::npos)
      << offline.Err;
}

struct FailureCase {
  const char* Name;
  const char* Path;           // on the server; "" for a port where none listens
  const char* Reason;         // a part of the line on standard error
  bool BadChecksums = false;  // serve at /file a master whose every set fails the checksum test
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.Name; }

class UpdaterFetchFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(UpdaterFetchFailure, LeavesEveryFileAsItWasAndExits69) {
  const FailureCase& c = GetParam();
  TempWorkDir dir;
  const fs::path master = SessionWithMasterBeside(dir);
  // A temporary a killed run left: only a run that goes ahead clears it.
  WriteWholeFile(dir.Path() / "DATA" / "ALPHA.TLE.zen-ABC123", "half");
  if (c.BadChecksums) {
    std::string bytes = ReadWholeFile(master);
    for (std::size_t at = bytes.find("\r\n2 "); at != std::string::npos;
         at = bytes.find("\r\n2 ", at + 1)) {
      char& check = bytes[bytes.find("\r\n", at + 2) - 1];
      check = check == '9' ? '0' : static_cast<char>(check + 1);
    }
    WriteWholeFile(master, bytes);
  }
  MasterServer server(master);
  ASSERT_GT(server.Port(), 0);
  const std::string url =
      *c.Path ? server.Url(c.Path) : "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/file";
  const auto before = Snapshot(dir.Path());

  CommandResult run = Renew(dir.Path(), With(Policy, {"--master", url, "--cache", "CACHE"}),
                            {"ZEN_FETCH_TIMEOUT=1"});
  EXPECT_EQ(run.ExitCode, 69);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err.find("zenrenew: " + url + ": "), 0u) << run.Err;
  EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << run.Err;
  EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << run.Err;  // one line
  EXPECT_EQ(Snapshot(dir.Path()), before);                       // the cache holds nothing either
}

INSTANTIATE_TEST_SUITE_P(
    UpdaterFetchRun, UpdaterFetchFailure,
    ::testing::Values(FailureCase{"HtmlPage", "/html", ": not element sets"},
                      FailureCase{"NotFound", "/missing", "404"},
                      FailureCase{"Refused", "", ": connection refused"},
                      FailureCase{"NeverAnswers", "/silent", ": timed out"},
                      FailureCase{"BodyCutShort", "/short", ": body cut short"},
                      FailureCase{"EmptyBody", "/empty", "empty body"},
                      FailureCase{"BadChecksums", "/file", "no element set with good checksums",
                                  true}),
    [](const ::testing::TestParamInfo<FailureCase>& testInfo) { return testInfo.param.Name; });

}  // namespace

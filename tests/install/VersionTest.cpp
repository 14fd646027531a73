// The version text both programs print: the project's version, and the
// commit of the checkout where the build knows it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/BuildVersion.h"

namespace {

TEST(Version, TheTextIsTheProjectVersionAndTheCommit) {
  std::string text = ZenVersionText();
  EXPECT_EQ(text.rfind(ZEN_VERSION, 0), 0u) << text;
  std::string commit = ZEN_GIT_COMMIT;
  if (commit.empty())
    EXPECT_EQ(text, ZEN_VERSION);
  else
    EXPECT_EQ(text, std::string(ZEN_VERSION) + " (commit " + commit + ")");

  // The commit is the checkout's own (short form, perhaps "-modified").
  std::string command = "git -C '" ZEN_SOURCE_DIR "' rev-parse --short=12 HEAD 2>/dev/null";
  if (FILE* git = ::popen(command.c_str(), "r")) {
    char line[64] = {};
    bool got = std::fgets(line, sizeof line, git) != nullptr;
    ::pclose(git);
    if (got) {
      std::string head(line);
      while (!head.empty() && head.back() == '\n') head.pop_back();
      EXPECT_EQ(commit.substr(0, head.size()), head);
    }
  }
}

}  // namespace

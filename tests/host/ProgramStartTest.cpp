// Starting the updater: the program file looked for in one directory (the
// running executable's), with and without its DOS extension, letter case
// aside.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "host/Host.h"
#include "host/SelfPath.h"
#include "tests/TestSupport.h"

namespace {

// A program that records its argument count, so the test sees it ran and how.
void WriteProgram(const TempWorkDir& dir, const std::string& name, mode_t mode) {
  dir.Write(name, "#!/bin/sh\necho $# > ran.txt\n");
  ::chmod((dir.Path() / name).c_str(), mode);
}

TEST(ProgramStart, TheProgramFileIsStartedWithoutArgumentsAndWaitedFor) {
  UseMemoryBackend();
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, mode_t>> files;
    int code;
  };
  const Case cases[] = {
      {"none there", {}, ErrFileNotFound},
      {"host name", {{"zenrenew", 0755}}, 0},
      {"host name, other case", {{"ZenRenew", 0755}}, 0},
      {"DOS name", {{"ZENRENEW.EXE", 0755}}, 0},
      {"not executable", {{"zenrenew", 0644}}, ErrAccessDenied},
      // The DOS name comes first, even where it cannot run here.
      {"DOS file beside", {{"ZENRENEW.EXE", 0644}, {"zenrenew", 0755}}, ErrAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    for (const auto& [file, mode] : c.files) WriteProgram(dir, file, mode);
    EXPECT_EQ(StartProgramProcessIn(dir.Path().string(), "ZENRENEW.EXE"), c.code);
    // Waited for: its file is there as soon as the start returns.
    if (c.code == 0)
      EXPECT_EQ(dir.Read("ran.txt"), "0\n");
    else
      EXPECT_FALSE(dir.Exists("ran.txt"));
  }
}

TEST(ProgramStart, NoDirectoryMeansNotFound) {
  UseMemoryBackend();
  TempWorkDir dir;
  WriteProgram(dir, "zenrenew", 0755);
  // An unknown executable directory never falls back to the current one.
  EXPECT_EQ(StartProgramProcessIn("", "ZENRENEW.EXE"), ErrFileNotFound);
  EXPECT_FALSE(dir.Exists("ran.txt"));
}

TEST(ProgramStart, TheExecutableDirectoryIsWhereThisBinaryLies) {
  // The test binaries are built beside the programs.
  std::filesystem::path expected = std::filesystem::canonical(ZENPLAN_BINARY).parent_path();
  EXPECT_EQ(ExecutableDirectory(), expected.string());
}

TEST(ProgramStart, TheMemoryBackendAsksTheHookInstead) {
  UseMemoryBackend();
  std::string asked;
  SetProgramStartHook([&](std::string_view name) {
    asked = name;
    return ErrNotEnoughMemory;
  });
  EXPECT_EQ(ExecuteProgram("ZENRENEW.EXE"), ErrNotEnoughMemory);
  EXPECT_EQ(asked, "ZENRENEW.EXE");
  SetProgramStartHook(nullptr);
  EXPECT_EQ(ExecuteProgram("ZENRENEW.EXE"), ErrFileNotFound);
}

}  // namespace

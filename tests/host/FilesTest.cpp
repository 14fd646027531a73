// DOS file services over the host file system: paths, letter case, the
// directory search, the backup copy, the replacing write and run-time errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/Files.h"
#include "tests/TestSupport.h"

namespace {

using Names = std::vector<std::string>;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { UseMemoryBackend(); }
  void TearDown() override { CloseText(file); }

  std::string FirstLineOf(std::string_view dosPath) {
    OpenText(file, dosPath);
    FixedText<80> line;
    ReadLine(file, line);
    CloseText(file);
    return line.Str();
  }

  TempWorkDir dir;
  TextFile file;
};

TEST_F(FilesTest, DosPathsReachTheFileWhateverDriveSeparatorOrLetterCase) {
  dir.Write("Sat/Data/base.tle", "BASE\r\n");
  const std::string absolute = dir.Path().string();
  const char* paths[] = {
      "Sat/Data/base.tle",   "SAT\\DATA\\BASE.TLE", "C:SAT\\DATA\\BASE.TLE",
      "c:sat/data/Base.Tle", "sat\\data/BASE.TLE",  "SAT\\\\DATA\\BASE.TLE",
  };
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(FirstLineOf(path), "BASE");
  }
  // An absolute DOS path is absolute on the host, drive dropped.
  std::string dosAbsolute = "D:" + absolute + "\\SAT\\DATA\\BASE.TLE";
  EXPECT_EQ(FirstLineOf(dosAbsolute), "BASE");
}

TEST_F(FilesTest, CreatingOrRewritingTakesTheEntryThatDiffersOnlyInCase) {
  dir.Write("data/base.tle", "OLD\r\n");
  CreateText(file, "DATA\\BASE.TLE");
  WriteFileLine(file, "NEW");
  CloseText(file);
  CreateTextReplacing(file, "Data\\Base.Tle");
  WriteFileLine(file, "NEWER");
  CloseText(file);
  EXPECT_EQ(dir.Read("data/base.tle"), "NEWER\r\n");
  // A new name is made as written, in the directory found case aside.
  CreateText(file, "DATA\\Fresh.TXT");
  CloseText(file);
  EXPECT_TRUE(dir.Exists("data/Fresh.TXT"));
  Names entries;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path() / "data"))
    entries.push_back(e.path().filename().string());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (Names{"Fresh.TXT", "base.tle"}));
}

TEST_F(FilesTest, ReplacingWriteLeavesTheOldFileWholeUntilClosed) {
  dir.Write("BASE.TLE", "OLD\r\n");
  ::chmod((dir.Path() / "BASE.TLE").c_str(), 0640);
  CreateTextReplacing(file, "BASE.TLE");
  WriteFileLine(file, "NEW");
  EXPECT_EQ(dir.Read("BASE.TLE"), "OLD\r\n");
  CloseText(file);
  EXPECT_EQ(dir.Read("BASE.TLE"), "NEW\r\n");
  struct stat info;
  ASSERT_EQ(::stat((dir.Path() / "BASE.TLE").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(FilesTest, DirectorySearchMatchesCaseAsideInByteOrder) {
  for (const char* name : {"b.tle", "A.TLE", "c.TLE.bak", ".hidden.tle", "NOEXT", "a.obs"})
    dir.Write(std::string("D/") + name, "x");
  std::filesystem::create_directory(dir.Path() / "D" / "SUB.TLE");
  struct Case {
    const char* pattern;
    int code;
    Names names;
  };
  const Case cases[] = {
      {"C:D\\*.TLE", 0, {".hidden.tle", "A.TLE", "SUB.TLE", "b.tle"}},
      {"d/*.tle", 0, {".hidden.tle", "A.TLE", "SUB.TLE", "b.tle"}},
      {"D\\?.*", 0, {"A.TLE", "a.obs", "b.tle", "c.TLE.bak"}},
      {"D\\*.*", 0, {".hidden.tle", "A.TLE", "NOEXT", "SUB.TLE", "a.obs", "b.tle", "c.TLE.bak"}},
      {"D\\noext", 0, {"NOEXT"}},
      {"D\\*.XYZ", ErrNoMoreFiles, {}},
      {"NOWHERE\\*.TLE", ErrPathNotFound, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    Names names;
    EXPECT_EQ(SearchDirectory(c.pattern, names), c.code);
    EXPECT_EQ(names, c.names);
  }
}

TEST_F(FilesTest, CopyIsByteForByteAndAFailedOneLeavesTheTargetAsItWas) {
  std::string bytes("A\r\nB\x1A\0\xFF tail", 12);
  dir.Write("data/base.tle", bytes);
  dir.Write("data/BASE.BAK", "previous");
  EXPECT_EQ(CopyFileBytes("DATA\\BASE.TLE", "DATA\\base.bak"), 0);
  EXPECT_EQ(dir.Read("data/BASE.BAK"), bytes);
  EXPECT_FALSE(dir.Exists("data/base.bak"));

  EXPECT_EQ(CopyFileBytes("DATA\\MISSING.TLE", "DATA\\BASE.BAK"), ErrFileNotFound);
  EXPECT_EQ(dir.Read("data/BASE.BAK"), bytes);
  // No room to write beside the target: nothing is left behind.
  ::chmod((dir.Path() / "data").c_str(), 0555);
  int code = CopyFileBytes("DATA\\BASE.TLE", "DATA\\NEW.BAK");
  ::chmod((dir.Path() / "data").c_str(), 0755);
  if (::geteuid() != 0) {
    EXPECT_EQ(code, ErrAccessDenied);
  }
  auto entries = std::distance(std::filesystem::directory_iterator(dir.Path() / "data"),
                               std::filesystem::directory_iterator());
  EXPECT_EQ(entries, ::geteuid() != 0 ? 2 : 3);
}

TEST_F(FilesTest, FailuresEndTheProgramWithTheRunTimeErrorLineAndCode) {
  dir.Write("CFG.TXT", "12x\r\n");
  dir.Write("BIG.TXT", "40000\r\n");
  std::filesystem::create_directory(dir.Path() / "ADIR");
  struct Case {
    const char* name;
    std::function<void()> body;
    int code;
    std::string line;
  };
  const Case cases[] = {
      {"missing file", [&] { OpenText(file, "NONE.TXT"); }, 2,
       "Runtime error 2: file not found in NONE.TXT"},
      {"missing directory", [&] { OpenText(file, "C:\\NODIR\\X.TXT"); }, 3,
       "Runtime error 3: path not found in C:\\NODIR\\X.TXT"},
      {"directory opened", [&] { OpenText(file, "ADIR"); }, 5,
       "Runtime error 5: file access denied in ADIR"},
      {"create in missing directory", [&] { CreateText(file, "NODIR\\OUT.TXT"); }, 3,
       "Runtime error 3: path not found in NODIR\\OUT.TXT"},
      {"not a number",
       [&] {
         OpenText(file, "CFG.TXT");
         ReadInteger(file);
       },
       106, "Runtime error 106: invalid numeric format in CFG.TXT"},
      {"out of range",
       [&] {
         OpenText(file, "BIG.TXT");
         ReadInteger(file);
       },
       106, "Runtime error 106: invalid numeric format in BIG.TXT"},
      {"read of a closed file",
       [&] {
         TextFile closed;
         closed.DisplayName = "X";
         TextEof(closed);
       },
       103, "Runtime error 103: file not open in X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExitCodeOf(c.body), c.code);
    EXPECT_EQ(LastRunTimeError(), c.line);
    EXPECT_EQ(LastEndMessage(), c.line);
    CloseText(file);
  }
  EXPECT_FALSE(TryOpenText(file, "NONE.TXT"));
}

}  // namespace

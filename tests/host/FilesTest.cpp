// DOS file services over the host file system: paths, letter case, the
// directory search, the backup copy, the replacing write and run-time errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "host/Files.h"
#include "tests/TestSupport.h"

namespace {

using Names = std::vector<std::string>;

// Checks the DOS-path file services against real files in a temporary directory. The relative
// paths the tests open resolve inside dir, so a file laid down with dir.Write is reached again
// through a DOS spelling of its name. googletest builds a new fixture for each test, so no files
// carry over. The tests share the one TextFile member, which has to be closed before it is opened
// on another name. TearDown closes it while dir still exists, even when a test stopped early.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { UseMemoryBackend(); }
  void TearDown() override { CloseText(file); }

  // Closes the file again before returning, so a loop can call this for one path after another on
  // the same TextFile.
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
  // The host part keeps its forward slashes and the tail uses backslashes, and SAT\DATA must still
  // find Sat/Data.
  EXPECT_EQ(FirstLineOf(dosAbsolute), "BASE");
}

TEST_F(FilesTest, CreatingOrRewritingTakesTheEntryThatDiffersOnlyInCase) {
  dir.Write("data/base.tle", "OLD\r\n");
  // Must empty the existing data/base.tle; on a case-sensitive host a plain create would add a
  // second file next to it.
  CreateText(file, "DATA\\BASE.TLE");
  WriteFileLine(file, "NEW");
  CloseText(file);
  // The same entry again, now through the replacing write, which has to keep the name base.tle and
  // not take over the spelling given here.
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
  // A directory iterator promises no order, so the names are sorted before they are compared.
  std::sort(entries.begin(), entries.end());
  // Exactly two names show that no BASE.TLE or Base.Tle was added. Capitals sort before small
  // letters, so Fresh.TXT comes first.
  EXPECT_EQ(entries, (Names{"Fresh.TXT", "base.tle"}));
}

TEST_F(FilesTest, ReplacingWriteLeavesTheOldFileWholeUntilClosed) {
  dir.Write("BASE.TLE", "OLD\r\n");
  ::chmod((dir.Path() / "BASE.TLE").c_str(), 0640);
  CreateTextReplacing(file, "BASE.TLE");
  WriteFileLine(file, "NEW");
  // Read before the close on purpose: the new line must not show under the real name yet.
  EXPECT_EQ(dir.Read("BASE.TLE"), "OLD\r\n");
  CloseText(file);
  EXPECT_EQ(dir.Read("BASE.TLE"), "NEW\r\n");
  struct stat info;
  ASSERT_EQ(::stat((dir.Path() / "BASE.TLE").c_str(), &info), 0);
  // The mode was set to 0640 above, so a replacement made with default permissions would show
  // here.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  // One entry left means that no working file outlives the close.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(FilesTest, DirectorySearchMatchesCaseAsideInByteOrder) {
  // The names cover a leading dot, two dots, no dot at all and both letter cases.
  for (const char* name : {"b.tle", "A.TLE", "c.TLE.bak", ".hidden.tle", "NOEXT", "a.obs"})
    dir.Write(std::string("D/") + name, "x");
  // A directory whose name fits the pattern is listed like a file.
  std::filesystem::create_directory(dir.Path() / "D" / "SUB.TLE");
  struct Case {
    const char* pattern;
    int code;
    Names names;
  };
  // In "?.*" the question mark takes exactly one character before a dot, so c.TLE.bak fits and
  // .hidden.tle does not. "*.*" takes NOEXT too, though it has no dot. Byte order puts the dot
  // first, then capitals, then small letters. A directory without a match and a missing directory
  // give different codes.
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
  // The length of 12 is given because the text holds a NUL, where a plain C string would end. The
  // 1Ah byte would end a text file, so a copy made by the text rules would be cut there.
  std::string bytes("A\r\nB\x1A\0\xFF tail", 12);
  dir.Write("data/base.tle", bytes);
  dir.Write("data/BASE.BAK", "previous");
  EXPECT_EQ(CopyFileBytes("DATA\\BASE.TLE", "DATA\\base.bak"), 0);
  EXPECT_EQ(dir.Read("data/BASE.BAK"), bytes);
  // The copy went into the existing BASE.BAK and made no second entry in the requested spelling.
  EXPECT_FALSE(dir.Exists("data/base.bak"));

  EXPECT_EQ(CopyFileBytes("DATA\\MISSING.TLE", "DATA\\BASE.BAK"), ErrFileNotFound);
  EXPECT_EQ(dir.Read("data/BASE.BAK"), bytes);
  // No room to write beside the target: nothing is left behind.
  ::chmod((dir.Path() / "data").c_str(), 0555);
  // Mode 0555 forbids new entries in the directory, while BASE.TLE can still be read.
  int code = CopyFileBytes("DATA\\BASE.TLE", "DATA\\NEW.BAK");
  ::chmod((dir.Path() / "data").c_str(), 0755);
  // Root is not held by directory modes, so the code is checked for ordinary users only.
  if (::geteuid() != 0) {
    EXPECT_EQ(code, ErrAccessDenied);
  }
  auto entries = std::distance(std::filesystem::directory_iterator(dir.Path() / "data"),
                               std::filesystem::directory_iterator());
  // base.tle and BASE.BAK make two; for root the copy succeeds and NEW.BAK is the third.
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
         // The open succeeds and the failure comes from the read, yet the message still names the
         // file.
         OpenText(file, "CFG.TXT");
         ReadInteger(file);
       },
       106, "Runtime error 106: invalid numeric format in CFG.TXT"},
      {"out of range",
       [&] {
         // 40000 is all digits but too large for ReadInteger, and ends with the same code as text
         // that is no number.
         OpenText(file, "BIG.TXT");
         ReadInteger(file);
       },
       106, "Runtime error 106: invalid numeric format in BIG.TXT"},
      {"read of a closed file",
       [&] {
         TextFile closed;
         // No open has set the name that the message shows, so it is set by hand.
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
    // The bodies that fail in ReadInteger leave the file open, and the next case uses the same
    // one.
    CloseText(file);
  }
  // The missing file that ends the program through OpenText is only a false result here.
  EXPECT_FALSE(TryOpenText(file, "NONE.TXT"));
}

}  // namespace

namespace {

Names EntriesOf(const std::filesystem::path& directory) {
  Names names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HostReplacement, TheOldFileStaysWholeUntilFinishedAndAnUnfinishedOneLeavesNothing) {
  TempWorkDir dir;
  const std::string path = (dir.Path() / "OUT.CSV").string();
  dir.Write("OUT.CSV", "old\r\n");
  ::chmod(path.c_str(), 0640);
  std::string reason;
  {
    HostReplacement file;
    ASSERT_EQ(file.Begin(path, ReplaceStyle::UserOutput, reason), 0) << reason;
    ASSERT_EQ(file.Append("new ", reason), 0);
    ASSERT_EQ(file.Append("rows\r\n", reason), 0);
    EXPECT_EQ(dir.Read("OUT.CSV"), "old\r\n");  // written beside it meanwhile
    // The old file and the unfinished new one; the block's end destroys the object, which must
    // remove the latter.
    EXPECT_EQ(EntriesOf(dir.Path()).size(), 2u);
  }  // never finished: taken back
  EXPECT_EQ(dir.Read("OUT.CSV"), "old\r\n");
  EXPECT_EQ(EntriesOf(dir.Path()), Names{"OUT.CSV"});

  HostReplacement file;
  ASSERT_EQ(file.Begin(path, ReplaceStyle::UserOutput, reason), 0) << reason;
  ASSERT_EQ(file.Append("new rows\r\n", reason), 0);
  ASSERT_EQ(file.Finish(reason), 0) << reason;
  EXPECT_EQ(dir.Read("OUT.CSV"), "new rows\r\n");
  EXPECT_EQ(EntriesOf(dir.Path()), Names{"OUT.CSV"});
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask 07777 also takes in the set-ID and sticky bits, so none of them may appear.
  EXPECT_EQ(info.st_mode & 07777, 0640u);  // the replaced file's permission bits

  // A directory under the name is refused at the start, and stays.
  std::filesystem::create_directory(dir.Path() / "DIR");
  HostReplacement refused;
  EXPECT_NE(refused.Begin((dir.Path() / "DIR").string(), ReplaceStyle::UserOutput, reason), 0);
  // After a refused Begin the later steps must fail as well, and leave the directory alone.
  EXPECT_NE(refused.Append("x", reason), 0);
  EXPECT_NE(refused.Finish(reason), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "DIR"));
}

TEST(HostReplacement, ScratchFilesAreReadBackAndLeaveNoName) {
  std::string reason;
  std::unique_ptr<std::iostream> scratch = OpenScratchFile(reason);
  ASSERT_TRUE(scratch) << reason;
  std::string big(300000, 'x');
  big += "end";
  *scratch << big;
  scratch->flush();
  // A stream that was just written needs a reposition before it can be read; this one goes back to
  // the first byte.
  scratch->seekg(0);
  std::string back(big.size(), '\0');
  scratch->read(back.data(), static_cast<std::streamsize>(back.size()));
  EXPECT_EQ(scratch->gcount(), static_cast<std::streamsize>(big.size()));
  EXPECT_EQ(back, big);
}

}  // namespace

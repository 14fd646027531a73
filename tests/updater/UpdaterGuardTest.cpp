// What keeps the updater from harming files: the master known by identity,
// one run per data directory, leftovers of a run ended by force, links and
// permission bits; and the command line that chooses the program's mode.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/Files.h"
#include "host/Host.h"
#include "tests/updater/UpdaterFixture.h"
#include "updater/UpdaterCommandLine.h"
#include "updater/UpdaterProgram.h"
#include "updater/UpdaterState.h"

namespace {

namespace fs = std::filesystem;

// Older than NewSat by ten days and one set number, so a merge of the two asks nothing about the
// entry. The Y keys in the scripts below therefore answer the question whether to update a file.
Entry Sat(const std::string& number) {
  return {"SAT " + number, Line1(number, "26340.50000000", "100"), Line2(number)};
}
Entry NewSat(const std::string& number) {
  return {"NEWER " + number, Line1(number, "26350.50000000", "101"), Line2(number, "100.0000")};
}
// What a finished update leaves: the file's own name line with the master's element lines.
Entry UpdatedSat(const std::string& number) {
  return {Sat(number).Name, NewSat(number).L1, NewSat(number).L2};
}
// The usual contents before and after an update. Comparing a file with one or the other tells
// whether it was rewritten or left alone.
const std::string OldFile = EntryLines({Sat("00005")});
const std::string NewFile = EntryLines({UpdatedSat("00005")});
const std::string Master = EntryLines({NewSat("00005")});

// One way to name the master in the configuration, and how the same file really lies on the disk.
struct SpellingCase {
  const char* Name;
  const char* Directory;     // configuration line 2
  const char* MasterLine;    // configuration line 3
  const char* MasterOnDisk;  // under SAT/
  const char* Link;          // a link in SAT/ to the master, or ""
  // One Y for each file that should be offered. If the master were offered as well, the script
  // would run short.
  const char* Keys;          // after the start-up key
  bool BackupRefused;
};

// Comparing names would miss a master reached by another spelling or through a link, and it would
// then be offered for update like any element file. In the last case the danger is the backup:
// MASTER.TLE would be saved as MASTER.BAK, which is the master, so that backup has to be refused.
TEST_F(UpdaterTest, MasterIsKnownByIdentityWhateverNamesIt) {
  const SpellingCase cases[] = {
      {"a directory written into the name", "SAT\\", "./MASTER.TLE", "MASTER.TLE", "", "Y", false},
      {"another directory spelling", "SAT\\", "SAT\\..\\SAT\\M.TLE", "M.TLE", "", "Y", false},
      {"a link to it under another name", "SAT\\", "LINK.TLE", "MASTER.TLE", "LINK.TLE", "Y",
       false},
      // The backup of MASTER.TLE would be the master itself.
      {"the master under a backup's name", ".\\SAT\\", "SAT\\MASTER.BAK", "MASTER.BAK", "", "YY",
       true},
  };
  for (const SpellingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new working directory for each case, since the configuration file is found there by its
    // bare name and files of an earlier case would be offered too.
    TempWorkDir run;
    UseMemoryBackend();
    ResetUpdaterState();
    run.Write("ZENRENEW.CFG", DosLines({"", c.Directory, c.MasterLine}));
    run.Write(std::string("SAT/") + c.MasterOnDisk, Master);
    // The target is a bare name, so it is resolved inside SAT, where the link lies.
    if (*c.Link) fs::create_symlink(c.MasterOnDisk, run.Path() / "SAT" / c.Link);
    run.Write("SAT/A.TLE", OldFile);
    if (c.BackupRefused) run.Write("SAT/MASTER.TLE", OldFile);
    ScriptKeys("x");
    ScriptKeys(c.Keys);
    EXPECT_EQ(ExitCodeOf([] { UpdateAllFiles(); }), 0) << ScreenText();
    EXPECT_EQ(ScriptedKeysLeft(), 0u);
    // Whatever name led to it, the master's bytes must be the same after the run.
    EXPECT_EQ(run.Read(std::string("SAT/") + c.MasterOnDisk), Master);
    EXPECT_EQ(run.Read("SAT/A.TLE"), NewFile);
    std::string shown = WrittenBytes();
    // The prompt must not appear with the master's real name either, as it would if only the
    // configured spelling were left out.
    EXPECT_EQ(shown.find("Update " + std::string(c.MasterOnDisk)), std::string::npos);
    if (*c.Link) {
      EXPECT_TRUE(fs::is_symlink(run.Path() / "SAT" / c.Link));
    }
    if (c.BackupRefused) {
      EXPECT_EQ(run.Read("SAT/MASTER.TLE"), OldFile);
      EXPECT_NE(shown.find("Backup not made, file left unchanged"), std::string::npos);
    }
  }
}

// The lock is taken before anything in the directory is looked at or removed. A temporary file
// found there may belong to the run that holds the lock.
TEST_F(UpdaterTest, SecondRunInTheSameDirectoryTouchesNothing) {
  dir.Write("ZENRENEW.CFG", DosLines({"", "SAT\\", "MASTER.TLE"}));
  dir.Write("SAT/MASTER.TLE", Master);
  dir.Write("SAT/A.TLE", OldFile);
  dir.Write("SAT/A.TLE.zen-AbC123", "a leftover that is not the other run's to lose");
  // The other run: a lock on the data directory, as another process holds it.
  int other = ::open((dir.Path() / "SAT").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(other, 0);
  // A flock lock belongs to the opened file and not to the process, so this second opening of the
  // directory blocks the updater even though both are in one process.
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ScriptKeys("xY");
  EXPECT_EQ(ExitCodeOf([] { UpdateAllFiles(); }), 0);
  ::close(other);
  // 43 characters: from column 37, so that they end on line 2.
  EXPECT_EQ(LineText(2).substr(36, 43), "Another update is running in this directory");
  EXPECT_EQ(CellAt(37, 2).Colour, Yellow);
  // Both keys are left, so the run ended before its start-up key was read.
  EXPECT_EQ(ScriptedKeysLeft(), 2u);
  EXPECT_EQ(dir.Read("SAT/A.TLE"), OldFile);
  EXPECT_FALSE(dir.Exists("SAT/A.BAK"));
  // This name fits the pattern of a leftover and would be removed at the start of a run that had
  // the lock.
  EXPECT_TRUE(dir.Exists("SAT/A.TLE.zen-AbC123"));
  EXPECT_TRUE(CursorVisible());
}

// A leftover is a plain file named after a TLE or BAK file in either case, followed by .zen- and
// exactly six letters or digits. The kept names each break one part of that: another extension,
// five characters, a sign among the six, or something after them.
TEST_F(UpdaterTest, LeftoverTemporariesGoAtTheStartAndNothingElse) {
  dir.Write("ZENRENEW.CFG", DosLines({"", "SAT\\", "MASTER.TLE"}));
  dir.Write("SAT/MASTER.TLE", Master);
  const std::vector<std::string> leftovers = {"A.TLE.zen-AbC123", "A.BAK.zen-000000",
                                              "b.tle.zen-zzzzzz"};
  const std::vector<std::string> kept = {"NOTES.TXT.zen-AbC123", "A.TLE.zen-short",
                                         "A.TLE.zen-AbC12!", "A.TLE.zen-AbC123.old"};
  for (const auto& name : leftovers) dir.Write("SAT/" + name, "half");
  for (const auto& name : kept) dir.Write("SAT/" + name, "mine");
  // The name fits the pattern with its six characters, but a directory is not a leftover file and
  // must stay.
  fs::create_directory(dir.Path() / "SAT" / "C.TLE.zen-dir123");
  // The master is the only element file present, so nothing is offered and the start-up key is
  // enough.
  ScriptKeys("x");
  EXPECT_EQ(ExitCodeOf([] { UpdateAllFiles(); }), 0);
  for (const auto& name : leftovers) EXPECT_FALSE(dir.Exists("SAT/" + name)) << name;
  for (const auto& name : kept) EXPECT_EQ(dir.Read("SAT/" + name), "mine") << name;
  EXPECT_TRUE(fs::is_directory(dir.Path() / "SAT" / "C.TLE.zen-dir123"));
}

// Putting a new file in place by renaming would replace the link itself and could give the file
// default permissions. The rewrite must go to the file the link leads to and take over its mode.
TEST_F(UpdaterTest, LinkIsRewrittenAtItsTargetAndPermissionBitsStay) {
  dir.Write("ZENRENEW.CFG", DosLines({"", "SAT\\", "MASTER.TLE"}));
  dir.Write("SAT/MASTER.TLE", Master);
  dir.Write("STORE/REAL.TLE", OldFile);
  dir.Write("SAT/PLAIN.TLE", OldFile);
  // Two unlike modes, so that one fixed mode given to every new file could not pass both checks.
  fs::permissions(dir.Path() / "STORE" / "REAL.TLE", static_cast<fs::perms>(0640));
  fs::permissions(dir.Path() / "SAT" / "PLAIN.TLE", static_cast<fs::perms>(0604));
  fs::create_symlink("../STORE/REAL.TLE", dir.Path() / "SAT" / "LINK.TLE");
  // A second link to the same target, from inside its own directory. It must stay a link and show
  // the new contents.
  fs::create_symlink("REAL.TLE", dir.Path() / "STORE" / "OTHER.TLE");
  ScriptKeys("xYY");
  EXPECT_EQ(ExitCodeOf([] { UpdateAllFiles(); }), 0) << ScreenText();
  EXPECT_EQ(ScriptedKeysLeft(), 0u);
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "SAT" / "LINK.TLE"));
  EXPECT_EQ(fs::read_symlink(dir.Path() / "SAT" / "LINK.TLE"), "../STORE/REAL.TLE");
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "STORE" / "OTHER.TLE"));
  EXPECT_EQ(dir.Read("STORE/REAL.TLE"), NewFile);
  EXPECT_EQ(dir.Read("STORE/OTHER.TLE"), NewFile);
  // The backup lies in SAT beside the link, under the link's name, as a plain file with the old
  // bytes.
  EXPECT_FALSE(fs::is_symlink(dir.Path() / "SAT" / "LINK.BAK"));
  EXPECT_EQ(dir.Read("SAT/LINK.BAK"), OldFile);
  EXPECT_EQ(dir.Read("SAT/PLAIN.TLE"), NewFile);
  auto mode = [&](const char* name) {
    // The status is that of a link's target, and the mask leaves the permission bits without the
    // file type.
    return static_cast<int>(fs::status(dir.Path() / name).permissions() & fs::perms::mask);
  };
  EXPECT_EQ(mode("STORE/REAL.TLE"), 0640);
  EXPECT_EQ(mode("SAT/PLAIN.TLE"), 0604);
  int inStore = 0;
  for (const auto& entry : fs::directory_iterator(dir.Path() / "STORE"))
    inStore += !entry.path().empty();
  // REAL.TLE and the link OTHER.TLE, so no backup was put there either.
  EXPECT_EQ(inStore, 2);  // no temporary left beside the target
}

// Both names lead to one file, so a copy would save nothing. The file is refused like any other
// whose backup fails, and the run still ends with exit code 0.
TEST_F(UpdaterTest, BackupLinkedToTheFileItselfIsNotMade) {
  dir.Write("ZENRENEW.CFG", DosLines({"", "SAT\\", "MASTER.TLE"}));
  dir.Write("SAT/MASTER.TLE", Master);
  dir.Write("SAT/A.TLE", OldFile);
  // The copy would go over the file itself, and the rewrite read it back.
  fs::create_symlink("A.TLE", dir.Path() / "SAT" / "A.BAK");
  ScriptKeys("xY");
  EXPECT_EQ(ExitCodeOf([] { UpdateAllFiles(); }), 0);
  EXPECT_EQ(dir.Read("SAT/A.TLE"), OldFile);
  EXPECT_NE(WrittenBytes().find("Backup not made, file left unchanged"), std::string::npos);
}

// Arguments without the program's name, and the mode they should choose.
struct CommandCase {
  std::vector<std::string> Arguments;
  UpdaterCommandKind Kind;
  const char* ErrorPart;  // for errors: a part of the line
};

// The list is taken by value because the parser gets pointers into its strings. They are collected
// after the program's name is inserted, since inserting moves the strings. The closing null is not
// part of the count, as in a real main.
UpdaterCommand Parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "zenrenew");
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  return ParseUpdaterCommandLine(static_cast<int>(arguments.size()), argv.data());
}

// A value may follow its option after an equals sign or as the next argument. Yes and no are taken
// in small letters only, and an option that belongs to batch mode is refused without --batch.
TEST(UpdaterCommandLine, ChoosesTheModeAndNamesWhatIsWrong) {
  using K = UpdaterCommandKind;
  const CommandCase cases[] = {
      {{}, K::Screens, ""},
      {{"--help"}, K::Help, ""},
      {{"--version"}, K::Version, ""},
      {{"--batch", "--master", "M.TLE"}, K::Batch, ""},
      {{"--batch", "--master=M.TLE", "--replace=yes", "--delete", "no", "--dry-run"}, K::Batch, ""},
      {{"--bogus"}, K::Error, "--bogus: unknown option"},
      {{"--bogus=3"}, K::Error, "--bogus: unknown option"},
      {{"-x"}, K::Error, "-x: unknown option"},
      {{"--batch"}, K::Error, "--master FILE is needed"},
      {{"--dir", "DATA"}, K::Error, "--dir: only with --batch"},
      {{"--batch", "--master", "M", "--replace", "maybe"},
       K::Error,
       "--replace: 'maybe' is not yes or no"},
      {{"--batch", "--master", "M", "--delete", "YES"},
       K::Error,
       "--delete: 'YES' is not yes or no"},
      {{"--batch", "--master"}, K::Error, "--master: a value is needed"},
      {{"--batch", "--master", "M", "--files", "A.TLE,,B.TLE"}, K::Error, "--files: an empty name"},
      {{"--batch", "--master", "M", "extra"}, K::Error, "'extra': unexpected argument"},
  };
  for (const CommandCase& c : cases) {
    std::string shown;
    for (const auto& a : c.Arguments) shown += a + " ";
    SCOPED_TRACE(shown);
    UpdaterCommand command = Parse(c.Arguments);
    EXPECT_EQ(command.Kind, c.Kind) << command.Error;
    // An error is a single line that starts with the program's name and points to the help, so it
    // can be printed as it is.
    if (c.Kind == K::Error) {
      EXPECT_NE(command.Error.find(c.ErrorPart), std::string::npos) << command.Error;
      EXPECT_EQ(command.Error.rfind("zenrenew: ", 0), 0u);
      EXPECT_NE(command.Error.find("zenrenew --help"), std::string::npos);
      EXPECT_EQ(command.Error.find('\n'), std::string::npos);
    }
  }
  // Each option is given a value other than its default, so one that was ignored would show. The
  // file list is split at the comma and keeps the case of its names.
  UpdaterCommand full = Parse({"--batch", "--dir", "D", "--master", "M", "--replace", "yes",
                               "--delete", "yes", "--files", "A.TLE,b.tle", "--dry-run"});
  EXPECT_EQ(full.Batch.Directory, "D");
  EXPECT_EQ(full.Batch.Master, "M");
  EXPECT_TRUE(full.Batch.ReplaceOnQuestion);
  EXPECT_TRUE(full.Batch.DeleteOnQuestion);
  EXPECT_EQ(full.Batch.Files, (std::vector<std::string>{"A.TLE", "b.tle"}));
  EXPECT_TRUE(full.Batch.DryRun);
  // With nothing but the master given, the current directory is used and both questions are
  // answered No, so data is replaced or deleted on a question only when that was asked for.
  UpdaterCommand defaults = Parse({"--batch", "--master", "M"});
  EXPECT_EQ(defaults.Batch.Directory, ".");
  EXPECT_FALSE(defaults.Batch.ReplaceOnQuestion);
  EXPECT_FALSE(defaults.Batch.DeleteOnQuestion);
  EXPECT_TRUE(defaults.Batch.Files.empty());
  EXPECT_FALSE(defaults.Batch.DryRun);
}

}  // namespace

// The course of an updater run: start-up screen, ZENRENEW.CFG and the
// master file, one question per element file, the closing line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/Files.h"
#include "host/Host.h"
#include "tests/updater/UpdaterFixture.h"
#include "updater/MergeScreens.h"
#include "updater/UpdaterProgram.h"
#include "updater/UpdaterState.h"

namespace {

// The text from column 41 to the end of the row, where the start-up messages stand. substr throws
// when the trimmed row has fewer than 40 characters, so a message missing from an empty row ends
// the test with an exception, not a plain mismatch.
std::string From41(int line) { return LineTextTrimmed(line).substr(40); }

// The old state of a satellite: epoch 26340.5 and element set 100. Both are lower than in NewSat,
// so DecideFoundEntry can choose WriteUpdated and the scripted keys need no answer for such an
// entry.
Entry Sat(const std::string& number) {
  return {"SAT " + number, Line1(number, "26340.50000000", "100"), Line2(number)};
}
// The master's state of the same satellite. The name line differs on purpose: it shows whether a
// merged file took its name from the old entry or from the master.
Entry NewSat(const std::string& number) {
  return {"NEWER " + number, Line1(number, "26350.50000000", "101"), Line2(number, "100.0000")};
}
// What WriteUpdatedEntry leaves behind: the old name line followed by the master's two element
// lines.
Entry UpdatedSat(const std::string& number) {
  return {Sat(number).Name, NewSat(number).L1, NewSat(number).L2};
}

// The first line beginning "1 " is the fourth, so UseMasterBytes counts 4 - 2 = 2 header lines.
// Satellite 00001 is left out, which lets a test ask for an entry the master does not hold.
const std::string Master =
    "Header line one\r\nHeader line two\r\n" + EntryLines({NewSat("00005"), NewSat("25544")});

// Line3 is the third configuration line as written, remark included; the other two fields are the
// values expected from it.
struct ConfigCase {
  const char* Line3;
  const char* MasterFileName;
  const char* MasterFilePath;
};

TEST_F(UpdaterTest, ConfigurationNamesTheMasterFile) {
  // A value without a backslash gets the data directory put before it, and one without a colon
  // gets the drive. In the last case the value is cut at 30 characters, which leaves a name of 23
  // ending in Z; with "C:" in front the path is cut at 30 again and ends in X.
  const ConfigCase cases[] = {
      {"MASTER.TLE  the master", "MASTER.TLE", "C:\\SAT\\MASTER.TLE"},
      {"D:\\NEW\\MASTER.TLE", "MASTER.TLE", "D:\\NEW\\MASTER.TLE"},
      {"\\NEW\\MASTER.TLE", "MASTER.TLE", "C:\\NEW\\MASTER.TLE"},
      {"D:MASTER.TLE", "MASTER.TLE", "\\SAT\\D:MASTER.TLE"},  // cannot be opened
      {"MASTER.TLE\tTAB", "MASTER.TLE\tTAB",
       "C:\\SAT\\MASTER.TLE\tTAB"},  // only a blank ends a value
      {"\\A\\B\\C\\DEFGHIJKLMNOPQRSTUVWXYZ0123 cut", "DEFGHIJKLMNOPQRSTUVWXYZ",
       "C:\\A\\B\\C\\DEFGHIJKLMNOPQRSTUVWX"},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.Line3);
    UseMemoryBackend();
    // The configuration, the master and the merge state are globals, so each case has to clear
    // what the one before it left.
    ResetUpdaterState();
    dir.Write("ZENRENEW.CFG", DosLines({"C:  data drive", "\\SAT\\  data directory", c.Line3,
                                        "a fourth line is not read"}));
    // Code 0 means that start-up ended the program itself. When it finds a usable master it
    // returns to its caller, and ExitCodeOf gives -1.
    EXPECT_EQ(ExitCodeOf([] { UpdaterStartup(); }), 0);
    EXPECT_EQ(UpdaterConfig.UpdateDrive, "C:");
    EXPECT_EQ(UpdaterConfig.UpdateDirectory, "\\SAT\\");
    EXPECT_EQ(UpdaterConfig.MasterFileName, c.MasterFileName);
    EXPECT_EQ(UpdaterConfig.MasterFilePath, c.MasterFilePath);
    // No such file on this host: the message and the end.
    EXPECT_EQ(LineText(2).substr(40, 21 + UpdaterConfig.MasterFilePath.Size()).substr(0, 40),
              ("Master update file:  " + UpdaterConfig.MasterFilePath.Str()).substr(0, 40));
    EXPECT_EQ(From41(3).substr(0, 10), "not found!");
    EXPECT_EQ(CellAt(41, 2).Colour, Yellow);
    EXPECT_EQ(CellAt(41, 3).Colour, Yellow);
    EXPECT_EQ(CurrentTextColour(), LightGrey);
    EXPECT_TRUE(CursorVisible());
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 24);
  }
}

TEST_F(UpdaterTest, MissingConfigurationEndsAfterTheHelpText) {
  EXPECT_EQ(ExitCodeOf([] { UpdaterStartup(); }), 0);
  // The box is drawn in code page 437 characters. The rule of 22 and its two corners make 24
  // columns, so the right-hand side is at index 23.
  const std::string rule(22, '\xCD');
  EXPECT_EQ(LineTextTrimmed(1), "\xC9" + rule + "\xBB");
  EXPECT_EQ(LineText(2).substr(0, 24), "\xBA       Zenrenew       \xBA");
  EXPECT_EQ(From41(2), "File ZENRENEW.CFG missing!");
  EXPECT_EQ(CellAt(41, 2).Colour, Yellow);
  EXPECT_EQ(LineTextTrimmed(3), "\xCC" + rule + "\xB9");
  EXPECT_EQ(LineText(4)[0], '\xBA');
  EXPECT_EQ(LineText(4)[23], '\xBA');
  EXPECT_EQ(LineText(5)[23], '\xBA');
  EXPECT_EQ(LineTextTrimmed(6), "\xC8" + rule + "\xBC");
  EXPECT_EQ(LineTextTrimmed(7), "");
  const char* help[] = {
      "This program will allow the user to automatically update all two-line element",
      "set files (.TLE) in the default directory.  User is queried as to whether",
      "each .TLE file should be updated.  Within each file being updated, element",
      "sets with a more current epoch and element set number are automatically",
      "updated.  Otherwise, the user is queried as to whether an update should be",
      "made.",
  };
  for (int i = 0; i < 6; ++i) EXPECT_EQ(LineTextTrimmed(8 + i), help[i]);
  EXPECT_EQ(CellAt(1, 8).Colour, LightGrey);
  EXPECT_TRUE(CursorVisible());
  EXPECT_EQ(WhereY(), 24);
}

struct HeaderCase {
  const char* Name;
  std::string Master;
  int HeaderLines;
};

TEST_F(UpdaterTest, HeaderLinesAreThoseBeforeTheFirstNameLine) {
  // In the second case the line beginning "1 " is the second of the file, so the count is 2 - 2 =
  // 0 and the first name line is not taken for a header.
  const HeaderCase cases[] = {
      {"two header lines", Master, 2},
      {"a name line first", EntryLines({NewSat("00005")}), 0},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.Name);
    UseMemoryBackend();
    ResetUpdaterState();
    // The empty first line leaves the drive out, so the paths stay relative and lead into the
    // test's own directory.
    dir.Write("ZENRENEW.CFG", DosLines({"", "SAT\\", "MASTER.TLE"}));
    dir.Write("SAT/MASTER.TLE", c.Master);
    ScriptKeys("x");
    ASSERT_EQ(ExitCodeOf([] { UpdaterStartup(); }), -1) << ScreenText();
    EXPECT_EQ(MasterHeaderLines, c.HeaderLines);
    EXPECT_EQ(UpdaterConfig.MasterFilePath, "SAT\\MASTER.TLE");
    // The master stays open after start-up, as UseMasterBytes closes it only when it finds no
    // element set.
    EXPECT_EQ(MasterFile.Mode, FileMode::Reading);
    EXPECT_EQ(LineTextTrimmed(24), "<Press any key to continue>");
    EXPECT_EQ(ScriptedKeysLeft(), 0u);
    EXPECT_FALSE(CursorVisible());
  }
}

TEST_F(UpdaterTest, MasterWithoutElementSetsTouchesNoFile) {
  const std::string element = EntryLines({Sat("00005")});
  // An empty master, and one with a "2 " line but no "1 " line: in both the search for the first
  // entry has to stop at the end of the file.
  for (const std::string& master : {std::string(), std::string("only\r\ntext\r\n2 line two\r\n")}) {
    UseMemoryBackend();
    ResetUpdaterState();
    dir.Write("ZENRENEW.CFG", DosLines({"", "SAT\\", "MASTER.TLE"}));
    dir.Write("SAT/MASTER.TLE", master);
    dir.Write("SAT/A.TLE", element);
    // More keys than the run may take: all four must be left over, which shows that neither the
    // start-up prompt nor a file question was reached.
    ScriptKeys("xYYY");
    EXPECT_EQ(ExitCodeOf([] { UpdateAllFiles(); }), 0);
    // Fits on line 2 from column 41: the box below stays whole.
    EXPECT_EQ(From41(2), "Master file holds no element sets!");
    EXPECT_EQ(LineText(3)[0], '\xCC');
    EXPECT_EQ(CellAt(41, 2).Colour, Yellow);
    EXPECT_EQ(ScriptedKeysLeft(), 4u);
    EXPECT_EQ(dir.Read("SAT/A.TLE"), element);
    EXPECT_FALSE(dir.Exists("SAT/A.BAK"));
    EXPECT_TRUE(CursorVisible());
  }
}

struct SkipCase {
  const char* ConfiguredName;
  const char* NameOnDisk;
};

TEST_F(UpdaterTest, EveryFileIsAskedForAndTheMasterSkippedInEitherCase) {
  const SkipCase cases[] = {{"MASTER.TLE", "master.tle"}, {"master.tle", "MASTER.TLE"}};
  const std::string oldFile = EntryLines({Sat("00005"), Sat("25544")});
  const std::string updated = EntryLines({UpdatedSat("00005"), UpdatedSat("25544")});
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.NameOnDisk);
    // A fresh directory for each case; in a shared one the master spelled the other way and the
    // earlier A.BAK would still be there.
    TempWorkDir run;
    UseMemoryBackend();
    ResetUpdaterState();
    run.Write("ZENRENEW.CFG", DosLines({"", "SAT\\", c.ConfiguredName}));
    run.Write(std::string("SAT/") + c.NameOnDisk, Master);
    run.Write("SAT/A.TLE", oldFile);
    run.Write("SAT/B.tle", oldFile);
    run.Write("SAT/C.TLE", oldFile);
    run.Write("SAT/NOTES.TXT", "not an element file\r\n");
    // Start-up key; A yes, B no, C yes: the master is read from its start
    // for each file.
    ScriptKeys("xYnY");
    EXPECT_EQ(ExitCodeOf([] { UpdateAllFiles(); }), 0) << ScreenText();
    EXPECT_EQ(ScriptedKeysLeft(), 0u);
    EXPECT_EQ(run.Read("SAT/A.TLE"), updated);
    EXPECT_EQ(run.Read("SAT/A.BAK"), oldFile);
    EXPECT_EQ(run.Read("SAT/B.tle"), oldFile);
    EXPECT_FALSE(run.Exists("SAT/B.BAK"));
    EXPECT_EQ(run.Read("SAT/C.TLE"), updated);
    EXPECT_EQ(run.Read(std::string("SAT/") + c.NameOnDisk), Master);
    // Looked up in everything written, not on the screen, because each entry read clears the
    // screen and takes the file's question with it.
    std::string shown = WrittenBytes();
    EXPECT_NE(shown.find("Update A.TLE? Yes"), std::string::npos);
    EXPECT_NE(shown.find("Update B.tle? No"), std::string::npos);
    EXPECT_NE(shown.find("Update C.TLE? Yes"), std::string::npos);
    EXPECT_EQ(shown.find("Update " + std::string(c.NameOnDisk)), std::string::npos);
    // Three questions with one high beep each, and three tones to a beep. A question for the
    // master would make it 12.
    EXPECT_EQ(TonesOf(1500), 9);
    EXPECT_EQ(LineTextTrimmed(24), "<Processing complete>");
    EXPECT_EQ(CellAt(1, 24).Colour, LightGrey);
    EXPECT_TRUE(CursorVisible());
    EXPECT_EQ(MasterFile.Mode, FileMode::Closed);
  }
}

TEST_F(UpdaterTest, NoForAFileWaits750MillisecondsAndLeavesItUntouched) {
  dir.Write("ZENRENEW.CFG", DosLines({"", "SAT\\", "MASTER.TLE"}));
  dir.Write("SAT/MASTER.TLE", Master);
  dir.Write("SAT/A.TLE", EntryLines({Sat("00005")}));
  ScriptKeys("xN");
  EXPECT_EQ(ExitCodeOf([] { UpdateAllFiles(); }), 0);
  EXPECT_EQ(LineTextTrimmed(1), "Update A.TLE? No");
  // Three tones of 100 ms, each followed by 10 ms of silence, then the pause: 1080 ms in all. A
  // merge that had started would add the 750 ms of FileStarted.
  EXPECT_EQ(VirtualMilliseconds(), 3 * 110 + 750);  // the high beep, then the pause
  EXPECT_EQ(dir.Read("SAT/A.TLE"), EntryLines({Sat("00005")}));
  EXPECT_FALSE(dir.Exists("SAT/A.BAK"));
}

TEST_F(UpdaterTest, NoElementFilesIsReportedThenTheClosingLine) {
  dir.Write("ZENRENEW.CFG", DosLines({"", "SAT\\", "NEW\\MASTER.TLE"}));
  dir.Write("NEW/MASTER.TLE", Master);
  dir.Write("SAT/NOTES.TXT", "text\r\n");
  ScriptKeys("x");
  EXPECT_EQ(ExitCodeOf([] { UpdateAllFiles(); }), 0);
  EXPECT_EQ(From41(2), "No *.TLE files found!");
  EXPECT_EQ(CellAt(41, 2).Colour, Yellow);
  EXPECT_EQ(LineTextTrimmed(24), "<Processing complete>");
}

TEST_F(UpdaterTest, FileWhosePathDoesNotFitIsLeftUnchanged) {
  const std::string name = "A-VERY-LONG-ELEMENT-NAME.TLE";  // SAT\ + 28 > 30
  const std::string oldFile = EntryLines({Sat("00005")});
  dir.Write("ZENRENEW.CFG", DosLines({"", "SAT\\", "MASTER.TLE"}));
  dir.Write("SAT/MASTER.TLE", Master);
  dir.Write("SAT/" + name, oldFile);
  ScriptKeys("xY");
  EXPECT_EQ(ExitCodeOf([] { UpdateAllFiles(); }), 0);
  EXPECT_NE(WrittenBytes().find("Backup not made, file left unchanged"), std::string::npos);
  EXPECT_EQ(dir.Read("SAT/" + name), oldFile);
  // One refusal sounds the low beep twice, three tones each.
  EXPECT_EQ(TonesOf(500), 6);
}

TEST_F(UpdaterTest, BackupThatCannotBeMadeLeavesTheFileAndTheRunGoesOn) {
  const std::string oldFile = EntryLines({Sat("00005")});
  dir.Write("ZENRENEW.CFG", DosLines({"", "SAT\\", "MASTER.TLE"}));
  dir.Write("SAT/MASTER.TLE", Master);
  dir.Write("SAT/A.TLE", oldFile);
  dir.Write("SAT/B.TLE", oldFile);
  // A directory cannot be replaced by a copied file, so A.TLE gets no backup while B.TLE can still
  // be merged.
  std::filesystem::create_directories(dir.Path() / "SAT" / "A.BAK");  // in the backup's way
  ScriptKeys("xYY");
  EXPECT_EQ(ExitCodeOf([] { UpdateAllFiles(); }), 0) << ScreenText();
  EXPECT_EQ(ScriptedKeysLeft(), 0u);
  EXPECT_EQ(dir.Read("SAT/A.TLE"), oldFile);
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "SAT" / "A.BAK"));
  EXPECT_EQ(dir.Read("SAT/B.TLE"), EntryLines({UpdatedSat("00005")}));
  EXPECT_EQ(dir.Read("SAT/B.BAK"), oldFile);
  EXPECT_EQ(Count(WrittenBytes(), "Backup not made, file left unchanged"), 1);
  // Six low tones are the one refusal for A.TLE; B.TLE is updated without a question, so it adds
  // none.
  EXPECT_EQ(TonesOf(500), 6);
  EXPECT_NE(WrittenBytes().find("Update B.TLE? Yes"), std::string::npos);
}

// Updated runs parallel to ElementFiles: entry i tells whether file i is expected to be rewritten.
struct SharedBackupCase {
  const char* Name;
  const char* MasterName;                 // in the data directory
  std::vector<std::string> ElementFiles;  // each holds its own entries, all answered Yes
  std::vector<bool> Updated;
};

TEST_F(UpdaterTest, BackupThatWouldOverwriteAnotherFileIsNotMade) {
  // The first two cases need a file system that keeps both spellings as separate files. There
  // BackupsMade refuses the second file, as its backup has the same host path; in the third case
  // the backup is recognised as the master by its identity.
  const SharedBackupCase cases[] = {
      // On a host that tells letter case apart both would back up to A.BAK:
      // the second copy would take the first file's old entries with it.
      {"names that differ in letter case only", "MASTER.TLE", {"A.TLE", "a.tle"}, {true, false}},
      {"the same base, extensions in two cases", "MASTER.TLE", {"A.TLE", "A.tle"}, {true, false}},
      // The master itself is never written.
      {"the master kept under the backup's name", "A.BAK", {"A.TLE"}, {false}},
  };
  for (const SharedBackupCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempWorkDir run;
    UseMemoryBackend();
    ResetUpdaterState();
    run.Write("ZENRENEW.CFG", DosLines({"", "SAT\\", c.MasterName}));
    run.Write(std::string("SAT/") + c.MasterName, Master);
    std::vector<std::string> old;
    for (std::size_t i = 0; i < c.ElementFiles.size(); ++i) {
      // Told apart by name line; the first entry of each is dropped on Yes.
      Entry missing = Sat("00001"), kept = Sat("00005");
      missing.Name += " OF " + c.ElementFiles[i];
      kept.Name += " OF " + c.ElementFiles[i];
      old.push_back(EntryLines({missing, kept}));
      run.Write("SAT/" + c.ElementFiles[i], old.back());
    }
    ScriptKeys("x");
    // The first Y accepts the file, the second answers the delete question for satellite 00001. A
    // refused file is turned down before any entry is read, so it takes one key only.
    for (std::size_t i = 0; i < c.ElementFiles.size(); ++i) ScriptKeys(c.Updated[i] ? "YY" : "Y");
    EXPECT_EQ(ExitCodeOf([] { UpdateAllFiles(); }), 0) << ScreenText();
    EXPECT_EQ(ScriptedKeysLeft(), 0u);
    EXPECT_EQ(run.Read(std::string("SAT/") + c.MasterName), Master);
    for (std::size_t i = 0; i < c.ElementFiles.size(); ++i) {
      SCOPED_TRACE(c.ElementFiles[i]);
      if (c.Updated[i]) {
        EXPECT_NE(run.Read("SAT/" + c.ElementFiles[i]), old[i]);
        // With two files this also shows that the second one did not replace the first one's
        // backup.
        EXPECT_EQ(run.Read("SAT/A.BAK"), old[i]);
      } else {
        EXPECT_EQ(run.Read("SAT/" + c.ElementFiles[i]), old[i]);
      }
    }
    EXPECT_NE(WrittenBytes().find("Backup not made, file left unchanged"), std::string::npos);
  }
}

TEST_F(UpdaterTest, BeepsAreThreeTonesEach) {
  HighBeep();
  LowBeep();
  const auto& tones = RecordedTones();
  ASSERT_EQ(tones.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(tones[i].Hertz, i < 3 ? 1500 : 500);
    EXPECT_EQ(tones[i].StopMs - tones[i].StartMs, 100);
    if (i > 0) {
      // The gap is the same between the third and fourth tones, so a beep ends with its own 10 ms
      // of silence and two beeps in a row keep an even rhythm.
      EXPECT_EQ(tones[i].StartMs - tones[i - 1].StopMs, 10);
    }
  }
}

}  // namespace

// The merge of one element file with the master file: the backup, the
// decision for each entry, the walk through the master file and the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/Files.h"
#include "host/Host.h"
#include "tests/updater/UpdaterFixture.h"
#include "updater/ElementMerge.h"
#include "updater/UpdaterState.h"

namespace {

// Today is 2026 day 356: an epoch of day 340 is 16 days old.
Entry OldEntry(const std::string& number, const std::string& epoch = "26340.50000000",
               const std::string& set = "100") {
  // The name begins with SAT here and with MASTER NAME in the master's entries, so an expected
  // file shows whose name line was kept.
  return {"SAT " + number, Line1(number, epoch, set), Line2(number)};
}
Entry MasterEntry(const std::string& number, const std::string& epoch = "26350.50000000",
                  const std::string& set = "101") {
  return {"MASTER NAME " + number, Line1(number, epoch, set), Line2(number, "100.0000")};
}
// The old name line with the master's element lines.
Entry Updated(const Entry& old, const Entry& master) { return {old.Name, master.L1, master.L2}; }

// The search goes on one character past each hit, so overlapping hits would count too. The screen
// tests use it on the written bytes because a message may since have been cleared from the screen.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// What BASE.TLE should hold afterwards: its old bytes, the old name with the master's two lines,
// or nothing, since a decision case has a single entry.
enum class Outcome { Kept, Updated, Dropped };

// One entry of the element file against one master entry of the same number. The differences in
// epoch and element set number choose the branch.
struct DecisionCase {
  const char* Name;
  const char* Number;
  const char* OldEpoch;
  const char* OldSet;
  const char* MasterEpoch;
  const char* MasterSet;
  // Empty where no question is expected. A question without a scripted key ends the run with exit
  // code 1, so the check for -1 also shows that nothing was asked.
  const char* Keys;
  const char* Line8;  // the message line after the answer
  // A Replace question takes the colour of the master's age: light green at 6 days, yellow at 26
  // days, brown for a 1999 set. The writing message is light green even for a master of 16 days.
  int Colour;         // of the message
  Outcome Result;
  // The 500 Hz tones: three go with a question, none with a decision made without one.
  int LowTones;
};

// An epoch not earlier than the old one together with a higher set number is written unasked.
// Equal epoch and equal number mean no change, and deletion is offered from 31 days on: with today
// at day 356, epoch day 326 is 30 days old and is kept, day 325 is 31 days old and is asked about.
// The other combinations ask whether to replace, and so does number 99999, the limit that Merge
// passes on.
TEST_F(UpdaterTest, EachFoundEntryIsDecidedByEpochAndElementSetNumber) {
  const DecisionCase cases[] = {
      {"later epoch, higher number", "25544", "26340.50000000", "100", "26350.50000000", "101", "",
       "Writing updated element set...", LightGreen, Outcome::Updated, 0},
      {"same epoch, higher number", "25544", "26340.50000000", "100", "26340.50000000", "101", "",
       "Writing updated element set...", LightGreen, Outcome::Updated, 0},
      {"later epoch, equal number", "25544", "26340.50000000", "100", "26350.50000000", "100", "Y",
       "Replace? Yes", LightGreen, Outcome::Updated, 3},
      {"later epoch, lower number", "25544", "26340.50000000", "100", "26350.50000000", "099", "N",
       "Replace? No", LightGreen, Outcome::Kept, 3},
      {"earlier epoch, higher number: in the master's age colour", "25544", "26340.50000000", "100",
       "26330.50000000", "101", "Y", "Replace? Yes", Yellow, Outcome::Updated, 3},
      {"satellite 99999 is always asked", "99999", "26340.50000000", "100", "26350.50000000", "101",
       "N", "Replace? No", LightGreen, Outcome::Kept, 3},
      {"letter-and-digits number with newer data", "A0001", "26340.50000000", "100",
       "26350.50000000", "101", "", "Writing updated element set...", LightGreen, Outcome::Updated,
       0},
      {"no change at 30 days: kept, nothing asked", "25544", "26326.50000000", "100",
       "26326.50000000", "100", "", "No change...", Yellow, Outcome::Kept, 0},
      {"no change at 31 days, Yes drops", "25544", "26325.50000000", "100", "26325.50000000", "100",
       "Y", "No change...  Delete? Yes", Yellow, Outcome::Dropped, 3},
      {"no change at 31 days, No keeps", "25544", "26325.50000000", "100", "26325.50000000", "100",
       "n", "No change...  Delete? No", Yellow, Outcome::Kept, 3},
      {"a 1999 master set is older than a 2001 entry", "25544", "01100.50000000", "100",
       "99100.50000000", "101", "N", "Replace? No", Brown, Outcome::Kept, 3},
      {"an older master set is asked about, a blank year being 2001", "25544", " 1100.50000000",
       "100", "99100.50000000", "101", "N", "Replace? No", Brown, Outcome::Kept, 3},
      {"a master of 2001 written with a blank is newer than a 1999 entry", "25544",
       "99100.50000000", "100", " 1100.50000000", "101", "", "Writing updated element set...",
       LightGreen, Outcome::Updated, 0},
      {"a 2026 master set is newer than a 1999 entry", "25544", "99100.50000000", "100",
       "26350.50000000", "101", "", "Writing updated element set...", LightGreen, Outcome::Updated,
       0},
  };
  // One fixture serves the whole table, so screen, tones, keys and updater state start afresh for
  // each case. The data directory is not renewed and carries its backup from case to case.
  for (const DecisionCase& c : cases) {
    SCOPED_TRACE(c.Name);
    UseMemoryBackend();
    ResetUpdaterState();
    Entry old = OldEntry(c.Number, c.OldEpoch, c.OldSet);
    Entry master = MasterEntry(c.Number, c.MasterEpoch, c.MasterSet);
    std::string oldFile = EntryLines({old});
    // Read before the merge, as the merge may replace it. In the first case there is no backup yet
    // and the empty text stands for that.
    std::string backupBefore = dir.Exists("SAT/BASE.BAK") ? dir.Read("SAT/BASE.BAK") : "";
    // A return of -1 means that the merge came back normally. On failure the screen text shows
    // where it stopped.
    ASSERT_EQ(Merge(oldFile, EntryLines({master}), c.Keys), -1) << ScreenText();
    // No key left over proves that the expected question was really put and took its answer.
    EXPECT_EQ(ScriptedKeysLeft(), 0u);
    EXPECT_EQ(LineTextTrimmed(8), c.Line8);
    EXPECT_EQ(CellAt(1, 8).Colour, c.Colour);
    EXPECT_EQ(TonesOf(500), c.LowTones);
    // A dropped entry was the file's only one, so the expected file is empty but still there.
    std::string expected = c.Result == Outcome::Kept      ? oldFile
                           : c.Result == Outcome::Updated ? EntryLines({Updated(old, master)})
                                                          : "";
    EXPECT_EQ(dir.Read("SAT/BASE.TLE"), expected);
    // A file kept as it was keeps the backup it had; a changed one is backed up.
    EXPECT_EQ(dir.Exists("SAT/BASE.BAK") ? dir.Read("SAT/BASE.BAK") : "",
              c.Result == Outcome::Kept ? backupBefore : oldFile);
    // The master must be closed whichever way the decision went, since the next case opens it
    // again.
    EXPECT_EQ(MasterFile.Mode, FileMode::Closed);
  }
}

// The master epoch, day 360, lies four days after today, day 356, and gets brown like a very old
// set. It is still later than the old epoch and has a higher number, so it is written without a
// question and the script can be empty.
TEST_F(UpdaterTest, EntryScreenShowsOldAndMasterLinesInTheirColours) {
  Entry old = OldEntry("25544");                          // 16 days: yellow
  Entry master = MasterEntry("25544", "26360.50000000");  // after today: brown
  ASSERT_EQ(Merge(EntryLines({old}), EntryLines({master}), ""), -1);
  EXPECT_EQ(LineTextTrimmed(1), old.Name);
  EXPECT_EQ(CellAt(1, 1).Colour, White);
  EXPECT_EQ(LineTextTrimmed(2), old.L1);
  EXPECT_EQ(LineTextTrimmed(3), old.L2);
  EXPECT_EQ(CellAt(1, 2).Colour, Yellow);
  // Column 69 holds the checksum digit, the last character of an element line. Checking column 1
  // of the first line and column 69 of the second shows that the colour covers both lines from end
  // to end.
  EXPECT_EQ(CellAt(69, 3).Colour, Yellow);
  EXPECT_EQ(LineTextTrimmed(4), "");
  EXPECT_EQ(LineTextTrimmed(5), master.L1);
  EXPECT_EQ(LineTextTrimmed(6), master.L2);
  EXPECT_EQ(CellAt(1, 5).Colour, Brown);
  EXPECT_EQ(CellAt(69, 6).Colour, Brown);
  EXPECT_EQ(LineTextTrimmed(8), "Writing updated element set...");
  // The file's own heading before the first entry, then 750 ms for it and
  // 750 ms after the entry.
  EXPECT_EQ(WrittenBytes().rfind("\r\nUpdating SAT\\BASE.TLE...\r\n\r\n", 0), 0u);
  EXPECT_EQ(VirtualMilliseconds(), 1500);
}

// Whole files given by satellite number alone. The helpers' default epochs and set numbers make
// each found entry update unasked, so the keys answer nothing but the delete questions.
struct OrderCase {
  const char* Name;
  std::vector<std::string> Old;     // numbers of the element file, each 16 days old
  std::vector<std::string> Master;  // numbers of the master file, each newer
  const char* Keys;                 // answers to "New data not found.  Delete? "
  // The expected file in its order: true for an entry with the master's lines, false for one kept
  // as it was. A dropped entry is left out.
  std::vector<std::pair<std::string, bool>> Written;  // number, updated
  // How often the delete question appears in all the output, not on the last screen alone.
  int NotFound;
};

// An entry missing from the master must not use up the master entry read for it. With 00001, 00002
// and 00003 against a master starting at 00003, the first two are asked about and 00003 must still
// be there for the third. Where either file is out of order, entries are still found by number,
// and only those truly absent are asked about.
TEST_F(UpdaterTest, MasterFileIsWalkedInStepWithTheElementFile) {
  const OrderCase cases[] = {
      {"missing entry, Yes drops it", {"00005", "00010"}, {"00010"}, "Y", {{"00010", true}}, 1},
      {"missing entry, No keeps it",
       {"00005", "00010"},
       {"00010"},
       "N",
       {{"00005", false}, {"00010", true}},
       1},
      {"two missing, then one present: the held master entry is found for the third",
       {"00001", "00002", "00003"},
       {"00003", "00004"},
       "NN",
       {{"00001", false}, {"00002", false}, {"00003", true}},
       2},
      {"entries past the end of the master",
       {"00005", "00010", "00020"},
       {"00005"},
       "NN",
       {{"00005", true}, {"00010", false}, {"00020", false}},
       2},
      {"master entries the file lacks are never added",
       {"00010"},
       {"00005", "00010", "00015"},
       "",
       {{"00010", true}},
       0},
      {"letter-and-digits numbers sort after all numeric ones",
       {"25544", "A0001", "A0002"},
       {"25544", "99999", "A0002"},
       "N",
       {{"25544", true}, {"A0001", false}, {"A0002", true}},
       1},
      {"an element file out of order still finds every entry the master holds",
       {"00010", "00005"},
       {"00005", "00010"},
       "",
       {{"00010", true}, {"00005", true}},
       0},
      {"a master out of order: found by number, the missing one still asked",
       {"00005", "00010", "00015", "00020"},
       {"00020", "00010", "00005"},
       "N",
       {{"00005", true}, {"00010", true}, {"00015", false}, {"00020", true}},
       1},
  };
  // The same reset as in the decision table: keys, output and merge state of one case must not
  // reach the next, or the question count would be wrong.
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.Name);
    UseMemoryBackend();
    ResetUpdaterState();
    // The expected entries are built from the same helpers as the two input files, so a difference
    // in the result can come only from the merge.
    std::vector<Entry> old, master, expected;
    for (const auto& n : c.Old) old.push_back(OldEntry(n));
    for (const auto& n : c.Master) master.push_back(MasterEntry(n));
    // The old entry's position and name are used even for an updated one, so the expected file
    // follows the order of the element file and not that of the master.
    for (const auto& [n, updated] : c.Written)
      expected.push_back(updated ? Updated(OldEntry(n), MasterEntry(n)) : OldEntry(n));
    ASSERT_EQ(Merge(EntryLines(old), EntryLines(master), c.Keys), -1) << ScreenText();
    EXPECT_EQ(ScriptedKeysLeft(), 0u);
    EXPECT_EQ(dir.Read("SAT/BASE.TLE"), EntryLines(expected));
    // Counted apart from the file contents, because a question answered with No leaves the same
    // bytes as no question at all.
    EXPECT_EQ(Count(WrittenBytes(), "New data not found.  Delete? "), c.NotFound);
  }
}

TEST_F(UpdaterTest, MissingEntryIsAskedInLightRedWithALowBeep) {
  ASSERT_EQ(Merge(EntryLines({OldEntry("00005")}), EntryLines({MasterEntry("00010")}), "N"), -1);
  EXPECT_EQ(LineTextTrimmed(5), "New data not found.  Delete? No");
  EXPECT_EQ(CellAt(1, 5).Colour, LightRed);
  EXPECT_EQ(TonesOf(500), 3);
}

// A plus sign there may have been counted as zero when the checksum was made. Such a line has to
// pass as good, and it is stored with the blank that its checksum digit fits.
TEST_F(UpdaterTest, PlusSignInColumn60IsWrittenAsABlank) {
  Entry old = OldEntry("25544");
  Entry master = MasterEntry("25544");
  // The line carries the plus sign, but its last digit is computed as if column 60 were blank. A
  // count of 2 for the sign would make the checksum fail.
  master.L1 = Line1("25544", "26350.50000000", "101", '+', true);
  ASSERT_EQ(Merge(EntryLines({old}), EntryLines({master}), ""), -1);
  std::string written = master.L1;
  // Index 59 is column 60. The checksum digit is copied unchanged, and with the blank the stored
  // line adds up under the plain rule.
  written[59] = ' ';
  EXPECT_EQ(dir.Read("SAT/BASE.TLE"), EntryLines({{old.Name, written, master.L2}}));
}

TEST_F(UpdaterTest, BadMasterChecksumsKeepTheOldEntryAndWaitForEnter) {
  Entry old = OldEntry("25544");
  Entry badLine1 = MasterEntry("25544");
  badLine1.L1 = BadChecksum(badLine1.L1);
  Entry badLine2 = MasterEntry("25544");
  badLine2.L2 = BadChecksum(badLine2.L2);
  for (const Entry& master : {badLine1, badLine2}) {
    UseMemoryBackend();
    ResetUpdaterState();
    // Y, N and an arrow key do not go on; Enter does.
    std::string keys = std::string("YN\0H", 4) + "\r";
    ASSERT_EQ(Merge(EntryLines({old}), EntryLines({master}), keys), -1);
    // All five scripted characters were read: Y, N, the two of the arrow key, which are a zero and
    // H, and Enter. The length 4 given to the string keeps the zero from ending it early.
    EXPECT_EQ(ScriptedKeysLeft(), 0u);
    EXPECT_EQ(LineTextTrimmed(8), "Checksum(s) bad!");
    EXPECT_EQ(CellAt(1, 8).Colour, LightRed);
    // Six low tones, twice the three of a question, mark a message about something that went
    // wrong.
    EXPECT_EQ(TonesOf(500), 6);
    EXPECT_EQ(dir.Read("SAT/BASE.TLE"), EntryLines({old}));
  }
  // Without an Enter the run cannot go on.
  UseMemoryBackend();
  ResetUpdaterState();
  // Y does not count as Enter, so the wait runs out of keys and the program ends with exit code 1
  // instead of coming back.
  EXPECT_EQ(Merge(EntryLines({old}), EntryLines({badLine2}), "Y"), 1);
}

// An empty file passes as element-set form with no entries. The master's 25544 is not added to it,
// and the empty script would end the run if anything were asked.
TEST_F(UpdaterTest, EmptyElementFileStaysEmptyWithoutAQuestion) {
  ScriptKeys("");
  ASSERT_EQ(Merge("", EntryLines({MasterEntry("25544")}), ""), -1);
  EXPECT_EQ(dir.Read("SAT/BASE.TLE"), "");
  EXPECT_FALSE(dir.Exists("SAT/BASE.BAK"));  // nothing changed, so nothing to back up
  EXPECT_EQ(LineTextTrimmed(2), "Updating SAT\\BASE.TLE...");
}

TEST_F(UpdaterTest, LongLinesAreWrittenBackCutAndTheBackupKeepsThemWhole) {
  Entry old = OldEntry("25544");
  old.Name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";  // 30 characters
  std::string oldFile = old.Name + "\r\n" + old.L1 + " extra\r\n" + old.L2 + "\r\n";
  // The master has the same epoch and set number, and at 16 days no deletion is offered. The
  // decision is thus no change, yet the file is rewritten, because the cut lines differ from the
  // bytes read.
  ASSERT_EQ(Merge(oldFile, EntryLines({MasterEntry("25544", "26340.50000000", "100")}), ""), -1);
  EXPECT_EQ(dir.Read("SAT/BASE.TLE"), EntryLines({{old.Name.substr(0, 25), old.L1, old.L2}}));
  EXPECT_EQ(dir.Read("SAT/BASE.BAK"), oldFile);
}

// Both master entries equal the old ones in epoch and number, so the contents stay and the line
// ends are all that changes. That difference is enough for a rewrite and a backup.
TEST_F(UpdaterTest, BackupIsByteForByteAndTheRewriteUsesDosLineEnds) {
  Entry a = OldEntry("00005"), b = OldEntry("00010");
  // Line feeds alone, a carriage return alone, a trailing blank line and a
  // Ctrl-Z with only padding after it.
  std::string oldFile = a.Name + "\n" + a.L1 + "\n" + a.L2 + "\n" + b.Name + "\r" + b.L1 + "\n" +
                        b.L2 + "\n   \n\x1A\r\n";
  ASSERT_EQ(Merge(oldFile,
                  EntryLines({MasterEntry("00005", "26340.50000000", "100"),
                              MasterEntry("00010", "26340.50000000", "100")}),
                  ""),
            -1);
  EXPECT_EQ(ScriptedKeysLeft(), 0u);  // the blank line after the last entry is no entry
  EXPECT_EQ(dir.Read("SAT/BASE.BAK"), oldFile);
  // Each line now ends in CR LF, and the trailing blank line and the Ctrl-Z are gone.
  EXPECT_EQ(dir.Read("SAT/BASE.TLE"), EntryLines({a, b}));
}

struct FormCase {
  const char* Name;
  std::string File;
};

// The file is refused as a whole before any entry is handled. A merge working in groups of three
// lines would otherwise read wrong lines as names and lose data on writing back.
TEST_F(UpdaterTest, FileNotInElementSetFormIsLeftUnchangedWithoutABackup) {
  Entry a = OldEntry("00005"), b = OldEntry("00010");
  const FormCase cases[] = {
      {"blank lines before the first entry", "\r\n\r\n\r\n" + EntryLines({a})},
      {"one blank line between entries", EntryLines({a}) + "\r\n" + EntryLines({b})},
      {"a header line", "Element sets of today\r\n" + EntryLines({a, b})},
      {"element sets without name lines",
       a.L1 + "\r\n" + a.L2 + "\r\n" + b.L1 + "\r\n" + b.L2 + "\r\n"},
      {"the last entry cut short", EntryLines({a}) + b.Name + "\r\n" + b.L1 + "\r\n"},
      {"lines 1 and 2 swapped", a.Name + "\r\n" + a.L2 + "\r\n" + a.L1 + "\r\n"},
      // Two DOS files joined: everything after the Ctrl-Z would be dropped.
      {"data after a Ctrl-Z", EntryLines({a}) + "\x1A" + EntryLines({b})},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.Name);
    UseMemoryBackend();
    ResetUpdaterState();
    // No case may find a backup from elsewhere, since the check below is that none exists.
    // Removing a file that is not there is no error.
    std::filesystem::remove(dir.Path() / "SAT" / "BASE.BAK");
    EXPECT_FALSE(InElementSetForm(c.File));
    // The master has newer data for both entries and four Yes answers are ready, so any entry that
    // was handled after all would change the file or use up a key.
    ASSERT_EQ(Merge(c.File, EntryLines({MasterEntry("00005"), MasterEntry("00010")}), "YYYY"), -1);
    EXPECT_EQ(ScriptedKeysLeft(), 4u);  // nothing asked
    EXPECT_EQ(LineTextTrimmed(4), "File not in element-set form, left unchanged");
    EXPECT_EQ(CellAt(1, 4).Colour, LightRed);
    EXPECT_EQ(TonesOf(500), 6);
    // Compared with the bytes as written, so not even the line ends may have been changed.
    EXPECT_EQ(dir.Read("SAT/BASE.TLE"), c.File);
    EXPECT_FALSE(dir.Exists("SAT/BASE.BAK"));
    EXPECT_EQ(MasterFile.Mode, FileMode::Closed);
  }
}

// The sample lines are far shorter than 69 columns and have no checksums. The form therefore
// depends on how lines follow each other and how they begin, not on their length or digits.
TEST(ElementSetForm, CleanRunsOfEntriesPassWhateverTheirLineEnds) {
  const std::string a = "SAT A\r\n1 00005U\r\n2 00005\r\n";
  const std::string cases[] = {
      "",
      "   \r\n\r\n",  // padding only
      a,
      a + a + "\r\n  \r\n",           // blank padding after the last entry
      "SAT A\n1 00005U\n2 00005",     // line feeds, no end after the last line
      "SAT A\r1 00005U\r2 00005\r",   // carriage returns alone
      a + "\x1A",                     // a closing Ctrl-Z
      a + "\x1A\r\n\x1A",             // and padding after it
      "\r\n1 00005U\r\n2 00005\r\n",  // an empty name line is a name line
  };
  // The file text is printed on failure because these cases have no names.
  for (const std::string& file : cases) EXPECT_TRUE(InElementSetForm(file)) << file;
}

// One good pair anywhere before a Ctrl-Z is enough, whatever else surrounds it. The two reasons
// tell a text without any pair from one whose pairs all fail their checksums.
TEST(FetchedMaster, HoldsElementSetsOnlyWithAPairOfLinesOfGoodChecksums) {
  // Lines of the updater fixtures' master (00005, checksums good).
  const std::string one = "1 00005U 98067A   20110.50000000  .00002182  00000-0  11606-4 0  1010";
  const std::string two = "2 00005  51.6416 247.4627 0006703 130.5360 100.0000 15.72125391 56352";
  std::string badTwo = two;
  // The right digit is 2, so 3 spoils the checksum and leaves the satellite number and the form of
  // the line as they were.
  badTwo.back() = '3';
  struct Case {
    std::string Body;
    bool Holds;
    const char* Reason;
  } cases[] = {
      {"MASTER\r\n" + one + "\r\n" + two + "\r\n", true, ""},
      {"header\nmore\nMASTER\n" + one + "\n" + two, true, ""},  // LF, no end
      {"A\r\n" + one + "\r\n" + badTwo + "\r\nB\r\n" + one + "\r\n" + two, true, ""},
      {"", false, "not element sets"},
      {"<!DOCTYPE html>\n<html><body>Please sign in.</body></html>\n", false, "not element sets"},
      {"A\r\n" + one + "\r\n", false, "not element sets"},                      // no line 2
      {"A\r\n" + one + "\r\nB\r\n" + two + "\r\n", false, "not element sets"},  // not a pair
      {"A\r\n" + one + "\r\n2 00006" + two.substr(7) + "\r\n", false, "not element sets"},
      {"A\r\n" + one + "\r\n" + badTwo + "\r\n", false, "no element set with good checksums"},
      {"A\r\n\x1A" + one + "\r\n" + two + "\r\n", false, "not element sets"},  // after Ctrl-Z
  };
  for (const Case& c : cases) {
    // Made anew for each body, so an accepted one must leave it empty and cannot show the text of
    // the case before.
    std::string reason;
    EXPECT_EQ(MasterHoldsElementSets(c.Body, reason), c.Holds) << c.Body;
    EXPECT_EQ(reason, c.Reason) << c.Body;
  }
}

// The extension must be looked for in the file name alone. Taking the first point of the whole
// path would turn SAT.V2\BASE.TLE into SAT and put the backup outside the directory.
TEST_F(UpdaterTest, DataDirectoryWithAPointGetsTheBackupBesideTheFile) {
  std::string oldFile = EntryLines({OldEntry("25544")});
  dir.Write("SAT.V2/BASE.TLE", oldFile);
  dir.Write("SAT.V2/MASTER.TLE", EntryLines({MasterEntry("25544")}));
  UpdaterConfig.MasterFilePath = "SAT.V2\\MASTER.TLE";
  ASSERT_TRUE(UseMasterBytes(dir.Read("SAT.V2/MASTER.TLE"), UpdaterConfig.MasterFilePath));
  // Called directly, since Merge works in SAT. The master's set is newer with a higher number, so
  // no key is needed.
  UpdateElementFile("SAT.V2\\BASE.TLE", "99999");
  EXPECT_EQ(dir.Read("SAT.V2/BASE.BAK"), oldFile);
  EXPECT_FALSE(dir.Exists("SAT.BAK"));
  EXPECT_FALSE(dir.Exists("SAT.V2.BAK"));
  EXPECT_EQ(ElementFileBase("C:\\SAT.V2\\BASE.TLE"), "C:\\SAT.V2\\BASE");
  // With two points in the file name, only the part from the last one on is removed.
  EXPECT_EQ(ElementFileBase("C:\\SAT.V2\\A.B.TLE"), "C:\\SAT.V2\\A.B");
}

// Without a backup the merged data must not replace the old file. The merge still returns
// normally, so a run over several files could go on to the next.
TEST_F(UpdaterTest, BackupThatCannotBeMadeLeavesTheFileUntouched) {
  std::string oldFile = EntryLines({OldEntry("25544")});
  std::filesystem::create_directories(dir.Path() / "SAT" / "BASE.BAK");  // in the backup's way
  ASSERT_EQ(Merge(oldFile, EntryLines({MasterEntry("25544")}), ""), -1);
  EXPECT_EQ(LineTextTrimmed(1), "");
  EXPECT_EQ(LineTextTrimmed(2), "Updating SAT\\BASE.TLE...");
  EXPECT_EQ(LineTextTrimmed(4), "Backup not made, file left unchanged");
  EXPECT_EQ(CellAt(1, 4).Colour, LightRed);
  EXPECT_EQ(TonesOf(500), 6);
  EXPECT_EQ(dir.Read("SAT/BASE.TLE"), oldFile);
  EXPECT_EQ(MasterFile.Mode, FileMode::Closed);
  // Nothing but the file, the master and the obstacle.
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.Path() / "SAT"))
    entries += !e.path().empty();
  // BASE.TLE, MASTER.TLE and the directory BASE.BAK. A temporary file left by the rewrite would be
  // a fourth.
  EXPECT_EQ(entries, 3);
}

// Entry 00005 has already been merged when the question about 00010 finds no key. That half-made
// result must not reach the file, and the backup of an earlier change must not be replaced.
TEST_F(UpdaterTest, RunCutOffAtAQuestionLeavesTheFileAsItWasAndTheBackupWhole) {
  std::string oldFile = EntryLines({OldEntry("00005"), OldEntry("00010")});
  // The first entry is updated, the second asked: the script ends there.
  dir.Write("SAT/BASE.BAK", "the backup of the last change\r\n");
  EXPECT_EQ(Merge(oldFile, EntryLines({MasterEntry("00005")}), ""), 1);
  EXPECT_EQ(dir.Read("SAT/BASE.TLE"), oldFile);
  // The backup is made only when the new file takes the old one's place.
  EXPECT_EQ(dir.Read("SAT/BASE.BAK"), "the backup of the last change\r\n");
}

// A number that starts with a letter counts below 99999 although letters sort after digits in
// plain text. In 9999A the letter comes last, so it gets no such treatment and is not below the
// limit.
TEST(AutoUpdateLimit, LetterNumbersCountBelowTheLimitAndOnly99999IsHeldBack) {
  EXPECT_TRUE(SortsBelowAutoUpdateLimit("25544", "99999"));
  EXPECT_TRUE(SortsBelowAutoUpdateLimit("99998", "99999"));
  EXPECT_FALSE(SortsBelowAutoUpdateLimit("99999", "99999"));
  EXPECT_TRUE(SortsBelowAutoUpdateLimit("A0000", "99999"));
  EXPECT_TRUE(SortsBelowAutoUpdateLimit("Z9999", "99999"));
  EXPECT_FALSE(SortsBelowAutoUpdateLimit("9999A", "99999"));
  // Two-digit years from 57 on belong to the 1900s and those up to 56 to the 2000s. So the end of
  // 1999 comes before the start of 2000, and in the next check 2056 comes after 1957.
  EXPECT_LT(CompareEpochs("99365.90000000", "00001.10000000"), 0);
  EXPECT_GT(CompareEpochs("56001.00000000", "57001.00000000"), 0);
  EXPECT_EQ(CompareEpochs("26100.50000000", "26100.50000000"), 0);
  EXPECT_LT(CompareEpochs("26100.40000000", "26100.50000000"), 0);
  // Blanks read as zeros, as the orbit model reads them: " 1" is 2001.
  EXPECT_EQ(CompareEpochs(" 1100.50000000", "01100.50000000"), 0);
  EXPECT_GT(CompareEpochs(" 1100.50000000", "99100.50000000"), 0);
  EXPECT_LT(CompareEpochs("99100.50000000", " 1100.50000000"), 0);
  // Blanks inside the day count as zeros too: two blanks and a 7 are day 007.
  EXPECT_EQ(CompareEpochs("26  7.50000000", "26007.50000000"), 0);
}

}  // namespace

// The start-up screen, ZENPLAN.CFG and SCHEDULE.OUT, and the closing step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "host/Files.h"
#include "host/Host.h"
#include "scheduler/ScheduleState.h"
#include "scheduler/Startup.h"
#include "tests/TestSupport.h"

namespace {

// Double-line box characters of code page 437. With its corners the box is 20 columns wide, the
// width the tests cut from a line to compare it.
const std::string BoxTop = "\xC9" + std::string(18, '\xCD') + "\xBB";
const std::string BoxRule = "\xCC" + std::string(18, '\xCD') + "\xB9";
const std::string BoxBottom = "\xC8" + std::string(18, '\xCD') + "\xBC";

// Seven lines, so no visible-pass letter and no model name. The third line is Y, so a start that
// reads this text to the end also opens the report file.
const std::string FullConfig = DosLines({
    "-2      clock offset in hours",
    "Y       list element sets",
    "Y       report to SCHEDULE.OUT",
    "C:      data drive",
    "\\SAT\\  data directory",
    "HOME.OBS",
    "BASE.TLE",
});

class StartupTest : public MemoryScreenTest {
 protected:
  void TearDown() override { ResetScheduleState(); }  // closes files while the directory exists

  // Reads the configuration from a file holding exactly these bytes.
  void ReadConfigFrom(const std::string& bytes) {
    // A second call within a test replaces the file, so a loop can try many configurations in one
    // directory.
    dir.Write("ZENPLAN.CFG", bytes);
    TextFile file;
    // A failed ASSERT leaves this helper but not the test that called it; the test's own checks
    // still run, on the old Config.
    ASSERT_TRUE(TryOpenText(file, "ZENPLAN.CFG"));
    // Besides filling Config, this opens ReportFile when the third line is a Y. The caller must
    // then close it, or leave that to TearDown.
    ReadScheduleConfig(file);
    CloseText(file);
  }

  // The tests open files by bare name, so this must be the working directory while they run. As a
  // member it outlives TearDown, which closes the files in it.
  TempWorkDir dir;
};

// The expected values stand in the order of the seven configuration lines. The cases are filled by
// position, so a field added or moved here shifts the values of every case.
struct ConfigCase {
  const char* Name;
  std::vector<std::string> Lines;  // each ended with CR LF
  std::int16_t ClockOffsetHours;
  bool ListElementSets;
  bool ReportToFile;
  std::string DataDrive;
  std::string DataDirectory;
  std::string ObserverFileName;
  std::string ElementFileName;
};

// An empty list gives an empty file, while a list with one empty string gives a file with one
// blank line. The cases rely on that difference between a missing line and an empty one.
std::string JoinDos(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& line : lines) all += line + "\r\n";
  return all;
}

TEST_F(StartupTest, ConfigurationLinesFollowTheirRules) {
  const std::string longValue = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";  // 36, no blank
  // A text value ends at its first blank or at the width of its field, 3 for the drive and 30 for
  // the others, whichever comes first: "C: x" gives "C:" and "ABCD" gives "ABC". A leading blank
  // therefore empties a text value and clears a flag, but is skipped before the number in the
  // first line.
  const ConfigCase cases[] = {
      {"plain values",
       {"5", "Y", "N", "C:", "\\SAT\\", "HOME.OBS", "BASE.TLE"},
       5,
       true,
       false,
       "C:",
       "\\SAT\\",
       "HOME.OBS",
       "BASE.TLE"},
      {"comments after every value",
       {"-3  hours ahead", "y  list sets", "n  no file", "D:  drive", "\\DATA\\SAT\\  where",
        "HOME.OBS   sites", "BASE.TLE   sets"},
       -3,
       true,
       false,
       "D:",
       "\\DATA\\SAT\\",
       "HOME.OBS",
       "BASE.TLE"},
      {"lower-case y sets a flag", {"0", "y", "y", "", "", "", ""}, 0, true, true, "", "", "", ""},
      {"a blank before the Y clears the flag; only the first character counts",
       {"0", " Y", "Yes but", "", "", "", ""},
       0,
       false,
       true,
       "",
       "",
       "",
       ""},
      {"leading blanks before the number",
       {"   12 offset", "N", "N", "", "", "", ""},
       12,
       false,
       false,
       "",
       "",
       "",
       ""},
      {"a value beginning with a blank is empty",
       {"0", "N", "N", " (none)", " (current directory)", " HOME.OBS", " BASE.TLE"},
       0,
       false,
       false,
       "",
       "",
       "",
       ""},
      {"a four-character drive keeps three",
       {"0", "N", "N", "ABCD", "", "", ""},
       0,
       false,
       false,
       "ABC",
       "",
       "",
       ""},
      {"drive cut before a blank inside its three characters",
       {"0", "N", "N", "C: x", "", "", ""},
       0,
       false,
       false,
       "C:",
       "",
       "",
       ""},
      {"a line longer than its field keeps its first thirty",
       {"0", "N", "N", "", longValue, longValue + " comment", "SHORT.TLE"},
       0,
       false,
       false,
       "",
       longValue.substr(0, 30),
       longValue.substr(0, 30),
       "SHORT.TLE"},
      {"the blank cut applies within the first thirty only",
       {"0", "N", "N", "", "", "NAME.OBS and a comment beyond thirty",
        "A23456789012345678901234567890 X"},
       0,
       false,
       false,
       "",
       "",
       "NAME.OBS",
       "A23456789012345678901234567890"},
      {"only the blank ends a value, not a tab",
       {"0", "N", "N", "C:\t", "\\SAT\\\tnote", "", ""},
       0,
       false,
       false,
       "C:\t",
       "\\SAT\\\tnote",
       "",
       ""},
      {"a short file leaves the rest empty", {"7", "Y"}, 7, true, false, "", "", "", ""},
      {"five lines", {"1", "N", "N", "E:", "\\X\\"}, 1, false, false, "E:", "\\X\\", "", ""},
      {"empty file", {}, 0, false, false, "", "", "", ""},
      {"the largest offsets", {"9999"}, 9999, false, false, "", "", "", ""},
      {"the largest offsets", {"-9999"}, -9999, false, false, "", "", "", ""},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Values of an earlier configuration must not survive into this one.
    Config.ClockOffsetHours = 99;
    // Both flags start as true so that an N, or a line that isn't there, has to clear them.
    Config.ListElementSets = Config.ReportToFile = true;
    Config.DataDrive = "Q:";
    Config.DataDirectory = Config.ObserverFileName = Config.ElementFileName = "OLD";
    ReadConfigFrom(JoinDos(c.Lines));
    EXPECT_EQ(Config.ClockOffsetHours, c.ClockOffsetHours);
    EXPECT_EQ(Config.ListElementSets, c.ListElementSets);
    EXPECT_EQ(Config.ReportToFile, c.ReportToFile);
    EXPECT_EQ(Config.DataDrive.Str(), c.DataDrive);
    EXPECT_EQ(Config.DataDirectory.Str(), c.DataDirectory);
    EXPECT_EQ(Config.ObserverFileName.Str(), c.ObserverFileName);
    EXPECT_EQ(Config.ElementFileName.Str(), c.ElementFileName);
    // Reading the third line is what opens the report, so the file's mode must agree with the
    // flag.
    EXPECT_EQ(ReportFile.Mode, c.ReportToFile ? FileMode::Writing : FileMode::Closed);
    // Closes the report before the next case reads a configuration that may open it again.
    CloseText(ReportFile);
  }
}

TEST_F(StartupTest, EighthLineMarksOrKeepsVisiblePasses) {
  // The third line is N, so no report file is opened and the loop has nothing to close.
  const std::vector<std::string> seven = {"0", "N", "N", "", "", "HOME.OBS", "BASE.TLE"};
  struct Case {
    const char* Name;
    std::vector<std::string> Extra;  // lines after the seventh
    bool MarkVisible, VisibleOnly;
  } cases[] = {
      {"seven lines, as every file written before", {}, false, false},
      {"an empty eighth line", {""}, false, false},
      {"Y marks", {"Y          visible passes"}, true, false},
      {"y marks", {"y"}, true, false},
      {"V keeps only them", {"V   visible only"}, false, true},
      {"v keeps only them", {"v"}, false, true},
      {"N or any other letter: neither", {"N  visible passes"}, false, false},
      {"a blank before the letter: neither", {" Y"}, false, false},
      {"a ninth line after it is not read as the eighth", {"", "V"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both start as true, so a file of seven lines passes only if reading it resets them.
    Config.MarkVisible = Config.VisibleOnly = true;
    std::vector<std::string> lines = seven;
    lines.insert(lines.end(), c.Extra.begin(), c.Extra.end());
    ReadConfigFrom(JoinDos(lines));
    EXPECT_EQ(Config.MarkVisible, c.MarkVisible);
    EXPECT_EQ(Config.VisibleOnly, c.VisibleOnly);
    EXPECT_EQ(Config.ElementFileName, "BASE.TLE");
  }
  // A last line without its line end counts as well.
  ReadConfigFrom(JoinDos(seven) + "Y");
  // The case before this left MarkVisible false, so the true value can only come from the Y
  // without a line end.
  EXPECT_TRUE(Config.MarkVisible);
}

TEST_F(StartupTest, LineEndsOfOtherSystemsAndCtrlZ) {
  // Five of the lines are the same kind of values with bare LF ends. The literal is split after
  // \x1A because the B and A of BASE are hex digits and would be read as part of the escape.
  ReadConfigFrom(
      "4\nY\nY\nC:\n\\SAT\\\nHOME.OBS\n\x1A"
      "BASE.TLE\r\n");
  EXPECT_EQ(Config.ClockOffsetHours, 4);
  EXPECT_TRUE(Config.ReportToFile);
  // The sixth line ends just before the Ctrl-Z, so it must still be read whole.
  EXPECT_EQ(Config.ObserverFileName.Str(), "HOME.OBS");
  EXPECT_EQ(Config.ElementFileName.Str(), "") << "Ctrl-Z ends the file";
}

TEST_F(StartupTest, NinthLineChoosesTheModelAndShorterFilesKeepSgp) {
  const std::vector<std::string> seven = {"2", "Y", "N", "C:", "\\SAT\\", "HOME.OBS", "BASE.TLE"};
  struct {
    const char* Name;
    // Two lines are needed to reach the model: the first is the eighth line of the file, the
    // second the ninth.
    std::vector<std::string> More;  // lines after the seventh
    OrbitModel Model;
  } const cases[] = {
      {"seven lines", {}, OrbitModel::Sgp},
      {"eight lines", {"Y"}, OrbitModel::Sgp},
      {"a blank eighth line and SGP4", {"", "SGP4"}, OrbitModel::Sgp4},
      {"SGP4 with a comment, any letter case", {"V", "sgp4   model"}, OrbitModel::Sgp4},
      {"SGP", {"", "SGP"}, OrbitModel::Sgp},
      {"a blank ninth line", {"", ""}, OrbitModel::Sgp},
      {"a value beginning with a blank is empty", {"", " SGP4"}, OrbitModel::Sgp},
      {"not a model's name", {"", "SGP44"}, OrbitModel::Sgp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Starts from the model that is not expected, so the default has to be written by the read and
    // can't be left over.
    Config.Model =
        c.Model == OrbitModel::Sgp ? OrbitModel::Sgp4 : OrbitModel::Sgp;  // no stale value
    std::vector<std::string> lines = seven;
    lines.insert(lines.end(), c.More.begin(), c.More.end());
    ReadConfigFrom(JoinDos(lines));
    EXPECT_EQ(Config.Model, c.Model);
    // The first seven lines read as ever.
    EXPECT_EQ(Config.ClockOffsetHours, 2);
    EXPECT_TRUE(Config.ListElementSets);
    EXPECT_EQ(Config.ObserverFileName.Str(), "HOME.OBS");
    EXPECT_EQ(Config.ElementFileName.Str(), "BASE.TLE");
  }
}

// The old schedule stays whole while the new one is written; it is replaced
// only when the new one is closed, and kept when the run ends before that.
TEST_F(StartupTest, ReportFileReplacesTheOldOneOnlyWhenComplete) {
  // The N case runs first and must leave the old file alone; the Y case then replaces it, and its
  // "new" line is the old schedule of the early-end check below.
  struct {
    const char* Flag;
    bool Replaced;
  } const cases[] = {{"N", false}, {"Y", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Flag);
    dir.Write("SCHEDULE.OUT", "an old schedule\r\n");
    ReadConfigFrom(JoinDos({"0", "N", c.Flag, "", "", "", ""}));
    EXPECT_EQ(dir.Read("SCHEDULE.OUT"), "an old schedule\r\n");
    // With N the report was not opened, so there is no file to write to.
    if (c.Replaced) WriteFileLine(ReportFile, "new");
    // The line just written must not show here yet: the text gathers in a temporary file until
    // CloseText puts it in place.
    EXPECT_EQ(dir.Read("SCHEDULE.OUT"), "an old schedule\r\n");
    CloseText(ReportFile);
    EXPECT_EQ(dir.Read("SCHEDULE.OUT"), c.Replaced ? "new\r\n" : "an old schedule\r\n");
  }
  // An early end removes the unfinished schedule and keeps the old one.
  ReadConfigFrom(JoinDos({"0", "N", "Y", "", "", "", ""}));
  // This report is left open on purpose. CloseText would complete it and put "half" in place of
  // the old schedule.
  WriteFileLine(ReportFile, "half");
  RemoveUnfinishedTemporaries();
  EXPECT_EQ(dir.Read("SCHEDULE.OUT"), "new\r\n");
  // Counts the directory's entries, so a temporary file left behind under whatever name would make
  // it 3.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2)
      << "only ZENPLAN.CFG and SCHEDULE.OUT";
  ::close(ReportFile.Descriptor);
  // The descriptor was closed directly, without the replacing step of CloseText. Emptying the
  // record keeps TearDown from closing the same descriptor a second time.
  ReportFile = TextFile{};
}

TEST_F(StartupTest, ReportFileOfAnyLetterCaseIsTheOneReplaced) {
  dir.Write("schedule.out", "old");
  // Three lines are enough, as the Y that opens the report is on the third.
  ReadConfigFrom(JoinDos({"0", "N", "Y"}));
  CloseText(ReportFile);
  // Nothing was written before the close, so the replaced file is empty and "old" is gone. The new
  // file takes the name found in the directory, not the capitals the program asks for.
  EXPECT_EQ(dir.Read("schedule.out"), "");
  EXPECT_FALSE(dir.Exists("SCHEDULE.OUT"));
}

TEST_F(StartupTest, FirstLineNotAWholeNumberIsRunTimeError106) {
  // Offsets beyond 9999 hours either way would put the window years away.
  const char* badLines[] = {"abc",   "five hours", "+",      "1.5",  "4x",
                            "99999", "10000",      "-10000", "32767"};
  for (const char* bad : badLines) {
    SCOPED_TRACE(bad);
    dir.Write("SCHEDULE.OUT", "kept");
    // The third line is Y, so a read that went on past the bad first line would open the report.
    dir.Write("ZENPLAN.CFG", JoinDos({bad, "Y", "Y", "", "", "", ""}));
    ScriptKey(' ');
    EXPECT_EQ(ExitCodeOf([] { StartProgram(); }), 106);
    EXPECT_NE(LastRunTimeError().find("106"), std::string::npos) << LastRunTimeError();
    EXPECT_NE(LastRunTimeError().find("ZENPLAN.CFG"), std::string::npos) << LastRunTimeError();
    // The error comes before line 3 asks for the report file.
    EXPECT_EQ(dir.Read("SCHEDULE.OUT"), "kept");
    // Puts the shared state back before the next value, as TearDown runs just once, after the
    // whole loop.
    ResetScheduleState();
  }
}

TEST_F(StartupTest, BoxAndHelpTextStandUntilAKeyIsPressed) {
  // A complete configuration is in place, so the key wait is the one thing that can stop this run.
  dir.Write("ZENPLAN.CFG", FullConfig);
  // No key scripted: the run stops at the key wait with the screen as it is.
  EXPECT_EQ(ExitCodeOf([] { StartProgram(); }), 1);
  const std::vector<std::string> expected = {
      BoxTop,
      "\xBA     Zenplan      \xBA",
      BoxRule,
      "\xBA   Version 1.0    \xBA",
      "\xBA  December 2026   \xBA",
      BoxBottom,
      "",
      "This program is designed to provide a pass schedule, ordered by satellite",
      "rise times, of a group of satellites specified by the user.  The user",
      "indicates which observation site(s) is(are) to be used, by specifying an",
      ".OBS file, and then chooses a two-line element file (.TLE).  The user may",
      "specify any subset of satellites from the chosen .TLE file.",
      "",
      "NOTE:  Predicts are based on NORAD SGP orbital model.",
  };
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(LineTextTrimmed(static_cast<int>(i) + 1), expected[i]) << "line " << i + 1;
  EXPECT_EQ(LineTextTrimmed(24), "<Press any key to continue>");
  // The prompt is 27 characters long and starts in column 1, so the cursor waits in column 28.
  EXPECT_EQ(WhereX(), 28);
  EXPECT_EQ(WhereY(), 24);
  EXPECT_FALSE(CursorVisible());
  EXPECT_EQ(CellAt(1, 1).Colour, LightGrey);
  EXPECT_EQ(CellAt(1, 1).Background, Black);
}

// The help text names the model the configuration will choose: SGP for
// seven or eight lines, a blank ninth line or no configuration at all.
TEST_F(StartupTest, HelpTextNamesTheModelOfTheRun) {
  const std::vector<std::string> seven = {"0", "Y", "Y", "", "", "SITES.OBS", "LOW.TLE"};
  struct Case {
    const char* Name;
    std::vector<std::string> Lines;
    // False stands for no file at all, which is not the same as a file with no lines.
    bool Written;
    const char* Note;
  };
  // Works on a copy, so the seven lines stay the same for the cases built after it.
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> lines = seven;
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
  };
  const std::vector<Case> cases = {
      {"seven lines", seven, true, "NOTE:  Predicts are based on NORAD SGP orbital model."},
      {"eight lines", with({"Y"}), true, "NOTE:  Predicts are based on NORAD SGP orbital model."},
      {"blank ninth", with({"Y", ""}), true,
       "NOTE:  Predicts are based on NORAD SGP orbital model."},
      {"ninth SGP", with({"N", "SGP  old"}), true,
       "NOTE:  Predicts are based on NORAD SGP orbital model."},
      {"ninth SGP4", with({"N", "SGP4       Orbit model"}), true,
       "NOTE:  Predicts are based on NORAD SGP4/SDP4 orbital model."},
      {"ninth sgp4", with({"", "sgp4"}), true,
       "NOTE:  Predicts are based on NORAD SGP4/SDP4 orbital model."},
      {"no configuration", {}, false, "NOTE:  Predicts are based on NORAD SGP orbital model."},
  };
  // The note is on the screen while the program still waits for its key, so the model has to be
  // found out before that wait. The case without a file comes last and must remove what the case
  // before it wrote.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Written)
      dir.Write("ZENPLAN.CFG", JoinDos(c.Lines));
    else
      std::filesystem::remove(dir.Path() / "ZENPLAN.CFG");
    // Also holds without a configuration: the run stops at the key wait before it can report the
    // missing file, which would end it with 0.
    EXPECT_EQ(ExitCodeOf([] { StartProgram(); }), 1);  // stopped at the key wait
    EXPECT_EQ(LineTextTrimmed(14), c.Note);
    ResetScheduleState();
  }
}

TEST_F(StartupTest, StartResetsTheRunStateAndLeavesAClearScreen) {
  dir.Write("ZENPLAN.CFG", FullConfig);
  // Leaves the state and the colours of an earlier run behind, so the checks below can tell a real
  // reset from values that were right by chance.
  Progress.SpinnerPhase = 3;
  Progress.PreviousPassDate = "22 Dec 2026";
  TextColour(Yellow);
  TextBackground(Blue);
  // The q answers the key wait. The Y stands for typing ahead and must still be there for the next
  // screen.
  ScriptKeys("qY");
  StartProgram();
  EXPECT_EQ(ScriptedKeysLeft(), 1u) << "exactly one key is consumed";
  EXPECT_EQ(Progress.SpinnerPhase, 0);
  EXPECT_TRUE(Progress.PreviousPassDate.Empty());
  EXPECT_EQ(Config.ClockOffsetHours, -2);
  EXPECT_EQ(Config.DataDirectory.Str(), "\\SAT\\");
  EXPECT_EQ(ReportFile.Mode, FileMode::Writing);
  // Twenty-five empty lines are joined by 24 line ends.
  EXPECT_EQ(ScreenText(), std::string(24, '\n'));
  // The background was Blue before the start, so clearing the screen before resetting the colours
  // would show here, in the last cell.
  EXPECT_EQ(CellAt(80, 25).Background, Black);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  EXPECT_FALSE(CursorVisible());
  EXPECT_EQ(CurrentTextColour(), LightGrey);
}

TEST_F(StartupTest, AnArrowKeyAtTheKeyWaitIsTakenWhole) {
  dir.Write("ZENPLAN.CFG", FullConfig);
  // An arrow key comes as two codes. If the wait took just the first, the 80 would be left over,
  // which as a plain character is the letter P and moves the cursor down in the selection screen.
  ScriptExtendedKey(80);
  ScriptKeys("Y");
  StartProgram();
  EXPECT_EQ(ScriptedKeysLeft(), 1u) << "the scan code must not reach the next screen";
}

TEST_F(StartupTest, MissingConfigurationEndsTheRunWithItsMessage) {
  dir.Write("SCHEDULE.OUT", "kept");
  ScriptKey('\r');
  // A missing configuration is an ordinary end with code 0, unlike a bad first line, which ends
  // the run with 106.
  EXPECT_EQ(ExitCodeOf([] { StartProgram(); }), 0);
  const std::string message = "File ZENPLAN.CFG missing!";
  EXPECT_EQ(LineText(2).substr(40, message.size()), message);
  // The message has 25 characters, so this covers columns 41 to 65.
  for (int column = 41; column < 41 + static_cast<int>(message.size()); ++column)
    EXPECT_EQ(CellAt(column, 2).Colour, Yellow) << "column " << column;
  EXPECT_EQ(LineTextTrimmed(2).substr(0, 20), "\xBA     Zenplan      \xBA") << "box stays";
  EXPECT_EQ(LineTextTrimmed(8).substr(0, 20), "This program is desi") << "help text stays";
  EXPECT_EQ(CurrentTextColour(), LightGrey);
  // The start hides the cursor, so this ending must show it again before the user is back at the
  // prompt.
  EXPECT_TRUE(CursorVisible());
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 24);
  EXPECT_EQ(dir.Read("SCHEDULE.OUT"), "kept");
  EXPECT_EQ(ReportFile.Mode, FileMode::Closed);
}

TEST_F(StartupTest, MissingConfigurationCreatesNoReportFile) {
  // The key gets the run past the wait to the point where the configuration is found missing;
  // without it the exit code would be 1.
  ScriptKey(' ');
  EXPECT_EQ(ExitCodeOf([] { StartProgram(); }), 0);
  EXPECT_FALSE(dir.Exists("SCHEDULE.OUT"));
}

TEST_F(StartupTest, FinishWritesTheClosingLineAndClosesTheFiles) {
  struct {
    bool ReportToFile;
  } const cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ReportToFile);
    UseMemoryBackend();
    dir.Write("HOME.OBS", "site\r\n");
    OpenText(ObserverFile, "HOME.OBS");
    // No configuration is read in this test, so the flag is set by hand and must agree with
    // whether the report below is created.
    Config.ReportToFile = c.ReportToFile;
    if (c.ReportToFile) {
      CreateText(ReportFile, "SCHEDULE.OUT");
      // The report ends with a form feed and no line after it, which makes text added at the end
      // easy to see.
      WriteFileText(ReportFile, "report\r\n\f");
    }
    GoToXY(1, 5);
    FinishProgram();
    EXPECT_EQ(LineTextTrimmed(5), "<Calculations complete>");
    EXPECT_EQ(WhereY(), 6);
    EXPECT_EQ(ObserverFile.Mode, FileMode::Closed);
    // With the flag off the report was never opened, and finishing must cope with that and leave
    // it closed.
    EXPECT_EQ(ReportFile.Mode, FileMode::Closed);
    EXPECT_TRUE(CursorVisible());
    if (c.ReportToFile) {
      // The closing line belongs to the screen alone. The file must hold just what was written
      // before the finish, and it is found under its own name because the finish closed it.
      EXPECT_EQ(dir.Read("SCHEDULE.OUT"), "report\r\n\f");
    }
  }
}

}  // namespace

// How the real programs leave the terminal, through a pseudo-terminal: every
// line of a long run kept in the scrollback, the shell's prompt on a fresh
// line at every end, the updater and zenplan ended together, a resize
// repainted, no spinner left behind, every end signal handled, and the
// plain forms for NO_COLOR and a locale that is not UTF-8.
#include <gtest/gtest.h>

#if __has_include("tests/PtyRunner.h")

#include <signal.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/PtyRunner.h"
#include "tests/TestSupport.h"
#include "tests/runs/ZenplanScript.h"

namespace {

namespace fs = std::filesystem;

const std::string KeyWait = "<Press any key to continue>";
const std::string Picker = "<Cursor keys to position, CR to select>";
const std::string RegionReset = "\x1b[r";
const std::string ScrollRegion = "\x1b[1;25r";

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

void CopySample(const TempWorkDir& dir) {
  fs::copy(fs::path(ZEN_SOURCE_DIR) / "sample", dir.Path(), fs::copy_options::recursive);
}

// The sample data with the three satellites of LOW.TLE marked, over the
// window given as typed.
std::vector<PtyStep> SampleRunSteps(const std::string& start, const std::string& stop) {
  ZenplanScript script;
  script.Marks = "   ";
  script.Marked = "generation:   3";
  script.Start = start;
  script.Finish = stop;
  return StepsToSchedule(script);
}

// The lines of a schedule file as the screen shows them: no form feeds, no
// trailing blanks.
std::vector<std::string> ReportLines(const std::string& report) {
  std::vector<std::string> lines;
  for (std::size_t from = 0, at; (at = report.find("\r\n", from)) != std::string::npos;
       from = at + 2) {
    std::string line = report.substr(from, at - from);
    while (!line.empty() && line.front() == '\f') line.erase(0, 1);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The shell's prompt starts at column 1 of an empty line below every line
// that holds the program's text.
void ExpectPromptOnAFreshLine(const PtyResult& run, const std::string& lastText) {
  int last = 0;
  for (int line = 1; line <= static_cast<int>(run.Screen.size()); ++line)
    if (run.Screen[static_cast<std::size_t>(line - 1)].find(lastText) != std::string::npos)
      last = line;
  ASSERT_GT(last, 0) << "\"" << lastText << "\" not on the screen:\n" << run.ScreenText();
  EXPECT_GT(run.CursorLine, last) << run.ScreenText();
  EXPECT_EQ(run.CursorColumn, 1);
  ASSERT_LE(run.CursorLine, static_cast<int>(run.Screen.size()));
  for (int line = run.CursorLine; line <= static_cast<int>(run.Screen.size()); ++line)
    EXPECT_EQ(run.Screen[static_cast<std::size_t>(line - 1)], "") << "line " << line << "\n"
                                                                  << run.ScreenText();
}

// The parameters of every SGR sequence (ESC [ ... m) in the output.
std::vector<std::string> GraphicRenditions(const std::string& raw) {
  std::vector<std::string> found;
  for (std::size_t at = raw.find("\x1b["); at != std::string::npos;
       at = raw.find("\x1b[", at + 1)) {
    std::size_t end = raw.find_first_not_of("0123456789;?", at + 2);
    if (end != std::string::npos && raw[end] == 'm')
      found.push_back(raw.substr(at + 2, end - at - 2));
  }
  return found;
}

bool LeftATemporary(const TempWorkDir& dir) {
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
    if (entry.path().filename().string().find(".zen-") != std::string::npos) return true;
  return false;
}

TEST(RunEnds, ScrollbackHoldsEveryLineOfEverySite) {
  TempWorkDir dir;
  CopySample(dir);
  std::vector<PtyStep> steps = SampleRunSteps("220000dec2026", "240000dec2026");
  steps.push_back({"<Calculations complete>", ""});
  PtyResult run = RunInPty(ZENPLAN_BINARY, dir.Path().string(), steps, 120);
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  ASSERT_EQ(run.ExitCode, 0);

  // The output replayed: what scrolled away, then the last screen.
  std::vector<std::string> shown = run.Scrollback;
  shown.insert(shown.end(), run.Screen.begin(), run.Screen.end());
  const std::vector<std::string> report = ReportLines(dir.Read("SCHEDULE.OUT"));
  ASSERT_GT(report.size(), 60u) << "long enough to scroll off several screens";
  std::size_t at = 0;
  for (std::size_t k = 0; k < report.size(); ++k) {
    while (at < shown.size() && shown[at] != report[k]) ++at;
    ASSERT_LT(at, shown.size()) << "report line " << k + 1 << " not kept in order: " << report[k];
    ++at;
  }
  ExpectPromptOnAFreshLine(run, "<Calculations complete>");
}

TEST(RunEnds, EveryEarlyEndLeavesThePromptOnAFreshLine) {
  struct Case {
    const char* name;
    std::string lastText;
    std::vector<PtyStep> steps;
    int rows;
    bool noObserverFiles;
    bool badConfig;
  };
  const Case cases[] = {
      {"configuration missing", KeyWait, {{KeyWait, "x"}}, 25, false, false},
      {"no observer database", Picker, {{KeyWait, " "}}, 25, true, false},
      {"run-time error", "Runtime error 106", {{KeyWait, " "}}, 25, false, true},
      {"Ctrl-C at the picker", Picker, {{KeyWait, " "}, {Picker, "\x03"}}, 25, false, false},
      {"Ctrl-C at the small-terminal message",
       "please enlarge the window",
       {{"please enlarge the window", "\x03"}},
       24,
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    if (c.lastText != KeyWait) CopySample(dir);
    if (c.noObserverFiles) fs::remove(dir.Path() / "SITES.OBS");
    if (c.badConfig) dir.Write("ZENPLAN.CFG", "two hours\r\n");
    PtyResult run = RunInPty(ZENPLAN_BINARY, dir.Path().string(), c.steps, 30, c.rows, 80);
    ASSERT_FALSE(run.TimedOut) << run.ScreenText();
    EXPECT_TRUE(run.TerminalRestored);
    ExpectPromptOnAFreshLine(run, c.lastText);
  }
  {
    SCOPED_TRACE("SIGTERM at the picker");
    TempWorkDir dir;
    CopySample(dir);
    PtyResult run = RunInPtyKilledAfter(ZENPLAN_BINARY, dir.Path().string(),
                                        {{KeyWait, " "}, {Picker, ""}}, 50, SIGTERM);
    ASSERT_FALSE(run.TimedOut) << run.ScreenText();
    EXPECT_EQ(run.ExitCode, 128 + SIGTERM);
    ExpectPromptOnAFreshLine(run, Picker);
  }
}

// The updater started from zenplan's launcher, stopped while it shows its
// first screen.
class UpdaterAsChild : public ::testing::Test {
 protected:
  TempWorkDir dir;
  const std::string updaterText = "This program will allow the user";

  void SetUp() override {
    fs::copy(fs::path(ZEN_FIXTURES_DIR) / "updater" / "launch", dir.Path(),
             fs::copy_options::recursive);
    fs::copy_file(ZENRENEW_BINARY, dir.Path() / "zenrenew");
  }
  std::vector<PtyStep> ToTheUpdater(const std::string& keys) const {
    return {{KeyWait, " "},
            {"Select Observer Database", "\r"},
            {"Update satellite databases? ", "y"},
            {updaterText, keys}};
  }
  // Both ended: nothing of zenplan's after the updater's screen, which gave
  // the terminal back once and was not drawn over.
  void ExpectBothEnded(const PtyResult& run, int signalNumber) {
    ASSERT_FALSE(run.TimedOut) << run.ScreenText();
    EXPECT_EQ(run.ExitCode, 128 + signalNumber) << run.ScreenText();
    EXPECT_TRUE(run.TerminalRestored);
    EXPECT_TRUE(run.CursorVisible);
    std::size_t shown = run.Raw.find(updaterText);
    ASSERT_NE(shown, std::string::npos);
    std::string after = run.Raw.substr(shown);
    EXPECT_EQ(Count(after, RegionReset), 1u);
    EXPECT_EQ(Count(after, ScrollRegion), 0u) << "zenplan took the terminal back";
    EXPECT_EQ(after.find("<Processing complete"), std::string::npos);
    EXPECT_NE(run.ScreenText().find(updaterText), std::string::npos) << run.ScreenText();
  }
};

TEST_F(UpdaterAsChild, CtrlCEndsBothPrograms) {
  PtyResult run = RunInPty(ZENPLAN_BINARY, dir.Path().string(), ToTheUpdater("\x03"), 30);
  ExpectBothEnded(run, SIGINT);
  EXPECT_EQ(run.ExitCode, 130);
}

// The signal goes to zenplan alone, as `kill` from elsewhere sends it; a
// shell started the program, so its end is no hang-up of the terminal.
TEST_F(UpdaterAsChild, SigtermAndSighupToZenplanEndBothPrograms) {
  fs::copy_file(ZENPLAN_BINARY, dir.Path() / "zenplan");
  dir.Write("run.sh",
            "#!/bin/sh\n./zenplan\necho \"zenplan ended: $?\"\n"
            // The shell leads the terminal's session: an updater of this run is in it.
            "for f in /proc/[0-9]*/stat; do read -r p c s pp g sid rest < $f 2>/dev/null && "
            "[ \"$c\" = \"(zenrenew)\" ] && [ \"$sid\" = $$ ] && [ \"$s\" != Z ] && "
            "echo UPDATER-STILL-RUNNING; done\nexit 0\n");
  fs::permissions(dir.Path() / "run.sh", fs::perms::owner_all);
  for (int signalNumber : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signalNumber));
    std::vector<PtyStep> steps = ToTheUpdater("");
    steps.push_back({"", "", 0, 0, 0, signalNumber, "zenplan"});
    steps.push_back({"zenplan ended: ", ""});
    PtyResult run = RunInPty((dir.Path() / "run.sh").string(), dir.Path().string(), steps, 30);
    ASSERT_FALSE(run.TimedOut) << run.ScreenText();
    EXPECT_NE(run.Raw.find("zenplan ended: " + std::to_string(128 + signalNumber)),
              std::string::npos)
        << run.ScreenText();
    EXPECT_EQ(run.Raw.find("UPDATER-STILL-RUNNING"), std::string::npos);
    EXPECT_TRUE(run.TerminalRestored);
    std::string after = run.Raw.substr(run.Raw.find(updaterText));
    EXPECT_EQ(Count(after, RegionReset), 1u);
    EXPECT_EQ(Count(after, ScrollRegion), 0u) << "zenplan took the terminal back";
  }
}

// The terminal made smaller and big again at once, twice over, while the
// program waits for a key.
TEST(RunEnds, ResizeRepaintsTheWholeScreen) {
  TempWorkDir dir;
  PtyResult run = RunInPtyKilledAfter(ZENPLAN_BINARY, dir.Path().string(),
                                      {{KeyWait, ""},
                                       {"", "", 0, 20, 80},
                                       {"", "", 150, 25, 80},
                                       {"", "", 0, 22, 80},
                                       {"", "", 300, 25, 80}},
                                      300, SIGTERM);
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  ASSERT_GE(run.Screen.size(), 24u);
  EXPECT_NE(run.Screen[1].find("Zenplan"), std::string::npos) << run.ScreenText();
  EXPECT_EQ(run.Screen[23], KeyWait) << run.ScreenText();
  EXPECT_NE(run.ScreenText().find("NOTE:  Predicts are based on NORAD SGP orbital model."),
            std::string::npos);
}

TEST(RunEnds, CtrlCDuringThePassSearchLeavesNoSpinner) {
  TempWorkDir dir;
  CopySample(dir);
  // A full page of satellites over a month: a search of some seconds.
  std::string many;
  for (int k = 0; k < 18; ++k) many += dir.Read("LOW.TLE");
  dir.Write("LOW.TLE", many);
  std::vector<PtyStep> steps = SampleRunSteps("010000dec2026", "310000dec2026");
  steps[6].Keys = std::string(54, ' ');
  steps[7].WaitFor = "generation:  54";
  steps.push_back({"Observing Site:  Royal Obs Greenwich", "", 200});
  steps.push_back({"", "\x03"});
  PtyResult run = RunInPty(ZENPLAN_BINARY, dir.Path().string(), steps, 60);
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  ASSERT_EQ(run.ExitCode, 128 + SIGINT) << "the search ended before the Ctrl-C";
  EXPECT_TRUE(run.TerminalRestored);
  for (const std::string& line : run.Screen)
    for (const char* face : {"-", "\\", "|", "/"}) EXPECT_NE(line, face) << run.ScreenText();
}

// Every signal whose default ends the program, at a key wait of each
// program: the terminal as before, the last schedule as it was, nothing
// half written left.
TEST(RunEnds, EveryEndSignalRestoresTheTerminalAndRemovesTheUnfinishedFile) {
  const std::string oldSchedule = "the last good schedule\r\n\f";
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2}) {
    SCOPED_TRACE(strsignal(signalNumber));
    {
      TempWorkDir dir;
      CopySample(dir);
      dir.Write("SCHEDULE.OUT", oldSchedule);
      PtyResult run = RunInPtyKilledAfter(ZENPLAN_BINARY, dir.Path().string(),
                                          {{KeyWait, " "}, {Picker, ""}}, 50, signalNumber);
      ASSERT_FALSE(run.TimedOut) << run.ScreenText();
      EXPECT_EQ(run.ExitCode, 128 + signalNumber);
      EXPECT_TRUE(run.TerminalRestored);
      EXPECT_TRUE(run.CursorVisible);
      EXPECT_EQ(dir.Read("SCHEDULE.OUT"), oldSchedule);
      EXPECT_FALSE(LeftATemporary(dir));
    }
    {
      TempWorkDir dir;
      fs::copy(fs::path(ZEN_FIXTURES_DIR) / "faults" / "readonly", dir.Path(),
               fs::copy_options::recursive);
      PtyResult run =
          RunInPtyKilledAfter(ZENRENEW_BINARY, dir.Path().string(),
                              {{KeyWait, " "}, {"Update ONE.TLE? ", ""}}, 50, signalNumber);
      ASSERT_FALSE(run.TimedOut) << run.ScreenText();
      EXPECT_EQ(run.ExitCode, 128 + signalNumber);
      EXPECT_TRUE(run.TerminalRestored);
      EXPECT_TRUE(run.CursorVisible);
      EXPECT_FALSE(LeftATemporary(dir));
    }
  }
}

TEST(RunEnds, NoColorGivesNoColoursAndTheHighlightInReverseVideo) {
  TempWorkDir dir;
  CopySample(dir);
  PtyResult run =
      ptyrunner::Run(ZENPLAN_BINARY, dir.Path().string(), {{KeyWait, " "}, {Picker, "\x03"}}, 30,
                     25, 80, {"NO_COLOR=1"}, -1, 0);
  ASSERT_FALSE(run.TimedOut) << run.ScreenText();
  for (const std::string& attributes : GraphicRenditions(run.Raw))
    EXPECT_TRUE(attributes == "0" || attributes == "0;7") << attributes;
  // The configured SITES.OBS is the highlighted entry.
  EXPECT_NE(run.Raw.find("\x1b[0;7mSITES.OBS"), std::string::npos);

  // An empty NO_COLOR asks for nothing.
  PtyResult coloured =
      ptyrunner::Run(ZENPLAN_BINARY, dir.Path().string(), {{KeyWait, " "}, {Picker, "\x03"}}, 30,
                     25, 80, {"NO_COLOR="}, -1, 0);
  EXPECT_NE(coloured.Raw.find("\x1b[93;40mSITES.OBS"), std::string::npos);
}

TEST(RunEnds, LocaleWithoutUtf8GetsTheBoxInAscii) {
  for (const char* locale : {"LC_ALL=C", "LANG=POSIX", "LC_CTYPE=en_US.ISO-8859-1"}) {
    SCOPED_TRACE(locale);
    TempWorkDir dir;
    PtyResult run = ptyrunner::Run(ZENPLAN_BINARY, dir.Path().string(), {{KeyWait, "x"}}, 30, 25,
                                   80, {locale}, -1, 0);
    ASSERT_FALSE(run.TimedOut) << run.ScreenText();
    EXPECT_EQ(run.ExitCode, 0);
    for (char byte : run.Raw)
      ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << "a byte beyond ASCII";
    // The note below the screen (no ZENPLAN.CFG) has scrolled the box's
    // top line off the 25 lines.
    EXPECT_EQ(run.Screen[0].substr(0, 20), "|     Zenplan      |");
    EXPECT_EQ(run.Screen[1], "+==================+");
    EXPECT_EQ(run.Screen[2].substr(0, 20), "|   Version 1.0    |");
  }
  TempWorkDir dir;
  PtyResult utf8 = ptyrunner::Run(ZENPLAN_BINARY, dir.Path().string(), {{KeyWait, "x"}}, 30, 25, 80,
                                  {"LC_ALL=en_GB.utf8"}, -1, 0);
  EXPECT_EQ(utf8.Screen[1], "\xCC" + std::string(18, '\xCD') + "\xB9");
}

}  // namespace

#endif

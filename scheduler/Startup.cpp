#include "scheduler/Startup.h"

#include <string>
#include <string_view>

#include "console/ConsoleHelpers.h"
#include "host/Host.h"
#include "host/KeyCodes.h"
#include "scheduler/ScheduleState.h"

namespace {

constexpr std::string_view ConfigFileName = "ZENPLAN.CFG";
constexpr std::string_view ReportFileName = "SCHEDULE.OUT";
// Beyond this the default window would be over a year away: a typing error.
constexpr int LargestClockOffsetHours = 9999;

constexpr int BoxInnerWidth = 18;
constexpr std::string_view ProgramTitle = "Zenplan";
constexpr std::string_view VersionText = "Version 1.0";
constexpr std::string_view ReleaseDateText = "December 2026";

// Code page 437 double-line box characters.
constexpr char BoxTopLeft = '\xC9';
constexpr char BoxTopRight = '\xBB';
constexpr char BoxBottomLeft = '\xC8';
constexpr char BoxBottomRight = '\xBC';
constexpr char BoxTeeLeft = '\xCC';
constexpr char BoxTeeRight = '\xB9';
constexpr char BoxHorizontal = '\xCD';
constexpr char BoxVertical = '\xBA';

std::string RuleLine(char left, char right) {
  return left + std::string(BoxInnerWidth, BoxHorizontal) + right;
}

// Odd spare columns go to the right, so "Zenplan" has 5 blanks before it.
std::string CentredLine(std::string_view text) {
  std::size_t spare = BoxInnerWidth - text.size();
  std::size_t before = spare / 2;
  return BoxVertical + std::string(before, ' ') + std::string(text) +
         std::string(spare - before, ' ') + BoxVertical;
}

void WriteStartupBox() {
  WriteLine(RuleLine(BoxTopLeft, BoxTopRight));
  WriteLine(CentredLine(ProgramTitle));
  WriteLine(RuleLine(BoxTeeLeft, BoxTeeRight));
  WriteLine(CentredLine(VersionText));
  WriteLine(CentredLine(ReleaseDateText));
  WriteLine(RuleLine(BoxBottomLeft, BoxBottomRight));
}

void WriteHelpText(OrbitModel model) {
  WriteLine();
  WriteLine("This program is designed to provide a pass schedule, ordered by satellite");
  WriteLine("rise times, of a group of satellites specified by the user.  The user");
  WriteLine("indicates which observation site(s) is(are) to be used, by specifying an");
  WriteLine(".OBS file, and then chooses a two-line element file (.TLE).  The user may");
  WriteLine("specify any subset of satellites from the chosen .TLE file.");
  WriteLine();
  WriteLine(model == OrbitModel::Sgp4
                ? "NOTE:  Predicts are based on NORAD SGP4/SDP4 orbital model."
                : "NOTE:  Predicts are based on NORAD SGP orbital model.");
}

// Ends the run when the configuration file is not there; the box and help
// text stay on the screen beside the message.
[[noreturn]] void ReportConfigMissing() {
  GoToXY(41, 2);
  TextColour(Yellow);
  WriteLine("File ZENPLAN.CFG missing!");
  TextColour(LightGrey);
  ShowCursor();
  GoToXY(1, 24);
  // Below the screen, once the terminal is given back: how to get a
  // working directory at all.
  EndProgramWithNote(0,
                     "zenplan: no ZENPLAN.CFG here; make one with the samples: zenplan --init DIR");
}

// A Y or y as the first character of the line sets the flag; anything else,
// a blank or an empty line included, clears it.
bool ReadFlagLine(TextFile& file) {
  char first = ReadCharacter(file);
  SkipLine(file);
  return first == 'Y' || first == 'y';
}

// The value ends at the first blank, so the rest of the line can hold a
// comment. Tabs are part of the value.
template <std::size_t N>
void ReadValueLine(TextFile& file, FixedText<N>& value) {
  ReadLine(file, value);
  std::size_t blank = value.View().find(' ');
  if (blank != std::string_view::npos) value.Cut(blank);
}

// "SGP4" chooses that model; "SGP", a blank or a missing line keep SGP.
// Like the other value lines it ends at the first blank; letter case aside.
OrbitModel ReadModelLine(TextFile& file) {
  FixedText<30> value;
  ReadValueLine(file, value);
  std::string_view text = value.View();
  bool sgp4 = text.size() == 4 && (text[0] == 'S' || text[0] == 's') &&
              (text[1] == 'G' || text[1] == 'g') && (text[2] == 'P' || text[2] == 'p') &&
              text[3] == '4';
  return sgp4 ? OrbitModel::Sgp4 : OrbitModel::Sgp;
}

// The model the configuration names, read ahead so that the help text can
// say which the run will use; SGP when there is no configuration (the run
// then ends at its message).
OrbitModel ConfiguredModel() {
  TextFile file;
  if (!TryOpenText(file, ConfigFileName)) return OrbitModel::Sgp;
  for (int line = 1; line <= 8 && !TextEof(file); ++line) SkipLine(file);
  OrbitModel model = TextEof(file) ? OrbitModel::Sgp : ReadModelLine(file);
  CloseText(file);
  return model;
}

}  // namespace

void ReadScheduleConfig(TextFile& file) {
  Config = ScheduleConfig{};
  // An empty file holds no number to read: it stands for offset 0, as do
  // the missing lines of any short file below.
  if (!TextEof(file)) {
    Config.ClockOffsetHours = ReadInteger(file);
    if (Config.ClockOffsetHours > LargestClockOffsetHours ||
        Config.ClockOffsetHours < -LargestClockOffsetHours)
      RunTimeError(ErrInvalidNumeric, file.DisplayName);
    SkipLine(file);
  }
  Config.ListElementSets = ReadFlagLine(file);
  Config.ReportToFile = ReadFlagLine(file);
  // Begun now under a temporary name beside it; the finished schedule
  // replaces the old one only at the end of the run, so a run that ends
  // early leaves the last good schedule as it was.
  if (Config.ReportToFile) CreateTextKeepingOld(ReportFile, ReportFileName);
  ReadValueLine(file, Config.DataDrive);
  ReadValueLine(file, Config.DataDirectory);
  ReadValueLine(file, Config.ObserverFileName);
  ReadValueLine(file, Config.ElementFileName);
  // Optional: Y marks visible passes, V lists only them; anything else, or
  // no such line, leaves the schedule as it has always been.
  char visible = ReadCharacter(file);
  SkipLine(file);
  Config.MarkVisible = visible == 'Y' || visible == 'y';
  Config.VisibleOnly = visible == 'V' || visible == 'v';
  Config.Model = ReadModelLine(file);
}

void StartProgram() {
  Progress.SpinnerPhase = 0;
  Progress.PreviousPassDate.Clear();
  HideCursor();
  TextColour(LightGrey);
  TextBackground(Black);
  ClearScreen();
  WriteStartupBox();
  WriteHelpText(ConfiguredModel());
  GoToXY(1, 24);
  WriteText("<Press any key to continue>");
  // An arrow or function key is one press of two codes: both are taken, so
  // the second cannot move the file picker that follows.
  if (ReadKey() == KeyExtended) ReadKey();

  TextFile configFile;
  if (!TryOpenText(configFile, ConfigFileName)) ReportConfigMissing();
  ReadScheduleConfig(configFile);
  CloseText(configFile);
  ClearScreen();
}

// The schedule file is complete and in place before the run says so.
void FinishProgram() {
  CloseText(ObserverFile);
  if (Config.ReportToFile) CloseText(ReportFile);
  WriteLine("<Calculations complete>");
  ShowCursor();
}

/*
 * Asks for the time interval and the pass conditions, and leaves them in Window and Conditions as
 * Julian dates, radians and days. Each answer is edited as text in a fixed template and converted
 * only afterwards. The window screen clears the display and the conditions are drawn below it, so
 * the window comes first.
 */
#include "scheduler/WindowScreens.h"

#include "console/FieldEditor.h"
#include "host/Console.h"
#include "host/Host.h"
#include "model/Numeric.h"
#include "model/TimeCalendar.h"
#include "scheduler/ScheduleState.h"

namespace {

constexpr std::string_view WindowTemplate = "##/#### Aaa ####";
constexpr std::string_view ConditionTemplate = "##";

// A line of the heading box: the corners with 35 cells between them.
void WriteBoxLine(char left, std::string_view middle, char right) {
  WriteChar(left);
  // An empty middle stands for a rule of double-line cells; any other text must itself be 35
  // characters, or the right edge shifts.
  if (middle.empty())
    for (int i = 0; i < 35; ++i) WriteChar('\xCD');
  else
    WriteText(middle);
  WriteChar(right);
  WriteLine();
}

void ShowWindowMessage(std::string_view message) {
  // Column 41 is right of the 37-cell box, so clearing to the line's end leaves the box whole.
  GoToXY(41, 2);
  if (message.empty()) {
    ClearToEndOfLine();
    return;
  }
  int colour = CurrentTextColour();
  TextColour(Yellow);
  WriteText(message);
  TextColour(colour);
}

// The editor lets any letters into the month; a text that names no month is
// edited again until it does, since it would give no days before the month.
// Escape on a text edited again brings back the first proposal, not the
// rejected text.
void EditWindowText(std::uint8_t line, std::string_view prompt, FixedText<16>& text) {
  const FixedText<16> proposed = text;
  bool complained = false;
  for (;;) {
    EditField(line, prompt, WindowTemplate, text, complained ? &proposed : nullptr);
    // Columns count from 1: the month fills 9 to 11 of the template.
    if (MonthOfAbbreviation(text.Columns(9, 3)) != 0) break;
    ShowWindowMessage("Unknown month");
    complained = true;
  }
  if (complained) ShowWindowMessage({});
}

double EditCondition(std::uint8_t line, std::string_view prompt, std::string_view start) {
  FixedText<16> text(start);
  EditField(line, prompt, ConditionTemplate, text);
  return WholeNumberOfText(text);
}

}  // namespace

void AskObservingWindow() {
  ClearScreen();
  WriteBoxLine('\xC9', {}, '\xBB');
  WriteBoxLine('\xBA', " Specify Observing Time/Conditions ", '\xBA');
  WriteBoxLine('\xC8', {}, '\xBC');
  WriteLine();
  GoToXY(1, 5);
  WriteLine("Specify time interval of interest");

  ClockReading clock = ReadClock();
  // Not brought into 0 to 23 here: 22 h with an offset of 5 is passed on as 27.
  auto hour = static_cast<std::int16_t>(clock.Hour + Config.ClockOffsetHours);
  auto year = static_cast<std::int16_t>(clock.Year);
  auto month = static_cast<std::int16_t>(clock.Month);

  Window.StartTimeText =
      DefaultWindowText(year, month, static_cast<std::int16_t>(clock.Day), hour, 0);
  EditWindowText(7, "        Start:  Dy/HrMn Mon Year", Window.StartTimeText);
  // Proposed from the clock's day plus one, not from the start just edited; on the 31st the day
  // passed is 32.
  Window.StopTimeText =
      DefaultWindowText(year, month, static_cast<std::int16_t>(clock.Day + 1), hour, 0);
  EditWindowText(9, "       Finish:  Dy/HrMn Mon Year", Window.StopTimeText);

  Window.WindowStart = WindowTextToJulian(Window.StartTimeText);
  Window.WindowStop = WindowTextToJulian(Window.StopTimeText);
}

void AskObservingConditions() {
  GoToXY(1, 13);
  WriteText("Specify observing conditions");
  double elevationDegrees = EditCondition(15, "     Minimum elevation:  00 degrees", "10");
  double maskDegrees = EditCondition(17, "            Mask angle:  00 degrees", "00");
  double durationMinutes = EditCondition(19, "      Minimum duration:  00 minutes", "00");
  GoToXY(1, 21);
  Conditions.MinimumElevation = DegreesToRadians(elevationDegrees);
  Conditions.MaskAngle = DegreesToRadians(maskDegrees);
  // Minutes to days: 36 minutes become 0.025.
  Conditions.MinimumDuration = durationMinutes / 1440.0;
  // RunZenplan clears the screen next; the pause keeps the last answer visible.
  Delay(1000);
}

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

// Month m of MonthAbbreviations starts at its position 3m (1-based).
std::string_view MonthAbbreviation(int month) {
  if (month < 1 || month > 12) return "   ";
  return MonthAbbreviations.substr(static_cast<std::size_t>(3 * month - 1), 3);
}

// 1..12, or 0 when the text is none of the twelve abbreviations.
int MonthOfAbbreviation(std::string_view text) {
  for (int month = 1; month <= 12; ++month)
    if (text == MonthAbbreviation(month)) return month;
  return 0;
}

// No century rule: every fourth year is a leap year.
bool IsLeapYear(int year) { return year % 4 == 0; }

int MonthLength(int month, int year) {
  switch (month) {
    case 4: case 6: case 9: case 11: return 30;
    case 2: return IsLeapYear(year) ? 29 : 28;
    default: return 31;
  }
}

// Leading blanks skipped, then an optional sign and digits to the end of the
// text; anything else does not convert and gives 0.
int WholeNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return 0;
  int number = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    number = number * 10 + (text[i] - '0');
  }
  return negative ? -number : number;
}

// At least width digits, with leading zeros.
void AppendNumber(FixedText<16>& text, int number, int width) {
  if (number < 0) {
    text.Append('-');
    number = -number;
  }
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  while (count < width) digits[count++] = '0';
  while (count > 0) text.Append(digits[--count]);
}

// A line of the heading box: the corners with 35 cells between them.
void WriteBoxLine(char left, std::string_view middle, char right) {
  WriteChar(left);
  if (middle.empty())
    for (int i = 0; i < 35; ++i) WriteChar('\xCD');
  else
    WriteText(middle);
  WriteChar(right);
  WriteLine();
}

void ShowWindowMessage(std::string_view message) {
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
    if (MonthOfAbbreviation(text.Columns(9, 3)) != 0) break;
    ShowWindowMessage("Unknown month");
    complained = true;
  }
  if (complained) ShowWindowMessage({});
}

double EditCondition(std::uint8_t line, std::string_view prompt, std::string_view start) {
  FixedText<16> text(start);
  EditField(line, prompt, ConditionTemplate, text);
  return WholeNumber(text);
}

}  // namespace

FixedText<16> DefaultWindowText(std::int16_t year, std::int16_t month, std::int16_t day,
                                std::int16_t hour, std::int16_t minute) {
  int y = year, m = month, d = day, h = hour;
  // A clock offset can take the hour past any number of days either way:
  // whole days are carried, through the month and year ends, so the text
  // stays a true date in its 16 characters.
  while (h >= 24) {
    h -= 24;
    ++d;
  }
  while (h < 0) {
    h += 24;
    if (--d < 1) {
      if (--m < 1) {
        m = 12;
        --y;
      }
      d += MonthLength(m, y);
    }
  }
  while (d > MonthLength(m, y)) {
    d -= MonthLength(m, y);
    if (++m > 12) {
      m = 1;
      ++y;
    }
  }

  FixedText<16> text;
  AppendNumber(text, d, 2);
  text.Append('/');
  AppendNumber(text, h, 2);
  AppendNumber(text, minute, 2);
  text.Append(' ');
  text.Append(MonthAbbreviation(m));
  text.Append(' ');
  AppendNumber(text, y, 4);
  return text;
}

double WindowTextToJulian(std::string_view text) {
  FixedText<16> window(text);
  int day = WholeNumber(window.Columns(1, 2));
  int hour = WholeNumber(window.Columns(4, 2));
  int minute = WholeNumber(window.Columns(6, 2));
  int year = WholeNumber(window.Columns(13, 4));
  int leap = IsLeapYear(year) ? 1 : 0;
  // Index 0: a text that names no month counts no days before it.
  static constexpr int DaysBeforeMonth[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  int month = MonthOfAbbreviation(window.Columns(9, 3));
  double daysBefore = DaysBeforeMonth[month] + (month >= 3 ? leap : 0);
  double epochNumber = (year - 1900) * 1000.0 + daysBefore + day + hour / 24.0 + minute / 1440.0;
  return ElementEpochToJulian(epochNumber);
}

void AskObservingWindow() {
  ClearScreen();
  WriteBoxLine('\xC9', {}, '\xBB');
  WriteBoxLine('\xBA', " Specify Observing Time/Conditions ", '\xBA');
  WriteBoxLine('\xC8', {}, '\xBC');
  WriteLine();
  GoToXY(1, 5);
  WriteLine("Specify time interval of interest");

  ClockReading clock = ReadClock();
  auto hour = static_cast<std::int16_t>(clock.Hour + Config.ClockOffsetHours);
  auto year = static_cast<std::int16_t>(clock.Year);
  auto month = static_cast<std::int16_t>(clock.Month);

  Window.StartTimeText = DefaultWindowText(year, month, static_cast<std::int16_t>(clock.Day), hour, 0);
  EditWindowText(7, "        Start:  Dy/HrMn Mon Year", Window.StartTimeText);
  Window.StopTimeText = DefaultWindowText(year, month, static_cast<std::int16_t>(clock.Day + 1), hour, 0);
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
  Conditions.MinimumDuration = durationMinutes / 1440.0;
  Delay(1000);
}

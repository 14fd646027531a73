/*
 * Turns typed window times into WindowTime records whose text, Julian date, date fields and Unix
 * seconds describe one UTC moment. The start and stop parsers reduce their input to Unix seconds
 * and pass it to WindowTimeAt, except that without a zone the minute-only forms go straight from
 * ParseWindowTime to Made. Both routes end in Made, which works in whole minutes; WindowTimeAt
 * adds the seconds afterwards. Parsers return false with the reason in problem, which is
 * meaningful only then, since an attempt that failed before a later one succeeded can leave text
 * in it.
 */
#include "cli/WindowTimes.h"

#include <cstdint>

#include "formats/TimeText.h"
#include "model/WindowText.h"

namespace {

// Accepts exactly count decimal digits, so signs and blanks fail. The length test comes first,
// which lets callers pass positions past the end. On failure value may already hold a partial
// number.
bool Digits(std::string_view text, std::size_t from, std::size_t count, int& value) {
  if (from + count > text.size()) return false;
  value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Builds the text through the window screen's own rule, carries included.
WindowTime Made(int year, int month, int day, int hour, int minute) {
  WindowTime time;
  time.Text = DefaultWindowText(static_cast<std::int16_t>(year), static_cast<std::int16_t>(month),
                                static_cast<std::int16_t>(day), static_cast<std::int16_t>(hour),
                                static_cast<std::int16_t>(minute));
  // Everything below is read back from the finished text, not taken from the arguments, so a day
  // that carried into the next month shows the same in all fields. Columns count from 1: in
  // "24/1800 Dec 2026" the hour is at 4, the month at 9 and the year at 13.
  time.Julian = WindowTextToJulian(time.Text);
  time.Day = WholeNumberOfText(time.Text.Columns(1, 2));
  time.Hour = WholeNumberOfText(time.Text.Columns(4, 2));
  time.Minute = WholeNumberOfText(time.Text.Columns(6, 2));
  time.Month = MonthOfAbbreviation(time.Text.Columns(9, 3));
  time.Year = WholeNumberOfText(time.Text.Columns(13, 4));
  time.UnixSeconds =
      (DaysFromCivil(time.Year, time.Month, time.Day) * 24 + time.Hour) * 3600 + time.Minute * 60;
  return time;
}

// The month is tested before the day because the month's length depends on it. Hour and minute
// need no lower bound, as Digits never yields a negative number.
bool CheckRanges(int year, int month, int day, int hour, int minute, std::string& problem) {
  if (year < 1901 || year > 2099)
    problem = "the year is not from 1901 to 2099";
  else if (month < 1 || month > 12)
    problem = "the month is not from 1 to 12";
  else if (day < 1 || day > WindowMonthLength(month, year))
    problem = "the day is not in the month";
  else if (hour > 23)
    problem = "the hour is not from 00 to 23";
  else if (minute > 59)
    problem = "the minute is not from 00 to 59";
  else
    return true;
  return false;
}

// The window screen's form, 24/1800 Dec 2026: true when the text has that
// shape; then `read` tells whether its month is one (problem says why not).
bool ReadScreenForm(std::string_view text, int& year, int& month, int& day, int& hour, int& minute,
                    bool& read, std::string& problem) {
  // The size test comes first, since the fixed positions after it are read without further checks.
  if (!(text.size() == 16 && text[2] == '/' && text[7] == ' ' && text[11] == ' ' &&
        Digits(text, 0, 2, day) && Digits(text, 3, 2, hour) && Digits(text, 5, 2, minute) &&
        Digits(text, 12, 4, year)))
    return false;
  // Brings the month to the capitalisation of "Dec" before the lookup, so "DEC" and "dec" are
  // found too; a result of 0 means no such month.
  std::string name{Upper(text[8]), Lower(text[9]), Lower(text[10])};
  month = MonthOfAbbreviation(name);
  read = month != 0;
  if (!read) problem = "'" + std::string(text.substr(8, 3)) + "' is not a month (Jan ... Dec)";
  return true;
}

}  // namespace

bool ParseWindowTime(std::string_view text, WindowTime& time, std::string& problem) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  // 2026-12-24T18:00, with an optional Z.
  std::string_view iso = text;
  // Dropping the Z changes nothing in the result, because a time without it is taken as UTC here
  // as well. Only the ISO form may carry it: the screen form below is matched against the
  // untouched text.
  if (!iso.empty() && (iso.back() == 'Z' || iso.back() == 'z')) iso.remove_suffix(1);
  if (iso.size() == 16 && iso[4] == '-' && iso[7] == '-' && (iso[10] == 'T' || iso[10] == 't') &&
      iso[13] == ':' && Digits(iso, 0, 4, year) && Digits(iso, 5, 2, month) &&
      Digits(iso, 8, 2, day) && Digits(iso, 11, 2, hour) && Digits(iso, 14, 2, minute)) {
    if (!CheckRanges(year, month, day, hour, minute, problem)) return false;
    time = Made(year, month, day, hour, minute);
    return true;
  }
  // 24/1800 Dec 2026
  if (bool read = false; ReadScreenForm(text, year, month, day, hour, minute, read, problem)) {
    // The shape matched but the month did not, so problem already names the month and must not be
    // replaced by the general message below.
    if (!read) return false;
    if (!CheckRanges(year, month, day, hour, minute, problem)) return false;
    time = Made(year, month, day, hour, minute);
    return true;
  }
  problem = "is not a time of the form 2026-12-24T18:00 or \"24/1800 Dec 2026\"";
  return false;
}

WindowTime DefaultWindowStart(int year, int month, int day, int hour) {
  return Made(year, month, day, hour, 0);
}

WindowTime DefaultWindowStop(int year, int month, int day, int hour) {
  // The day may run one past the end of the month, such as 32; Made carries it over.
  return Made(year, month, day + 1, hour, 0);
}

WindowTime DayAfter(const WindowTime& start) {
  WindowTime stop;
  std::string problem;
  // Made knows only minutes, so a start with seconds goes through its Unix time to keep them.
  if (start.Second != 0 && WindowTimeAt(start.UnixSeconds + 86400, stop, problem)) return stop;
  return Made(start.Year, start.Month, start.Day + 1, start.Hour, start.Minute);
}

bool WindowTimeAt(std::int64_t unixSeconds, WindowTime& time, std::string& problem) {
  // Rounds down to the day also before 1970, where plain division would round towards zero. For -1
  // this gives day -1 and 86399 seconds into it, that is 23:59:59, so inDay stays from 0 to 86399.
  std::int64_t days = unixSeconds >= 0 ? unixSeconds / 86400 : -((-unixSeconds + 86399) / 86400);
  std::int64_t inDay = unixSeconds - days * 86400;
  std::int64_t year = 0;
  int month = 1, day = 1;
  CivilFromDays(days, year, month, day);
  // Needed even after CheckRanges, since an offset or a span can move the moment out of range:
  // 1901-01-01T00:00+01:00 falls in 1900 in UTC.
  if (year < 1901 || year > 2099) {
    problem = "is not in the years 1901 to 2099";
    return false;
  }
  time = Made(static_cast<int>(year), month, day, static_cast<int>(inDay / 3600),
              static_cast<int>(inDay / 60 % 60));
  time.Second = static_cast<int>(inDay % 60);
  // A whole minute keeps the screens' own date; seconds are added to it.
  if (time.Second != 0) time.Julian += time.Second / 86400.0;
  // Replaces the whole-minute value that Made computed.
  time.UnixSeconds = unixSeconds;
  return true;
}

namespace {

// An offset after a time: "Z", "+01:00", "+0100" or "+01". Empty text: none.
bool ParseOffset(std::string_view text, bool& given, int& seconds) {
  // The flag keeps "Z" apart from no offset at all: both give 0 seconds, but only the latter lets
  // the caller's zone apply.
  given = false;
  seconds = 0;
  if (text.empty()) return true;
  given = true;
  if (text == "Z" || text == "z") return true;
  if (text[0] != '+' && text[0] != '-') return false;
  int hours = 0, minutes = 0;
  std::string_view rest = text.substr(1);
  if (rest.size() == 2) {
    if (!Digits(rest, 0, 2, hours)) return false;
  } else if (rest.size() == 4) {
    if (!Digits(rest, 0, 2, hours) || !Digits(rest, 2, 2, minutes)) return false;
  } else if (rest.size() == 5 && rest[2] == ':') {
    if (!Digits(rest, 0, 2, hours) || !Digits(rest, 3, 2, minutes)) return false;
  } else {
    return false;
  }
  if (hours > 23 || minutes > 59) return false;
  // East of UTC is positive: "-05:30" gives (5 * 60 + 30) * 60 * -1 = -19800.
  seconds = (hours * 60 + minutes) * 60 * (text[0] == '-' ? -1 : 1);
  return true;
}

// Any of the absolute forms, resolved to a moment.
bool ParseMoment(std::string_view text, const OutputZone* zone, std::int64_t nowUnix,
                 std::int64_t& unix, std::string& problem) {
  if (text == "now") {
    unix = nowUnix;
    return true;
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::string_view offsetText;
  bool iso = text.size() >= 16 && text[4] == '-' && text[7] == '-' &&
             (text[10] == 'T' || text[10] == 't') && text[13] == ':' && Digits(text, 0, 4, year) &&
             Digits(text, 5, 2, month) && Digits(text, 8, 2, day) && Digits(text, 11, 2, hour) &&
             Digits(text, 14, 2, minute);
  if (iso) {
    // Marks where the offset starts: 16 after the minutes, 19 after seconds. Whatever follows must
    // be a complete offset, so trailing characters are refused by ParseOffset.
    std::size_t at = 16;
    if (text.size() >= 19 && text[16] == ':') {
      if (!Digits(text, 17, 2, second)) {
        problem = "has seconds that are not two digits";
        return false;
      }
      at = 19;
      // A fraction would otherwise be read as a strange offset.
      if (text.size() > 19 && (text[19] == '.' || text[19] == ',')) {
        problem = "has a fraction of a second: the window starts and stops on whole seconds";
        return false;
      }
    }
    offsetText = text.substr(at);
  } else if (bool read = false;
             ReadScreenForm(text, year, month, day, hour, minute, read, problem)) {
    if (!read) return false;
  } else {
    problem =
        "is not a time of the form now, 2026-12-24T18:00, 2026-12-24T18:00:30+01:00 or "
        "\"24/1800 Dec 2026\"";
    return false;
  }
  bool offsetGiven = false;
  int offsetSeconds = 0;
  if (!ParseOffset(offsetText, offsetGiven, offsetSeconds)) {
    problem = "has an offset that is not Z, +hh:mm, +hhmm or +hh";
    return false;
  }
  if (!CheckRanges(year, month, day, hour, minute, problem)) return false;
  if (second > 59) {
    problem = "the second is not from 00 to 59";
    return false;
  }
  // The clock reading counted as if it were UTC; the offset or zone is applied next. With
  // 18:00:30+01:00, 3600 is subtracted, giving 17:00:30 UTC. An offset in the text wins over zone.
  std::int64_t wall = (DaysFromCivil(year, month, day) * 24 + hour) * 3600 + minute * 60 + second;
  if (offsetGiven)
    unix = wall - offsetSeconds;
  else if (zone)
    unix = zone->FromWallClock(wall);
  else
    unix = wall;
  return true;
}

}  // namespace

// With a zone, the minute-only forms must skip ParseWindowTime, which would read them as UTC.
bool ParseStartTime(std::string_view text, const OutputZone* zone, std::int64_t nowUnix,
                    WindowTime& time, std::string& problem) {
  // The forms of old, UTC: exactly as before.
  if (!zone && text != "now" && ParseWindowTime(text, time, problem)) return true;
  std::int64_t unix = 0;
  if (!ParseMoment(text, zone, nowUnix, unix, problem)) return false;
  return WindowTimeAt(unix, time, problem);
}

bool ParseStopTime(std::string_view text, const OutputZone* zone, std::int64_t nowUnix,
                   const WindowTime& start, WindowTime& time, std::string& problem) {
  if (!text.empty() && text[0] == '+') {
    // The text between the plus sign and the unit letter; a lone "+" gives an empty number and is
    // refused.
    std::string_view number = text.substr(1, text.size() > 1 ? text.size() - 2 : 0);
    char unit = text.size() > 1 ? Lower(text.back()) : ' ';
    int value = 0;
    int perUnit = unit == 'd' ? 86400 : unit == 'h' ? 3600 : unit == 'm' ? 60 : 0;
    // Six digits at most keep the number within an int, and the product is formed in 64 bits.
    // "+90m" adds 90 * 60 = 5400 seconds to the start, seconds included.
    if (perUnit == 0 || number.empty() || number.size() > 6 ||
        !Digits(number, 0, number.size(), value)) {
      problem = "is not a span after the start such as +6h, +90m or +2d";
      return false;
    }
    return WindowTimeAt(start.UnixSeconds + static_cast<std::int64_t>(value) * perUnit, time,
                        problem);
  }
  return ParseStartTime(text, zone, nowUnix, time, problem);
}

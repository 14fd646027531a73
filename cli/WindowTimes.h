#pragma once
// Window times of the command line: ISO 8601 to the minute or the window
// screen's own text, both UTC, turned into the text the report header shows
// and the Julian date the search takes (through the window screen's rules).
#include <string>
#include <string_view>

#include "base/FixedText.h"

struct WindowTime {
  FixedText<16> Text;   // "dd/hhmm Mon yyyy"
  double Julian = 0.0;  // JulianDate, UTC
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0;
};

// "2026-12-24T18:00", "2026-12-24T18:00Z" or "24/1800 Dec 2026" (month
// letters in any case). Years 1901-2099, where every fourth year is a leap
// year. False with problem saying what is wrong.
bool ParseWindowTime(std::string_view text, WindowTime& time, std::string& problem);
// The window screen's default texts: this hour today and tomorrow.
WindowTime DefaultWindowStart(int year, int month, int day, int hour);
WindowTime DefaultWindowStop(int year, int month, int day, int hour);
// The same time a day later (the stop when only the start is given).
WindowTime DayAfter(const WindowTime& start);

#pragma once
// Window times of the command line: ISO 8601 (to the minute or the second,
// with or without an offset), the window screen's own text, "now", and a
// stop relative to the start, turned into the text the report header shows
// and the Julian date the search takes (through the window screen's rules,
// so a whole minute gives the same date the screens give).
#include <cstdint>
#include <string>
#include <string_view>

#include "base/FixedText.h"

class OutputZone;

struct WindowTime {
  FixedText<16> Text;   // "dd/hhmm Mon yyyy", UTC, the seconds left off
  double Julian = 0.0;  // JulianDate, UTC, the seconds included
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
  std::int64_t UnixSeconds = 0;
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

// --start and --stop as typed: "now" (nowUnix), ISO 8601 with seconds and
// an offset ("2026-12-24T18:00:30+01:00", "Z", "+0100" or "+01"), or either
// form above; a time without an offset is on zone's clock when zone is
// given, else UTC. A stop may also be "+6h", "+90m" or "+2d" after start.
bool ParseStartTime(std::string_view text, const OutputZone* zone, std::int64_t nowUnix,
                    WindowTime& time, std::string& problem);
bool ParseStopTime(std::string_view text, const OutputZone* zone, std::int64_t nowUnix,
                   const WindowTime& start, WindowTime& time, std::string& problem);
// The moment as a window time; false (with problem) outside 1901-2099.
bool WindowTimeAt(std::int64_t unixSeconds, WindowTime& time, std::string& problem);

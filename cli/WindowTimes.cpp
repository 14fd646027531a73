#include "cli/WindowTimes.h"

#include <cstdint>

#include "model/WindowText.h"

namespace {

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
  time.Julian = WindowTextToJulian(time.Text);
  time.Day = WholeNumberOfText(time.Text.Columns(1, 2));
  time.Hour = WholeNumberOfText(time.Text.Columns(4, 2));
  time.Minute = WholeNumberOfText(time.Text.Columns(6, 2));
  time.Month = MonthOfAbbreviation(time.Text.Columns(9, 3));
  time.Year = WholeNumberOfText(time.Text.Columns(13, 4));
  return time;
}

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

}  // namespace

bool ParseWindowTime(std::string_view text, WindowTime& time, std::string& problem) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  // 2026-12-24T18:00, with an optional Z.
  std::string_view iso = text;
  if (!iso.empty() && (iso.back() == 'Z' || iso.back() == 'z')) iso.remove_suffix(1);
  if (iso.size() == 16 && iso[4] == '-' && iso[7] == '-' && (iso[10] == 'T' || iso[10] == 't') &&
      iso[13] == ':' && Digits(iso, 0, 4, year) && Digits(iso, 5, 2, month) &&
      Digits(iso, 8, 2, day) && Digits(iso, 11, 2, hour) && Digits(iso, 14, 2, minute)) {
    if (!CheckRanges(year, month, day, hour, minute, problem)) return false;
    time = Made(year, month, day, hour, minute);
    return true;
  }
  // 24/1800 Dec 2026
  if (text.size() == 16 && text[2] == '/' && text[7] == ' ' && text[11] == ' ' &&
      Digits(text, 0, 2, day) && Digits(text, 3, 2, hour) && Digits(text, 5, 2, minute) &&
      Digits(text, 12, 4, year)) {
    std::string name{Upper(text[8]), Lower(text[9]), Lower(text[10])};
    month = MonthOfAbbreviation(name);
    if (month == 0) {
      problem = "'" + std::string(text.substr(8, 3)) + "' is not a month (Jan ... Dec)";
      return false;
    }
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
  return Made(year, month, day + 1, hour, 0);
}

WindowTime DayAfter(const WindowTime& start) {
  return Made(start.Year, start.Month, start.Day + 1, start.Hour, start.Minute);
}

#include "model/WindowText.h"

#include "model/TimeCalendar.h"

namespace {

// Month m of MonthAbbreviations starts at its position 3m (1-based).
std::string_view MonthAbbreviation(int month) {
  if (month < 1 || month > 12) return "   ";
  return MonthAbbreviations.substr(static_cast<std::size_t>(3 * month - 1), 3);
}

// No century rule: every fourth year is a leap year.
bool IsLeapYear(int year) { return year % 4 == 0; }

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

}  // namespace

int MonthOfAbbreviation(std::string_view text) {
  for (int month = 1; month <= 12; ++month)
    if (text == MonthAbbreviation(month)) return month;
  return 0;
}

int WindowMonthLength(int month, int year) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return IsLeapYear(year) ? 29 : 28;
    default:
      return 31;
  }
}

int WholeNumberOfText(std::string_view text) {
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
      d += WindowMonthLength(m, y);
    }
  }
  while (d > WindowMonthLength(m, y)) {
    d -= WindowMonthLength(m, y);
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
  int day = WholeNumberOfText(window.Columns(1, 2));
  int hour = WholeNumberOfText(window.Columns(4, 2));
  int minute = WholeNumberOfText(window.Columns(6, 2));
  int year = WholeNumberOfText(window.Columns(13, 4));
  int leap = IsLeapYear(year) ? 1 : 0;
  // Index 0: a text that names no month counts no days before it.
  static constexpr int DaysBeforeMonth[13] = {0,   0,   31,  59,  90,  120, 151,
                                              181, 212, 243, 273, 304, 334};
  int month = MonthOfAbbreviation(window.Columns(9, 3));
  double daysBefore = DaysBeforeMonth[month] + (month >= 3 ? leap : 0);
  double epochNumber = (year - 1900) * 1000.0 + daysBefore + day + hour / 24.0 + minute / 1440.0;
  return ElementEpochToJulian(epochNumber);
}

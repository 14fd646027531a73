// The element-set format: dates, epoch age colour and the checksum test.
#include "elements/ElementFormat.h"

#include <ctime>
#include <vector>

#include "base/TextLines.h"
#include "host/Host.h"

const std::int16_t DaysPerMonth[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

ElementDates TodayDates;

void ResetElementDates() { TodayDates = ElementDates{}; }

namespace {

// A whole field as a number the way the old reader took it: leading blanks,
// an optional sign, then digits to the end of the field; anything else is 0.
int WholeFieldInteger(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) {
    negative = field[i] == '-';
    ++i;
  }
  if (i == field.size()) return 0;
  int value = 0;
  for (; i < field.size(); ++i) {
    if (field[i] < '0' || field[i] > '9') return 0;
    value = value * 10 + (field[i] - '0');
  }
  return negative ? -value : value;
}

int DigitValue(char c) { return (c >= '0' && c <= '9') ? c - '0' : -1; }

}  // namespace

int ElementEpochYear(int twoDigitYear) {
  // Only a real two-digit year moves into this century, as the epoch number does.
  return (twoDigitYear >= 0 && twoDigitYear < 57) ? 2000 + twoDigitYear : 1900 + twoDigitYear;
}

std::int16_t DayOfYear(std::int16_t year, std::int16_t month, std::int16_t day) {
  int total = day;
  for (int m = 1; m < month && m <= 12; ++m) total += DaysPerMonth[m];
  if (year % 4 == 0 && month > 2) ++total;
  return static_cast<std::int16_t>(total);
}

void ReadToday() {
  ClockReading now = ReadClock();
  TodayDates.TodayYear = static_cast<std::int16_t>(now.Year);
  TodayDates.TodayDayOfYear =
      DayOfYear(static_cast<std::int16_t>(now.Year), static_cast<std::int16_t>(now.Month),
                static_cast<std::int16_t>(now.Day));
}

int EpochAgeColour(const ElementLineText& line1) {
  int yy = WholeFieldInteger(line1.Columns(19, 2));
  FixedText<3> dayField = line1.Columns(21, 3);
  for (std::size_t i = 0; i < dayField.Size(); ++i)
    if (dayField[i] == ' ') dayField[i] = '0';
  int ddd = WholeFieldInteger(dayField.View());
  // The two-digit year as the format defines it; a field that is not a
  // number (0) is the year 2000.
  std::int32_t years = TodayDates.TodayYear - ElementEpochYear(yy);
  TodayDates.EpochAgeDays = years * 365 + TodayDates.TodayDayOfYear - ddd;
  std::int32_t age = TodayDates.EpochAgeDays;
  if (age >= 0 && age <= 15) return 10;
  if (age >= 16 && age <= 30) return 14;
  if (age >= 31 && age <= 45) return 12;
  return 6;
}

bool ElementChecksumsOk(ElementLineText& line1, const ElementLineText& line2) {
  int sum = 0;
  for (std::size_t c = 1; c <= 68; ++c) {
    char ch = line1.Column(c);
    if (DigitValue(ch) >= 0)
      sum += DigitValue(ch);
    else if (ch == '-')
      sum += 1;
    else if (ch == '+')
      sum += 2;
  }
  int r = sum % 10;
  int d = DigitValue(line1.Column(69));  // a missing or non-digit column never matches
  bool line1Ok = d >= 0 && r == d;
  if (!line1Ok && line1.Column(60) == '+') {
    line1[59] = ' ';
    line1Ok = d >= 0 && (r + 8) % 10 == d;
  }
  if (!line1Ok) return false;
  sum = 0;
  for (std::size_t c = 1; c <= 68; ++c) {
    int v = DigitValue(line2.Column(c));
    if (v >= 0) sum += v;
  }
  int d2 = DigitValue(line2.Column(69));
  return d2 >= 0 && sum % 10 == d2;
}

std::string_view SatelliteNumberText(const ElementLineText& line1) { return line1.Columns(3, 5); }
std::string_view EpochText(const ElementLineText& line1) { return line1.Columns(19, 14); }
std::string_view ElementSetNumberText(const ElementLineText& line1) { return line1.Columns(66, 3); }

bool TwoLineTextComplete(std::string_view bytes) {
  std::vector<std::string_view> lines = TextLines(bytes);
  auto blank = [](std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
  };
  while (!lines.empty() && blank(lines.back())) lines.pop_back();
  if (lines.size() < 2) return false;
  auto whole = [](std::string_view line, std::string_view start) {
    return line.substr(0, 2) == start && line.find_last_not_of(" \t") + 1 >= 69;
  };
  return whole(lines[lines.size() - 2], "1 ") && whole(lines.back(), "2 ");
}

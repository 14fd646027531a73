// The element-set format: day of year, epoch age colour, checksum test and column texts.
#include <gtest/gtest.h>

#include <string>

#include "elements/ElementFormat.h"
#include "host/Host.h"

namespace {

constexpr int LightGreen = 10, Yellow = 14, LightRed = 12, Brown = 6;

const char* const IssLine1 =
    "1 25544U 98067A   26356.50000000  .00016717  00000-0  10270-3 0  9992";
const char* const IssLine2 =
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50000000    00";

TEST(DayOfYearTest, Cases) {
  struct Case {
    std::int16_t Year, Month, Day;
    int Expected;
  };
  const Case cases[] = {
      {1992, 3, 1, 61}, {1991, 3, 1, 60},    {1992, 2, 29, 60},   {1990, 12, 31, 365},
      {1990, 1, 1, 1},  {2024, 12, 31, 366}, {2026, 12, 22, 356}, {2000, 3, 1, 61},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DayOfYear(c.Year, c.Month, c.Day), c.Expected)
        << c.Year << "-" << c.Month << "-" << c.Day;
  int total = 0;
  for (int m = 1; m <= 12; ++m) total += DaysPerMonth[m];
  EXPECT_EQ(DaysPerMonth[0], 0);
  EXPECT_EQ(total, 365);
}

TEST(ReadTodayTest, TakesTheClocksDate) {
  SetFixedClock(ClockReading{2024, 3, 1, 23, 59, 0, 0});
  ReadToday();
  EXPECT_EQ(TodayDates.TodayYear, 2024);
  EXPECT_EQ(TodayDates.TodayDayOfYear, 61);
  ResetElementDates();
}

// Line 1 with the epoch field (columns 19-32) replaced.
ElementLineText WithEpoch(const char* epochField) {
  std::string line = IssLine1;
  line.replace(18, 14, epochField);
  return ElementLineText(line);
}

TEST(EpochAgeColourTest, AgeAndColour) {
  struct Case {
    int TodayYear, TodayDay;
    const char* Epoch;
    int Age, Colour;
  };
  const Case cases[] = {
      {1990, 100, "90100.00000000", 0, LightGreen},
      {1990, 100, "90085.50000000", 15, LightGreen},
      {1990, 100, "90084.00000000", 16, Yellow},
      {1990, 100, "90070.00000000", 30, Yellow},
      {1990, 100, "90069.00000000", 31, LightRed},
      {1990, 100, "90055.00000000", 45, LightRed},
      {1990, 100, "90054.00000000", 46, Brown},
      {1990, 100, "90101.00000000", -1, Brown},      // epoch after today
      {1991, 10, "90350.00000000", 25, Yellow},      // every year counts 365 days
      {1990, 20, "90  7.12345678", 13, LightGreen},  // blanks of the day are zeros
      // This century: 26 is 2026, 99 is 1999, 56 is 2056.
      {2026, 356, "26350.25000000", 6, LightGreen},
      {2027, 5, "26356.50000000", 14, LightGreen},
      {2026, 356, "25356.00000000", 365, Brown},
      {2026, 10, "99001.00000000", 27 * 365 + 9, Brown},
      {2026, 100, "26101.00000000", -1, Brown},
      {2056, 366, "57001.00000000", 99 * 365 + 365, Brown},  // beyond 16 bits
  };
  for (const Case& c : cases) {
    TodayDates.TodayYear = static_cast<std::int16_t>(c.TodayYear);
    TodayDates.TodayDayOfYear = static_cast<std::int16_t>(c.TodayDay);
    ElementLineText line = WithEpoch(c.Epoch);
    SCOPED_TRACE(testing::Message()
                 << "today " << c.TodayYear << "/" << c.TodayDay << ", epoch " << c.Epoch);
    EXPECT_EQ(EpochAgeColour(line), c.Colour);
    EXPECT_EQ(TodayDates.EpochAgeDays, c.Age);
    EXPECT_EQ(line, WithEpoch(c.Epoch));  // the line is not changed
  }
  ResetElementDates();
}

TEST(EpochAgeColourTest, FieldsThatAreNotNumbers) {
  TodayDates.TodayYear = 2000;
  TodayDates.TodayDayOfYear = 40;
  // A year that is not a number counts as 0, the year 2000; so does a day.
  EXPECT_EQ(EpochAgeColour(WithEpoch("9x030.00000000")), LightGreen);
  EXPECT_EQ(TodayDates.EpochAgeDays, 10);
  EXPECT_EQ(EpochAgeColour(WithEpoch("00a30.00000000")), LightRed);
  EXPECT_EQ(TodayDates.EpochAgeDays, 40);
  EXPECT_EQ(EpochAgeColour(ElementLineText("1 25544U")), LightRed);  // a line cut short
  EXPECT_EQ(TodayDates.EpochAgeDays, 40);
  ResetElementDates();
}

// Line 1 with plus signs; its sum mod 10 is 8 with each plus sign counted as
// 2, and 6 with the one in column 60 counted as 0.
const std::string PlusLine1 =
    "1 25544U 98067A   26356.50000000 +.00016717 +00000+0  10270+3 0  999";

TEST(ChecksumTest, FirstLineRules) {
  struct Case {
    char Digit;
    bool Passes;
    bool Column60Blanked;
  };
  const Case cases[] = {
      {'8', true, false},  // made with every plus sign as 2: unchanged
      {'6', true, true},   // made with the plus in column 60 as 0
      {'1', false, true},  // neither: fails, and the blank stays
      {' ', false, true},
  };
  const ElementLineText line2(IssLine2);
  for (const Case& c : cases) {
    ElementLineText line1(PlusLine1 + c.Digit);
    EXPECT_EQ(ElementChecksumsOk(line1, line2), c.Passes) << "digit '" << c.Digit << "'";
    EXPECT_EQ(line1.Column(60), c.Column60Blanked ? ' ' : '+') << "digit '" << c.Digit << "'";
    EXPECT_EQ(line1.Size(), 69u);
  }
}

TEST(ChecksumTest, BothLines) {
  auto check = [](std::string line1, std::string line2) {
    ElementLineText first(line1), second(line2);
    return ElementChecksumsOk(first, second);
  };
  const std::string l1 = IssLine1, l2 = IssLine2;
  EXPECT_TRUE(check(l1, l2));
  // A minus sign adds nothing to the second line's sum (the first counts it 1).
  std::string minus2 = l2;
  minus2[7] = '-';
  EXPECT_TRUE(check(l1, minus2));
  std::string minus1 = l1;
  minus1[7] = '-';  // column 8 of line 1
  EXPECT_FALSE(check(minus1, l2));
  // A blank or another non-digit in column 69.
  std::string blank2 = l2;
  blank2[68] = ' ';
  EXPECT_FALSE(check(l1, blank2));
  std::string blank1 = l1;
  blank1[68] = ' ';
  EXPECT_FALSE(check(blank1, l2));
  // A first line that fails makes the result false whatever the second holds.
  std::string wrong1 = l1;
  wrong1[68] = '3';
  EXPECT_FALSE(check(wrong1, l2));
  EXPECT_FALSE(check(wrong1, "garbage"));
  // Lines shorter than 69 characters fail, even when their sum would fit.
  EXPECT_FALSE(check(l1.substr(0, 68), l2));
  EXPECT_FALSE(check(l1, l2.substr(0, 68)));
  EXPECT_FALSE(check("", ""));
  EXPECT_FALSE(check("1 0", l2));
  // A wrong digit in line 2.
  std::string wrong2 = l2;
  wrong2[68] = '7';
  EXPECT_FALSE(check(l1, wrong2));
}

// The one line checksum under each rule that uses it: the format's (minus
// 1, plus 0), the screens' first line (plus 2) and second line (no sign).
TEST(ChecksumTest, LineChecksumRules) {
  struct Case {
    std::string Line;
    int Format, ScreensFirst, ScreensSecond;
  };
  const Case cases[] = {
      {IssLine1, 2, 2, 0},   // two minus signs among the digits, the check digit 2
      {PlusLine1, 0, 8, 0},  // no minus; three plus signs
      {"", 0, 0, 0},
      {std::string(68, '9') + "9", 2, 2, 2},  // column 69 is not summed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineChecksum(c.Line), c.Format) << c.Line;
    EXPECT_EQ(LineChecksum(c.Line, 1, 2), c.ScreensFirst) << c.Line;
    EXPECT_EQ(LineChecksum(c.Line, 0, 0), c.ScreensSecond) << c.Line;
  }
}

TEST(ColumnTextTest, SatelliteEpochAndElementSetNumber) {
  ElementLineText line(IssLine1);
  EXPECT_EQ(SatelliteNumberText(line), "25544");
  EXPECT_EQ(EpochText(line), "26356.50000000");
  EXPECT_EQ(ElementSetNumberText(line), "999");
  ElementLineText shortLine("1 255");
  EXPECT_EQ(SatelliteNumberText(shortLine), "255");
  EXPECT_EQ(EpochText(shortLine), "");
  // Anything after column 69 is dropped.
  EXPECT_EQ(ElementLineText(std::string(IssLine1) + "EXTRA").View(), IssLine1);
}

TEST(ElementEpochYearTest, TwoDigitYears) {
  struct Case {
    int TwoDigit, Year;
  };
  const Case cases[] = {{57, 1957}, {99, 1999}, {0, 2000}, {26, 2026}, {56, 2056}, {98, 1998}};
  for (const Case& c : cases) EXPECT_EQ(ElementEpochYear(c.TwoDigit), c.Year) << c.TwoDigit;
}

}  // namespace

// Julian dates, epoch numbers, sidereal angle and the report's date and time texts.
#include <gtest/gtest.h>

#include "model/Numeric.h"
#include "model/Observer.h"
#include "model/Sgp.h"
#include "model/TimeCalendar.h"

namespace {

class TimeCalendarTest : public ::testing::Test {};

// One second in days, and a Julian date of 0h UTC to build times on.
constexpr double Second = 1.0 / 86400.0;
constexpr double Jan1st1990 = 2447892.5;

TEST_F(TimeCalendarTest, YearStartsAndEpochs) {
  struct Case {
    double Year, Expected;
  };
  const Case starts[] = {
      {1990, 2447891.5}, {2000, 2451543.5}, {1900, 2415019.5}, {2026, 2461040.5}};
  for (const Case& c : starts) EXPECT_EQ(YearStartJulianDate(c.Year), c.Expected) << c.Year;

  struct Epoch {
    double Number, Julian;
  };
  const Epoch epochs[] = {
      {90001.0, 2447892.5},    // 1 Jan 1990, 0h
      {92060.25, 2448681.75},  // 29 Feb 1992, 6h
      {5123.5, 2416969.0},     // 3 May 1905, 12h: the number itself counts from 1900
      {105123.5, 2453494.0},   // 3 May 2005, 12h
  };
  for (const Epoch& e : epochs)
    EXPECT_NEAR(ElementEpochToJulian(e.Number), e.Julian, 1e-8) << e.Number;
}

TEST_F(TimeCalendarTest, EpochFieldTwoDigitYears) {
  struct Case {
    const char* Field;
    double Expected;
  };
  const Case cases[] = {
      {"26356.50000000", 126356.5},  // 2026
      {"00001.00000000", 100001.0},  // 2000
      {"56366.00000000", 156366.0},  // last year of this century's window
      {"57001.00000000", 57001.0},   // 1957
      {"98123.50000000", 98123.5},   // 1998
      {"80275.98708465", 80275.98708465},
      {" 5123.50000000", 105123.5},  // a leading blank is a zero
  };
  for (const Case& c : cases) EXPECT_NEAR(EpochNumberOfField(c.Field), c.Expected, 1e-9) << c.Field;
  EXPECT_EQ(CalendarDateText(ElementEpochToJulian(EpochNumberOfField("26356.50000000"))),
            "22 Dec 2026");
  EXPECT_EQ(CalendarDateText(ElementEpochToJulian(EpochNumberOfField("98123.50000000"))),
            "03 May 1998");
}

TEST_F(TimeCalendarTest, GreenwichAngleAtEpoch) {
  // Mean sidereal angles in degrees; a microdegree is far below a metre at the site.
  constexpr double Microdegree = 1e-6;
  EXPECT_NEAR(RadiansToDegrees(GreenwichAngleAtEpoch(100001.5)), 280.4606184, Microdegree);
  EXPECT_NEAR(RadiansToDegrees(GreenwichAngleAtEpoch(90001.0)), 100.3836169, Microdegree);
  for (double epoch : {90001.0, 100001.5, 126356.5, 80275.98708465}) {
    double g = GreenwichAngleAtEpoch(epoch);
    EXPECT_GE(g, 0.0);
    EXPECT_LT(g, 2.0 * Pi);
  }
}

TEST_F(TimeCalendarTest, CalendarDateText) {
  struct Case {
    double Julian;
    const char* Text;
  };
  const Case cases[] = {
      {2447892.5, "01 Jan 1990"},  {2451604.5, "01 Mar 2000"},
      {2448681.75, "29 Feb 1992"}, {2299160.5, "15 Oct 1582"},  // first Gregorian day
      {2299160.4, "04 Oct 1582"},                               // last Julian day
      {2461040.99, "31 Dec 2025"}, {2461397.0, "22 Dec 2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(CalendarDateText(c.Julian), c.Text) << c.Julian;
}

TEST_F(TimeCalendarTest, ClockTimeTextRoundsToTheSecond) {
  struct Case {
    double SecondsOfDay;
    const char* Text;
  };
  const Case cases[] = {
      {0.0, "000000"},
      {12 * 3600 + 34 * 60 + 56.4, "123456"},
      {12 * 3600 + 34 * 60 + 56.6, "123457"},
      {12 * 3600 + 59 * 60 + 59.7, "130000"},  // carry into the hour
      {23 * 3600 + 59 * 60 + 59.4, "235959"},
      {23 * 3600 + 59 * 60 + 59.6, "000000"},  // carry past midnight
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClockTimeText(Jan1st1990 + c.SecondsOfDay * Second), c.Text) << c.SecondsOfDay;
  // The date is not advanced by the half second.
  EXPECT_EQ(CalendarDateText(Jan1st1990 + (86400 - 0.4) * Second), "01 Jan 1990");
}

TEST(MonthAbbreviationsTest, MonthStartsAtThreeTimesItsNumber) {
  EXPECT_EQ(MonthAbbreviations.size(), 38u);
  EXPECT_EQ(MonthAbbreviations.substr(3 * 1 - 1, 3), "Jan");
  EXPECT_EQ(MonthAbbreviations.substr(3 * 12 - 1, 3), "Dec");
}

}  // namespace

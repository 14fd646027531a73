/*
 * Runs the two question screens of the scheduler on a memory screen and checks what they propose,
 * accept and store. The clock and the keys are set up first, then the screen function runs to its
 * end, and only then are the screen lines, the cursor and the globals Window and Conditions read.
 * A script has to hold enough keys for each field, since a read with none left ends the run with
 * exit code 1. The parameterised cases cover the date arithmetic behind the proposed texts and the
 * storing of the conditions in radians and days.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "host/Host.h"
#include "model/Numeric.h"
#include "scheduler/ScheduleState.h"
#include "scheduler/WindowScreens.h"
#include "tests/TestSupport.h"

namespace {

constexpr std::uint8_t Right = 77;

struct DefaultCase {
  const char* Label;
  // Day may lie past the end of the month, because a finish is given as the start's day plus one:
  // a start on 31 December has a finish on day 32.
  int Year, Month, Day, Hour;  // hour with the clock offset already added
  const char* Text;
};

// Names the case in test listings, which would otherwise show its raw bytes.
void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.Label; }

class DefaultWindowTexts : public ::testing::TestWithParam<DefaultCase> {};

// Whole days are taken out of the hour before the date is settled. For LargestOffsetForward, 18 +
// 9999 = 10017 h is 417 days and 9 h, which leads from 24 Dec 2026 to 14 Feb 2028. For
// BorrowTwoDays, 1 - 30 = -29 h is two days back and 19 h, so 2 March becomes 28 February.
TEST_P(DefaultWindowTexts, CarriesAndBorrowsIntoATrueDate) {
  const DefaultCase& c = GetParam();
  FixedText<16> text =
      DefaultWindowText(static_cast<std::int16_t>(c.Year), static_cast<std::int16_t>(c.Month),
                        static_cast<std::int16_t>(c.Day), static_cast<std::int16_t>(c.Hour), 0);
  EXPECT_EQ(text, c.Text);
  // Day, slash, four digits of time, month and year with their blanks take 2 + 1 + 4 + 1 + 3 + 1 +
  // 4 = 16 places.
  EXPECT_EQ(text.Size(), 16u);
}

INSTANTIATE_TEST_SUITE_P(
    Clock, DefaultWindowTexts,
    ::testing::Values(
        // 14 Mar 1990 09:41, offset +5: start and finish.
        DefaultCase{"PlainStart", 1990, 3, 14, 9 + 5, "14/1400 Mar 1990"},
        DefaultCase{"PlainFinish", 1990, 3, 15, 9 + 5, "15/1400 Mar 1990"},
        // 31 Dec 1990 22:10, offset +3: the hour, the day and the year carry.
        DefaultCase{"YearEndStart", 1990, 12, 31, 22 + 3, "01/0100 Jan 1991"},
        DefaultCase{"YearEndFinish", 1990, 12, 32, 22 + 3, "02/0100 Jan 1991"},
        DefaultCase{"MonthEndFinish", 1990, 4, 31, 10, "01/1000 May 1990"},
        DefaultCase{"LeapFebruaryFinish", 1992, 2, 29, 12, "29/1200 Feb 1992"},
        DefaultCase{"PlainFebruaryFinish", 1990, 2, 29, 12, "01/1200 Mar 1990"},
        // A negative offset below 0 h goes back into the day before.
        DefaultCase{"BorrowWithinMonth", 1990, 6, 15, 1 - 3, "14/2200 Jun 1990"},
        DefaultCase{"BorrowIntoLeapFebruary", 1992, 3, 1, 1 - 3, "29/2200 Feb 1992"},
        DefaultCase{"BorrowIntoFebruary", 1990, 3, 1, 1 - 3, "28/2200 Feb 1990"},
        DefaultCase{"BorrowIntoThirtyDayMonth", 1990, 5, 1, 0 - 1, "30/2300 Apr 1990"},
        DefaultCase{"BorrowIntoLastYear", 1991, 1, 1, 2 - 5, "31/2100 Dec 1990"},
        DefaultCase{"FinishBorrowsBack", 1990, 12, 32, 1 - 3, "31/2200 Dec 1990"},
        DefaultCase{"BorrowTwoDays", 1990, 3, 2, 1 - 30, "28/1900 Feb 1990"},
        DefaultCase{"ExactlyMidnight", 1990, 3, 1, 0, "01/0000 Mar 1990"},
        // Offsets of days: every whole day is carried, across months and years.
        DefaultCase{"CarryFiveDays", 1990, 3, 14, 9 + 106, "18/1900 Mar 1990"},
        DefaultCase{"CarryIntoNextMonths", 2026, 12, 24, 18 + 1000, "04/1000 Feb 2027"},
        DefaultCase{"LargestOffsetForward", 2026, 12, 24, 18 + 9999, "14/0900 Feb 2028"},
        DefaultCase{"LargestOffsetBack", 2026, 12, 24, 18 - 9999, "03/0300 Nov 2025"}),
    [](const auto& testInfo) { return std::string(testInfo.param.Label); });

struct JulianCase {
  const char* Text;
  double Julian;
};

// The conversion adds up the fields without checking their ranges. Day 32 of January is 31 days
// after 2447892.5, that is 2447923.5, the same as 1 February. Julian days begin at noon, so the
// midnights end in .5.
TEST(WindowTextToJulianTest, ConvertsTheFieldsAsTheyStand) {
  const JulianCase cases[] = {
      {"29/1200 Feb 1992", 2448682.0},
      {"01/0000 Jan 1990", 2447892.5},
      {"31/0000 Dec 1992", 2448987.5},             // leap year counts in December
      {"01/0000 Mar 1990", 2447951.5},             // no leap day in 1990
      {"32/0000 Jan 1990", 2447923.5},             // day 32 of January is 1 February
      {"01/2500 Jan 1990", 2447893.5 + 1 / 24.0},  // hour 25 is 1 h into the next day
      {"01/0090 Jan 1990", 2447892.5 + 90 / 1440.0},
      {"22/1400 Dec 2026", 2461396.5 + 14 / 24.0},
  };
  // 1e-6 day is about 0.09 s, well below the one minute that a text can express.
  for (const JulianCase& c : cases)
    EXPECT_NEAR(WindowTextToJulian(c.Text), c.Julian, 1e-6) << c.Text;
}

class WindowScreenTest : public MemoryScreenTest {
 protected:
  // The two readings finer than the minute are the same nonzero values in each test, and no
  // expected text or time reflects them.
  void SetClock(int year, int month, int day, int hour, int minute) {
    SetFixedClock(ClockReading{year, month, day, hour, minute, 12, 34});
  }
};

// 22 h plus the offset of 3 is 25 h, which gives 01 h on 1 January; the 10 minutes are dropped.
// Each of the two returns accepts one field.
TEST_F(WindowScreenTest, ProposesTheClockHourAndTheSameHourNextDay) {
  SetClock(1990, 12, 31, 22, 10);
  Config.ClockOffsetHours = 3;
  // Editing shows the cursor, so hiding it beforehand lets the last check prove that it isn't left
  // on.
  SetCursorVisible(false);
  ScriptKeys("\r\r");

  AskObservingWindow();

  // The frame is 37 columns wide: two corners around 35 places, which hold the 33 characters of
  // the title and a blank on each side.
  EXPECT_EQ(LineTextTrimmed(1), "\xC9" + std::string(35, '\xCD') + "\xBB");
  EXPECT_EQ(LineTextTrimmed(2), "\xBA Specify Observing Time/Conditions \xBA");
  EXPECT_EQ(LineTextTrimmed(3), "\xC8" + std::string(35, '\xCD') + "\xBC");
  EXPECT_EQ(LineTextTrimmed(4), "");
  EXPECT_EQ(LineTextTrimmed(5), "Specify time interval of interest");
  EXPECT_EQ(LineTextTrimmed(6), "");
  EXPECT_EQ(LineTextTrimmed(7), "        Start:  01/0100 Jan 1991");
  EXPECT_EQ(LineTextTrimmed(8), "");
  EXPECT_EQ(LineTextTrimmed(9), "       Finish:  02/0100 Jan 1991");
  // Columns 1 to 16 hold the label and 17 to 32 the field, so an accepted field must end up in the
  // colour of its label.
  for (int column = 1; column <= 32; ++column)
    EXPECT_EQ(CellAt(column, 7).Colour, LightGrey) << column;
  EXPECT_EQ(Window.StartTimeText, "01/0100 Jan 1991");
  EXPECT_EQ(Window.StopTimeText, "02/0100 Jan 1991");
  EXPECT_NEAR(Window.WindowStart, 2448257.5 + 1 / 24.0, 1e-6);
  EXPECT_NEAR(Window.WindowStop, 2448258.5 + 1 / 24.0, 1e-6);
  EXPECT_FALSE(CursorVisible());
}

TEST_F(WindowScreenTest, TakesTheEditedTexts) {
  SetClock(1990, 3, 14, 9, 41);
  Config.ClockOffsetHours = 5;
  // Start: day 15, 12:30; finish: month to Feb via the month positions.
  ScriptKeys("151230\r");
  // The slash and the blank are stepped over: from position 1 the six moves reach 2, 4, 5, 6, 7
  // and 9, the first letter of the month.
  for (int i = 0; i < 6; ++i) ScriptExtendedKey(Right);
  ScriptKeys("feb\r");

  AskObservingWindow();

  EXPECT_EQ(Window.StartTimeText, "15/1230 Mar 1990");
  EXPECT_EQ(Window.StopTimeText, "15/1400 Feb 1990");
  EXPECT_EQ(LineTextTrimmed(9), "       Finish:  15/1400 Feb 1990");
  EXPECT_NEAR(Window.WindowStart, WindowTextToJulian("15/1230 Mar 1990"), 1e-9);
  EXPECT_LT(Window.WindowStop, Window.WindowStart);  // accepted without a message
  // Messages appear on this line to the right of the title, so the bare title shows that there is
  // none.
  EXPECT_EQ(LineTextTrimmed(2), "\xBA Specify Observing Time/Conditions \xBA");
}

TEST_F(WindowScreenTest, EscapeKeepsTheProposal) {
  SetClock(1992, 2, 28, 12, 0);
  // Escape drops the four digits already typed and also ends the field, which leaves the next
  // return for the finish.
  ScriptKeys("0101\x1b");
  ScriptKeys("\r");

  AskObservingWindow();

  EXPECT_EQ(Window.StartTimeText, "28/1200 Feb 1992");
  EXPECT_EQ(Window.StopTimeText, "29/1200 Feb 1992");
}

// 1 - 3 = -2 h is 22 h of the day before. Start and finish are settled separately, so here they
// fall into different months.
TEST_F(WindowScreenTest, NegativeOffsetAcrossMidnight) {
  SetClock(1990, 3, 1, 1, 30);
  Config.ClockOffsetHours = -3;
  ScriptKeys("\r\r");

  AskObservingWindow();

  EXPECT_EQ(Window.StartTimeText, "28/2200 Feb 1990");
  EXPECT_EQ(Window.StopTimeText, "01/2200 Mar 1990");
}

// Cursor right six times from position 1 lands on the month.
void ScriptToMonth() {
  for (int i = 0; i < 6; ++i) ScriptExtendedKey(Right);
}

// Running out of keys stops the screen in the middle of the second edit, and the checks read it as
// it stood at that moment.
TEST_F(WindowScreenTest, UnknownMonthIsShownAndEditedAgain) {
  SetClock(1990, 3, 14, 9, 0);
  ScriptToMonth();
  ScriptKeys("xyz\r");

  // The keys run out while the field is being edited again.
  EXPECT_EQ(ExitCodeOf([] { AskObservingWindow(); }), 1);

  // The offset 40 counts from 0, so the message begins in column 41.
  EXPECT_EQ(LineText(2).substr(40, 13), "Unknown month");
  for (int column = 41; column <= 53; ++column)
    EXPECT_EQ(CellAt(column, 2).Colour, Yellow) << column;
  EXPECT_EQ(LineTextTrimmed(7), "        Start:  14/0900 Xyz 1990");
  EXPECT_EQ(WhereX(), 17);  // back on the first position of the field
  EXPECT_EQ(WhereY(), 7);
  EXPECT_TRUE(CursorVisible());
}

// Escape on the field edited again gives back the text first proposed, not
// the one refused.
TEST_F(WindowScreenTest, EscapeAfterUnknownMonthRestoresTheProposedText) {
  SetClock(1990, 3, 14, 9, 0);
  ScriptToMonth();
  ScriptKeys("xyz\r");
  ScriptKeys("\x1b");
  ScriptKeys("\r");

  AskObservingWindow();

  EXPECT_EQ(Window.StartTimeText, "14/0900 Mar 1990");
  EXPECT_EQ(LineTextTrimmed(7), "        Start:  14/0900 Mar 1990");
  EXPECT_EQ(LineTextTrimmed(2), "\xBA Specify Observing Time/Conditions \xBA");
  // No key left over means that the one Escape ended the start field and the return went to the
  // finish.
  EXPECT_EQ(ScriptedKeysLeft(), 0u);
}

TEST_F(WindowScreenTest, UnknownMonthMessageGoesWithAValidMonth) {
  SetClock(1990, 3, 14, 9, 0);
  ScriptToMonth();
  ScriptKeys("xyz\r");
  // After a refusal the cursor is back on the first position, so each new try has to walk to the
  // month again.
  ScriptToMonth();
  ScriptKeys("ma\r");  // "Maz": still no month
  ScriptToMonth();
  ScriptKeys("apr\r\r");

  AskObservingWindow();

  EXPECT_EQ(Window.StartTimeText, "14/0900 Apr 1990");
  EXPECT_EQ(LineTextTrimmed(2), "\xBA Specify Observing Time/Conditions \xBA");
  // The finish is proposed from the clock and not from the edited start, so it stays in March.
  EXPECT_EQ(Window.StopTimeText, "15/0900 Mar 1990");
  EXPECT_EQ(ScriptedKeysLeft(), 0u);
}

struct ConditionsCase {
  const char* Label;
  const char* Keys;
  double ElevationDegrees, MaskDegrees, DurationMinutes;
  const char* Line15;
  const char* Line17;
  const char* Line19;
};

// Names the case in test listings, which would otherwise show its raw bytes.
void PrintTo(const ConditionsCase& c, std::ostream* os) { *os << c.Label; }

// The screen fixture is already a gtest Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ConditionsScreen : public MemoryScreenTest,
                         public ::testing::WithParamInterface<ConditionsCase> {};

TEST_P(ConditionsScreen, StoresRadiansAndDays) {
  const ConditionsCase& c = GetParam();
  ScriptKeys(c.Keys);
  long long before = VirtualMilliseconds();

  AskObservingConditions();

  EXPECT_DOUBLE_EQ(Conditions.MinimumElevation, DegreesToRadians(c.ElevationDegrees));
  EXPECT_DOUBLE_EQ(Conditions.MaskAngle, DegreesToRadians(c.MaskDegrees));
  EXPECT_DOUBLE_EQ(Conditions.MinimumDuration, c.DurationMinutes / 1440.0);
  EXPECT_EQ(LineTextTrimmed(13), "Specify observing conditions");
  EXPECT_EQ(LineTextTrimmed(15), c.Line15);
  EXPECT_EQ(LineTextTrimmed(17), c.Line17);
  EXPECT_EQ(LineTextTrimmed(19), c.Line19);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 21);
  // The closing pause runs on the virtual clock, so it can be checked exactly.
  EXPECT_EQ(VirtualMilliseconds() - before, 1000);
  EXPECT_EQ(ScriptedKeysLeft(), 0u);
}

// Typing overwrites the proposed digits one at a time: 9 over the first digit of 10 gives 90. A
// mask above the minimum elevation is accepted, and Escape on the last field keeps its 00.
INSTANTIATE_TEST_SUITE_P(
    Keys, ConditionsScreen,
    ::testing::Values(
        ConditionsCase{"ThreeEnters", "\r\r\r", 10, 0, 0, "     Minimum elevation:  10 degrees",
                       "            Mask angle:  00 degrees",
                       "      Minimum duration:  00 minutes"},
        ConditionsCase{"FiveMinutes", "\r\r05\r", 10, 0, 5, "     Minimum elevation:  10 degrees",
                       "            Mask angle:  00 degrees",
                       "      Minimum duration:  05 minutes"},
        ConditionsCase{"NineOverTheFirstDigit", "9\r\r\r", 90, 0, 0,
                       "     Minimum elevation:  90 degrees", "            Mask angle:  00 degrees",
                       "      Minimum duration:  00 minutes"},
        ConditionsCase{"MaskAboveElevation", "05\r99\r\x1b", 5, 99, 0,
                       "     Minimum elevation:  05 degrees", "            Mask angle:  99 degrees",
                       "      Minimum duration:  00 minutes"}),
    [](const auto& testInfo) { return std::string(testInfo.param.Label); });

}  // namespace

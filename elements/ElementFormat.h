#pragma once
// The two-line element set format shared by both programs: entry layout,
// column reads, dates, epoch age colour and the checksum test.
#include <cstdint>
#include <string_view>

#include "base/FixedText.h"

using NameText11 = FixedText<11>;  // the pass-schedule program keeps 11 name characters
using NameText25 = FixedText<25>;  // the updater keeps and writes back 25
using ElementLineText = FixedText<69>;

struct ElementSet {
  NameText25 NameLine;
  ElementLineText ElementLine1;
  ElementLineText ElementLine2;
};

// Index 0 unused; February 28.
extern const std::int16_t DaysPerMonth[13];

// Each program keeps one pair of today's values and the last epoch age.
struct ElementDates {
  std::int16_t TodayYear = 0;
  std::int16_t TodayDayOfYear = 0;
  std::int32_t EpochAgeDays = 0;  // wide enough that no age overflows
};
extern ElementDates TodayDates;
void ResetElementDates();

std::int16_t DayOfYear(std::int16_t year, std::int16_t month, std::int16_t day);
void ReadToday();                                  // from the host clock
int EpochAgeColour(const ElementLineText& line1);  // sets TodayDates.EpochAgeDays
// May turn a "+" in column 60 of line1 into a blank (see the checksum rule).
bool ElementChecksumsOk(ElementLineText& line1, const ElementLineText& line2);

// Whether two-line text ends with a whole entry: its last lines that are not
// blank a line 1 and a line 2 of all 69 columns. A text cut short (a fetch
// ended by a closed connection) does not.
bool TwoLineTextComplete(std::string_view bytes);

// Column texts of line 1, shorter when the line is.
std::string_view SatelliteNumberText(const ElementLineText& line1);   // columns 3-7
std::string_view EpochText(const ElementLineText& line1);             // columns 19-32
std::string_view ElementSetNumberText(const ElementLineText& line1);  // columns 66-68

// The four-digit year of a two-digit element epoch year: 57-99 are
// 1957-1999, 00-56 are 2000-2056.
int ElementEpochYear(int twoDigitYear);

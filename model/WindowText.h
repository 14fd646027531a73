#pragma once
// The observing window's texts, "dd/hhmm Mon yyyy": the default proposed
// from a clock reading and the Julian date a text stands for. Shared by the
// window screen and the command line.
#include <cstdint>
#include <string_view>

#include "base/FixedText.h"

// Builds a window text from possibly overflowing values: an hour of 24 or
// more carries into the next day, a negative hour borrows from the days
// before, a day past the month's end into the next month.
FixedText<16> DefaultWindowText(std::int16_t year, std::int16_t month, std::int16_t day,
                                std::int16_t hour, std::int16_t minute);
double WindowTextToJulian(std::string_view text);  // JulianDate, UTC
// 1..12, or 0 when the text is none of the twelve abbreviations ("Jan"...).
int MonthOfAbbreviation(std::string_view text);
// Days in the month, February 29 in every fourth year (no century rule).
int WindowMonthLength(int month, int year);
// Leading blanks skipped, then an optional sign and digits to the end of the
// text; anything else does not convert and gives 0.
int WholeNumberOfText(std::string_view text);

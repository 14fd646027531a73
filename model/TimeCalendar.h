#pragma once
// Julian dates, epoch numbers, sidereal angle and the report's date and
// time texts. All UTC.
#include <string_view>

#include "base/FixedText.h"

// "  JanFebMarAprMayJunJulAugSepOctNovDec": month m starts at position 3m.
inline constexpr std::string_view MonthAbbreviations = "  JanFebMarAprMayJunJulAugSepOctNovDec";

double YearStartJulianDate(double year);            // JulianDate of January 0.0
double ElementEpochToJulian(double epochNumber);    // EpochNumber -> JulianDate
double GreenwichAngleAtEpoch(double epochNumber);   // radians, [0, 2pi)
FixedText<11> CalendarDateText(double julianDate);  // "01 Jan 1990"
FixedText<6> ClockTimeText(double julianDate);      // "123456"
// The EpochNumber of an element line's epoch field text (columns 19-32): a
// two-digit year below 57 stands for 2000-2056 and adds 100000.
double EpochNumberOfField(std::string_view epochField);

#include "model/TimeCalendar.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "model/Numeric.h"
#include "model/Sgp.h"

namespace {

// A value from 0 up written right-aligned in width columns, pad in front:
// printf's "%*ld" and "%0*ld" for the values a date or a time can hold.
void PutDigits(char*& p, long value, int width, char pad) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int k = n; k < width; ++k) *p++ = pad;
  while (n > 0) *p++ = digits[--n];
}

// Int(x): x truncated toward zero, still a real. Frac(x) = x - Int(x).
double Int(double x) { return std::trunc(x); }
double Frac(double x) { return x - std::trunc(x); }

// Trunc(x): x truncated toward zero to a 32-bit signed integer. The model's
// dates are far inside that range; a value outside it (or not a number) is
// held at the nearest end instead of being converted undefined.
std::int32_t Trunc(double x) {
  if (!(x > -2147483649.0)) return x != x ? 0 : INT32_MIN;
  if (!(x < 2147483648.0)) return INT32_MAX;
  return static_cast<std::int32_t>(x);
}

// Two-digit element epoch years 00-56 stand for 2000-2056.
constexpr int FirstYearOfNextCentury = 57;

}  // namespace

double YearStartJulianDate(double year) {
  // Julian day of day 0 of month 13 of the year before, Gregorian calendar.
  double y = year - 1.0;
  std::int32_t A = Trunc(y / 100.0);
  // In reals: at the clamped ends of A the integer sum would overflow.
  double B = 2.0 - A + Trunc(A / 4.0);
  return (static_cast<double>(Trunc(365.25 * y)) + 428.0) + 1720994.5 +
         B;  // 428 = Int(30.6001 * 14)
}

double ElementEpochToJulian(double epochNumber) {
  double year = Int(0.001 * epochNumber) + 1900.0;  // multiplied by 0.001, not divided by 1000
  double day = Frac(0.001 * epochNumber) * 1000.0;
  return YearStartJulianDate(year) + day;
}

double GreenwichAngleAtEpoch(double epochNumber) {
  double year = Int(0.001 * epochNumber) + 1900.0;
  double d = Frac(0.001 * epochNumber) * 1000.0;
  double f = Frac(d);                         // fraction of the day
  double n = Int(d);                          // day number
  double J0 = YearStartJulianDate(year) + n;  // 0h UTC of the epoch's day
  double T = (J0 - 2451545.0) / 36525.0;      // Julian centuries from J2000
  // Mean sidereal time at 0h in seconds, nested as written.
  double G0 = 24110.54841 + T * (8640184.812866 + T * (0.093104 - 0.0000062 * T));
  // Carried through the day at the sidereal rate: 86400 * 1.00273790934.
  double s = PositiveRemainder(G0 + 86636.555366976 * f, 86400.0);
  return FixedModelConstants().FullCircle * s / 86400.0;
}

FixedText<11> CalendarDateText(double julianDate) {
  std::int32_t z = Trunc(julianDate + 0.5);
  double f = Frac(julianDate + 0.5);
  double a;
  if (z < 2299161) {  // before the Gregorian reform
    a = z;
  } else {
    double alpha = Int((z - 1867216.25) / 36524.25);
    a = (z + 1.0) + alpha - Int(alpha / 4.0);
  }
  double b = a + 1524.0;
  double c = Int((b - 122.1) / 365.25);
  double d = Int(365.25 * c);
  double k = Int((b - d) / 30.6001);
  double day = b - d - Int(30.6001 * k) + f;
  std::int32_t month = Trunc(k < 13.5 ? k - 1.0 : k - 13.0);
  double year = month > 2.5 ? c - 4716.0 : c - 4715.0;

  // Only dates far outside the calendar give a month outside 1-12.
  std::string_view monthText =
      (month >= 1 && month <= 12)
          ? MonthAbbreviations.substr(static_cast<std::size_t>(3 * month - 1), 3)
          : std::string_view("   ");
  char text[48];
  int length = 0;
  const long dayNumber = static_cast<long>(Trunc(day)), yearNumber = static_cast<long>(Trunc(year));
  if (dayNumber >= 0 && dayNumber <= 99 && yearNumber >= 0 && yearNumber <= 9999) {
    // "%2ld %.3s %4ld" by hand: every schedule line has one.
    char* p = text;
    PutDigits(p, dayNumber, 2, ' ');
    *p++ = ' ';
    for (char letter : monthText.substr(0, 3)) *p++ = letter;
    *p++ = ' ';
    PutDigits(p, yearNumber, 4, ' ');
    length = static_cast<int>(p - text);
  } else {
    length =
        std::snprintf(text, sizeof text, "%2ld %.3s %4ld", dayNumber, monthText.data(), yearNumber);
  }
  FixedText<11> result(std::string_view(text, length > 0 ? static_cast<std::size_t>(length) : 0));
  if (result.Size() > 0 && result[0] == ' ') result[0] = '0';
  return result;
}

FixedText<6> ClockTimeText(double julianDate) {
  // The half second added here and taken off in s round to the nearest
  // second, with every carry made before the split.
  double h = Frac(julianDate - 0.5 + FixedModelConstants().HalfSecondInDays) * 24.0;
  std::int32_t hh = Trunc(h);
  double m = Frac(h) * 60.0;
  std::int32_t mm = Trunc(m);
  double s = Frac(m) * 60.0 - 0.5;
  std::int32_t n = 1000000 + 10000 * hh + 100 * mm;
  std::int32_t v = Trunc(std::nearbyint(n + s));  // nearest, ties to even
  char text[16];
  int length = 7;
  if (v >= 0 && v <= 9999999) {
    char* p = text;
    PutDigits(p, v, 7, '0');
  } else {
    length = std::snprintf(text, sizeof text, "%07ld", static_cast<long>(v));
  }
  // The leading 1 of 1000000 is dropped, leaving hhmmss.
  if (length < 1) return FixedText<6>();
  return FixedText<6>(std::string_view(text + 1, static_cast<std::size_t>(length - 1)));
}

double EpochNumberOfField(std::string_view epochField) {
  double value = RealField(epochField, 1, 14);
  std::int16_t twoDigitYear = IntegerField(epochField, 1, 2);
  if (twoDigitYear >= 0 && twoDigitYear < FirstYearOfNextCentury) value += 100000.0;
  return value;
}

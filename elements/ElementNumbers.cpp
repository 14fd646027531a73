// Two-line columns to numbers, as the SGP4/SDP4 method reads them (Vallado,
// Crawford, Hujsak and Kelso, "Revisiting Spacetrack Report #3", AIAA
// 2006-6753): every field is read as the decimal text it is, so the values
// are the doubles nearest the printed digits.
#include "elements/ElementNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "elements/TwoLineColumns.h"

namespace {

char Column(std::string_view line, std::size_t column) {
  return column <= line.size() ? line[column - 1] : ' ';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number: optional sign, digits with at most one point, no
// exponent. Blanks around it are allowed.
bool ReadReal(std::string_view field, double& value) {
  std::string_view text = Trimmed(field);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int digits = 0, points = 0;
  for (char c : text) {
    if (IsDigit(c))
      ++digits;
    else if (c == '.')
      ++points;
    else
      return false;
  }
  if (digits == 0 || points > 1) return false;
  double magnitude = 0.0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  value = negative ? -magnitude : magnitude;
  return true;
}

// A whole number with an optional sign; all blanks read as 0.
bool ReadInteger(std::string_view field, std::int64_t& value) {
  std::string_view text = Trimmed(field);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
    if (text.empty()) return false;
  }
  std::int64_t v = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  value = negative ? -v : v;
  return true;
}

// Digits behind an implied leading point, blanks read as zeros: "1859667"
// is 0.1859667.
bool ReadImpliedPoint(std::string_view digits, double& value) {
  std::string text = "0.";
  for (char c : digits) {
    if (c == ' ')
      text += '0';
    else if (IsDigit(c))
      text += c;
    else
      return false;
  }
  if (text.size() == 2) text += '0';
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc();
}

// The exponential fields of n-ddot and B*: a sign column and five digits
// behind an implied point, then a signed one-digit power of ten
// ("-11606-4").
bool ReadExponential(std::string_view mantissaField, std::string_view exponentField,
                     double& value) {
  char sign = mantissaField.empty() ? ' ' : mantissaField[0];
  if (sign != ' ' && sign != '+' && sign != '-') return false;
  double mantissa = 0.0;
  std::string_view digits = mantissaField.empty() ? mantissaField : mantissaField.substr(1);
  if (!ReadImpliedPoint(digits, mantissa)) return false;
  if (sign == '-') mantissa = -mantissa;
  std::int64_t exponent = 0;
  if (!ReadInteger(exponentField, exponent)) return false;
  value = mantissa * std::pow(10.0, static_cast<double>(exponent));
  return true;
}

// Columns 3-7: five digits, or the Alpha-5 form.
bool ReadCatalogueNumber(std::string_view field, std::int64_t& value) {
  value = Alpha5Number(field);
  return value >= 0 && !Trimmed(field).empty();
}

bool BlanksAt(std::string_view line, std::initializer_list<std::size_t> columns) {
  for (std::size_t c : columns)
    if (Column(line, c) != ' ') return false;
  return true;
}

bool PointsAt(std::string_view line, std::initializer_list<std::size_t> columns) {
  for (std::size_t c : columns)
    if (Column(line, c) != '.') return false;
  return true;
}

bool LayoutOk(std::string_view line1, std::string_view line2) {
  std::string_view t1 = Trimmed(line1), t2 = Trimmed(line2);
  if (t1.size() < 64 || line1.substr(0, 2) != "1 ") return false;
  if (!BlanksAt(line1, {9, 33, 44, 53, 62, 64}) || !PointsAt(line1, {24, 35})) return false;
  if (t2.size() < 69 || line2.substr(0, 2) != "2 ") return false;
  return BlanksAt(line2, {8, 17, 26, 34, 43, 52}) && PointsAt(line2, {12, 21, 38, 47});
}

bool LeapYear(int year) { return (year % 400 == 0) || (year % 4 == 0 && year % 100 != 0); }

}  // namespace

double ElementEpochJulian(int year, double dayOfYear) {
  // Month and day of month; a day past December 31 stays in December.
  const int lmonth[12] = {31, LeapYear(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  double wholeDays = std::floor(dayOfYear);
  int dayNumber = static_cast<int>(wholeDays);
  int mon = 1, inttemp = 0;
  while (dayNumber > inttemp + lmonth[mon - 1] && mon < 12) {
    inttemp += lmonth[mon - 1];
    ++mon;
  }
  int day = dayNumber - inttemp;

  // Time of day, with the seconds cut to whole microseconds after a
  // half-microsecond rounding offset.
  double fraction = dayOfYear - wholeDays + 0.5 / 86400e6;
  double s = fraction * 86400.0;
  double hr = std::floor(s / 3600.0);
  double minute = std::floor((s - 3600.0 * hr) / 60.0);
  double sec = s - 3600.0 * hr - 60.0 * minute;
  sec = std::trunc(sec * 1e6) / 1e6;

  // Julian date of the calendar date and time, summed left to right.
  double y = year, m = mon;
  return 367.0 * y - std::floor(7.0 * (y + std::floor((m + 9.0) / 12.0)) * 0.25) +
         std::floor(275.0 * m / 9.0) + day + 1721013.5 + ((sec / 60.0 + minute) / 60.0 + hr) / 24.0;
}

std::int64_t Alpha5Number(std::string_view text) {
  text = Trimmed(text);
  if (text.empty()) return -1;
  std::int64_t value = 0;
  std::size_t i = 0;
  const char lead = text[0];
  if (lead >= 'A' && lead <= 'Z') {
    if (lead == 'I' || lead == 'O' || text.size() != 5) return -1;
    value = 10 + (lead - 'A') - (lead > 'I' ? 1 : 0) - (lead > 'O' ? 1 : 0);
    i = 1;
  } else if (text.size() > 9) {
    return -1;  // past any catalogue number
  }
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

FixedText<5> Alpha5Columns(std::int64_t number) {
  static constexpr char Letters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";  // 10..33, I and O skipped
  char buffer[16];
  if (number >= 0 && number <= 99999) {
    std::snprintf(buffer, sizeof buffer, "%05d", static_cast<int>(number));
  } else if (number >= 100000 && number <= 339999) {
    std::snprintf(buffer, sizeof buffer, "%c%04d", Letters[number / 10000 - 10],
                  static_cast<int>(number % 10000));
  } else {
    return FixedText<5>("*****");
  }
  return FixedText<5>(std::string_view(buffer, 5));
}

bool MeanElementsFromLines(std::string_view line1, std::string_view line2, MeanElements& out) {
  if (!LayoutOk(line1, line2)) return false;
  const TwoLineFields f = TwoLineColumnsOf(line1, line2);
  MeanElements e;

  std::int64_t catalogue1 = 0, catalogue2 = 0;
  if (!ReadCatalogueNumber(f.Catalogue1, catalogue1) ||
      !ReadCatalogueNumber(f.Catalogue2, catalogue2) || catalogue1 != catalogue2)
    return false;
  e.CatalogueNumber = catalogue1;
  e.Classification = f.Classification.empty() ? ' ' : f.Classification[0];

  // Epoch: two-digit year (57-99 are 1957-1999, 00-56 are 2000-2056) and day of year.
  std::int64_t yy = 0;
  double dayOfYear = 0.0;
  std::string_view yearField = f.EpochYear;
  if (yearField.size() != 2 || !IsDigit(yearField[0]) || !IsDigit(yearField[1])) return false;
  ReadInteger(yearField, yy);
  if (!ReadReal(f.EpochDay, dayOfYear) || dayOfYear < 0.0) return false;
  int year = static_cast<int>(yy < 57 ? 2000 + yy : 1900 + yy);
  e.EpochJulian = ElementEpochJulian(year, dayOfYear);

  if (!ReadReal(f.MeanMotionDot, e.MeanMotionDot)) return false;
  if (!ReadExponential(f.MeanMotionDdotMantissa, f.MeanMotionDdotExponent, e.MeanMotionDdot))
    return false;
  if (!ReadExponential(f.DragMantissa, f.DragExponent, e.Bstar)) return false;

  // Fields that do not enter the model read as 0 when blank or unreadable.
  char ephemeris = f.EphemerisType.empty() ? ' ' : f.EphemerisType[0];
  e.EphemerisType = static_cast<std::int16_t>(IsDigit(ephemeris) ? ephemeris - '0' : 0);
  std::int64_t number = 0;
  e.ElementSetNumber =
      ReadInteger(f.ElementSetNumber, number) ? static_cast<std::int32_t>(number) : 0;
  number = 0;
  e.RevolutionAtEpoch = ReadInteger(f.Revolution, number) ? number : 0;

  if (!ReadReal(f.Inclination, e.Inclination)) return false;
  if (!ReadReal(f.Node, e.NodeRightAscension)) return false;
  if (!ReadImpliedPoint(f.Eccentricity, e.Eccentricity)) return false;
  if (!ReadReal(f.Perigee, e.PerigeeArgument)) return false;
  if (!ReadReal(f.MeanAnomaly, e.MeanAnomaly)) return false;
  if (!ReadReal(f.MeanMotion, e.MeanMotion)) return false;

  out = e;
  return true;
}

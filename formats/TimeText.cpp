/*
 * Turns Julian dates into calendar and clock texts, in UTC or on a zone's clock, and looks up the
 * zones. CivilTimeOf is the centre: it rounds a date to whole Unix seconds or milliseconds, adds
 * the zone's offset at that moment, and splits the sum into a day number and a time of day. The
 * text functions print those fields and choose their own answer when Valid is not set. An
 * OutputZone has to be filled by Find or FindLocal before its other methods run, because they
 * follow its zone pointer.
 */
#include "formats/TimeText.h"

#include <date/tz.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

constexpr double UnixEpochJulian = 2440587.5;  // 1970-01-01T00:00Z
constexpr double MillisecondsPerDay = 86400000.0;
constexpr double SecondsPerDay = 86400.0;
constexpr const char* NoTime = "\xE2\x80\x93";  // an en dash: no time to show

ZoneMoment MomentOf(const date::sys_info& info) {
  ZoneMoment moment;
  moment.OffsetSeconds = static_cast<int>(info.offset.count());
  moment.Abbreviation = info.abbrev;
  moment.Summer = info.save != std::chrono::minutes(0);
  return moment;
}

date::sys_seconds SysSeconds(std::int64_t seconds) {
  return date::sys_seconds(std::chrono::seconds(seconds));
}

// Splits whole units since 1970 into days and the rest of the day.
void SplitDays(std::int64_t units, std::int64_t perDay, std::int64_t& days, std::int64_t& inDay) {
  // Rounds down, not toward zero, so that inDay is never negative. One millisecond before 1970
  // gives day -1 and 86399999 in the day; plain division would give day 0 and -1.
  days = units >= 0 ? units / perDay : -((-units + perDay - 1) / perDay);
  inDay = units - days * perDay;
}

}  // namespace

bool OutputZone::Find(const std::string& name, OutputZone& zone, std::string& reason) {
  try {
    // An unknown name throws before the assignment, so a failed Find leaves zone as it was.
    zone.zone_ = date::locate_zone(name);
  } catch (const std::exception&) {
    reason = "is not a time zone of the system's zoneinfo (such as Europe/Amsterdam)";
    return false;
  }
  zone.name_ = zone.zone_->name();
  return true;
}

bool OutputZone::FindLocal(const std::string& tzVariable, OutputZone& zone, std::string& reason) {
  // TZ=":Europe/Paris" and TZ="Europe/Paris" name the same zone.
  std::string name = tzVariable;
  if (!name.empty() && name.front() == ':') name.erase(0, 1);
  // A name that is not found is no failure here: the system's own zone is tried next. Find has by
  // then filled reason, so reason counts only when the result is false.
  if (!name.empty() && Find(name, zone, reason)) return true;
  try {
    zone.zone_ = date::current_zone();
  } catch (const std::exception&) {
    reason = "the system names no time zone (no /etc/localtime)";
    return false;
  }
  zone.name_ = zone.zone_->name();
  return true;
}

ZoneMoment OutputZone::At(std::int64_t unixSeconds) const {
  return MomentOf(zone_->get_info(SysSeconds(unixSeconds)));
}

// Where clocks go from +1 h to +2 h at 02:00, a wall time of 02:30 does not exist. The earlier
// offset makes it 01:30 UTC, which that clock shows as 03:30.
std::int64_t OutputZone::FromWallClock(std::int64_t wallSeconds) const {
  date::local_seconds wall{std::chrono::seconds(wallSeconds)};
  date::local_info info = zone_->get_info(wall);
  // Unique and ambiguous: the first reading. Nonexistent: first holds the
  // offset before the gap.
  return wallSeconds - info.first.offset.count();
}

// Walks from one stretch of constant zone data to the next, each starting where the last ended. A
// change exactly at fromUnix is already in force and is not listed; one exactly at toUnix is left
// out by the strict comparison.
std::vector<ZoneChange> OutputZone::Changes(std::int64_t fromUnix, std::int64_t toUnix) const {
  std::vector<ZoneChange> changes;
  date::sys_info info = zone_->get_info(SysSeconds(fromUnix));
  while (info.end < SysSeconds(toUnix)) {
    date::sys_info next = zone_->get_info(info.end);
    // A change of the name alone, or of nothing, is no change of offset.
    if (next.offset != info.offset || next.abbrev != info.abbrev || next.save != info.save)
      changes.push_back({next.begin.time_since_epoch().count(), MomentOf(info), MomentOf(next)});
    // A stretch that ends no later than the one before would keep the loop from advancing.
    if (next.end <= info.end) break;
    info = next;
  }
  return changes;
}

// Counts years from 1 March, which puts the leap day last, in eras of 400 years or 146097 days.
// 719468 is the number of days from 0000-03-01 to 1970-01-01. Day 0 gives era 4, yoe 369, doy 306
// and mp 10, hence 1 January; January and February belong to the next calendar year, so 1969
// becomes 1970.
void CivilFromDays(std::int64_t z, std::int64_t& year, int& month, int& day) {
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;                                       // [0, 146096]
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365]
  std::int64_t mp = (5 * doy + 2) / 153;                                     // [0, 11]
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

// The inverse of CivilFromDays. Month and day are not checked, and a day past the month's end runs
// on: 30 February 1970 gives the same number as 2 March.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  std::int64_t yoe = year - era * 400;                                               // [0, 399]
  std::int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;  // [0, 365]
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;                          // [0, 146096]
  return era * 146097 + doe - 719468;
}

bool JulianToUnixMilliseconds(double julianDate, std::int64_t& milliseconds) {
  // The range is tested before the cast, since converting a NaN or a too large double to an
  // integer is undefined. On false the output is left untouched.
  double value = std::nearbyint((julianDate - UnixEpochJulian) * MillisecondsPerDay);
  // About +-2.7 million years: far beyond any element set, far inside int64.
  if (!std::isfinite(value) || std::fabs(value) > 1.0e17) return false;
  milliseconds = static_cast<std::int64_t>(value);
  return true;
}

bool JulianToUnixSeconds(double julianDate, std::int64_t& seconds) {
  double value = std::nearbyint((julianDate - UnixEpochJulian) * SecondsPerDay);
  // Far past any calendar a schedule would show: no date at all.
  if (!std::isfinite(value) || std::fabs(value) > 1.0e14) return false;
  seconds = static_cast<std::int64_t>(value);
  return true;
}

double UnixSecondsToJulian(double seconds) { return UnixEpochJulian + seconds / SecondsPerDay; }

// Rounding comes before splitting, so a carry reaches every field: 12:00:59.6 in whole seconds is
// 12:01:00, never a second of 60.
CivilTime CivilTimeOf(double julianDate, const OutputZone* zone, bool milliseconds) {
  CivilTime civil;
  std::int64_t ms = 0;
  if (milliseconds) {
    if (!JulianToUnixMilliseconds(julianDate, ms)) return civil;
  } else {
    std::int64_t seconds = 0;
    if (!JulianToUnixSeconds(julianDate, seconds)) return civil;
    ms = seconds * 1000;
  }
  if (zone) {
    std::int64_t second = 0, inSecond = 0;
    // The offset is looked up for the UTC second that holds the moment, before ms is shifted;
    // after the shift ms no longer names a UTC instant.
    SplitDays(ms, 1000, second, inSecond);
    civil.OffsetSeconds = zone->At(second).OffsetSeconds;
    ms += static_cast<std::int64_t>(civil.OffsetSeconds) * 1000;
  }
  std::int64_t days = 0, inDay = 0;
  SplitDays(ms, 86400000, days, inDay);
  CivilFromDays(days, civil.Year, civil.Month, civil.Day);
  civil.Hour = static_cast<int>(inDay / 3600000);
  civil.Minute = static_cast<int>(inDay / 60000 % 60);
  civil.Second = static_cast<int>(inDay / 1000 % 60);
  civil.Millisecond = static_cast<int>(inDay % 1000);
  civil.Valid = true;
  return civil;
}

namespace {

// +hh:mm (ISO 8601) or +hhmm (iCalendar), seconds only when the zone has them.
std::string SignedOffset(int offsetSeconds, const char* separator) {
  // The sign is printed apart from the digits because -1800 / 3600 is 0 and would lose it; this
  // way -1800 gives -00:30.
  int magnitude = std::abs(offsetSeconds);
  char text[24];
  if (magnitude % 60 != 0)
    std::snprintf(text, sizeof text, "%c%02d%s%02d%s%02d", offsetSeconds < 0 ? '-' : '+',
                  magnitude / 3600, separator, magnitude / 60 % 60, separator, magnitude % 60);
  else
    std::snprintf(text, sizeof text, "%c%02d%s%02d", offsetSeconds < 0 ? '-' : '+',
                  magnitude / 3600, separator, magnitude / 60 % 60);
  return text;
}

}  // namespace

std::string OffsetText(int offsetSeconds) {
  if (offsetSeconds == 0) return "Z";
  return SignedOffset(offsetSeconds, ":");
}

namespace {

// value in width digits, zeros in front: "%0*d" for the values a clock or
// a calendar of years 0 to 9999 holds.
char* PutDigits(char* p, long long value, int width) {
  // Fills from the right and writes no terminator. Digits beyond width are dropped and a negative
  // value gives wrong characters, so the caller checks the range first.
  for (int k = width - 1; k >= 0; --k) {
    p[k] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return p + width;
}

// "yyyy-mm-ddThh:mm:ss", and ".mmm" with milliseconds, written by hand:
// every row has several. Years outside 0 to 9999 go through printf.
std::string IsoText(const CivilTime& c, bool milliseconds) {
  char text[64];
  if (c.Year < 0 || c.Year > 9999) {
    if (milliseconds)
      std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d.%03d",
                    static_cast<long long>(c.Year), c.Month, c.Day, c.Hour, c.Minute, c.Second,
                    c.Millisecond);
    else
      std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d",
                    static_cast<long long>(c.Year), c.Month, c.Day, c.Hour, c.Minute, c.Second);
    return text;
  }
  char* p = PutDigits(text, c.Year, 4);
  *p++ = '-';
  p = PutDigits(p, c.Month, 2);
  *p++ = '-';
  p = PutDigits(p, c.Day, 2);
  *p++ = 'T';
  p = PutDigits(p, c.Hour, 2);
  *p++ = ':';
  p = PutDigits(p, c.Minute, 2);
  *p++ = ':';
  p = PutDigits(p, c.Second, 2);
  if (milliseconds) {
    *p++ = '.';
    p = PutDigits(p, c.Millisecond, 3);
  }
  return std::string(text, static_cast<std::size_t>(p - text));
}

}  // namespace

std::string IsoTimeText(double julianDate, const OutputZone* zone) {
  CivilTime c = CivilTimeOf(julianDate, zone, true);
  // An unusable date gives an empty text here, but a dash from IsoSecondText and ClockText.
  if (!c.Valid) return {};
  return IsoText(c, true) + OffsetText(c.OffsetSeconds);
}

std::string IsoSecondText(double julianDate, const OutputZone* zone) {
  CivilTime c = CivilTimeOf(julianDate, zone, false);
  if (!c.Valid) return NoTime;
  return IsoText(c, false) + OffsetText(c.OffsetSeconds);
}

std::string ClockText(double julianDate, const OutputZone* zone) {
  CivilTime c = CivilTimeOf(julianDate, zone, false);
  if (!c.Valid) return NoTime;
  char text[16];
  char* p = PutDigits(text, c.Hour, 2);
  *p++ = ':';
  p = PutDigits(p, c.Minute, 2);
  *p++ = ':';
  p = PutDigits(p, c.Second, 2);
  return std::string(text, static_cast<std::size_t>(p - text));
}

// The result is shifted so that a formatter without a zone prints the zone's time. It is no longer
// a UTC moment, and passing it on with the zone would add the offset twice. An offset of 7200 s
// adds 1/12 day.
double JulianOnZoneClock(double julianDate, const OutputZone* zone) {
  std::int64_t seconds = 0;
  if (!zone || !JulianToUnixSeconds(julianDate, seconds)) return julianDate;
  return julianDate + zone->At(seconds).OffsetSeconds / SecondsPerDay;
}

namespace {

std::string CalendarText(const CivilTime& c, bool utc) {
  if (!c.Valid) return {};
  char text[48];
  std::snprintf(text, sizeof text, "%04lld%02d%02dT%02d%02d%02d%s", static_cast<long long>(c.Year),
                c.Month, c.Day, c.Hour, c.Minute, c.Second, utc ? "Z" : "");
  return text;
}

}  // namespace

std::string CalendarUtcText(double julianDate) {
  return CalendarText(CivilTimeOf(julianDate, nullptr, false), true);
}

// The text carries no offset, so the two passes through a repeated autumn hour read alike.
std::string CalendarWallText(double julianDate, const OutputZone& zone) {
  return CalendarText(CivilTimeOf(julianDate, &zone, false), false);
}

// Zero gives +0000, not the Z of OffsetText, because an iCalendar UTC offset is written in digits.
std::string CalendarOffsetText(int offsetSeconds) { return SignedOffset(offsetSeconds, ""); }

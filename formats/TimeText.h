#pragma once
// Times as every writer spells them: ISO 8601 (to the millisecond or the
// second, UTC or with a zone's offset), times of day, iCalendar date-times,
// and the zone rules behind them. A null zone everywhere means UTC, which is
// what every writer gave before zones were asked for.
#include <cstdint>
#include <string>
#include <vector>

namespace date {
class time_zone;
}

// What a zone says at one moment.
struct ZoneMoment {
  int OffsetSeconds = 0;     // east of UTC
  std::string Abbreviation;  // "CET", "CEST", "+0530", ...
  bool Summer = false;       // daylight-saving time is in force
};

// One change of a zone's offset: from the moment UnixSeconds on, After holds.
struct ZoneChange {
  std::int64_t UnixSeconds = 0;
  ZoneMoment Before, After;
};

// The rules of one IANA zone, read by Howard Hinnant's date/tz library from
// the system's zoneinfo database.
class OutputZone {
 public:
  // name: an IANA name such as "Europe/Amsterdam". False with the reason
  // when the database holds no such zone.
  static bool Find(const std::string& name, OutputZone& zone, std::string& reason);
  // The system's own zone: tzVariable (the TZ environment variable, which
  // may be empty) when it names a zone, else the zone /etc/localtime names.
  static bool FindLocal(const std::string& tzVariable, OutputZone& zone, std::string& reason);

  const std::string& Name() const { return name_; }
  ZoneMoment At(std::int64_t unixSeconds) const;
  // A wall-clock time of the zone (seconds since 1970-01-01T00:00 as if it
  // were UTC) as a moment. A time that occurs twice (the hour the clocks go
  // back) is the first; one that does not occur (the hour they go forward)
  // is read with the offset in force before the change, so it lands after it.
  std::int64_t FromWallClock(std::int64_t wallSeconds) const;
  // The changes in [fromUnix, toUnix), in order.
  std::vector<ZoneChange> Changes(std::int64_t fromUnix, std::int64_t toUnix) const;

 private:
  const date::time_zone* zone_ = nullptr;
  std::string name_;
};

// Days since 1970-01-01 and a proleptic Gregorian date, both ways: the
// algorithms of Howard Hinnant, "chrono-Compatible Low-Level Date
// Algorithms".
void CivilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day);
std::int64_t DaysFromCivil(std::int64_t year, int month, int day);

// Milliseconds since 1970-01-01T00:00Z, to the nearest; false when the
// value is not a finite date within a few million years.
bool JulianToUnixMilliseconds(double julianDate, std::int64_t& milliseconds);
// Whole seconds since 1970-01-01T00:00Z, to the nearest; false as above.
bool JulianToUnixSeconds(double julianDate, std::int64_t& seconds);
double UnixSecondsToJulian(double seconds);

// A moment as the clock of a zone shows it.
struct CivilTime {
  bool Valid = false;
  std::int64_t Year = 0;
  int Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
  int OffsetSeconds = 0;
};
// milliseconds: to the nearest millisecond, else to the nearest second.
CivilTime CivilTimeOf(double julianDate, const OutputZone* zone, bool milliseconds);

// "2026-12-24T02:37:46.123Z", or with the zone's offset
// "2026-12-24T03:37:46.123+01:00"; empty for a value that is not a finite date.
std::string IsoTimeText(double julianDate, const OutputZone* zone = nullptr);
// The same to the nearest second ("2026-12-24T02:37:46Z"); an en dash for
// a value that is not a date.
std::string IsoSecondText(double julianDate, const OutputZone* zone = nullptr);
// "02:37:46", the time of day to the nearest second; an en dash as above.
std::string ClockText(double julianDate, const OutputZone* zone = nullptr);
// The offset as ISO 8601 writes it: "Z" for none, else "+01:00".
std::string OffsetText(int offsetSeconds);
// The Julian date moved by the zone's offset at that moment: the report's
// own texts of the result show the zone's clock.
double JulianOnZoneClock(double julianDate, const OutputZone* zone);

// iCalendar date-times: "20261224T023746Z" (UTC) and "20261224T033746"
// (the zone's clock, to go with a TZID), to the nearest second.
std::string CalendarUtcText(double julianDate);
std::string CalendarWallText(double julianDate, const OutputZone& zone);
// "+0100": an offset as iCalendar writes it (seconds only where there are any).
std::string CalendarOffsetText(int offsetSeconds);

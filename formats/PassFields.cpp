#include "formats/PassFields.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/Cp437.h"
#include "model/Numeric.h"

namespace {

constexpr double UnixEpochJulian = 2440587.5;  // 1970-01-01T00:00Z
constexpr double MillisecondsPerDay = 86400000.0;

// Days since 1970-01-01 to a proleptic Gregorian date: the civil-from-days
// method of Howard Hinnant, "chrono-Compatible Low-Level Date Algorithms".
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

PassFieldValue TextValue(std::string text) {
  PassFieldValue value;
  value.Text = std::move(text);
  return value;
}

PassFieldValue TimeValue(double julianDate) {
  PassFieldValue value;
  value.Kind = PassFieldKind::Time;
  value.Text = IsoTimeText(julianDate);
  return value;
}

PassFieldValue AngleValue(double radians, bool azimuth) {
  PassFieldValue value;
  value.Kind = PassFieldKind::Angle;
  value.Number = DegreesTwoDecimals(radians, azimuth);
  return value;
}

const RequestElementSet& SetOf(const ScheduleRequest& request, const ScheduledPass& pass) {
  return request.ElementSets.at(pass.ElementSet);
}

std::string Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

PassFieldValue Catalogue(const ScheduleRequest& request, const ScheduledPass& pass) {
  return TextValue(Cp437TextAsUtf8(Trimmed(SetOf(request, pass).Catalogue)));
}
PassFieldValue Name(const ScheduleRequest& request, const ScheduledPass& pass) {
  return TextValue(ElementSetName(SetOf(request, pass)));
}
PassFieldValue RiseTime(const ScheduleRequest&, const ScheduledPass& pass) {
  return TimeValue(pass.Rise.Time);
}
PassFieldValue RiseAzimuth(const ScheduleRequest&, const ScheduledPass& pass) {
  return AngleValue(pass.Rise.Azimuth, true);
}
PassFieldValue RiseElevation(const ScheduleRequest&, const ScheduledPass& pass) {
  return AngleValue(pass.Rise.Elevation, false);
}
PassFieldValue ClosestTime(const ScheduleRequest&, const ScheduledPass& pass) {
  return TimeValue(pass.Closest.Time);
}
PassFieldValue ClosestAzimuth(const ScheduleRequest&, const ScheduledPass& pass) {
  return AngleValue(pass.Closest.Azimuth, true);
}
PassFieldValue ClosestElevation(const ScheduleRequest&, const ScheduledPass& pass) {
  return AngleValue(pass.Closest.Elevation, false);
}
PassFieldValue SetTime(const ScheduleRequest&, const ScheduledPass& pass) {
  return TimeValue(pass.Set.Time);
}
PassFieldValue SetAzimuth(const ScheduleRequest&, const ScheduledPass& pass) {
  return AngleValue(pass.Set.Azimuth, true);
}
PassFieldValue SetElevation(const ScheduleRequest&, const ScheduledPass& pass) {
  return AngleValue(pass.Set.Elevation, false);
}
// From the rise and set times as written, so that the three agree.
PassFieldValue Duration(const ScheduleRequest&, const ScheduledPass& pass) {
  PassFieldValue value;
  value.Kind = PassFieldKind::Seconds;
  std::int64_t rise = 0, set = 0;
  if (JulianToUnixMilliseconds(pass.Rise.Time, rise) &&
      JulianToUnixMilliseconds(pass.Set.Time, set))
    value.Number = static_cast<double>(set - rise) / 1000.0;
  else
    value.Number = std::nan("");
  return value;
}
PassFieldValue Note(const ScheduleRequest&, const ScheduledPass& pass) {
  return TextValue(Trimmed(pass.Note));
}

PassFieldValue FlagValue(bool yes) {
  PassFieldValue value;
  value.Kind = PassFieldKind::Flag;
  value.Yes = yes;
  return value;
}
PassFieldValue RiseLit(const ScheduleRequest&, const ScheduledPass& pass) {
  return FlagValue(pass.Visibility.RiseLit);
}
PassFieldValue ClosestLit(const ScheduleRequest&, const ScheduledPass& pass) {
  return FlagValue(pass.Visibility.ClosestLit);
}
PassFieldValue SetLit(const ScheduleRequest&, const ScheduledPass& pass) {
  return FlagValue(pass.Visibility.SetLit);
}
PassFieldValue SunElevationField(const ScheduleRequest&, const ScheduledPass& pass) {
  return AngleValue(pass.Visibility.SunElevation, false);
}
// No time at all for a pass that is not visible.
PassFieldValue VisibleStart(const ScheduleRequest&, const ScheduledPass& pass) {
  return pass.Visibility.Visible ? TimeValue(pass.Visibility.VisibleStart)
                                 : TimeValue(std::nan(""));
}
PassFieldValue VisibleEnd(const ScheduleRequest&, const ScheduledPass& pass) {
  return pass.Visibility.Visible ? TimeValue(pass.Visibility.VisibleEnd) : TimeValue(std::nan(""));
}

}  // namespace

const std::vector<PassField>& PassFields(const ScheduleRequest&) {
  // Every request has the same list: the tables always carry the visibility.
  static const std::vector<PassField> fields = {
      {"catalogue", Catalogue},
      {"name", Name},
      {"rise_time", RiseTime},
      {"rise_azimuth", RiseAzimuth},
      {"rise_elevation", RiseElevation},
      {"closest_time", ClosestTime},
      {"closest_azimuth", ClosestAzimuth},
      {"closest_elevation", ClosestElevation},
      {"set_time", SetTime},
      {"set_azimuth", SetAzimuth},
      {"set_elevation", SetElevation},
      {"duration_s", Duration},
      {"note", Note},
      {"rise_lit", RiseLit},
      {"closest_lit", ClosestLit},
      {"set_lit", SetLit},
      {"sun_elevation", SunElevationField},
      {"visible_start", VisibleStart},
      {"visible_end", VisibleEnd},
  };
  return fields;
}

bool JulianToUnixMilliseconds(double julianDate, std::int64_t& milliseconds) {
  double value = std::nearbyint((julianDate - UnixEpochJulian) * MillisecondsPerDay);
  // About +-2.7 million years: far beyond any element set, far inside int64.
  if (!std::isfinite(value) || std::fabs(value) > 1.0e17) return false;
  milliseconds = static_cast<std::int64_t>(value);
  return true;
}

std::string IsoTimeText(double julianDate) {
  std::int64_t ms = 0;
  if (!JulianToUnixMilliseconds(julianDate, ms)) return {};
  constexpr std::int64_t PerDay = 86400000;
  std::int64_t days = ms >= 0 ? ms / PerDay : -((-ms + PerDay - 1) / PerDay);
  std::int64_t inDay = ms - days * PerDay;
  std::int64_t year;
  int month, day;
  CivilFromDays(days, year, month, day);
  char text[64];
  if (year < 0 || year > 9999) {
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d.%03dZ",
                  static_cast<long long>(year), month, day, static_cast<int>(inDay / 3600000),
                  static_cast<int>(inDay / 60000 % 60), static_cast<int>(inDay / 1000 % 60),
                  static_cast<int>(inDay % 1000));
    return text;
  }
  // The usual years by hand: every row has three of these.
  char* p = text;
  auto put = [&p](std::int64_t value, int width) {
    for (int k = width - 1; k >= 0; --k) {
      p[k] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    p += width;
  };
  put(year, 4);
  *p++ = '-';
  put(month, 2);
  *p++ = '-';
  put(day, 2);
  *p++ = 'T';
  put(inDay / 3600000, 2);
  *p++ = ':';
  put(inDay / 60000 % 60, 2);
  *p++ = ':';
  put(inDay / 1000 % 60, 2);
  *p++ = '.';
  put(inDay % 1000, 3);
  *p++ = 'Z';
  return std::string(text, static_cast<std::size_t>(p - text));
}

double DegreesTwoDecimals(double radians, bool azimuth) {
  double hundredths = std::nearbyint(RadiansToDegrees(radians) * 100.0);
  if (azimuth && hundredths == 36000.0) hundredths = 0.0;
  return hundredths / 100.0 + 0.0;  // + 0.0: no "-0.00"
}

std::string FixedDecimals(double value, int decimals) {
  if (!std::isfinite(value)) return {};
  // The same digits as "%.*f": both round the exact binary value.
  char text[400];
  auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return {};
  std::string result(text, end);
  // A value that rounds to zero from below is written as zero.
  if (result[0] == '-' && result.find_first_not_of("-0.") == std::string::npos) result.erase(0, 1);
  return result;
}

std::string Cp437TextAsUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) AppendCp437AsUtf8(out, static_cast<std::uint8_t>(c));
  return out;
}

std::string ElementSetName(const RequestElementSet& set) {
  return Cp437TextAsUtf8(
      Trimmed(set.Name.empty() ? set.ReportName.View() : std::string_view(set.Name)));
}

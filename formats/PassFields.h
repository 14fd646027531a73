#pragma once
// The fields of one pass as the tabular writers (CSV, JSON) give them, in
// their order, with their names. Both writers walk this one list, so a field
// added here appears in both, under the same name, in the same place.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/TextTools.h"
#include "formats/TimeText.h"
#include "search/Schedule.h"

enum class PassFieldKind {
  Text,       // a string
  Time,       // ISO 8601 UTC with milliseconds
  Angle,      // degrees, two decimals
  Seconds,    // a duration, three decimals
  Flag,       // yes or no: 1 or 0 in CSV, a boolean in JSON
  Magnitude,  // one decimal; empty or null when not a number
  Range,      // km, three decimals (a metre)
  Rate,       // km/s, six decimals (a millimetre a second)
  Hertz,      // a frequency shift, one decimal
};

struct PassFieldValue {
  PassFieldKind Kind = PassFieldKind::Text;
  std::string Text;     // Text: UTF-8; Time: the ISO text
  double Number = 0.0;  // Angle, Seconds: the value as written (already rounded)
  bool Yes = false;     // Flag
};

using PassFieldReader = PassFieldValue (*)(const ScheduleRequest& request,
                                           const ScheduledPass& pass);

struct PassField {
  const char* Name;
  PassFieldReader Value;
};

// catalogue, name, the three points (time, azimuth, elevation each),
// duration_s, note, then the visibility: rise_lit, closest_lit, set_lit,
// sun_elevation, visible_start, visible_end (the two times empty when the
// pass is not visible), the directions at the span's ends
// (visible_start_azimuth, visible_start_elevation, visible_end_azimuth,
// visible_end_elevation), then magnitude and magnitude_time (empty without
// a standard magnitude); with the request's Ranges the range and range rate
// at the three points, and with its frequency their Doppler shifts. Times
// are on the request's zone clock. The fields after the site; the
// visibility and range ones read what the search filled, so a request
// written this way asks for it.
const std::vector<PassField>& PassFields(const ScheduleRequest& request);

// A magnitude rounded to one decimal, as the visual lists give them.
double MagnitudeTenths(double magnitude);
// Radians to degrees rounded to two decimals; an azimuth that rounds to 360
// is 0, as in the report.
double DegreesTwoDecimals(double radians, bool azimuth);
// Rounded to the decimals the writers give a field of that kind.
double RoundedForKind(double value, PassFieldKind kind);
// The number of decimals of a kind's numbers.
int DecimalsOf(PassFieldKind kind);
// The number as the writers spell it: fixed, with the given decimals.
std::string FixedDecimals(double value, int decimals);

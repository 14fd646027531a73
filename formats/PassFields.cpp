/*
 * Turns one scheduled pass into the typed, already rounded values that the tabular writers print.
 * A writer asks PassFields for the list that suits the request, then calls each field's reader
 * with the request and the pass, as PassJson does. The readers keep no state: each picks a member
 * of the pass or its element set and hands it to a small builder, which sets the kind and does the
 * formatting or rounding. A missing number or time travels as NaN, so a field keeps its place in
 * the list even when it has nothing to show. The rounding helpers at the end are shared with the
 * JSON track points, which keeps both spellings of a quantity alike.
 */
#include "formats/PassFields.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "model/Numeric.h"
#include "search/Station.h"

namespace {

// Kind stays at its default, Text, so only the string needs setting.
PassFieldValue TextValue(std::string text) {
  PassFieldValue value;
  value.Text = std::move(text);
  return value;
}

// A NaN date stands for "no time" here. FieldJson writes null when the resulting text is empty.
PassFieldValue TimeValue(const ScheduleRequest& request, double julianDate) {
  PassFieldValue value;
  value.Kind = PassFieldKind::Time;
  value.Text = IsoTimeText(julianDate, request.Zone);
  return value;
}

// The azimuth flag only decides whether a rounded 360 wraps to 0. A NaN angle stays NaN through
// the rounding and becomes null in JSON.
PassFieldValue AngleValue(double radians, bool azimuth) {
  PassFieldValue value;
  value.Kind = PassFieldKind::Angle;
  value.Number = DegreesTwoDecimals(radians, azimuth);
  return value;
}

// The pass holds an index, not the set itself, so it must be read with the request it was searched
// for; at() throws on an index out of range. The reference lives no longer than the request.
const RequestElementSet& SetOf(const ScheduleRequest& request, const ScheduledPass& pass) {
  return request.ElementSets.at(pass.ElementSet);
}

std::string Trimmed(std::string_view text) { return std::string(TrimmedBlanks(text)); }

// Blanks are trimmed while the text is still in code page bytes, and only then is it converted to
// UTF-8.
PassFieldValue Catalogue(const ScheduleRequest& request, const ScheduledPass& pass) {
  return TextValue(Cp437TextAsUtf8(Trimmed(SetOf(request, pass).Catalogue)));
}
PassFieldValue Name(const ScheduleRequest& request, const ScheduledPass& pass) {
  return TextValue(ElementSetName(SetOf(request, pass)));
}
PassFieldValue RiseTime(const ScheduleRequest& request, const ScheduledPass& pass) {
  return TimeValue(request, pass.Rise.Time);
}
PassFieldValue RiseAzimuth(const ScheduleRequest&, const ScheduledPass& pass) {
  return AngleValue(pass.Rise.Azimuth, true);
}
PassFieldValue RiseElevation(const ScheduleRequest&, const ScheduledPass& pass) {
  return AngleValue(pass.Rise.Elevation, false);
}
PassFieldValue ClosestTime(const ScheduleRequest& request, const ScheduledPass& pass) {
  return TimeValue(request, pass.Closest.Time);
}
PassFieldValue ClosestAzimuth(const ScheduleRequest&, const ScheduledPass& pass) {
  return AngleValue(pass.Closest.Azimuth, true);
}
PassFieldValue ClosestElevation(const ScheduleRequest&, const ScheduledPass& pass) {
  return AngleValue(pass.Closest.Elevation, false);
}
PassFieldValue SetTime(const ScheduleRequest& request, const ScheduledPass& pass) {
  return TimeValue(request, pass.Set.Time);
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
  // The difference is taken in whole milliseconds, so it needs no further rounding: 754321 ms
  // gives 754.321. If either date cannot be converted the duration is NaN, not zero.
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
// Does not go through SpanAngle, so the sun's elevation is given for passes that are not visible
// too.
PassFieldValue SunElevationField(const ScheduleRequest&, const ScheduledPass& pass) {
  return AngleValue(pass.Visibility.SunElevation, false);
}
// No time at all for a pass that is not visible.
PassFieldValue VisibleStart(const ScheduleRequest& request, const ScheduledPass& pass) {
  return TimeValue(request, pass.Visibility.Visible ? pass.Visibility.VisibleStart : std::nan(""));
}
PassFieldValue VisibleEnd(const ScheduleRequest& request, const ScheduledPass& pass) {
  return TimeValue(request, pass.Visibility.Visible ? pass.Visibility.VisibleEnd : std::nan(""));
}
// No angles either for a pass that is not visible.
PassFieldValue SpanAngle(const ScheduledPass& pass, double radians, bool azimuth) {
  // The stored angle is ignored unless the pass is visible, so whatever it holds then cannot reach
  // the output.
  return AngleValue(pass.Visibility.Visible ? radians : std::nan(""), azimuth);
}
PassFieldValue VisibleStartAzimuth(const ScheduleRequest&, const ScheduledPass& pass) {
  return SpanAngle(pass, pass.Visibility.VisibleStartAzimuth, true);
}
PassFieldValue VisibleStartElevation(const ScheduleRequest&, const ScheduledPass& pass) {
  return SpanAngle(pass, pass.Visibility.VisibleStartElevation, false);
}
PassFieldValue VisibleEndAzimuth(const ScheduleRequest&, const ScheduledPass& pass) {
  return SpanAngle(pass, pass.Visibility.VisibleEndAzimuth, true);
}
PassFieldValue VisibleEndElevation(const ScheduleRequest&, const ScheduledPass& pass) {
  return SpanAngle(pass, pass.Visibility.VisibleEndElevation, false);
}
// Rounded by MagnitudeTenths and not by NumberValue: DecimalsOf has no case for magnitudes and
// would give 0 decimals, turning 3.46 into 3 instead of 3.5.
PassFieldValue MagnitudeField(const ScheduleRequest&, const ScheduledPass& pass) {
  PassFieldValue value;
  value.Kind = PassFieldKind::Magnitude;
  value.Number = MagnitudeTenths(pass.Visibility.Magnitude);
  return value;
}
// Tied to the magnitude being finite, so a time never appears beside a missing magnitude.
PassFieldValue MagnitudeTime(const ScheduleRequest& request, const ScheduledPass& pass) {
  return TimeValue(request, std::isfinite(pass.Visibility.Magnitude) ? pass.Visibility.MagnitudeTime
                                                                     : std::nan(""));
}

// The one kind sets both the label and the number of decimals, so the two cannot disagree.
PassFieldValue NumberValue(double value, PassFieldKind kind) {
  PassFieldValue field;
  field.Kind = kind;
  field.Number = RoundedForKind(value, kind);
  return field;
}
PassFieldValue RiseRange(const ScheduleRequest&, const ScheduledPass& pass) {
  return NumberValue(pass.Ranges.Rise.RangeKm, PassFieldKind::Range);
}
PassFieldValue ClosestRange(const ScheduleRequest&, const ScheduledPass& pass) {
  return NumberValue(pass.Ranges.Closest.RangeKm, PassFieldKind::Range);
}
PassFieldValue SetRange(const ScheduleRequest&, const ScheduledPass& pass) {
  return NumberValue(pass.Ranges.Set.RangeKm, PassFieldKind::Range);
}
PassFieldValue RiseRangeRate(const ScheduleRequest&, const ScheduledPass& pass) {
  return NumberValue(pass.Ranges.Rise.RangeRateKmPerS, PassFieldKind::Rate);
}
PassFieldValue ClosestRangeRate(const ScheduleRequest&, const ScheduledPass& pass) {
  return NumberValue(pass.Ranges.Closest.RangeRateKmPerS, PassFieldKind::Rate);
}
PassFieldValue SetRangeRate(const ScheduleRequest&, const ScheduledPass& pass) {
  return NumberValue(pass.Ranges.Set.RangeRateKmPerS, PassFieldKind::Rate);
}
// From the unrounded rate, so the shift is not the rate's rounding scaled up.
PassFieldValue DopplerAt(const ScheduleRequest& request, const StationPoint& point) {
  return NumberValue(DopplerHz(request.FrequencyHz, point.RangeRateKmPerS), PassFieldKind::Hertz);
}
PassFieldValue RiseDoppler(const ScheduleRequest& request, const ScheduledPass& pass) {
  return DopplerAt(request, pass.Ranges.Rise);
}
PassFieldValue ClosestDoppler(const ScheduleRequest& request, const ScheduledPass& pass) {
  return DopplerAt(request, pass.Ranges.Closest);
}
PassFieldValue SetDoppler(const ScheduleRequest& request, const ScheduledPass& pass) {
  return DopplerAt(request, pass.Ranges.Set);
}

}  // namespace

// The choice depends on the request alone, so all passes of one request get the same fields. The
// lists are built once, on the first call, and the returned reference stays valid until the
// program's statics are destroyed.
const std::vector<PassField>& PassFields(const ScheduleRequest& request) {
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
      {"visible_start_azimuth", VisibleStartAzimuth},
      {"visible_start_elevation", VisibleStartElevation},
      {"visible_end_azimuth", VisibleEndAzimuth},
      {"visible_end_elevation", VisibleEndElevation},
      {"magnitude", MagnitudeField},
      {"magnitude_time", MagnitudeTime},
  };
  // Each longer list copies the shorter one and appends to it, so the common fields keep their
  // positions: 25 fields, then 31, then 34. The three statics must stay in this order, as each
  // initialiser reads the one before.
  static const std::vector<PassField> withRanges = [] {
    std::vector<PassField> list = fields;
    list.insert(list.end(), {{"rise_range_km", RiseRange},
                             {"closest_range_km", ClosestRange},
                             {"set_range_km", SetRange},
                             {"rise_range_rate_km_s", RiseRangeRate},
                             {"closest_range_rate_km_s", ClosestRangeRate},
                             {"set_range_rate_km_s", SetRangeRate}});
    return list;
  }();
  static const std::vector<PassField> withDoppler = [] {
    std::vector<PassField> list = withRanges;
    list.insert(list.end(), {{"rise_doppler_hz", RiseDoppler},
                             {"closest_doppler_hz", ClosestDoppler},
                             {"set_doppler_hz", SetDoppler}});
    return list;
  }();
  // Ranges is tested first, so a frequency without Ranges adds no Doppler fields.
  if (!request.Ranges) return fields;
  return request.FrequencyHz > 0.0 ? withDoppler : withRanges;
}

int DecimalsOf(PassFieldKind kind) {
  switch (kind) {
    case PassFieldKind::Angle:
      return 2;
    case PassFieldKind::Seconds:
    case PassFieldKind::Range:
      return 3;
    case PassFieldKind::Rate:
      return 6;
    case PassFieldKind::Hertz:
      return 1;
    default:
      return 0;
  }
}

// Scales, rounds to a whole number and scales back: a range of 1234.56789 km becomes 1234568
// thousandths, then 1234.568. Infinities come back as NaN, so callers have one missing value to
// test for.
double RoundedForKind(double value, PassFieldKind kind) {
  if (!std::isfinite(value)) return std::nan("");
  double scale = std::pow(10.0, DecimalsOf(kind));
  return std::nearbyint(value * scale) / scale + 0.0;  // + 0.0: no "-0"
}

double MagnitudeTenths(double magnitude) {
  if (!std::isfinite(magnitude)) return magnitude;
  return std::nearbyint(magnitude * 10.0) / 10.0 + 0.0;  // + 0.0: no "-0.0"
}

double DegreesTwoDecimals(double radians, bool azimuth) {
  double hundredths = std::nearbyint(RadiansToDegrees(radians) * 100.0);
  // The wrap is tested after rounding, because 359.996 degrees is below 360 but rounds to 36000
  // hundredths. The exact comparison holds since nearbyint yields a whole number. Elevations are
  // left as they are.
  if (azimuth && hundredths == 36000.0) hundredths = 0.0;
  return hundredths / 100.0 + 0.0;  // + 0.0: no "-0.00"
}

std::string FixedDecimals(double value, int decimals) {
  if (!std::isfinite(value)) return {};
  // The same digits as "%.*f": both round the exact binary value.
  char text[400];
  // to_chars ignores the locale, so the decimal point is always a dot. The largest double has 309
  // digits before the point, which with sign and point leaves room for 89 decimals; beyond the
  // buffer the call fails and the result is empty, as for a number that is not finite.
  auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return {};
  // to_chars adds no terminating null, so the end pointer bounds the text. The sign is then
  // dropped only if no digit but 0 follows: -0.04 with one decimal gives "-0.0" and becomes "0.0",
  // while "-10.0" keeps its sign.
  std::string result(text, end);
  // A value that rounds to zero from below is written as zero.
  if (result[0] == '-' && result.find_first_not_of("-0.") == std::string::npos) result.erase(0, 1);
  return result;
}

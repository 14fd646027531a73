#pragma once
// What a ground station needs beyond the schedule's three points: the range
// from the site and its rate of change, the Doppler shift of a downlink, and
// the points of a pass at a fixed step. Over any model of Propagator.h.
#include <cmath>
#include <string>
#include <vector>

#include "model/Observer.h"
#include "search/Schedule.h"

// CODATA, exact by the definition of the metre.
inline constexpr double LightSpeedKmPerS = 299792.458;

// The shift (Hz) of a downlink at frequencyHz as received at the site:
// -f x range rate / c, so a receding satellite is heard lower.
inline double DopplerHz(double frequencyHz, double rangeRateKmPerS) {
  return -frequencyHz * rangeRateKmPerS / LightSpeedKmPerS;
}

// Half the span of the central difference that gives the range rate, days.
// A power of two: a Julian date of this era is a multiple of 2^-31 days, so
// t +- 2^-20 is exact and the difference is taken over exactly 2^-19 days
// (about 0.16 s), short enough that the curve of the range costs nothing
// measurable.
inline constexpr double RangeRateHalfSpanDays = 1.0 / 1048576.0;

namespace station_detail {
template <class Model>
bool SiteToSatellite(const Model& model, const ObserverSite& site, double julianDate,
                     LookComponents& look) {
  Vector4 satellite;
  int notes = 0;
  std::string failure;
  if (!model.Position(julianDate, satellite, notes, failure)) return false;
  SiteAt at =
      ObserverPositionAt(site, model.EpochJulian(), model.EpochGreenwichAngle(), julianDate);
  look = LookFrom(site, at, satellite);
  return true;
}
}  // namespace station_detail

// Direction, range and range rate of the satellite from the site at a time;
// false where the model cannot give it (the point keeps its NaN range). The
// rate comes from the range itself on either side, so it holds for every
// model and includes the site's own turn with the Earth.
template <class Model>
bool StationLookAt(const Model& model, const ObserverSite& site, double julianDate,
                   StationPoint& point) {
  point = StationPoint{};
  point.Time = julianDate;
  LookComponents now, before, after;
  if (!station_detail::SiteToSatellite(model, site, julianDate, now) ||
      !station_detail::SiteToSatellite(model, site, julianDate - RangeRateHalfSpanDays, before) ||
      !station_detail::SiteToSatellite(model, site, julianDate + RangeRateHalfSpanDays, after))
    return false;
  point.Azimuth = AzimuthFrom(now.South, now.East);
  point.Elevation = now.Elevation;
  point.RangeKm = now.Range;
  point.RangeRateKmPerS = (after.Range - before.Range) / (2.0 * RangeRateHalfSpanDays * 86400.0);
  return true;
}

// The times of a pass's track: the rise, then every stepSeconds after it
// while before the set, then the set.
std::vector<double> StationTrackTimes(double riseJulian, double setJulian, double stepSeconds);

// Ranges at the pass's three points and, when the request has a track step,
// its track; what the model cannot give stays NaN (a track point is left out).
template <class Model>
void FillStation(const Model& model, const ObserverSite& site, const ScheduleRequest& request,
                 ScheduledPass& pass) {
  StationLookAt(model, site, pass.Rise.Time, pass.Ranges.Rise);
  StationLookAt(model, site, pass.Closest.Time, pass.Ranges.Closest);
  StationLookAt(model, site, pass.Set.Time, pass.Ranges.Set);
  pass.Track.clear();
  if (request.TrackStepSeconds > 0.0)
    for (double t : StationTrackTimes(pass.Rise.Time, pass.Set.Time, request.TrackStepSeconds)) {
      StationPoint point;
      if (StationLookAt(model, site, t, point)) pass.Track.push_back(point);
    }
}

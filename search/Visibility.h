#pragma once
// Whether a pass can be watched: the satellite in sunlight while the sky at
// the site is dark. The orbit comes in through a callable, so the same search
// serves either propagator.
#include <functional>
#include <limits>

#include "model/Observer.h"
#include "search/Schedule.h"

// The satellite's position (km from the Earth's centre, in the model's
// inertial frame) at a Julian date; false when the model cannot give one.
using SatellitePosition = std::function<bool(double julianDate, double positionKm[3])>;

// Coarse step of the span search, days: a minute, and at least eight steps
// in a pass.
inline constexpr double VisibilityStepDays = 60.0 / 86400.0;
inline constexpr int VisibilityMinimumSteps = 8;
// The span's ends are found to within this, days.
inline constexpr double VisibilityToleranceDays = 0.5 / 86400.0;

// Visibility of the pass from rise to set at the site (only its latitude,
// longitude and height are read). A moment is visible when the satellite is
// outside the umbra and the Sun's centre is below twilightLimitDegrees at
// the site; a moment where the position callable fails counts as not lit.
// The span runs from the first to the last visible moment found, both within
// [rise, set]; a visible stretch shorter than the coarse step that touches
// no step time may be missed. places: the satellite at rise, closest
// approach and set where the search has it, so it is not placed again.

// The satellite seen from the site at a Julian date, with the model and
// observer the search used: false when the model cannot give it.
struct SkyPlace {
  double SatelliteKm[3] = {0.0, 0.0, 0.0};  // the model's inertial frame
  double SiteKm[3] = {0.0, 0.0, 0.0};       // the observer, same frame
  double Azimuth = 0.0, Elevation = 0.0;    // radians
  double RangeKm = 0.0;
};
using SatelliteLook = std::function<bool(double julianDate, SkyPlace& place)>;

// What a span also needs when the pass's look is known: it counts only
// while the satellite is at or above minimumElevation; its ends get their
// directions; with a standard magnitude, its brightest moment is found.
struct SpanLimits {
  double MinimumElevation = 0.0;  // radians
  const SatelliteLook* Look = nullptr;
  double StandardMagnitude = std::numeric_limits<double>::quiet_NaN();
};

// The span's end found where the elevation crosses the minimum lies within
// this of the crossing, days.
inline constexpr double ElevationToleranceDays = 0.02 / 86400.0;
// The brightest moment is sought on steps of at most this, then refined.
inline constexpr double MagnitudeStepDays = 10.0 / 86400.0;

PassVisibility FindPassVisibility(const LookPoint& rise, const LookPoint& closest,
                                  const LookPoint& set, const SiteValues& site,
                                  double twilightLimitDegrees, const SatellitePosition& position,
                                  const PassPlaces* places = nullptr,
                                  const SpanLimits* limits = nullptr);

// The magnitude of a satellite of the given standard magnitude (at 1000 km
// and a phase angle of 90 degrees) at rangeKm and phase angle phaseRadians
// (Sun - satellite - observer): the diffuse sphere's phase law,
// F(p) = sin p + (pi - p) cos p (H. N. Russell, "On the Albedo of the
// Planets and Their Satellites", Astrophysical Journal 43, 1916), as the
// published visual satellite lists define their standard magnitudes.
double SatelliteMagnitude(double standardMagnitude, double rangeKm, double phaseRadians);
// The phase angle at the satellite between the Sun and the observer.
double PhaseAngle(const double satelliteKm[3], const double sunKm[3], const double siteKm[3]);

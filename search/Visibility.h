#pragma once
// Whether a pass can be watched: the satellite in sunlight while the sky at
// the site is dark. The orbit comes in through a callable, so the same search
// serves either propagator.
#include <functional>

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
PassVisibility FindPassVisibility(const LookPoint& rise, const LookPoint& closest,
                                  const LookPoint& set, const SiteValues& site,
                                  double twilightLimitDegrees, const SatellitePosition& position,
                                  const PassPlaces* places = nullptr);

#pragma once
// How an azimuth-elevation rotator follows a pass: the azimuths it is told,
// within the span its end stops allow, and how long a turn takes. Pure
// functions over degrees and seconds.
#include <vector>

// The azimuths a rotator can be told, degrees: 0:360 for a stop at north,
// -180:180 for one at south, 0:450 for a rotator with overlap. Every
// azimuth has at least one place in it (High - Low is 360 or more).
struct RotatorRange {
  double Low = 0.0;
  double High = 360.0;
};

// The rotator's azimuths for a pass's azimuths (degrees, 0..360, in time
// order), decided from the whole pass: the track is followed the way round
// that never crosses an end stop. When the whole track fits the span in one
// piece it is taken so (of several ways, the one nearest the middle of the
// span); when it cannot, it is followed as far as it fits and the rotator
// swings round the other way where it must, as few times as the span allows.
std::vector<double> RotatorAzimuths(const std::vector<double>& azimuthDegrees,
                                    const RotatorRange& range);

// Elevations a rotator is told: 0 to 90 degrees.
double RotatorElevation(double elevationDegrees);

struct SlewRates {
  double AzimuthDegreesPerSecond = 6.0;
  double ElevationDegreesPerSecond = 6.0;
};

// Seconds for a turn between two rotator positions (azimuths as told, so
// the turn is the straight way between them within the span): the longer of
// the azimuth and the elevation turn, both axes moving at once.
double TurnSeconds(double fromAzimuth, double fromElevation, double toAzimuth, double toElevation,
                   const SlewRates& rates);

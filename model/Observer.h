#pragma once
// The observing site in the inertial frame, and azimuth, elevation and range
// of a satellite seen from it.
#include "model/Numeric.h"

struct SiteValues {
  double SiteLongitude = 0.0;       // radians east, 0..2pi
  double SiteHeight = 0.0;          // km
  double SiteLatitudeSine = 0.0;
  double SiteLatitudeCosine = 1.0;
  // Left by the last ObserverPosition call, read by LookAngles.
  double SiteSiderealAngle = 0.0;   // radians, [0, 2pi)
  double SiteSiderealSine = 0.0;
  double SiteSiderealCosine = 1.0;
};
extern SiteValues SiteGeometry;

void ObserverPosition(double julianDate, Vector4& site);
void LookAngles(Vector4 satellite, Vector4 site, double& azimuth, double& elevation, double& range);

// Puts the model's records back to their start values (tests).
void ResetModelState();

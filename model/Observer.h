#pragma once
// The observing site in the inertial frame, and azimuth, elevation and range
// of a satellite seen from it. The model keeps no record of its own: each
// entry is given the records it works on.
#include "model/Numeric.h"
#include "model/Sgp.h"

struct SiteValues {
  double SiteLongitude = 0.0;  // radians east, 0..2pi
  double SiteHeight = 0.0;     // km
  double SiteLatitudeSine = 0.0;
  double SiteLatitudeCosine = 1.0;
  // Left by the last ObserverPosition call, read by LookAngles.
  double SiteSiderealAngle = 0.0;  // radians, [0, 2pi)
  double SiteSiderealSine = 0.0;
  double SiteSiderealCosine = 1.0;
};

// Where the site stands at t, the Earth turned from the set's epoch; the
// site's sidereal angle is left in its record for LookAngles.
void ObserverPosition(const LoadedElementSet& elements, SiteValues& siteValues, double julianDate,
                      Vector4& site);
void LookAngles(const SiteValues& siteValues, Vector4 satellite, Vector4 site,
                double& azimuthRadians, double& elevationRadians, double& rangeKm);

// The same computations over values the caller owns. A site is prepared
// once: its distance from the polar axis and its height over the equator
// plane depend on it alone.
struct ObserverSite {
  double Longitude = 0.0;  // radians east
  double Height = 0.0;     // km
  double LatitudeSine = 0.0;
  double LatitudeCosine = 1.0;
  double AxisDistance = 0.0;   // km from the polar axis
  double EquatorHeight = 0.0;  // km above the equator plane
};
ObserverSite PrepareObserverSite(double longitudeRadians, double heightKm, double latitudeSine,
                                 double latitudeCosine);

// Where the site stands at t, the Earth turned from a set's epoch and its
// sidereal angle there; the sine and cosine of the local sidereal angle go
// with it. The position's magnitude is not set (the look needs none).
struct SiteAt {
  Vector4 Position;
  double SiderealSine = 0.0;
  double SiderealCosine = 1.0;
};
SiteAt ObserverPositionAt(const ObserverSite& site, double epochJulianDate,
                          double epochGreenwichAngleRadians, double julianDate);

// The look from the site: elevation at once, and the south and east
// components from which AzimuthFrom gives the azimuth where it is wanted.
struct LookComponents {
  double Elevation = 0.0;  // radians
  double South = 0.0;
  double East = 0.0;
  double Range = 0.0;  // km
};
LookComponents LookFrom(const ObserverSite& site, const SiteAt& at, const Vector4& satellite);
double AzimuthFrom(double south, double east);  // radians, [0, 2pi) from north through east

#pragma once
// The Sun seen from the Earth's centre, its elevation at a site, and the
// Earth's shadow at a satellite.
#include "model/Observer.h"

// Solar radius: the IAU 2015 nominal value (Resolution B3), km.
inline constexpr double SunRadiusKm = 695700.0;
// Astronomical unit (IAU 2012 Resolution B2), km.
inline constexpr double AstronomicalUnitKm = 149597870.7;

struct SunPosition {
  // Unit vector from the Earth's centre towards the Sun, in the frame of the
  // satellite positions (true equator; x towards the mean equinox the
  // sidereal angle is counted from).
  double Direction[3] = {1.0, 0.0, 0.0};
  double DistanceKm = AstronomicalUnitKm;
  // Apparent place: true equator and equinox of date, radians.
  double RightAscension = 0.0;  // [0, 2pi)
  double Declination = 0.0;
};

// Where the Sun is at a Julian date (UTC); about 0.01 degree over 1950-2100.
SunPosition SunAt(double julianDate);

// The Sun's centre from the Earth's centre, km, in the satellite frame.
void SunPositionKm(double julianDate, double sunKm[3]);

// Elevation of the Sun's centre above the geodetic horizon of the site,
// radians, without refraction. Only the site's latitude sine and cosine,
// longitude and height are read; the Earth is turned by the mean sidereal
// angle of the date.
double SunElevation(double julianDate, const SiteValues& site);
// The same from the Sun's position at that date, as SunPositionKm gives it.
double SunElevation(double julianDate, const SiteValues& site, const double sunKm[3]);

enum class ShadowKind {
  Lit,       // the whole solar disc is seen
  Penumbra,  // the Earth covers part of it
  Umbra,     // the Earth covers all of it
};

// Conical shadow of a spherical Earth (radius EarthRadiusKm) lit by a
// spherical Sun (SunRadiusKm). Positions in km from the Earth's centre in
// one frame. A satellite inside the Earth counts as in the umbra.
ShadowKind EarthShadow(const double satKm[3], const double sunKm[3]);

// How far the satellite is from the umbra, radians as seen from it: the
// angle between the Earth's and the Sun's centres less the difference of
// their apparent radii. Zero on the cone, negative inside the umbra;
// continuous along an orbit, for root finding.
double UmbraMargin(const double satKm[3], const double sunKm[3]);

// A satellite counts as lit when it is outside the umbra.
inline bool IsLit(ShadowKind shadow) { return shadow != ShadowKind::Umbra; }

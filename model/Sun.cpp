#include "model/Sun.h"

#include <cmath>

#include "model/Numeric.h"
#include "model/Sgp.h"
#include "model/Topocentric.h"

namespace {

constexpr double Degree = Pi / 180.0;
constexpr double Arcsecond = Degree / 3600.0;

// The angles seen from the satellite that decide the shadow: the Earth's and
// the Sun's apparent radii and the separation of their centres. False for a
// satellite at or inside the Earth's surface.
bool ShadowAngles(const double sat[3], const double sun[3], double& earthRadius, double& sunRadius,
                  double& separation) {
  // From the satellite: to the Earth's centre (-sat) and to the Sun (sun - sat).
  double e[3] = {-sat[0], -sat[1], -sat[2]};
  double s[3] = {sun[0] - sat[0], sun[1] - sat[1], sun[2] - sat[2]};
  double eLength = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
  double sLength = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  if (!(eLength > EarthRadiusKm) || !(sLength > SunRadiusKm)) return false;
  earthRadius = std::asin(EarthRadiusKm / eLength);
  sunRadius = std::asin(SunRadiusKm / sLength);
  // atan2 of the cross and dot products keeps small separations exact.
  double cross[3] = {e[1] * s[2] - e[2] * s[1], e[2] * s[0] - e[0] * s[2],
                     e[0] * s[1] - e[1] * s[0]};
  double crossLength = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
  separation = std::atan2(crossLength, e[0] * s[0] + e[1] * s[1] + e[2] * s[2]);
  return true;
}

}  // namespace

SunPosition SunAt(double julianDate) {
  // Low-accuracy solar coordinates of J. Meeus, Astronomical Algorithms
  // (2nd ed., 1998), chapter 25 (eqs. 25.2-25.5 and the apparent longitude),
  // with the mean obliquity of eq. 22.2: about 0.01 degree. The secular
  // terms in T keep that accuracy from 1950 to 2100. The time argument is
  // UTC rather than TT; the difference (about a minute) moves the Sun by
  // under 0.001 degree.
  double T = (julianDate - 2451545.0) / 36525.0;              // Julian centuries from J2000
  double L0 = 280.46646 + T * (36000.76983 + T * 0.0003032);  // mean longitude, deg
  double M = (357.52911 + T * (35999.05029 - T * 0.0001537)) * Degree;   // mean anomaly
  double e = 0.016708634 - T * (0.000042037 + T * 0.0000001267);         // eccentricity
  double C = (1.914602 - T * (0.004817 + T * 0.000014)) * std::sin(M) +  // equation of centre, deg
             (0.019993 - T * 0.000101) * std::sin(2.0 * M) + 0.000289 * std::sin(3.0 * M);
  double trueLongitude = L0 + C;  // deg
  double trueAnomaly = M + C * Degree;
  double R = 1.000001018 * (1.0 - e * e) / (1.0 + e * std::cos(trueAnomaly));  // AU, eq. 25.5
  double omega = (125.04 - 1934.136 * T) * Degree;          // longitude of the Moon's node
  double nutationInLongitude = -0.00478 * std::sin(omega);  // deg, its main term
  double lambda =
      (trueLongitude - 0.00569 + nutationInLongitude) * Degree;  // apparent, aberration included
  double meanObliquity = (23.0 + 26.0 / 60.0 + 21.448 / 3600.0) * Degree +
                         T * (-46.8150 + T * (-0.00059 + T * 0.001813)) * Arcsecond;
  double epsilon = meanObliquity + 0.00256 * Degree * std::cos(omega);  // true obliquity

  SunPosition sun;
  double alpha = std::atan2(std::cos(epsilon) * std::sin(lambda), std::cos(lambda));
  sun.RightAscension = alpha < 0.0 ? alpha + 2.0 * Pi : alpha;
  sun.Declination = std::asin(std::sin(epsilon) * std::sin(lambda));
  sun.DistanceKm = R * AstronomicalUnitKm;

  // The satellite frame's x axis is where the mean sidereal angle is
  // counted from: the mean equinox, which lies the equation of the
  // equinoxes (nutation in longitude times cos epsilon) east of the true one.
  double alphaFrame = alpha - nutationInLongitude * Degree * std::cos(epsilon);
  double cosDelta = std::cos(sun.Declination);
  sun.Direction[0] = cosDelta * std::cos(alphaFrame);
  sun.Direction[1] = cosDelta * std::sin(alphaFrame);
  sun.Direction[2] = std::sin(sun.Declination);
  return sun;
}

void SunPositionKm(double julianDate, double sunKm[3]) {
  SunPosition sun = SunAt(julianDate);
  for (int i = 0; i < 3; ++i) sunKm[i] = sun.Direction[i] * sun.DistanceKm;
}

double SunElevation(double julianDate, const SiteValues& site) {
  double sunKm[3];
  SunPositionKm(julianDate, sunKm);
  return SunElevation(julianDate, site, sunKm);
}

double SunElevation(double julianDate, const SiteValues& site, const double sunKm[3]) {
  SiteValues turned = TurnSite(site, MeanSiderealAngleAt(julianDate));
  Vector4 position = SitePositionOf(turned);
  Vector4 sun;
  sun.x = sunKm[0];
  sun.y = sunKm[1];
  sun.z = sunKm[2];
  double azimuth, elevation, range;
  LookAnglesFrom(turned, sun, position, azimuth, elevation, range);
  return elevation;
}

ShadowKind EarthShadow(const double satKm[3], const double sunKm[3]) {
  double earthRadius, sunRadius, separation;
  if (!ShadowAngles(satKm, sunKm, earthRadius, sunRadius, separation)) return ShadowKind::Umbra;
  // The Earth's disc covers the Sun's wholly, partly or not at all: the
  // boundaries of these are the two tangent cones of the two spheres.
  if (separation < earthRadius - sunRadius) return ShadowKind::Umbra;
  if (separation < earthRadius + sunRadius) return ShadowKind::Penumbra;
  return ShadowKind::Lit;
}

double UmbraMargin(const double satKm[3], const double sunKm[3]) {
  double earthRadius, sunRadius, separation;
  if (!ShadowAngles(satKm, sunKm, earthRadius, sunRadius, separation)) return -Pi;
  return separation - (earthRadius - sunRadius);
}

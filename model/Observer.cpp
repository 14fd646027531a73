/*
 * Turns a site's longitude, height and geodetic latitude into inertial coordinates at a date, then
 * resolves the line to a satellite into elevation, range and azimuth. PrepareObserverSite does the
 * date-independent ellipsoid work, ObserverPositionAt turns the result with the Earth, and
 * LookFrom and AzimuthFrom take the angles. ObserverPosition and LookAngles wrap these steps
 * around a SiteValues record, which carries the sidereal sine and cosine from the first call to
 * the second.
 */
#include "model/Observer.h"

#include <cmath>

#include "model/Sgp.h"

ObserverSite PrepareObserverSite(double longitude, double heightKm, double latitudeSine,
                                 double latitudeCosine) {
  const double f = FixedModelConstants().EarthFlattening;
  ObserverSite s;
  s.Longitude = longitude;
  s.Height = heightKm;
  s.LatitudeSine = latitudeSine;
  s.LatitudeCosine = latitudeCosine;
  // Ellipsoid: c = 1 / sqrt(1 - (2f - f^2) sin^2 phi).
  double sinPhi2 = latitudeSine * latitudeSine;
  double c = 1.0 / std::sqrt(1.0 - (2.0 * f - f * f) * sinPhi2);
  s.AxisDistance = (EarthRadiusKm * c + heightKm) * latitudeCosine;
  double oneMinusF = 1.0 - f;
  // The factor (1 - f)^2 shortens the polar direction: at a pole at height 0, c is 1 / (1 - f),
  // which leaves (1 - f) * 6378.135, about 6356.75 km.
  s.EquatorHeight = (oneMinusF * oneMinusF * c * EarthRadiusKm + heightKm) * latitudeSine;
  return s;
}

SiteAt ObserverPositionAt(const ObserverSite& site, double epochJulian, double epochGreenwichAngle,
                          double julianDate) {
  const ModelConstants& k = FixedModelConstants();
  const double twoPi = k.FullCircle;
  // The Earth is turned from the sidereal angle at the set's epoch.
  double deltaDays = julianDate - epochJulian;
  // Dates before the epoch work too: a quarter day earlier is -0.2507 turns, which the inner
  // remainder lifts to 0.7493. The outer one brings the sum with the two added angles back below a
  // full circle.
  double theta = PositiveRemainder(PositiveRemainder(k.SiderealRatePerDay * deltaDays, twoPi) +
                                       epochGreenwichAngle + site.Longitude,
                                   twoPi);
  SiteAt at;
  at.SiderealSine = std::sin(theta);
  at.SiderealCosine = std::cos(theta);
  at.Position.x = site.AxisDistance * at.SiderealCosine;
  at.Position.y = site.AxisDistance * at.SiderealSine;
  at.Position.z = site.EquatorHeight;
  return at;
}

LookComponents LookFrom(const ObserverSite& site, const SiteAt& at, const Vector4& satellite) {
  const double sPhi = site.LatitudeSine, cPhi = site.LatitudeCosine;
  const double sTheta = at.SiderealSine, cTheta = at.SiderealCosine;

  Vector4 d;
  d.x = satellite.x - at.Position.x;
  d.y = satellite.y - at.Position.y;
  d.z = satellite.z - at.Position.z;
  SetVectorLength(d);

  // Topocentric south, east and zenith components.
  LookComponents look;
  look.South = sPhi * cTheta * d.x + sPhi * sTheta * d.y - cPhi * d.z;
  look.East = -sTheta * d.x + cTheta * d.y;
  double Z = cPhi * cTheta * d.x + cPhi * sTheta * d.y + sPhi * d.z;
  // Rounding can push the ratio just past 1 for a satellite overhead; InverseSine then gives a
  // right angle instead of a root of a negative number.
  look.Elevation = InverseSine(Z / d.magnitude);
  look.Range = d.magnitude;
  return look;
}

double AzimuthFrom(double S, double Ea) {
  if (S == 0.0) {
    // Due east or due west; straight up or down (Ea also 0) is given as north.
    return Ea > 0.0 ? HalfPi : (Ea < 0.0 ? ThreeHalfPi : 0.0);
  }
  // The arc tangent covers only half the circle, so the signs pick the rest: S = 1, Ea = 1 gives
  // -45 + 180 = 135 degrees, and S = -1, Ea = -1 gives -45 + 360 = 315.
  double azimuth = std::atan(-Ea / S);
  if (S > 0.0) azimuth = azimuth + Pi;
  if (azimuth < 0.0) azimuth = azimuth + 2.0 * Pi;
  return azimuth;
}

void ObserverPosition(const LoadedElementSet& elements, SiteValues& s, double julianDate,
                      Vector4& site) {
  ObserverSite prepared =
      PrepareObserverSite(s.SiteLongitude, s.SiteHeight, s.SiteLatitudeSine, s.SiteLatitudeCosine);
  const ModelConstants& k = FixedModelConstants();
  const double twoPi = k.FullCircle;
  double deltaDays = julianDate - elements.EpochJulian;
  // SiteAt carries only the sine and cosine, so the angle is formed again here; keep this
  // expression equal to the one in ObserverPositionAt.
  s.SiteSiderealAngle =
      PositiveRemainder(PositiveRemainder(k.SiderealRatePerDay * deltaDays, twoPi) +
                            elements.EpochGreenwichAngle + s.SiteLongitude,
                        twoPi);
  SiteAt at =
      ObserverPositionAt(prepared, elements.EpochJulian, elements.EpochGreenwichAngle, julianDate);
  s.SiteSiderealSine = at.SiderealSine;
  s.SiteSiderealCosine = at.SiderealCosine;
  site = at.Position;
  SetVectorLength(site);
}

// Call ObserverPosition first, for the same date and record, and pass the site it gave: the axes
// come from the sidereal values it left in s.
void LookAngles(const SiteValues& s, Vector4 satellite, Vector4 site, double& azimuth,
                double& elevation, double& range) {
  // LookFrom reads only the latitude terms of the site, so the other fields keep their defaults.
  ObserverSite prepared;
  prepared.LatitudeSine = s.SiteLatitudeSine;
  prepared.LatitudeCosine = s.SiteLatitudeCosine;
  SiteAt at;
  at.Position = site;
  at.SiderealSine = s.SiteSiderealSine;
  at.SiderealCosine = s.SiteSiderealCosine;
  LookComponents look = LookFrom(prepared, at, satellite);
  elevation = look.Elevation;
  azimuth = AzimuthFrom(look.South, look.East);
  range = look.Range;
}

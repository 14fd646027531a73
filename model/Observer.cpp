#include "model/Observer.h"

#include <cmath>

#include "model/Sgp.h"

SiteValues SiteGeometry;

void ObserverPosition(double julianDate, Vector4& site) {
  const double twoPi = Constants.FullCircle;
  const double f = Constants.EarthFlattening;
  SiteValues& s = SiteGeometry;

  // The Earth is turned from the sidereal angle at the prepared set's epoch.
  double deltaDays = julianDate - LoadedElements.EpochJulian;
  double theta = PositiveRemainder(
      PositiveRemainder(Constants.SiderealRatePerDay * deltaDays, twoPi) + LoadedElements.EpochGreenwichAngle +
          s.SiteLongitude,
      twoPi);
  s.SiteSiderealAngle = theta;
  s.SiteSiderealSine = std::sin(theta);
  s.SiteSiderealCosine = std::cos(theta);

  // Ellipsoid: c = 1 / sqrt(1 - (2f - f^2) sin^2 phi).
  double sinPhi2 = s.SiteLatitudeSine * s.SiteLatitudeSine;
  double c = 1.0 / std::sqrt(1.0 - (2.0 * f - f * f) * sinPhi2);
  double rho = (EarthRadiusKm * c + s.SiteHeight) * s.SiteLatitudeCosine;  // km from the polar axis
  site.x = rho * s.SiteSiderealCosine;
  site.y = rho * s.SiteSiderealSine;
  double oneMinusF = 1.0 - f;
  site.z = (oneMinusF * oneMinusF * c * EarthRadiusKm + s.SiteHeight) * s.SiteLatitudeSine;
  SetVectorLength(site);
}

void LookAngles(Vector4 satellite, Vector4 site, double& azimuth, double& elevation, double& range) {
  const SiteValues& s = SiteGeometry;
  const double sPhi = s.SiteLatitudeSine, cPhi = s.SiteLatitudeCosine;
  const double sTheta = s.SiteSiderealSine, cTheta = s.SiteSiderealCosine;

  Vector4 d;
  d.x = satellite.x - site.x;
  d.y = satellite.y - site.y;
  d.z = satellite.z - site.z;
  SetVectorLength(d);

  // Topocentric south, east and zenith components.
  double S = sPhi * cTheta * d.x + sPhi * sTheta * d.y - cPhi * d.z;
  double Ea = -sTheta * d.x + cTheta * d.y;
  double Z = cPhi * cTheta * d.x + cPhi * sTheta * d.y + sPhi * d.z;

  elevation = InverseSine(Z / d.magnitude);

  if (S == 0.0) {
    // Due east or due west; straight up or down (Ea also 0) is given as north.
    azimuth = Ea > 0.0 ? HalfPi : (Ea < 0.0 ? ThreeHalfPi : 0.0);
  } else {
    azimuth = std::atan(-Ea / S);
    if (S > 0.0) azimuth = azimuth + Pi;
    if (azimuth < 0.0) azimuth = azimuth + 2.0 * Pi;
  }
  range = d.magnitude;
}

void ResetModelState() {
  LoadedElements = LoadedElementSet{};
  SiteGeometry = SiteValues{};
  // The constants are fixed values that every run sets at its start.
  InitModelConstants();
}

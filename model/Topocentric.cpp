#include "model/Topocentric.h"

#include <cmath>

#include "model/Sgp.h"

namespace {

// The model constants as FixedModelConstants gives them, as constant
// expressions; each is the same double.
constexpr double FullCircle = 2.0 * Pi;
constexpr double EarthFlattening = 0.0033527794541675;
constexpr double SiderealRatePerDay = 1.00273790934 * FullCircle;  // radians per day

}  // namespace

double GreenwichAngleFromEpoch(double julianDate, double epochJulian, double epochGreenwichAngle) {
  double deltaDays = julianDate - epochJulian;
  return PositiveRemainder(SiderealRatePerDay * deltaDays, FullCircle) + epochGreenwichAngle;
}

double MeanSiderealAngleAt(double julianDate) {
  double J0 = std::floor(julianDate - 0.5) + 0.5;  // 0h UTC of the date
  double f = julianDate - J0;                      // fraction of the day
  double T = (J0 - 2451545.0) / 36525.0;           // Julian centuries from J2000
  double G0 = 24110.54841 + T * (8640184.812866 + T * (0.093104 - 0.0000062 * T));  // seconds
  double s = PositiveRemainder(G0 + 86636.555366976 * f, 86400.0);
  return FullCircle * s / 86400.0;
}

SiteValues TurnSite(SiteValues site, double greenwichAngle) {
  double theta = PositiveRemainder(greenwichAngle + site.SiteLongitude, FullCircle);
  site.SiteSiderealAngle = theta;
  site.SiteSiderealSine = std::sin(theta);
  site.SiteSiderealCosine = std::cos(theta);
  return site;
}

Vector4 SitePositionOf(const SiteValues& s) {
  const double f = EarthFlattening;
  Vector4 site;
  // Ellipsoid: c = 1 / sqrt(1 - (2f - f^2) sin^2 phi).
  double sinPhi2 = s.SiteLatitudeSine * s.SiteLatitudeSine;
  double c = 1.0 / std::sqrt(1.0 - (2.0 * f - f * f) * sinPhi2);
  double rho = (EarthRadiusKm * c + s.SiteHeight) * s.SiteLatitudeCosine;  // km from the polar axis
  site.x = rho * s.SiteSiderealCosine;
  site.y = rho * s.SiteSiderealSine;
  double oneMinusF = 1.0 - f;
  site.z = (oneMinusF * oneMinusF * c * EarthRadiusKm + s.SiteHeight) * s.SiteLatitudeSine;
  SetVectorLength(site);
  return site;
}

void LookAnglesFrom(const SiteValues& s, Vector4 satellite, Vector4 site, double& azimuth,
                    double& elevation, double& range) {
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

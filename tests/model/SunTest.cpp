// The Sun's place against published and independently computed values, its
// elevation at sites, and the Earth's shadow on constructed geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "model/Numeric.h"
#include "model/Sgp.h"
#include "model/Sun.h"

namespace {

constexpr double Degree = Pi / 180.0;
constexpr double Arcminute = Degree / 60.0;
// The low-accuracy formula is good to about 0.01 degree.
constexpr double SunPlaceTolerance = 0.6 * Arcminute;

// Angle between two directions given as right ascension and declination.
double Separation(double ra1, double dec1, double ra2, double dec2) {
  double c =
      std::sin(dec1) * std::sin(dec2) + std::cos(dec1) * std::cos(dec2) * std::cos(ra1 - ra2);
  double x = std::cos(dec2) * std::sin(ra1 - ra2);
  double y =
      std::cos(dec1) * std::sin(dec2) - std::sin(dec1) * std::cos(dec2) * std::cos(ra1 - ra2);
  return std::atan2(std::hypot(x, y), c);
}

struct SunReference {
  double JulianDate;      // UTC
  double RightAscension;  // degrees, apparent, true equator and equinox of date
  double Declination;     // degrees
  double DistanceAu;
};

// J. Meeus, Astronomical Algorithms (2nd ed.), example 25.b: 1992 October
// 13.0 TD (VSOP87, full precision); taken here at UTC = TD - 59 s.
const SunReference Meeus = {2448908.5 - 59.0 / 86400.0,
                            (13.0 + 13.0 / 60.0 + 30.749 / 3600.0) * 15.0,
                            -(7.0 + 47.0 / 60.0 + 1.74 / 3600.0), 0.99760775};

// PyEphem 4.1.4 (Debian python3-ephem; VSOP87 without a downloaded
// ephemeris), Sun().compute(date): g_ra, g_dec, earth_distance, for the UT
// date in the comment.
const SunReference PyEphem[] = {
    {2433282.500000, 280.884815, -23.070725, 0.9832438},  // 1950/1/1 00:00:00
    {2437891.750000, 144.302259, 14.199140, 1.0127226},   // 1962/8/15 06:00:00
    {2442585.000000, 89.460959, 23.440173, 1.0162399},    // 1975/6/21 12:00:00
    {2447470.645833, 220.486965, -15.724455, 0.9914006},  // 1988/11/5 03:30:00
    {2451623.815972, 359.999820, 0.000007, 0.9959612},    // 2000/3/20 07:35:00
    {2455987.250000, 342.054167, -7.607926, 0.9908087},   // 2012/2/29 18:00:00
    {2460576.000000, 179.972864, 0.011928, 1.0035939},    // 2024/9/22 12:00:00
    {2465244.385417, 104.366962, 22.775835, 1.0166590},   // 2037/7/4 21:15:00
    {2470162.250000, 270.063189, -23.430383, 0.9837798},  // 2050/12/21 18:00:00
    {2479042.750000, 23.561763, 9.827072, 1.0030121},     // 2075/4/15 06:00:00
    {2487986.875000, 196.034429, -6.825373, 0.9989290},   // 2099/10/10 09:00:00
    {2488434.000000, 280.721929, -23.062292, 0.9834306},  // 2100/12/31 12:00:00
};

void ExpectSunAt(const SunReference& reference) {
  SCOPED_TRACE(::testing::Message() << "JD " << reference.JulianDate);
  SunPosition sun = SunAt(reference.JulianDate);
  double error = Separation(sun.RightAscension, sun.Declination, reference.RightAscension * Degree,
                            reference.Declination * Degree);
  EXPECT_LT(error, SunPlaceTolerance) << error / Arcminute << " arcminutes";
  EXPECT_GE(sun.RightAscension, 0.0);
  EXPECT_LT(sun.RightAscension, 2.0 * Pi);
  // Eq. 25.5 is good to about 1e-4 AU (the Moon's pull is left out).
  EXPECT_NEAR(sun.DistanceKm / AstronomicalUnitKm, reference.DistanceAu, 1.2e-4);

  // The frame's direction: a unit vector at the same declination, turned by
  // the equation of the equinoxes (at most about 1.2 s of time, 18").
  const double* u = sun.Direction;
  EXPECT_NEAR(std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]), 1.0, 1e-15);
  EXPECT_NEAR(std::asin(u[2]), sun.Declination, 1e-12);
  double frameRa = std::atan2(u[1], u[0]);
  double turn = std::remainder(sun.RightAscension - frameRa, 2.0 * Pi);
  EXPECT_LT(std::fabs(turn), 18.5 / 3600.0 * Degree);
}

TEST(SunTest, PlaceAgainstTheAlmanacExample) { ExpectSunAt(Meeus); }

TEST(SunTest, PlaceAgainstPyEphemFrom1950To2100) {
  for (const SunReference& reference : PyEphem) ExpectSunAt(reference);
}

TEST(SunTest, PositionInKmIsTheDirectionAtItsDistance) {
  double jd = 2460576.0;
  SunPosition sun = SunAt(jd);
  double km[3];
  SunPositionKm(jd, km);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(km[i], sun.Direction[i] * sun.DistanceKm);
}

SiteValues Site(double latitudeDegrees, double eastLongitudeDegrees, double heightMetres) {
  SiteValues site;
  site.SiteLatitudeSine = std::sin(latitudeDegrees * Degree);
  site.SiteLatitudeCosine = std::cos(latitudeDegrees * Degree);
  site.SiteLongitude = PositiveRemainder(eastLongitudeDegrees * Degree, 2.0 * Pi);
  site.SiteHeight = heightMetres * 0.001;
  return site;
}

TEST(SunTest, ElevationAtSitesAgainstPyEphem) {
  // PyEphem 4.1.4, Observer(lat, lon, elevation, pressure=0 so no
  // refraction), Sun(observer).alt, for the UT date in the comment.
  struct Case {
    double Latitude, Longitude, HeightMetres, JulianDate, Elevation;  // degrees east, degrees
  };
  const Case cases[] = {
      {51.4769, -0.0005, 46, 2460117.000000, 61.95830},     // 2023/6/21 12:00:00 Greenwich
      {51.4769, -0.0005, 46, 2460300.187500, -5.57151},     // 2023/12/21 16:30:00
      {-33.8688, 151.2093, 58, 2458552.906250, -17.93705},  // 2019/3/10 09:45:00 Sydney
      {-0.1807, -78.4678, 2850, 2463111.465278, 0.90967},   // 2031/9/1 23:10:00 Quito
      {64.8378, -147.7164, 136, 2449733.375000, 3.29028},   // 1995/1/15 21:00:00 Fairbanks
      {64.8378, -147.7164, 136, 2473641.833333, 0.63397},   // 2060/7/1 08:00:00
      {35.0, 139.0, 0, 2483718.583333, 36.37951},           // 2088/2/2 02:00:00
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "JD " << c.JulianDate);
    double elevation = SunElevation(c.JulianDate, Site(c.Latitude, c.Longitude, c.HeightMetres));
    EXPECT_NEAR(elevation / Degree, c.Elevation, 0.6 / 60.0);
  }
}

TEST(SunTest, ElevationReadsOnlyTheSitesPlace) {
  // The sidereal fields ObserverPosition leaves in a site record play no part.
  SiteValues site = Site(48.0, 11.0, 500.0);
  SiteValues stale = site;
  stale.SiteSiderealAngle = 1.0;
  stale.SiteSiderealSine = std::sin(1.0);
  stale.SiteSiderealCosine = std::cos(1.0);
  EXPECT_EQ(SunElevation(2460000.3, site), SunElevation(2460000.3, stale));
}

// Shadow geometry with the Sun on the x axis at 1 AU.
class ShadowTest : public ::testing::Test {
 protected:
  const double sun[3] = {AstronomicalUnitKm, 0.0, 0.0};
  // The cones of the two tangent lines, at x km behind the Earth's centre:
  // the umbra narrows to a vertex, the penumbra widens (radius across the axis).
  static double UmbraRadius(double x) {
    double sinU = (SunRadiusKm - EarthRadiusKm) / AstronomicalUnitKm;
    double vertex = EarthRadiusKm / sinU;
    return (vertex - x) * std::tan(std::asin(sinU));
  }
  static double PenumbraRadius(double x) {
    double sinP = (SunRadiusKm + EarthRadiusKm) / AstronomicalUnitKm;
    double vertex = EarthRadiusKm / sinP;  // on the Sun's side
    return (vertex + x) * std::tan(std::asin(sinP));
  }
  ShadowKind At(double x, double y, double z = 0.0) const {
    const double sat[3] = {x, y, z};
    return EarthShadow(sat, sun);
  }
};

TEST_F(ShadowTest, BehindBesideAndAtTheTerminator) {
  struct Case {
    double X, Y, Z;
    ShadowKind Expected;
  };
  const Case cases[] = {
      {-7000.0, 0.0, 0.0, ShadowKind::Umbra},   // behind the Earth on the Sun line
      {-42164.0, 0.0, 0.0, ShadowKind::Umbra},  // geostationary height, midnight
      {7000.0, 0.0, 0.0, ShadowKind::Lit},      // between the Earth and the Sun
      {0.0, 7000.0, 0.0, ShadowKind::Lit},      // beside the Earth
      {0.0, 0.0, -7000.0, ShadowKind::Lit},
      {-7000.0, EarthRadiusKm, 0.0, ShadowKind::Penumbra},  // the terminator's line, behind
      {-7000.0, 0.0, EarthRadiusKm, ShadowKind::Penumbra},
      {-7000.0, 6300.0, 0.0, ShadowKind::Umbra},
      {-7000.0, 6450.0, 0.0, ShadowKind::Lit},
      // Beyond the umbra's vertex (1.38 million km) the Earth covers only
      // part of the Sun: not in the umbra, so lit for the observer.
      {-2.0e6, 0.0, 0.0, ShadowKind::Penumbra},
      {-2.0e6, 20000.0, 0.0, ShadowKind::Lit},
      {0.0, 0.0, 0.0, ShadowKind::Umbra},  // inside the Earth
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.X << " " << c.Y << " " << c.Z);
    EXPECT_EQ(At(c.X, c.Y, c.Z), c.Expected);
  }
  EXPECT_FALSE(IsLit(ShadowKind::Umbra));
  EXPECT_TRUE(IsLit(ShadowKind::Penumbra));
  EXPECT_TRUE(IsLit(ShadowKind::Lit));
}

TEST_F(ShadowTest, BoundariesAreTheTangentCones) {
  // A metre-scale margin either side of each cone, at low, medium and
  // geostationary heights and past the Moon's distance.
  const double metres = 0.001;
  for (double x : {500.0, 7000.0, 26600.0, 42164.0, 400000.0}) {
    SCOPED_TRACE(::testing::Message() << "x " << x);
    double umbra = UmbraRadius(x), penumbra = PenumbraRadius(x);
    EXPECT_EQ(At(-x, umbra - 5 * metres), ShadowKind::Umbra);
    EXPECT_EQ(At(-x, umbra + 5 * metres), ShadowKind::Penumbra);
    EXPECT_EQ(At(-x, penumbra - 5 * metres), ShadowKind::Penumbra);
    EXPECT_EQ(At(-x, penumbra + 5 * metres), ShadowKind::Lit);
    // The margin is zero on the umbra's cone and grows outwards.
    const double onCone[3] = {-x, umbra, 0.0};
    const double outside[3] = {-x, umbra + 10.0, 0.0};
    EXPECT_NEAR(UmbraMargin(onCone, sun), 0.0, 1e-9);
    EXPECT_GT(UmbraMargin(outside, sun), UmbraMargin(onCone, sun));
  }
}

TEST_F(ShadowTest, SameVerdictInAnyDirection) {
  // The Sun and the satellite turned together about the z axis and tilted.
  const double sat[3] = {-7000.0, 6300.0, 0.0};  // umbra with the Sun on +x
  for (double turn : {0.3, 1.9, 4.0}) {
    double c = std::cos(turn), s = std::sin(turn);
    const double sunTurned[3] = {c * sun[0] - s * sun[1], s * sun[0] + c * sun[1], 0.0};
    const double satTurned[3] = {c * sat[0] - s * sat[1], s * sat[0] + c * sat[1], 0.0};
    EXPECT_EQ(EarthShadow(satTurned, sunTurned), ShadowKind::Umbra);
    const double sunTilted[3] = {sunTurned[0], 0.0, sunTurned[1]};
    const double satTilted[3] = {satTurned[0], 0.0, satTurned[1]};
    EXPECT_EQ(EarthShadow(satTilted, sunTilted), ShadowKind::Umbra);
  }
}

}  // namespace

// The observing site in the inertial frame and the look angles from it.
#include <gtest/gtest.h>

#include <cmath>

#include "model/Numeric.h"
#include "model/Observer.h"
#include "model/Sgp.h"

namespace {

// The records the model's entries are given, as a program keeps them.
LoadedElementSet LoadedElements;
SiteValues SiteGeometry;

constexpr double Metre = 0.001;              // km
constexpr double Arcsecond = Pi / 648000.0;  // radians

class ObserverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadedElements = {};
    SiteGeometry = {};
    LoadedElements.EpochJulian = EpochJulian;
    LoadedElements.EpochGreenwichAngle = 0.0;
  }
  static void PlaceSite(double latitudeDegrees, double eastLongitudeDegrees, double heightKm) {
    SiteGeometry.SiteLatitudeSine = std::sin(DegreesToRadians(latitudeDegrees));
    SiteGeometry.SiteLatitudeCosine = std::cos(DegreesToRadians(latitudeDegrees));
    SiteGeometry.SiteLongitude = DegreesToRadians(eastLongitudeDegrees);
    SiteGeometry.SiteHeight = heightKm;
  }
  static constexpr double EpochJulian = 2447892.5;
};

TEST_F(ObserverTest, SitePositionOnTheEllipsoid) {
  const double G = 1.234;  // sidereal angle at the epoch, radians
  LoadedElements.EpochGreenwichAngle = G;
  PlaceSite(0.0, 0.0, 0.0);
  Vector4 site;
  ObserverPosition(LoadedElements, SiteGeometry, EpochJulian, site);
  EXPECT_NEAR(site.x, 6378.135 * std::cos(G), Metre);
  EXPECT_NEAR(site.y, 6378.135 * std::sin(G), Metre);
  EXPECT_NEAR(site.z, 0.0, Metre);
  EXPECT_NEAR(site.magnitude, 6378.135, Metre);
  EXPECT_DOUBLE_EQ(SiteGeometry.SiteSiderealAngle, G);

  // One day later the Earth has turned by 2 pi * 1.00273790934.
  ObserverPosition(LoadedElements, SiteGeometry, EpochJulian + 1.0, site);
  double turned = std::fmod(G + 2.0 * Pi * 1.00273790934, 2.0 * Pi);
  EXPECT_NEAR(SiteGeometry.SiteSiderealAngle, turned, 1e-12);
  EXPECT_NEAR(site.x, 6378.135 * std::cos(turned), Metre);
  EXPECT_NEAR(site.y, 6378.135 * std::sin(turned), Metre);
  // Before the epoch the angle is still within one turn.
  ObserverPosition(LoadedElements, SiteGeometry, EpochJulian - 3.7, site);
  EXPECT_GE(SiteGeometry.SiteSiderealAngle, 0.0);
  EXPECT_LT(SiteGeometry.SiteSiderealAngle, 2.0 * Pi);

  PlaceSite(90.0, 0.0, 0.0);
  ObserverPosition(LoadedElements, SiteGeometry, EpochJulian, site);
  EXPECT_NEAR(site.z, 6356.7505, Metre);
  EXPECT_NEAR(std::hypot(site.x, site.y), 0.0, Metre);

  PlaceSite(45.0, 17.0, 0.0);
  ObserverPosition(LoadedElements, SiteGeometry, EpochJulian, site);
  EXPECT_NEAR(site.magnitude, 6367.4876, Metre);
  // A site 1.5 km up at the equator is 1.5 km further out.
  PlaceSite(0.0, 200.0, 1.5);
  ObserverPosition(LoadedElements, SiteGeometry, EpochJulian, site);
  EXPECT_NEAR(site.magnitude, 6379.635, Metre);
}

struct LookCase {
  double Dx, Dy, Dz;  // satellite minus site, km
  double AzimuthDegrees, ElevationDegrees, RangeKm;
};

// Site on the equator with local sidereal angle 0, at (6378.135, 0, 0): x is
// up, y east, z north.
TEST_F(ObserverTest, LookAnglesAtTheEquator) {
  const LookCase cases[] = {
      {1000, 0, 1000, 0.0, 45.0, 1414.2136},
      {1000, 500, -500, 135.0, 54.7356, 1224.7449},
      {1000, -500, 500, 315.0, 54.7356, 1224.7449},
      {1000, 500, 0, 90.0, 63.4349, 1118.0340},    // due east: the south component is 0
      {1000, -500, 0, 270.0, 63.4349, 1118.0340},  // due west
      {0, 0, 700, 0.0, 0.0, 700.0},                // on the horizon, north
      {1000, 0, 0, 0.0, 90.0, 1000.0},             // the zenith
      {-1000, 0, -1000, 180.0, -45.0, 1414.2136},  // below the horizon
      {-800, -300, 100, 288.4349, -68.4319, 860.2325},
  };
  PlaceSite(0.0, 0.0, 0.0);
  Vector4 site;
  ObserverPosition(LoadedElements, SiteGeometry, EpochJulian, site);
  ASSERT_NEAR(site.x, 6378.135, Metre);
  for (const LookCase& c : cases) {
    Vector4 satellite{site.x + c.Dx, site.y + c.Dy, site.z + c.Dz, 0.0};
    double azimuth = -1, elevation = -1, range = -1;
    LookAngles(SiteGeometry, satellite, site, azimuth, elevation, range);
    SCOPED_TRACE(testing::Message() << "(" << c.Dx << ", " << c.Dy << ", " << c.Dz << ")");
    EXPECT_GE(azimuth, 0.0);
    EXPECT_LT(azimuth, 2.0 * Pi);
    EXPECT_NEAR(RadiansToDegrees(azimuth), c.AzimuthDegrees, 1e-4);
    EXPECT_NEAR(RadiansToDegrees(elevation), c.ElevationDegrees, 1e-4);
    EXPECT_NEAR(range, c.RangeKm, Metre);
  }
}

// A site away from the equator and the prime meridian, at a time after the
// epoch: along the local vertical, north and east the angles are exact.
TEST_F(ObserverTest, LookAnglesAlongTheLocalAxes) {
  LoadedElements.EpochGreenwichAngle = 2.5;
  const double latitude = DegreesToRadians(-33.9), time = EpochJulian + 0.4172;
  PlaceSite(-33.9, 151.2, 0.058);
  Vector4 site;
  ObserverPosition(LoadedElements, SiteGeometry, time, site);
  const double theta = SiteGeometry.SiteSiderealAngle;
  const double sPhi = std::sin(latitude), cPhi = std::cos(latitude);
  const Vector4 up{cPhi * std::cos(theta), cPhi * std::sin(theta), sPhi, 0.0};
  const Vector4 north{-sPhi * std::cos(theta), -sPhi * std::sin(theta), cPhi, 0.0};
  const Vector4 east{-std::sin(theta), std::cos(theta), 0.0, 0.0};
  struct Direction {
    Vector4 Unit;
    double Azimuth, Elevation;
  };
  const Direction directions[] = {
      {up, -1.0, HalfPi},  // azimuth at the zenith is of no account
      {north, 0.0, 0.0},
      {east, HalfPi, 0.0},
  };
  for (const Direction& d : directions) {
    Vector4 satellite{site.x + 900 * d.Unit.x, site.y + 900 * d.Unit.y, site.z + 900 * d.Unit.z,
                      0.0};
    double azimuth, elevation, range;
    LookAngles(SiteGeometry, satellite, site, azimuth, elevation, range);
    EXPECT_NEAR(elevation, d.Elevation, Arcsecond);
    if (d.Azimuth >= 0.0) {
      // North may come out just below 2 pi.
      double difference = std::remainder(azimuth - d.Azimuth, 2.0 * Pi);
      EXPECT_NEAR(difference, 0.0, Arcsecond);
    }
    EXPECT_NEAR(range, 900.0, Metre);
  }
}

}  // namespace

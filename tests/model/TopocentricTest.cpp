// The pure site functions give the same bits as ObserverPosition and
// LookAngles over the global site record.
#include <gtest/gtest.h>

#include <cmath>

#include "model/Numeric.h"
#include "model/Observer.h"
#include "model/Sgp.h"
#include "model/TimeCalendar.h"
#include "model/Topocentric.h"

namespace {

// The records the model's entries are given, as a program keeps them.
LoadedElementSet LoadedElements;
// Both forms start from this one record, but ObserverPosition also writes its result back into it.
// The tests therefore give it a place before each use and copy it where the unturned site is
// needed.
SiteValues SiteGeometry;

TEST(TopocentricTest, SameResultsAsTheGlobalForms) {
  // Both paths get the same epoch and angle, so the angle need not be the true one for that date.
  // The first entry of the times below is this epoch itself.
  LoadedElements.EpochJulian = 2448681.75;
  LoadedElements.EpochGreenwichAngle = 2.345;
  struct Place {
    double LatitudeDegrees, LongitudeDegrees, HeightKm;
  };
  // These cover the equator with every value zero, a longitude just short of a full turn, a
  // southern site, one near the pole, and the pole itself, where the cosine all but vanishes.
  const Place places[] = {{0.0, 0.0, 0.0},
                          {51.5, 359.9, 0.046},
                          {-33.9, 151.2, 0.058},
                          {89.9, 200.0, 2.5},
                          {-90.0, 0.0, 0.0}};
  // The other times lie a fraction of a day after the epoch, 37.9 days before it and 4000.5 days
  // after it, so the turn from the epoch is also negative and many revolutions long.
  const double times[] = {2448681.75, 2448681.75 + 0.123456, 2448681.75 - 37.9,
                          2448681.75 + 4000.5};
  const Vector4 satellites[] = {
      {7000.0, 0.0, 0.0, 0.0}, {-3000.0, 5000.0, 4000.0, 0.0}, {100.0, -42000.0, 300.0, 0.0}};
  for (const Place& p : places) {
    SiteGeometry.SiteLatitudeSine = std::sin(DegreesToRadians(p.LatitudeDegrees));
    SiteGeometry.SiteLatitudeCosine = std::cos(DegreesToRadians(p.LatitudeDegrees));
    SiteGeometry.SiteLongitude = DegreesToRadians(p.LongitudeDegrees);
    SiteGeometry.SiteHeight = p.HeightKm;
    // The copy is taken before the loop over times, because ObserverPosition changes SiteGeometry.
    // From the second place on, it still carries the sidereal angle of the previous place, which
    // TurnSite has to replace.
    const SiteValues site = SiteGeometry;
    for (double t : times) {
      SCOPED_TRACE(::testing::Message()
                   << p.LatitudeDegrees << " " << p.LongitudeDegrees << " " << t);
      Vector4 expected;
      ObserverPosition(LoadedElements, SiteGeometry, t, expected);
      SiteValues turned =
          TurnSite(site, GreenwichAngleFromEpoch(t, LoadedElements.EpochJulian,
                                                 LoadedElements.EpochGreenwichAngle));
      Vector4 position = SitePositionOf(turned);
      // These are exact comparisons without a tolerance, so reordering the arithmetic in just one
      // of the two forms can be enough to fail them.
      EXPECT_EQ(turned.SiteSiderealAngle, SiteGeometry.SiteSiderealAngle);
      EXPECT_EQ(position.x, expected.x);
      EXPECT_EQ(position.y, expected.y);
      EXPECT_EQ(position.z, expected.z);
      EXPECT_EQ(position.magnitude, expected.magnitude);
      for (const Vector4& satellite : satellites) {
        double az1, el1, r1, az2, el2, r2;
        // Each form works from its own turned site and position. SiteGeometry must still be as
        // ObserverPosition left it for this time.
        LookAngles(SiteGeometry, satellite, expected, az1, el1, r1);
        LookAnglesFrom(turned, satellite, position, az2, el2, r2);
        EXPECT_EQ(az1, az2);
        EXPECT_EQ(el1, el2);
        EXPECT_EQ(r1, r2);
      }
    }
  }
}

TEST(TopocentricTest, MeanSiderealAngleAgreesWithTheEpochForm) {
  // 1 January 2000 12h: 280.4606184 degrees; 1 January 1990 0h: 100.3836169.
  EXPECT_NEAR(RadiansToDegrees(MeanSiderealAngleAt(2451545.0)), 280.4606184, 1e-7);
  EXPECT_NEAR(RadiansToDegrees(MeanSiderealAngleAt(2447892.5)), 100.3836169, 1e-7);
  // The difference is not taken modulo a full turn, so an added epoch should keep clear of angles
  // next to zero, where one form could give almost 2 pi and the other almost nothing.
  for (double epoch : {90001.0, 92060.25, 99365.875, 123200.3}) {
    double angle = MeanSiderealAngleAt(ElementEpochToJulian(epoch));
    // The epoch number carries the day fraction to about 1e-10 day.
    EXPECT_NEAR(angle, GreenwichAngleAtEpoch(epoch), 1e-8) << epoch;
    EXPECT_GE(angle, 0.0);
    EXPECT_LT(angle, 2.0 * Pi);
  }
}

}  // namespace

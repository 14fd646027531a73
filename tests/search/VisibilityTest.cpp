// Lit flags and visible spans on constructed passes, and on the SGP model
// plugged in through the position callable.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "elements/TwoLineColumns.h"
#include "model/Numeric.h"
#include "model/Sgp.h"
#include "model/Sun.h"
#include "model/Topocentric.h"
#include "search/Visibility.h"

namespace {

constexpr double Degree = Pi / 180.0;
constexpr double Second = 1.0 / 86400.0;  // days
// The span's ends are asked for to one second.
constexpr double SpanTolerance = 1.0 * Second;

SiteValues Site(double latitudeDegrees, double eastLongitudeRadians) {
  SiteValues site;
  site.SiteLatitudeSine = std::sin(latitudeDegrees * Degree);
  site.SiteLatitudeCosine = std::cos(latitudeDegrees * Degree);
  site.SiteLongitude = PositiveRemainder(eastLongitudeRadians, 2.0 * Pi);
  site.SiteHeight = 0.1;
  return site;
}

LookPoint At(double julianDate) {
  LookPoint point;
  point.Time = julianDate;
  return point;
}

bool VisibleAt(double julianDate, const SiteValues& site, double limitDegrees,
               const SatellitePosition& position) {
  double sat[3], sun[3];
  if (!position(julianDate, sat)) return false;
  SunPositionKm(julianDate, sun);
  return IsLit(EarthShadow(sat, sun)) && SunElevation(julianDate, site) < limitDegrees * Degree;
}

// A straight track across the Earth's shadow, 7000 km behind the Earth's
// centre: the distance from the shadow's axis falls at 7 km/s from
// `startKm` (negative: the other side of the axis) at `start`.
struct ShadowTrack {
  double Start;      // Julian date
  double StartKm;    // distance from the axis at Start
  double Axis[3];    // away from the Sun, at Start
  double Across[3];  // perpendicular to it
  static constexpr double BehindKm = 7000.0;
  static constexpr double SpeedKmPerSecond = 7.0;

  ShadowTrack(double start, double startKm) : Start(start), StartKm(startKm) {
    SunPosition sun = SunAt(start);
    for (int i = 0; i < 3; ++i) Axis[i] = -sun.Direction[i];
    // Across = Axis x z, normalised (the Sun is never at a pole).
    double a[3] = {Axis[1], -Axis[0], 0.0};
    double length = std::hypot(a[0], a[1]);
    for (int i = 0; i < 3; ++i) Across[i] = a[i] / length;
  }
  // Radius of the umbra BehindKm behind the Earth (the tangent cone).
  static double UmbraRadiusKm(double julianDate) {
    double sinU = (SunRadiusKm - EarthRadiusKm) / SunAt(julianDate).DistanceKm;
    return (EarthRadiusKm / sinU - BehindKm) * std::tan(std::asin(sinU));
  }
  // When the track is at distance d from the axis.
  double TimeAtDistance(double d) const {
    return Start + (StartKm - d) / SpeedKmPerSecond * Second;
  }
  SatellitePosition Position() const {
    return [track = *this](double julianDate, double km[3]) {
      double across = track.StartKm - track.SpeedKmPerSecond * (julianDate - track.Start) / Second;
      for (int i = 0; i < 3; ++i) km[i] = track.Axis[i] * BehindKm + track.Across[i] * across;
      return true;
    };
  }
};

// 21 December 2023, 19h UTC: the Sun is far below the horizon at Greenwich.
constexpr double DarkEvening = 2460300.5 + 19.0 / 24.0;
const SiteValues Greenwich = Site(51.48, 0.0);

class VisibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The constructed passes need a dark sky from rise to set.
    ASSERT_LT(SunElevation(DarkEvening, Greenwich), -20.0 * Degree);
    ASSERT_LT(SunElevation(DarkEvening + 0.03, Greenwich), -20.0 * Degree);
  }
};

TEST_F(VisibilityTest, PassEnteringTheShadowEndsVisibleThere) {
  // Ten minutes; the track crosses into the umbra five minutes in.
  const double rise = DarkEvening, set = DarkEvening + 600.0 * Second;
  const double umbra = ShadowTrack::UmbraRadiusKm(rise + 300.0 * Second);
  ShadowTrack track(rise, umbra + 300.0 * ShadowTrack::SpeedKmPerSecond);
  const double entry = track.TimeAtDistance(umbra);
  const SatellitePosition position = track.Position();

  PassVisibility v =
      FindPassVisibility(At(rise), At(rise + 200.0 * Second), At(set), Greenwich, -6.0, position);
  EXPECT_TRUE(v.RiseLit);
  EXPECT_TRUE(v.ClosestLit);
  EXPECT_FALSE(v.SetLit);
  EXPECT_TRUE(v.Visible);
  EXPECT_EQ(v.VisibleStart, rise);
  EXPECT_NEAR(v.VisibleEnd, entry, SpanTolerance);
  EXPECT_TRUE(VisibleAt(v.VisibleEnd, Greenwich, -6.0, position));
  EXPECT_FALSE(VisibleAt(v.VisibleEnd + SpanTolerance, Greenwich, -6.0, position));
  EXPECT_EQ(v.SunElevation, SunElevation(rise + 200.0 * Second, Greenwich));

  // The same track the other way round: out of the shadow mid-pass.
  ShadowTrack leaving(rise, umbra - 300.0 * ShadowTrack::SpeedKmPerSecond);
  // Across the axis to the far side: the distance grows by going negative.
  ShadowTrack mirrored = leaving;
  for (int i = 0; i < 3; ++i) mirrored.Across[i] = -leaving.Across[i];
  mirrored.StartKm = -leaving.StartKm;
  const double exit = mirrored.TimeAtDistance(-umbra);
  v = FindPassVisibility(At(rise), At(rise + 500.0 * Second), At(set), Greenwich, -6.0,
                         mirrored.Position());
  EXPECT_FALSE(v.RiseLit);
  EXPECT_TRUE(v.ClosestLit);
  EXPECT_TRUE(v.SetLit);
  EXPECT_TRUE(v.Visible);
  EXPECT_NEAR(v.VisibleStart, exit, SpanTolerance);
  EXPECT_GE(v.VisibleStart, exit - 0.1 * Second);  // the span's end is itself a visible moment
  EXPECT_EQ(v.VisibleEnd, set);
}

TEST_F(VisibilityTest, SpanRunsFromFirstToLastVisibleMomentAcrossAnEclipse) {
  // Thirty-five minutes right through the umbra: lit at both ends, dark in
  // the middle; the span is the whole pass.
  const double rise = DarkEvening, set = DarkEvening + 2100.0 * Second;
  const double umbra = ShadowTrack::UmbraRadiusKm(rise);
  ShadowTrack track(rise, umbra + 700.0);
  const double middle = rise + 1050.0 * Second;
  PassVisibility v =
      FindPassVisibility(At(rise), At(middle), At(set), Greenwich, -6.0, track.Position());
  EXPECT_TRUE(v.RiseLit);
  EXPECT_FALSE(v.ClosestLit);
  EXPECT_TRUE(v.SetLit);
  EXPECT_TRUE(v.Visible);
  EXPECT_EQ(v.VisibleStart, rise);
  EXPECT_EQ(v.VisibleEnd, set);

  // Wholly inside the umbra: never lit, never visible.
  ShadowTrack inside(rise, 1000.0);
  v = FindPassVisibility(At(rise), At(rise + 100.0 * Second), At(rise + 200.0 * Second), Greenwich,
                         -6.0, inside.Position());
  EXPECT_FALSE(v.RiseLit || v.ClosestLit || v.SetLit);
  EXPECT_FALSE(v.Visible);
}

// A satellite always in sunlight: 7000 km from the centre towards the Sun.
const SatellitePosition Sunward = [](double julianDate, double km[3]) {
  SunPosition sun = SunAt(julianDate);
  for (int i = 0; i < 3; ++i) km[i] = sun.Direction[i] * 7000.0;
  return true;
};

// When the Sun, setting (or rising), crosses the elevation at the site:
// bisection between two times on either side.
double SunCrossing(const SiteValues& site, double limitDegrees, double before, double after) {
  bool belowBefore = SunElevation(before, site) < limitDegrees * Degree;
  while (after - before > 1e-3 * Second) {
    double middle = 0.5 * (before + after);
    if ((SunElevation(middle, site) < limitDegrees * Degree) == belowBefore)
      before = middle;
    else
      after = middle;
  }
  return 0.5 * (before + after);
}

TEST(VisibilityTwilightTest, SpanStartsAndEndsAtTheTwilightLimit) {
  // 21 December 2023 at Greenwich: the Sun sets about 16h UTC, rises about 8h.
  const double day = 2460300.5;
  struct Case {
    double LimitDegrees;
    bool Evening;
  };
  for (Case c : {Case{-6.0, true}, Case{-12.0, true}, Case{-6.0, false}, Case{-18.0, false}}) {
    SCOPED_TRACE(::testing::Message() << c.LimitDegrees << (c.Evening ? " evening" : " morning"));
    double crossing =
        c.Evening ? SunCrossing(Greenwich, c.LimitDegrees, day + 15.0 / 24.0, day + 19.0 / 24.0)
                  : SunCrossing(Greenwich, c.LimitDegrees, day + 5.0 / 24.0, day + 8.2 / 24.0);
    double rise = crossing - 600.0 * Second, set = crossing + 600.0 * Second;
    PassVisibility v =
        FindPassVisibility(At(rise), At(crossing), At(set), Greenwich, c.LimitDegrees, Sunward);
    EXPECT_TRUE(v.RiseLit && v.ClosestLit && v.SetLit);
    EXPECT_NEAR(v.SunElevation / Degree, c.LimitDegrees, 1e-6);
    ASSERT_TRUE(v.Visible);
    if (c.Evening) {
      EXPECT_NEAR(v.VisibleStart, crossing, SpanTolerance);
      EXPECT_LT(SunElevation(v.VisibleStart, Greenwich), c.LimitDegrees * Degree);
      EXPECT_EQ(v.VisibleEnd, set);
    } else {
      EXPECT_EQ(v.VisibleStart, rise);
      EXPECT_NEAR(v.VisibleEnd, crossing, SpanTolerance);
      EXPECT_LT(SunElevation(v.VisibleEnd, Greenwich), c.LimitDegrees * Degree);
    }
  }
}

TEST(VisibilityTwilightTest, NeverVisibleAtLocalNoon) {
  // Sites turned so that the Sun stands on their meridian at the pass's
  // closest approach, at several latitudes and seasons.
  for (double jd : {2460025.0, 2460117.0, 2460300.5, 2466000.25}) {
    SunPosition sun = SunAt(jd);
    double noonLongitude = std::atan2(sun.Direction[1], sun.Direction[0]) - MeanSiderealAngleAt(jd);
    for (double latitude : {-60.0, -23.0, 0.0, 35.0, 60.0}) {
      SCOPED_TRACE(::testing::Message() << jd << " " << latitude);
      SiteValues site = Site(latitude, noonLongitude);
      PassVisibility v =
          FindPassVisibility(At(jd - 0.01), At(jd), At(jd + 0.01), site, -6.0, Sunward);
      EXPECT_TRUE(v.ClosestLit);
      EXPECT_NEAR(v.SunElevation / Degree, 90.0 - std::fabs(latitude - sun.Declination / Degree),
                  0.05);
      EXPECT_FALSE(v.Visible);
    }
  }
}

TEST(VisibilityEdgeTest, NoPositionNoLengthAndTheTwilightLimit) {
  const SatellitePosition failing = [](double, double[3]) { return false; };
  PassVisibility v = FindPassVisibility(At(DarkEvening), At(DarkEvening + 0.002),
                                        At(DarkEvening + 0.004), Greenwich, -6.0, failing);
  EXPECT_FALSE(v.RiseLit || v.ClosestLit || v.SetLit || v.Visible);

  // A pass of no length is one moment, visible or not.
  v = FindPassVisibility(At(DarkEvening), At(DarkEvening), At(DarkEvening), Greenwich, -6.0,
                         Sunward);
  EXPECT_TRUE(v.Visible);
  EXPECT_EQ(v.VisibleStart, DarkEvening);
  EXPECT_EQ(v.VisibleEnd, DarkEvening);

  // A limit below the Sun's elevation all pass long hides it.
  v = FindPassVisibility(At(DarkEvening), At(DarkEvening + 0.002), At(DarkEvening + 0.004),
                         Greenwich, -80.0, Sunward);
  EXPECT_TRUE(v.RiseLit);
  EXPECT_FALSE(v.Visible);
}

TEST(VisibilitySgpTest, SpansOfTheSgpModelHoldTheirBounds) {
  // HST from the sample element file, over a day at Greenwich cut into
  // twenty-minute stretches (the span search needs no real pass).
  const LoadedElementSet hst =
      ReadElementLines("1 20580U 90037B   26354.68811203  .00002245  00000-0  10318-3 0  9992",
                       "2 20580  28.4702 212.9931 0002418  61.1172 299.0043 15.29181120720118");
  const SatellitePosition sgp = [&hst](double julianDate, double km[3]) {
    Vector4 position, velocity;
    PropagateSGP(hst, julianDate, position, velocity);
    km[0] = position.x;
    km[1] = position.y;
    km[2] = position.z;
    return true;
  };
  const double start = hst.EpochJulian;
  const double stretch = 20.0 / 1440.0;
  int visible = 0, lit = 0, shadowed = 0;
  for (int i = 0; i < 72; ++i) {
    double rise = start + i * stretch, set = rise + stretch;
    SCOPED_TRACE(::testing::Message() << "stretch " << i);
    PassVisibility v =
        FindPassVisibility(At(rise), At(rise + 0.3 * stretch), At(set), Greenwich, -6.0, sgp);
    double sat[3], sun[3];
    sgp(rise, sat);
    SunPositionKm(rise, sun);
    EXPECT_EQ(v.RiseLit, IsLit(EarthShadow(sat, sun)));
    (v.RiseLit ? lit : shadowed)++;
    if (!v.Visible) continue;
    ++visible;
    EXPECT_LE(rise, v.VisibleStart);
    EXPECT_LE(v.VisibleStart, v.VisibleEnd);
    EXPECT_LE(v.VisibleEnd, set);
    EXPECT_TRUE(VisibleAt(v.VisibleStart, Greenwich, -6.0, sgp));
    EXPECT_TRUE(VisibleAt(v.VisibleEnd, Greenwich, -6.0, sgp));
    if (v.VisibleStart > rise) {
      EXPECT_FALSE(VisibleAt(v.VisibleStart - SpanTolerance, Greenwich, -6.0, sgp));
    }
    if (v.VisibleEnd < set) {
      EXPECT_FALSE(VisibleAt(v.VisibleEnd + SpanTolerance, Greenwich, -6.0, sgp));
    }
  }
  // The day holds stretches of every kind.
  EXPECT_GT(visible, 0);
  EXPECT_LT(visible, 72);
  EXPECT_GT(lit, 0);
  EXPECT_GT(shadowed, 0);
}

TEST_F(VisibilityTest, PlacesTheSearchKeptDecideTheFlagsWithoutTheModel) {
  // The model says umbra throughout; the places handed in say lit, and the
  // three flags follow them, with the model asked only between the points.
  ShadowTrack inside(DarkEvening, 1000.0);
  int asked = 0;
  const SatellitePosition counted = [&, position = inside.Position()](double julianDate,
                                                                      double km[3]) {
    ++asked;
    return position(julianDate, km);
  };
  PassPlaces places;
  for (SatellitePlace* place : {&places.Rise, &places.Closest, &places.Set}) {
    place->Known = true;
    Sunward(DarkEvening, place->Km);
  }
  const LookPoint rise = At(DarkEvening), closest = At(DarkEvening + 0.002),
                  set = At(DarkEvening + 0.004);
  PassVisibility v = FindPassVisibility(rise, closest, set, Greenwich, -6.0, counted, &places);
  EXPECT_TRUE(v.RiseLit && v.ClosestLit && v.SetLit);
  EXPECT_TRUE(v.Visible);
  EXPECT_EQ(v.VisibleStart, rise.Time);
  EXPECT_EQ(v.VisibleEnd, set.Time);
  EXPECT_EQ(asked, 0);  // lit and dark at both ends: nothing between to place

  // Under a sky bright throughout (local noon) only the flags are worked
  // out, from the places alone.
  const double noon = 2460300.5 + 12.0 / 24.0;
  v = FindPassVisibility(At(noon), At(noon + 0.002), At(noon + 0.004), Greenwich, -6.0, counted,
                         &places);
  EXPECT_TRUE(v.RiseLit && v.ClosestLit && v.SetLit);
  EXPECT_FALSE(v.Visible);
  EXPECT_EQ(asked, 0);
}

}  // namespace

// The SGP propagator: preparation of an element set and its positions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "elements/TwoLineColumns.h"
#include "model/Numeric.h"
#include "model/Observer.h"
#include "model/Sgp.h"
#include "model/TimeCalendar.h"

namespace {

// The records the model's entries are given, as a program keeps them.
LoadedElementSet LoadedElements;
SiteValues SiteGeometry;

constexpr double MinutesPerDay = 1440.0;
constexpr double GravityKm3PerS2 = 398600.8;  // GM of the model

class SgpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadedElements = {};
    SiteGeometry = {};
  }
};

// Spacetrack Report No. 3 (Hoots and Roehrich, 1980), test case of the SGP
// model: the element set and the position and velocity it lists at five
// times after the epoch.
const char* const ReportLine1 =
    "1 88888U          80275.98708465  .00073094  13844-3  66816-4 0     8";
const char* const ReportLine2 =
    "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518   105";

struct ReportRow {
  double Minutes;
  double X, Y, Z;           // km
  double XDot, YDot, ZDot;  // km/s
};
const ReportRow ReportRows[] = {
    {0, 2328.96594238, -5995.21600342, 1719.97894287, 2.91110113, -0.98164053, -7.09049922},
    {360, 2456.00610352, -6071.94232177, 1222.95977784, 2.67852119, -0.44705850, -7.22800565},
    {720, 2567.39477539, -6112.49725342, 713.97710419, 2.43952477, 0.09884824, -7.31889641},
    {1080, 2663.03179932, -6115.37414551, 195.73919105, 2.19531813, 0.65333930, -7.36169147},
    {1440, 2742.85470581, -6079.13580322, -328.86091614, 1.94707947, 1.21346101, -7.35499924},
};
// The report's own tolerance: ten metres and a hundredth of a metre per second.
// Its program worked in single precision; a double-precision run differs by a
// few metres, so a difference near ten metres means a real fault.
constexpr double TenMetres = 0.01;
constexpr double CentimetrePerSecond = 0.00001;

TEST_F(SgpTest, SpacetrackReportTestCase) {
  LoadedElements = ReadElementLines(ReportLine1, ReportLine2);
  for (const ReportRow& row : ReportRows) {
    Vector4 position, velocity;
    PropagateSGP(LoadedElements, LoadedElements.EpochJulian + row.Minutes / MinutesPerDay, position,
                 velocity);
    SCOPED_TRACE(testing::Message() << row.Minutes << " minutes after the epoch");
    EXPECT_NEAR(position.x, row.X, TenMetres);
    EXPECT_NEAR(position.y, row.Y, TenMetres);
    EXPECT_NEAR(position.z, row.Z, TenMetres);
    EXPECT_NEAR(velocity.x, row.XDot, CentimetrePerSecond);
    EXPECT_NEAR(velocity.y, row.YDot, CentimetrePerSecond);
    EXPECT_NEAR(velocity.z, row.ZDot, CentimetrePerSecond);
  }
}

TEST_F(SgpTest, PreparationReadsEveryFieldInItsUnits) {
  LoadedElements = ReadElementLines(ReportLine1, ReportLine2);
  const LoadedElementSet& el = LoadedElements;
  const double twoPi = 2.0 * Pi;
  EXPECT_EQ(el.EpochValue, 80275.98708465);
  EXPECT_NEAR(el.EpochJulian, 2444514.48708465, 1e-7);  // 1980 day 275.987...
  EXPECT_EQ(el.AccelExponent, -3);
  EXPECT_EQ(el.DragExponent, -4);
  // The exponent scales through Power, not by an exactly rounded thousandth.
  EXPECT_EQ(el.MeanMotionAccel, Power(10.0, -3) * (13844 * 0.00001) * twoPi / ThirdPower(1440.0));
  EXPECT_EQ(el.DragTerm, Power(10.0, -4) * (66816 * 0.00001));
  EXPECT_DOUBLE_EQ(el.MeanMotionRate, 0.00073094 * twoPi / (1440.0 * 1440.0));
  EXPECT_DOUBLE_EQ(el.Inclination, DegreesToRadians(72.8435));
  EXPECT_DOUBLE_EQ(el.NodeRightAscension, DegreesToRadians(115.9689));
  EXPECT_DOUBLE_EQ(el.Eccentricity, 0.0086731);
  EXPECT_DOUBLE_EQ(el.PerigeeArgument, DegreesToRadians(52.6988));
  EXPECT_DOUBLE_EQ(el.MeanAnomaly, DegreesToRadians(110.5714));
  EXPECT_DOUBLE_EQ(el.MeanMotion, 16.05824518 * twoPi / 1440.0);
  EXPECT_DOUBLE_EQ(el.RevolutionDays, 1.0 / 16.05824518);
  EXPECT_TRUE(ElementsSearchable(LoadedElements));
}

// Valid element sets of different kinds (their checksums hold).
struct OrbitCase {
  const char* Name;
  const char* Line1;
  const char* Line2;
  double RevolutionsPerDay, Eccentricity;
};
const OrbitCase Orbits[] = {
    {"low orbit of this century",
     "1 25544U 98067A   26356.50000000  .00016717  00000-0  10270-3 0  9992",
     "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50000000    00", 15.5, 0.0006703},
    {"eccentric twelve-hour orbit",
     "1 40296U 98067A   26350.25000000  .00000100  00000-0  00000-0 0  9995",
     "2 40296  63.4000 120.0000 7000000 270.0000  10.0000  2.00563000    02", 2.00563, 0.7},
    {"circular polar orbit of 1998",
     "1 11111U 98067A   98123.50000000  .00000000  00000-0  00000-0 0  9993",
     "2 11111  98.0000  10.0000 0000000   0.0000  45.0000 14.20000000    01", 14.2, 0.0},
    {"report test case", ReportLine1, ReportLine2, 16.05824518, 0.0086731},
};

// Semi-major axis in km of a Kepler orbit with this mean motion.
double SemiMajorAxisKm(double revolutionsPerDay) {
  double n = revolutionsPerDay * 2.0 * Pi / 86400.0;  // rad/s
  return std::cbrt(GravityKm3PerS2 / (n * n));
}

// Radius between perigee and apogee, the speed of the vis-viva equation, and
// a velocity that matches the change of position: for every kind of orbit,
// before and after the epoch.
TEST_F(SgpTest, OrbitsKeepTheirSizeAndSpeed) {
  for (const OrbitCase& orbit : Orbits) {
    LoadedElements = ReadElementLines(orbit.Line1, orbit.Line2);
    const double a = SemiMajorAxisKm(orbit.RevolutionsPerDay);
    // J2 and the mean-motion recovery move the radius by some kilometres.
    const double slackKm = 30.0;
    for (double days : {-1.0, 0.0, 0.123, 0.5, 3.0}) {
      SCOPED_TRACE(testing::Message() << orbit.Name << ", " << days << " days after the epoch");
      double t = LoadedElements.EpochJulian + days;
      Vector4 position, velocity;
      PropagateSGP(LoadedElements, t, position, velocity);
      SetVectorLength(position);
      SetVectorLength(velocity);
      double r = position.magnitude;
      EXPECT_GT(r, a * (1.0 - orbit.Eccentricity) - slackKm);
      EXPECT_LT(r, a * (1.0 + orbit.Eccentricity) + slackKm);
      double visViva = std::sqrt(GravityKm3PerS2 * (2.0 / r - 1.0 / a));
      EXPECT_NEAR(velocity.magnitude, visViva, 0.005 * visViva);

      // Central difference over two seconds; the model's velocity leaves out
      // the rate of its short-period terms, a few metres per second.
      Vector4 before, after, unused;
      const double oneSecond = 1.0 / 86400.0;
      PropagateSGP(LoadedElements, t - oneSecond, before, unused);
      PropagateSGP(LoadedElements, t + oneSecond, after, unused);
      EXPECT_NEAR((after.x - before.x) / 2.0, velocity.x, 0.01);
      EXPECT_NEAR((after.y - before.y) / 2.0, velocity.y, 0.01);
      EXPECT_NEAR((after.z - before.z) / 2.0, velocity.z, 0.01);
    }
  }
}

TEST_F(SgpTest, TwoDigitYearsOfBothCenturies) {
  LoadedElements = ReadElementLines(Orbits[0].Line1, Orbits[0].Line2);
  EXPECT_EQ(LoadedElements.EpochValue, 126356.5);
  EXPECT_NEAR(LoadedElements.EpochJulian, 2461397.0, 1e-9);  // 22 Dec 2026, 12h
  EXPECT_EQ(CalendarDateText(LoadedElements.EpochJulian), "22 Dec 2026");
  // Half a day later, in 2026, the satellite is at the height its mean motion gives.
  Vector4 position, velocity;
  PropagateSGP(LoadedElements, 2461397.5, position, velocity);
  SetVectorLength(position);
  double heightKm = position.magnitude - EarthRadiusKm;
  EXPECT_NEAR(heightKm, SemiMajorAxisKm(15.5) - EarthRadiusKm, 30.0);

  LoadedElements = ReadElementLines(Orbits[2].Line1, Orbits[2].Line2);
  EXPECT_EQ(LoadedElements.EpochValue, 98123.5);
  EXPECT_EQ(CalendarDateText(LoadedElements.EpochJulian), "03 May 1998");
}

TEST_F(SgpTest, MeanMotionNotPositiveIsNeverSearched) {
  const char* const line1 = Orbits[0].Line1;
  for (const char* meanMotion : {" 0.00000000", "-1.00000000", "           "}) {
    std::string line2 = Orbits[0].Line2;
    line2.replace(52, 11, meanMotion);
    LoadedElements = ReadElementLines(line1, line2);
    EXPECT_FALSE(ElementsSearchable(LoadedElements)) << meanMotion;
    EXPECT_EQ(LoadedElements.RevolutionDays, 0.0);
    Vector4 position{1, 1, 1, 0}, velocity{1, 1, 1, 0};
    // No invalid Power argument either: nothing for the caller to write.
    EXPECT_EQ(PropagateSGP(LoadedElements, LoadedElements.EpochJulian + 0.5, position, velocity),
              0);
    EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(velocity.x)) << meanMotion;
  }
}

TEST_F(SgpTest, InvalidPowerArgumentsAreCountedForTheCaller) {
  // A mean motion falling as fast as the rate field allows: weeks after the
  // epoch the drag term drives the semi-major axis ratio below zero.
  std::string line1 = Orbits[0].Line1;
  line1.replace(33, 10, "-.99999999");
  LoadedElements = ReadElementLines(line1, Orbits[0].Line2);
  Vector4 position, velocity;
  EXPECT_EQ(PropagateSGP(LoadedElements, LoadedElements.EpochJulian, position, velocity), 0);
  EXPECT_GT(PropagateSGP(LoadedElements, LoadedElements.EpochJulian + 30.0, position, velocity), 0);
}

TEST_F(SgpTest, KeplerLoopEndsForEveryEccentricity) {
  // Near-parabolic and empty sets must come back; what they give is not a pass.
  const char* const line1 = Orbits[1].Line1;
  for (const char* eccentricity : {"9999999", "9990000", "0000001"}) {
    std::string line2 = Orbits[1].Line2;
    line2.replace(26, 7, eccentricity);
    LoadedElements = ReadElementLines(line1, line2);
    Vector4 position, velocity;
    for (double days : {0.0, 0.37, 10.0})
      PropagateSGP(LoadedElements, LoadedElements.EpochJulian + days, position, velocity);
  }
  LoadedElements = ReadElementLines("", "");
  EXPECT_FALSE(ElementsSearchable(LoadedElements));
  Vector4 position, velocity;
  PropagateSGP(LoadedElements, 2451545.0, position, velocity);
}

TEST_F(SgpTest, ModelConstants) {
  EXPECT_EQ(FixedModelConstants().FullCircle, 6.283185307179586);
  EXPECT_EQ(FixedModelConstants().EarthGravityRate, 0.07436691613317341);
  EXPECT_EQ(FixedModelConstants().EarthFlattening, 0.0033527794541675);
  EXPECT_EQ(FixedModelConstants().SiderealRatePerDay, 6.300388098917064);
  EXPECT_EQ(FixedModelConstants().HalfSecondInDays, 0.000005787037037037037);
}

}  // namespace

// The minimiser and the root finder on small synthetic curves, put in place
// of the elevation through the objective seam.
#include <cmath>
#include <string>

#include "scheduler/Catalogue.h"
#include "scheduler/PassSearch.h"
#include "scheduler/ScheduleState.h"
#include "tests/TestSupport.h"
#include "tests/scheduler/OrbitFixtures.h"

namespace {

constexpr double Day0 = 2461030.5;  // a Julian date of the kind the search works on

// Brent's tolerance around Day0 as FindClosestApproach sets it, doubled:
// how close to the true point the minimiser stops.
constexpr double MinimiserReach = 2.0 * (1e-13 * Day0 + 1.0e-10);
constexpr double RootTolerance = 1.0e-5;  // days, as the pass search asks

double Parabola(double t) { return 0.8 - 3.0 * (t - (Day0 + 0.3)) * (t - (Day0 + 0.3)); }
double Rising(double t) { return 0.1 * (t - Day0); }
double Plateau(double) { return 0.25; }
double Line(double t) { return t - 1.0e6; }  // rises through 0 at t = 1e6, far from any real date
// Zero exactly at Day0 + 0.25 and Day0 + 0.75 (both representable).
double Hump(double t) { return (t - (Day0 + 0.25)) * ((Day0 + 0.75) - t); }
double Wave(double t) { return std::sin(40.0 * (t - Day0)); }

class BrentTest : public MemoryScreenTest {
 protected:
  void SetUp() override {
    MemoryScreenTest::SetUp();
    GoToXY(1, 10);
    ElevationEvaluations = 0;
  }
  void TearDown() override { ElevationObjective = ElevationAt; }
  // Spinner steps since SetUp: each writes a face and a backspace.
  int SpinnerSteps() {
    std::string written = WrittenBytes();
    int steps = 0;
    for (char c : written) steps += c == '\b';
    return steps;
  }
  int Count(const std::string& text) {
    std::string written = WrittenBytes();
    int n = 0;
    for (auto at = written.find(text); at != std::string::npos; at = written.find(text, at + 1))
      ++n;
    return n;
  }
};

TEST_F(BrentTest, TransferSignTakesTheSignOfTheSecondAndZeroCountsNegative) {
  struct Case {
    double a, b, expected;
  };
  const Case cases[] = {{2.0, 3.0, 2.0},    {-2.0, 3.0, 2.0}, {2.0, -3.0, -2.0},
                        {-2.0, -3.0, -2.0}, {2.0, 0.0, -2.0}, {-2.0, -0.0, -2.0}};
  for (const Case& c : cases) EXPECT_EQ(TransferSign(c.a, c.b), c.expected) << c.a << ", " << c.b;
}

TEST_F(BrentTest, ParabolaGivesItsVertexAndEachIterationTurnsTheSpinner) {
  ElevationObjective = Parabola;
  double xmin = 0.0;
  double f = Brent(Day0, Day0 + 0.5, Day0 + 1.0, 1e-13, xmin);
  EXPECT_NEAR(xmin, Day0 + 0.3, MinimiserReach);
  EXPECT_DOUBLE_EQ(-f, Parabola(xmin));
  EXPECT_NEAR(-f, 0.8, 1e-12);
  // One evaluation at the start and one per iteration but the converging one.
  EXPECT_EQ(static_cast<int>(ElevationEvaluations), SpinnerSteps());
  EXPECT_EQ(Count("too many iterations"), 0);
}

TEST_F(BrentTest, BoundsInEitherOrderGiveTheSameResult) {
  for (auto curve : {Parabola, Rising, Wave}) {
    ElevationObjective = curve;
    double forward = 0.0, backward = 0.0;
    double fForward = Brent(Day0, Day0 + 0.4, Day0 + 1.0, 1e-13, forward);
    double fBackward = Brent(Day0 + 1.0, Day0 + 0.4, Day0, 1e-13, backward);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(fForward, fBackward);
  }
}

TEST_F(BrentTest, MaximumAtTheUpperEdgeIsFoundThere) {
  ElevationObjective = Rising;
  // A real satellite and site, so that the azimuth at the result is one.
  InitModelConstants();
  PutEntry(1, "ISS", IssLine1, IssLine2);
  PrepareElements(1);
  SetSiteFromLine(Greenwich);
  double T = 0.0, A = 0.0, E = 0.0;
  FindClosestApproach(Day0, Day0 + 0.5, T, A, E);
  EXPECT_LE(T, Day0 + 0.5);
  EXPECT_NEAR(T, Day0 + 0.5, MinimiserReach);
  EXPECT_EQ(E, Rising(T));
  EXPECT_GE(A, 0.0);
  EXPECT_LT(A, 2.0 * Pi);
}

TEST_F(BrentTest, PlateauConvergesInsideTheIntervalWithItsValue) {
  ElevationObjective = Plateau;
  double xmin = 0.0;
  double f = Brent(Day0, Day0 + 0.5, Day0 + 1.0, 1e-13, xmin);
  EXPECT_GE(xmin, Day0);
  EXPECT_LE(xmin, Day0 + 1.0);
  EXPECT_EQ(f, -0.25);
  EXPECT_EQ(Count("too many iterations"), 0);
}

TEST_F(BrentTest, IterationLimitWritesItsMessageOncePerCallAndReturnsTheBestPoint) {
  // Golden-section steps alone cannot narrow 1e12 days to the 1e-10 floor in
  // 100 iterations.
  ElevationObjective = Line;
  for (int call = 1; call <= 2; ++call) {
    double xmin = 0.0;
    double f = Brent(0.0, 5.0e11, 2.0e12, 0.0, xmin);
    EXPECT_EQ(Count("Function Brent terminated - too many iterations!\r\n"), call);
    EXPECT_EQ(f, -Line(xmin));
    EXPECT_GT(xmin, 1.9e12);
  }
  EXPECT_EQ(SpinnerSteps(), 200);
}

TEST_F(BrentTest, ZeroExactlyAtTheUpperEndIsReturnedAfterOneSpinnerStep) {
  ElevationObjective = Hump;
  Conditions.MaskAngle = 0.0;
  EXPECT_EQ(ZBrent(Day0 + 0.5, Day0 + 0.75, RootTolerance), Day0 + 0.75);
  EXPECT_FALSE(Progress.RootNotBracketed);
  EXPECT_EQ(SpinnerSteps(), 1);
  EXPECT_EQ(ElevationEvaluations, 2u);
}

TEST_F(BrentTest, ZeroExactlyAtTheLowerEndIsBracketedAndFound) {
  ElevationObjective = Hump;
  Conditions.MaskAngle = 0.0;
  Progress.RootNotBracketed = true;  // cleared by the call
  double root = ZBrent(Day0 + 0.25, Day0 + 0.5, RootTolerance);
  EXPECT_FALSE(Progress.RootNotBracketed);
  EXPECT_NEAR(root, Day0 + 0.25, 0.5 * RootTolerance + 6.0e-15 * Day0);
}

TEST_F(BrentTest, CrossingOfTheMaskAngleIsFoundWithinTheTolerance) {
  // A root at the midpoint, and one elsewhere, of elevation minus the mask.
  ElevationObjective = Hump;
  Conditions.MaskAngle = 0.0;
  EXPECT_NEAR(ZBrent(Day0, Day0 + 0.5, RootTolerance), Day0 + 0.25, RootTolerance);
  Conditions.MaskAngle = Hump(Day0 + 0.6);
  EXPECT_NEAR(ZBrent(Day0 + 0.5, Day0 + 1.0, RootTolerance), Day0 + 0.6, RootTolerance);
  EXPECT_FALSE(Progress.RootNotBracketed);
}

TEST_F(BrentTest, BothEndsOnOneSideSetRootNotBracketedAndStillGiveATime) {
  ElevationObjective = Hump;
  for (double mask : {-1.0, 1.0}) {  // both ends above the mask, then both below
    Conditions.MaskAngle = mask;
    double t = ZBrent(Day0 + 0.3, Day0 + 0.7, RootTolerance);
    EXPECT_TRUE(Progress.RootNotBracketed) << mask;
    EXPECT_TRUE(std::isfinite(t)) << mask;
  }
}

TEST_F(BrentTest, RootIterationLimitWritesItsMessageAndReturnsTheEstimate) {
  // A negative tolerance never counts as converged.
  ElevationObjective = Wave;
  Conditions.MaskAngle = 0.0;
  double t = ZBrent(Day0 + 0.01, Day0 + 0.1, -1.0);
  EXPECT_EQ(Count("Maximum number of iterations exceeded in Function ZBrent!\r\n"), 1);
  EXPECT_TRUE(std::isfinite(t));
  EXPECT_EQ(SpinnerSteps(), 100);
}

TEST_F(BrentTest, SpinnerTurnsInOneCellAndCarriesOnAcrossCalls) {
  const char faces[] = {'-', '\\', '|', '/', '-'};
  for (char face : faces) {
    TurnSpinner();
    EXPECT_EQ(CellAt(1, 10).Char, face);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 10);
  }
  EXPECT_EQ(Progress.SpinnerPhase, 1);
}

}  // namespace

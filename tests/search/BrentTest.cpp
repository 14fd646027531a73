// The minimiser and the root finder on small synthetic curves: the search's
// own templates over a test objective that evaluates a curve of time.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/SatelliteSearch.h"
#include "tests/TestSupport.h"

namespace {

constexpr double Day0 = 2461030.5;  // a Julian date of the kind the search works on

// Brent's tolerance around Day0 as the closest-approach search sets it,
// doubled: how close to the true point the minimiser stops.
constexpr double MinimiserReach = 2.0 * (1e-13 * Day0 + 1.0e-10);
constexpr double RootTolerance = 1.0e-5;  // days, as the pass search asks

double Parabola(double t) { return 0.8 - 3.0 * (t - (Day0 + 0.3)) * (t - (Day0 + 0.3)); }
double Rising(double t) { return 0.1 * (t - Day0); }
double Plateau(double) { return 0.25; }
double Line(double t) { return t - 1.0e6; }  // rises through 0 at t = 1e6, far from any real date
// Zero exactly at Day0 + 0.25 and Day0 + 0.75 (both representable).
double Hump(double t) { return (t - (Day0 + 0.25)) * ((Day0 + 0.75) - t); }
double Wave(double t) { return std::sin(40.0 * (t - Day0)); }

using Curve = double (*)(double);

// A curve in the elevation's place; it has no direction.
struct CurveObjective {
  Curve Elevation;
  std::uint64_t Evaluations = 0;
  Look At(double t) {
    ++Evaluations;
    Look look;
    look.Elevation = Elevation(t);
    return look;
  }
  void Repeat(const Look&) {}
  bool Failed() const { return false; }
};

// Iterations counted (the spinner's steps), limit messages kept.
struct CountingSteps {
  int Turns = 0;
  std::vector<std::string> Messages;
  void Turn() { ++Turns; }
  void Message(std::string_view line) { Messages.emplace_back(line); }
  int Count(std::string_view line) const {
    int n = 0;
    for (const std::string& m : Messages) n += m == line;
    return n;
  }
};

class BrentTest : public ::testing::Test {
 protected:
  CountingSteps steps;
  // The minimiser on the negated curve, as the closest-approach search runs it.
  double Brent(Curve curve, double ax, double bx, double cx, double tol, double& xmin) {
    CurveObjective f{curve};
    Look atMin;
    double value = BrentSearch(f, steps, ax, bx, cx, tol, xmin, atMin);
    evaluations = f.Evaluations;
    return value;
  }
  double ZBrent(Curve curve, double mask, double x1, double x2, double tol) {
    CurveObjective f{curve};
    Look atRoot;
    double root =
        ZBrentSearch(f, steps, mask, x1, x2, tol, nullptr, nullptr, rootNotBracketed, atRoot);
    evaluations = f.Evaluations;
    return root;
  }
  std::uint64_t evaluations = 0;
  bool rootNotBracketed = false;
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
  double xmin = 0.0;
  double f = Brent(Parabola, Day0, Day0 + 0.5, Day0 + 1.0, 1e-13, xmin);
  EXPECT_NEAR(xmin, Day0 + 0.3, MinimiserReach);
  EXPECT_DOUBLE_EQ(-f, Parabola(xmin));
  EXPECT_NEAR(-f, 0.8, 1e-12);
  // One evaluation at the start and one per iteration but the converging one.
  EXPECT_EQ(static_cast<int>(evaluations), steps.Turns);
  EXPECT_TRUE(steps.Messages.empty());
}

TEST_F(BrentTest, BoundsInEitherOrderGiveTheSameResult) {
  for (auto curve : {Parabola, Rising, Wave}) {
    double forward = 0.0, backward = 0.0;
    double fForward = Brent(curve, Day0, Day0 + 0.4, Day0 + 1.0, 1e-13, forward);
    double fBackward = Brent(curve, Day0 + 1.0, Day0 + 0.4, Day0, 1e-13, backward);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(fForward, fBackward);
  }
}

TEST_F(BrentTest, MaximumAtTheUpperEdgeIsFoundThere) {
  // As the closest-approach search asks: the middle as the first guess.
  double T = 0.0;
  double E =
      -Brent(Rising, Day0, Day0 + 0.25, Day0 + 0.5, search_constants::ClosestApproachTolerance, T);
  EXPECT_LE(T, Day0 + 0.5);
  EXPECT_NEAR(T, Day0 + 0.5, MinimiserReach);
  EXPECT_EQ(E, Rising(T));
}

TEST_F(BrentTest, PlateauConvergesInsideTheIntervalWithItsValue) {
  double xmin = 0.0;
  double f = Brent(Plateau, Day0, Day0 + 0.5, Day0 + 1.0, 1e-13, xmin);
  EXPECT_GE(xmin, Day0);
  EXPECT_LE(xmin, Day0 + 1.0);
  EXPECT_EQ(f, -0.25);
  EXPECT_TRUE(steps.Messages.empty());
}

TEST_F(BrentTest, IterationLimitWritesItsMessageOncePerCallAndReturnsTheBestPoint) {
  // Golden-section steps alone cannot narrow 1e12 days to the 1e-10 floor in
  // 100 iterations.
  for (int call = 1; call <= 2; ++call) {
    double xmin = 0.0;
    double f = Brent(Line, 0.0, 5.0e11, 2.0e12, 0.0, xmin);
    EXPECT_EQ(steps.Count("Function Brent terminated - too many iterations!"), call);
    EXPECT_EQ(f, -Line(xmin));
    EXPECT_GT(xmin, 1.9e12);
  }
  EXPECT_EQ(steps.Messages.size(), 2u);
  EXPECT_EQ(steps.Turns, 200);
}

TEST_F(BrentTest, ZeroExactlyAtTheUpperEndIsReturnedAfterOneSpinnerStep) {
  EXPECT_EQ(ZBrent(Hump, 0.0, Day0 + 0.5, Day0 + 0.75, RootTolerance), Day0 + 0.75);
  EXPECT_FALSE(rootNotBracketed);
  EXPECT_EQ(steps.Turns, 1);
  EXPECT_EQ(evaluations, 2u);
}

TEST_F(BrentTest, ZeroExactlyAtTheLowerEndIsBracketedAndFound) {
  rootNotBracketed = true;  // cleared by the call
  double root = ZBrent(Hump, 0.0, Day0 + 0.25, Day0 + 0.5, RootTolerance);
  EXPECT_FALSE(rootNotBracketed);
  EXPECT_NEAR(root, Day0 + 0.25, 0.5 * RootTolerance + 6.0e-15 * Day0);
}

TEST_F(BrentTest, CrossingOfTheMaskAngleIsFoundWithinTheTolerance) {
  // A root at the midpoint, and one elsewhere, of elevation minus the mask.
  EXPECT_NEAR(ZBrent(Hump, 0.0, Day0, Day0 + 0.5, RootTolerance), Day0 + 0.25, RootTolerance);
  EXPECT_NEAR(ZBrent(Hump, Hump(Day0 + 0.6), Day0 + 0.5, Day0 + 1.0, RootTolerance), Day0 + 0.6,
              RootTolerance);
  EXPECT_FALSE(rootNotBracketed);
}

TEST_F(BrentTest, BothEndsOnOneSideSetRootNotBracketedAndStillGiveATime) {
  for (double mask : {-1.0, 1.0}) {  // both ends above the mask, then both below
    double t = ZBrent(Hump, mask, Day0 + 0.3, Day0 + 0.7, RootTolerance);
    EXPECT_TRUE(rootNotBracketed) << mask;
    EXPECT_TRUE(std::isfinite(t)) << mask;
  }
}

TEST_F(BrentTest, RootIterationLimitWritesItsMessageAndReturnsTheEstimate) {
  // A negative tolerance never counts as converged.
  double t = ZBrent(Wave, 0.0, Day0 + 0.01, Day0 + 0.1, -1.0);
  EXPECT_EQ(steps.Count("Maximum number of iterations exceeded in Function ZBrent!"), 1);
  EXPECT_EQ(steps.Messages.size(), 1u);
  EXPECT_TRUE(std::isfinite(t));
  EXPECT_EQ(steps.Turns, 100);
}

double LowAndFlat(double) { return -0.5; }

TEST_F(BrentTest, CandidateSearchEndsWhenTheIntervalDoesNotMoveOn) {
  // Half a period too small to move a Julian date on: without an end the
  // search would stand still below the stop for ever.
  CurveObjective f{LowAndFlat};
  SearchWindow window;
  window.WindowStartJulian = Day0;
  window.WindowStopJulian = Day0 + 2.0;
  window.MinimumElevationRadians = 10.0 * Pi / 180.0;
  double searchStart = Day0, searchEnd = Day0 + 1e-12;
  Candidate c;
  EXPECT_FALSE(SearchCandidate(f, steps, 1e-12, window, searchStart, searchEnd, c));
  EXPECT_LT(searchStart, window.WindowStopJulian);
}

}  // namespace

#include "search/Visibility.h"

#include <cmath>

#include "model/Numeric.h"
#include "model/Sun.h"

namespace {

struct Moment {
  bool Lit = false;
  double SunElevation = 0.0;  // radians
  bool Visible = false;
};

struct Evaluator {
  const SiteValues& Site;
  double TwilightLimit;  // radians
  const SatellitePosition& Position;

  Moment At(double julianDate) const {
    Moment m;
    double sunKm[3];
    SunPositionKm(julianDate, sunKm);
    m.SunElevation = SunElevation(julianDate, Site, sunKm);
    double satKm[3] = {0.0, 0.0, 0.0};
    if (Position(julianDate, satKm)) m.Lit = IsLit(EarthShadow(satKm, sunKm));
    m.Visible = m.Lit && m.SunElevation < TwilightLimit;
    return m;
  }
};

// The moment where visibility changes between a (visible as given) and b
// (the other way): halves the bracket until it is within the tolerance and
// returns its visible end, so the time handed back is itself visible.
double Boundary(const Evaluator& evaluator, double a, bool visibleAtA, double b) {
  while (std::fabs(b - a) > VisibilityToleranceDays) {
    double middle = 0.5 * (a + b);
    if (evaluator.At(middle).Visible == visibleAtA)
      a = middle;
    else
      b = middle;
  }
  return visibleAtA ? a : b;
}

}  // namespace

PassVisibility FindPassVisibility(const LookPoint& rise, const LookPoint& closest,
                                  const LookPoint& set, const SiteValues& site,
                                  double twilightLimitDegrees, const SatellitePosition& position) {
  const Evaluator evaluator{site, DegreesToRadians(twilightLimitDegrees), position};
  PassVisibility result;

  Moment atRise = evaluator.At(rise.Time);
  Moment atClosest = evaluator.At(closest.Time);
  double duration = set.Time - rise.Time;  // days
  Moment atSet = duration > 0.0 ? evaluator.At(set.Time) : atRise;
  result.RiseLit = atRise.Lit;
  result.ClosestLit = atClosest.Lit;
  result.SetLit = atSet.Lit;
  result.SunElevation = atClosest.SunElevation;
  if (!(duration > 0.0)) {
    // A pass of no length: visible or not at its one moment.
    result.Visible = atRise.Visible;
    result.VisibleStart = result.VisibleEnd = rise.Time;
    return result;
  }

  int steps = static_cast<int>(std::ceil(duration / VisibilityStepDays));
  if (steps < VisibilityMinimumSteps) steps = VisibilityMinimumSteps;
  const double step = duration / steps;
  auto stepTime = [&](int i) { return i == steps ? set.Time : rise.Time + i * step; };

  auto visibleAtStep = [&](int i) {
    if (i == 0) return atRise.Visible;
    if (i == steps) return atSet.Visible;
    return evaluator.At(stepTime(i)).Visible;
  };

  // Forwards to the first visible step time, then back to its boundary.
  int first = 0;
  while (first <= steps && !visibleAtStep(first)) ++first;
  if (first > steps) return result;
  result.Visible = true;
  result.VisibleStart =
      first == 0 ? rise.Time : Boundary(evaluator, stepTime(first), true, stepTime(first - 1));

  // Backwards from the set to the last visible step time; none later than
  // the first means the span ends in the first one's step.
  int last = steps;
  while (last > first && !visibleAtStep(last)) --last;
  result.VisibleEnd =
      last == steps ? set.Time : Boundary(evaluator, stepTime(last), true, stepTime(last + 1));
  return result;
}

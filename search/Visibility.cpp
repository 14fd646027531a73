#include "search/Visibility.h"

#include <cmath>

#include "model/Numeric.h"
#include "model/Sun.h"
#include "model/Topocentric.h"

namespace {

struct Moment {
  bool Lit = false;           // known when asked for, or when the sky is dark
  double SunElevation = 0.0;  // radians
  bool Visible = false;
};

// Over a pass the Sun moves about a degree a day: between the three points
// its place is taken on the chord between its places at rise and set, which
// stays within a millionth of a radian of the true one for a pass of a day
// or less, and the site turns at the sidereal rate from its angle at rise.
// Longer passes (high orbits) get the full computation at every moment.
constexpr double SunChordDays = 1.0;
// The lit part of an orbit above the Earth is one arc lasting over 40
// minutes (half the period of the lowest circular orbit), so a pass this
// short that is in the umbra at rise, closest approach and set is in it
// throughout.
constexpr double UmbraPassDays = 20.0 / 1440.0;
// The rate of the mean sidereal angle, radians per day of UTC.
constexpr double SiderealRadiansPerDay = 2.0 * Pi * 86636.555366976 / 86400.0;

struct Evaluator {
  const SiteValues& Site;
  double TwilightLimit;  // radians
  const SatellitePosition& Position;
  double Start = 0.0, Length = 0.0;  // days
  bool Chord = false;
  double SunAtStart[3] = {0.0, 0.0, 0.0}, SunAtEnd[3] = {0.0, 0.0, 0.0};
  double LocalAngleAtStart = 0.0;      // radians
  double AxisKm = 0.0, EquatorKm = 0.0;  // the site from the polar axis and the equator plane

  Evaluator(const SiteValues& site, double twilightLimit, const SatellitePosition& position, double start,
            double end)
      : Site(site), TwilightLimit(twilightLimit), Position(position), Start(start), Length(end - start) {
    Chord = Length > 0.0 && Length <= SunChordDays;
    if (!Chord) return;
    SunPositionKm(start, SunAtStart);
    SunPositionKm(end, SunAtEnd);
    SiteValues turned = TurnSite(site, MeanSiderealAngleAt(start));
    LocalAngleAtStart = turned.SiteSiderealAngle;
    Vector4 at = SitePositionOf(turned);
    AxisKm = std::hypot(at.x, at.y);
    EquatorKm = at.z;
  }

  // The Sun's elevation on the chord: the same look as SunElevation gives,
  // from the site turned by the elapsed time.
  double ChordSunElevation(double julianDate, double sunKm[3]) const {
    double f = (julianDate - Start) / Length;
    for (int i = 0; i < 3; ++i) sunKm[i] = SunAtStart[i] + f * (SunAtEnd[i] - SunAtStart[i]);
    double theta = LocalAngleAtStart + SiderealRadiansPerDay * (julianDate - Start);
    double c = std::cos(theta), s = std::sin(theta);
    double d[3] = {sunKm[0] - AxisKm * c, sunKm[1] - AxisKm * s, sunKm[2] - EquatorKm};
    double range = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    double up = Site.SiteLatitudeCosine * (c * d[0] + s * d[1]) + Site.SiteLatitudeSine * d[2];
    return std::asin(up / range);
  }

  // wantLit: the satellite's lit flag whatever the sky; elsewhere it is
  // only placed where the sky is dark. exactSun: the Sun's full computation
  // (the elevation the pass reports) rather than the chord.
  Moment At(double julianDate, bool wantLit = false, bool exactSun = false) const {
    Moment m;
    double sunKm[3];
    if (exactSun || !Chord) {
      SunPositionKm(julianDate, sunKm);
      m.SunElevation = SunElevation(julianDate, Site, sunKm);
    } else {
      m.SunElevation = ChordSunElevation(julianDate, sunKm);
    }
    bool dark = m.SunElevation < TwilightLimit;
    if (dark || wantLit) {
      double satKm[3] = {0.0, 0.0, 0.0};
      if (Position(julianDate, satKm)) m.Lit = IsLit(EarthShadow(satKm, sunKm));
    }
    m.Visible = m.Lit && dark;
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
  const Evaluator evaluator(site, DegreesToRadians(twilightLimitDegrees), position, rise.Time, set.Time);
  PassVisibility result;

  // The chord's ends are the Sun's own places at rise and set.
  Moment atRise = evaluator.At(rise.Time, true);
  Moment atClosest = evaluator.At(closest.Time, true, true);
  double duration = set.Time - rise.Time;  // days
  Moment atSet = duration > 0.0 ? evaluator.At(set.Time, true) : atRise;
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

  // In the umbra at all three points of a short pass: no lit stretch between.
  if (!result.RiseLit && !result.ClosestLit && !result.SetLit && duration <= UmbraPassDays) return result;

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

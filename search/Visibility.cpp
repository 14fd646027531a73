#include "search/Visibility.h"

#include <cmath>

#include "model/Numeric.h"
#include "model/Sun.h"
#include "model/Topocentric.h"

namespace {

struct Moment {
  double SunElevation = 0.0;  // radians
  bool Dark = false;
  bool Placed = false;  // the satellite was placed: Lit and Margin are known
  bool Lit = false;
  double Margin = 0.0;  // UmbraMargin; not a number where the model failed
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
// The Sun's elevation changes no faster than its direction turns in the
// site's sky: the sidereal rate (0.2507 degree a minute) plus its own
// motion (under 0.001 degree a minute), on the chord as well. A bound
// with room to spare, radians per day, and the room left for the chord's
// own departure from the Sun's place.
constexpr double SunElevationRate = 0.26 * 1440.0 * Pi / 180.0;
constexpr double SunElevationRoom = 1e-4;

struct Evaluator {
  const SiteValues& Site;
  double TwilightLimit;  // radians
  const SatellitePosition& Position;
  double Start = 0.0, Length = 0.0;  // days
  bool Chord = false;
  double SunAtStart[3] = {0.0, 0.0, 0.0}, SunAtEnd[3] = {0.0, 0.0, 0.0};
  double LocalAngleAtStart = 0.0;        // radians
  double AxisKm = 0.0, EquatorKm = 0.0;  // the site from the polar axis and the equator plane

  Evaluator(const SiteValues& site, double twilightLimit, const SatellitePosition& position,
            double start, double end)
      : Site(site),
        TwilightLimit(twilightLimit),
        Position(position),
        Start(start),
        Length(end - start) {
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

  // The Sun's elevation (and place) at a moment; exactSun: the full
  // computation (the elevation the pass reports) rather than the chord.
  double SunAt(double julianDate, double sunKm[3], bool exactSun = false) const {
    if (exactSun || !Chord) {
      SunPositionKm(julianDate, sunKm);
      return SunElevation(julianDate, Site, sunKm);
    }
    return ChordSunElevation(julianDate, sunKm);
  }

  // wantLit: the satellite's lit flag whatever the sky; elsewhere it is
  // only placed where the sky is dark. known: its place there, when the
  // search has it already.
  Moment At(double julianDate, bool wantLit = false, bool exactSun = false,
            const SatellitePlace* known = nullptr) const {
    Moment m;
    double sunKm[3];
    m.SunElevation = SunAt(julianDate, sunKm, exactSun);
    m.Dark = m.SunElevation < TwilightLimit;
    if (m.Dark || wantLit) {
      m.Placed = true;
      double satKm[3] = {0.0, 0.0, 0.0};
      bool placed = false;
      if (known && known->Known) {
        for (int i = 0; i < 3; ++i) satKm[i] = known->Km[i];
        placed = true;
      } else {
        placed = Position(julianDate, satKm);
      }
      // Outside the umbra exactly where the margin is not negative (the
      // same comparison as the shadow's own).
      m.Margin = placed ? UmbraMargin(satKm, sunKm) : std::nan("");
      m.Lit = m.Margin >= 0.0;
    }
    m.Visible = m.Lit && m.Dark;
    return m;
  }
};

// Where a smooth quantity crosses between a (inside, value fa) and b
// (outside, fb): false position towards the crossing, each estimate
// followed by a probe just past it, which closes the bracket in one or two
// rounds; a round that does not halve the bracket makes the next one a
// halving. probe(t, value) says whether t is inside. Returns the inside end
// of a bracket within the tolerance, so the time handed back is inside.
template <class Probe>
double Crossing(const Probe& probe, double a, double fa, double b, double fb) {
  const double closing = 0.9 * VisibilityToleranceDays;
  bool halve = false;
  while (std::fabs(b - a) > VisibilityToleranceDays) {
    const double width = std::fabs(b - a);
    double x = 0.5 * (a + b);
    if (!halve && std::isfinite(fa) && std::isfinite(fb) && fa != fb) {
      double s = fa / (fa - fb);
      if (s > 0.0 && s < 1.0) x = a + s * (b - a);
    }
    // Keep clear of the ends, so each probe moves one of them.
    const double room = 0.25 * closing;
    const double low = std::fmin(a, b) + room, high = std::fmax(a, b) - room;
    x = std::fmin(std::fmax(x, low), high);
    double fx = 0.0;
    bool inside = probe(x, fx);
    if (inside) {
      a = x;
      fa = fx;
    } else {
      b = x;
      fb = fx;
    }
    // The probe just past the estimate, on the side of the crossing.
    if (std::fabs(b - a) > closing) {
      double y = inside ? a + std::copysign(closing, b - a) : b - std::copysign(closing, b - a);
      double fy = 0.0;
      if (probe(y, fy)) {
        a = y;
        fa = fy;
      } else {
        b = y;
        fb = fy;
      }
    }
    halve = std::fabs(b - a) > 0.5 * width;
  }
  return a;
}

// The moment where visibility changes between a (visible) and b (not):
// within the tolerance on its visible side. A sky that turns bright is
// found from the Sun alone; the satellite is placed only where the shadow
// is sought.
double Boundary(const Evaluator& evaluator, double a, const Moment& atA, double b, Moment atB) {
  if (!atB.Dark) {
    auto sky = [&](double t, double& value) {
      double sunKm[3];
      value = evaluator.SunAt(t, sunKm) - evaluator.TwilightLimit;
      return value < 0.0;
    };
    double t = Crossing(sky, a, atA.SunElevation - evaluator.TwilightLimit, b,
                        atB.SunElevation - evaluator.TwilightLimit);
    Moment atT = evaluator.At(t, true);
    if (atT.Visible) return t;
    // The satellite met the shadow before the sky turned bright.
    b = t;
    atB = atT;
  }
  if (!atB.Placed) atB = evaluator.At(b, true);
  auto shadow = [&](double t, double& value) {
    Moment m = evaluator.At(t, true);
    value = m.Margin;
    return m.Visible;
  };
  return Crossing(shadow, a, atA.Margin, b, atB.Margin);
}

// Where the elevation crosses minimum between high (at or above it) and low
// (below it): the high side of a bracket within the tolerance, so the time
// handed back is one where the satellite is high enough.
double ElevationCrossing(const SatelliteLook& look, double minimum, double high, double low) {
  while (std::fabs(high - low) > ElevationToleranceDays) {
    double middle = 0.5 * (high + low);
    SkyPlace place;
    if (look(middle, place) && place.Elevation >= minimum)
      high = middle;
    else
      low = middle;
  }
  return high;
}

// The directions at the span's ends and, with a standard magnitude, the
// brightest moment within it.
void DescribeSpan(const SpanLimits& limits, PassVisibility& result) {
  const SatelliteLook& look = *limits.Look;
  const double none = std::nan("");
  SkyPlace place;
  bool known = look(result.VisibleStart, place);
  result.VisibleStartAzimuth = known ? place.Azimuth : none;
  result.VisibleStartElevation = known ? place.Elevation : none;
  known = look(result.VisibleEnd, place);
  result.VisibleEndAzimuth = known ? place.Azimuth : none;
  result.VisibleEndElevation = known ? place.Elevation : none;
  if (!std::isfinite(limits.StandardMagnitude)) return;

  auto magnitudeAt = [&](double t) {
    SkyPlace at;
    if (!look(t, at)) return HUGE_VAL;
    double sunKm[3];
    SunPositionKm(t, sunKm);
    double m = SatelliteMagnitude(limits.StandardMagnitude, at.RangeKm,
                                  PhaseAngle(at.SatelliteKm, sunKm, at.SiteKm));
    return std::isfinite(m) ? m : HUGE_VAL;
  };
  // Steps over the span, then a golden-section search about the brightest
  // step: over a pass the magnitude has one minimum between neighbouring
  // steps of ten seconds.
  const double start = result.VisibleStart, end = result.VisibleEnd;
  int steps = static_cast<int>(std::ceil((end - start) / MagnitudeStepDays));
  if (steps < 1) steps = 1;
  const double step = (end - start) / steps;
  int best = 0;
  double bestValue = HUGE_VAL;
  for (int i = 0; i <= steps; ++i) {
    double value = magnitudeAt(i == steps ? end : start + i * step);
    if (value < bestValue) {
      bestValue = value;
      best = i;
    }
  }
  if (bestValue == HUGE_VAL) return;
  double bestTime = best == steps ? end : start + best * step;
  if (steps > 1 || end > start) {
    double a = best == 0 ? start : start + (best - 1) * step;
    double b = best == steps ? end : std::fmin(end, start + (best + 1) * step);
    const double ratio = 0.5 * (std::sqrt(5.0) - 1.0);
    double c = b - ratio * (b - a), d = a + ratio * (b - a);
    double fc = magnitudeAt(c), fd = magnitudeAt(d);
    while (b - a > VisibilityToleranceDays) {
      if (fc < fd) {
        b = d;
        d = c;
        fd = fc;
        c = b - ratio * (b - a);
        fc = magnitudeAt(c);
      } else {
        a = c;
        c = d;
        fc = fd;
        d = a + ratio * (b - a);
        fd = magnitudeAt(d);
      }
    }
    double t = 0.5 * (a + b);
    double value = magnitudeAt(t);
    if (value < bestValue) {
      bestValue = value;
      bestTime = t;
    }
  }
  result.Magnitude = bestValue;
  result.MagnitudeTime = bestTime;
}

}  // namespace

double SatelliteMagnitude(double standardMagnitude, double rangeKm, double phaseRadians) {
  const double phaseLaw = std::sin(phaseRadians) + (Pi - phaseRadians) * std::cos(phaseRadians);
  // F(90 degrees) is 1: the standard magnitude's own phase.
  return standardMagnitude + 5.0 * std::log10(rangeKm / 1000.0) - 2.5 * std::log10(phaseLaw);
}

double PhaseAngle(const double satelliteKm[3], const double sunKm[3], const double siteKm[3]) {
  double toSun[3], toSite[3];
  for (int i = 0; i < 3; ++i) {
    toSun[i] = sunKm[i] - satelliteKm[i];
    toSite[i] = siteKm[i] - satelliteKm[i];
  }
  double dot = toSun[0] * toSite[0] + toSun[1] * toSite[1] + toSun[2] * toSite[2];
  double cross[3] = {toSun[1] * toSite[2] - toSun[2] * toSite[1],
                     toSun[2] * toSite[0] - toSun[0] * toSite[2],
                     toSun[0] * toSite[1] - toSun[1] * toSite[0]};
  return std::atan2(std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]),
                    dot);
}

PassVisibility FindPassVisibility(const LookPoint& rise, const LookPoint& closest,
                                  const LookPoint& set, const SiteValues& site,
                                  double twilightLimitDegrees, const SatellitePosition& position,
                                  const PassPlaces* places, const SpanLimits* limits) {
  const Evaluator evaluator(site, DegreesToRadians(twilightLimitDegrees), position, rise.Time,
                            set.Time);
  PassVisibility result;
  const PassPlaces none;
  const PassPlaces& known = places ? *places : none;

  // The chord's ends are the Sun's own places at rise and set.
  Moment atRise = evaluator.At(rise.Time, true, false, &known.Rise);
  Moment atClosest = evaluator.At(closest.Time, true, true, &known.Closest);
  double duration = set.Time - rise.Time;  // days
  Moment atSet = duration > 0.0 ? evaluator.At(set.Time, true, false, &known.Set) : atRise;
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
  if (!result.RiseLit && !result.ClosestLit && !result.SetLit && duration <= UmbraPassDays)
    return result;

  // The sky bright throughout: from each pair of neighbouring points the
  // Sun can sink no lower than where their bounds meet.
  auto lowest = [](const Moment& p, const Moment& q, double days) {
    return 0.5 * (p.SunElevation + q.SunElevation) - 0.5 * SunElevationRate * days;
  };
  double low = std::fmin(lowest(atRise, atClosest, closest.Time - rise.Time),
                         lowest(atClosest, atSet, set.Time - closest.Time));
  if (closest.Time >= rise.Time && closest.Time <= set.Time &&
      low > evaluator.TwilightLimit + SunElevationRoom)
    return result;

  // The span counts only where the satellite is high enough: between the
  // crossings of the minimum elevation on either side of the closest
  // approach, where rise or set lie below it.
  double from = rise.Time, to = set.Time;
  Moment atFrom = atRise, atTo = atSet;
  const bool limited = limits && limits->Look && *limits->Look;
  if (limited) {
    const double minimum = limits->MinimumElevation;
    if (!(closest.Elevation >= minimum) || closest.Time < rise.Time || closest.Time > set.Time)
      return result;
    if (rise.Elevation < minimum) {
      from = ElevationCrossing(*limits->Look, minimum, closest.Time, rise.Time);
      atFrom = evaluator.At(from, true);
    }
    if (set.Elevation < minimum) {
      to = ElevationCrossing(*limits->Look, minimum, closest.Time, set.Time);
      atTo = evaluator.At(to, true);
    }
  }
  const double length = to - from;
  if (!(length > 0.0)) {
    result.Visible = atFrom.Visible;
    result.VisibleStart = result.VisibleEnd = from;
  } else {
    int steps = static_cast<int>(std::ceil(length / VisibilityStepDays));
    if (steps < VisibilityMinimumSteps) steps = VisibilityMinimumSteps;
    const double step = length / steps;
    auto stepTime = [&](int i) { return i == steps ? to : from + i * step; };

    auto atStep = [&](int i) {
      if (i == 0) return atFrom;
      if (i == steps) return atTo;
      return evaluator.At(stepTime(i));
    };

    // Forwards to the first visible step time, then back to its boundary.
    int first = 0;
    Moment before, atFirst = atStep(0);
    while (!atFirst.Visible) {
      if (++first > steps) return result;
      before = atFirst;
      atFirst = atStep(first);
    }
    result.Visible = true;
    result.VisibleStart =
        first == 0 ? from
                   : Boundary(evaluator, stepTime(first), atFirst, stepTime(first - 1), before);

    // Backwards from the end to the last visible step time; none later than
    // the first means the span ends in the first one's step.
    int last = steps;
    Moment after, atLast = atTo;
    while (last > first && !atLast.Visible) {
      after = atLast;
      --last;
      atLast = last == first ? atFirst : atStep(last);
    }
    result.VisibleEnd =
        last == steps ? to : Boundary(evaluator, stepTime(last), atLast, stepTime(last + 1), after);
  }
  if (limited && result.Visible) DescribeSpan(*limits, result);
  return result;
}

#pragma once
// The pass search of one satellite at one site, as a computation over values:
// the elevation objective, Brent's minimiser for the time of closest
// approach, ZBrent for the crossings of the mask angle, and the candidate
// search that steps from one maximum to the next through the window.
//
// The routines are templates over two small faces, so the same steps serve
// the parallel search and the full-screen program's own calls:
//   Objective: Look At(double t); void Repeat(const Look&); bool Failed() const;
//   Steps:     void Turn();  (one iteration: the spinner's step)
//              void Message(std::string_view line);  (an iteration limit)
//
// Locals keep the names of the method (a, b, x, w, v, fx, ...), so the code
// reads beside the textbook routines. Times are Julian dates in days, angles
// radians.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/FixedText.h"
#include "model/Observer.h"
#include "search/Schedule.h"

namespace search_constants {
// (3 - sqrt 5) / 2, kept in extended precision as the minimiser has always
// held it; the step it scales is rounded to double once.
inline constexpr long double GoldenSection = 0.381966011250105L;
inline constexpr double BrentFloor = 1.0e-10;  // days, added to the relative tolerance
inline constexpr int BrentIterations = 100;
inline constexpr double ClosestApproachTolerance = 1e-13;  // relative, of the time

inline constexpr long double RootPrecision = 6.0e-15L;  // relative precision term of ZBrent
inline constexpr int ZBrentIterations = 100;
inline constexpr double RootTolerance = 1.0e-5;  // days, under a second

// Rise and set are sought within 0.55 of a period either side of the
// maximum; extended precision as for the golden section.
inline constexpr long double HalfWidthFactor = 0.55L;
inline constexpr double StepFactor = 0.5;
}  // namespace search_constants

inline constexpr std::string_view BrentLimitMessage =
    "Function Brent terminated - too many iterations!";
inline constexpr std::string_view ZBrentLimitMessage =
    "Maximum number of iterations exceeded in Function ZBrent!";

// One evaluation of the objective: the elevation, and the components the
// azimuth comes from (formed only for the points that are kept).
struct Look {
  double Elevation = 0.0;                                   // radians
  double South = std::numeric_limits<double>::quiet_NaN();  // NaN: no direction known
  double East = 0.0;
  int Notes = 0;  // the model's messages at this evaluation
  // The satellite's place at this evaluation, km in the model's frame, kept
  // so the pass's visibility need not place it again at rise, closest
  // approach and set.
  bool Placed = false;
  double SatelliteKm[3] = {0.0, 0.0, 0.0};
  bool HasDirection() const { return !std::isnan(South); }
  double Azimuth() const { return AzimuthFrom(South, East); }
};

struct SearchWindow {
  double WindowStartJulian = 0.0, WindowStopJulian = 0.0;
  double MinimumElevationRadians = 0.0, MaskAngleRadians = 0.0;
  double MinimumDurationDays = 0.0;
};

inline double TransferSign(double a, double b) { return b > 0.0 ? std::fabs(a) : -std::fabs(a); }

// Brent's method on the negated elevation: the parabola through x, w, v where
// it behaves, golden-section steps where it does not. atMin is the look at
// xmin. Source: R. P. Brent, "Algorithms for Minimization without
// Derivatives" (Prentice-Hall, 1973), chapter 5, the minimum of a function
// of one variable.
template <class Objective, class Steps>
double BrentSearch(Objective& f, Steps& steps, double ax, double bx, double cx, double tol,
                   double& xmin, Look& atMin) {
  using namespace search_constants;
  double a = ax < cx ? ax : cx;
  double b = ax < cx ? cx : ax;
  double d = 0.0;  // always set before it is read: e is 0.0 until a step is taken
  double e = 0.0;
  double x = bx, w = bx, v = bx;
  Look lx = f.At(x);
  double fx = -lx.Elevation;
  double fw = fx, fv = fx;
  if (f.Failed()) {
    xmin = x;
    atMin = lx;
    return fx;
  }
  for (int iteration = 1; iteration <= BrentIterations; ++iteration) {
    steps.Turn();
    double xm = 0.5 * (a + b);
    double tol1 = tol * std::fabs(x) + BrentFloor;
    double tol2 = 2.0 * tol1;
    if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) {
      xmin = x;
      atMin = lx;
      return fx;
    }
    bool goldenStep = true;
    if (std::fabs(e) > tol1) {
      double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2.0 * (q - r);
      if (q > 0.0) p = -p;
      q = std::fabs(q);
      double etemp = e;
      e = d;
      bool refused =
          std::fabs(p) >= std::fabs(0.5 * q * etemp) || p <= q * (a - x) || p >= q * (b - x);
      if (!refused) {
        d = p / q;
        double u = x + d;
        // Never evaluate closer to an end than the tolerance.
        if (u - a < tol2 || b - u < tol2) d = TransferSign(tol1, xm - x);
        goldenStep = false;
      }
    }
    if (goldenStep) {
      e = x >= xm ? a - x : b - x;
      d = static_cast<double>(GoldenSection * static_cast<long double>(e));
    }
    double u = std::fabs(d) >= tol1 ? x + d : x + TransferSign(tol1, d);
    Look lu = f.At(u);
    double fu = -lu.Elevation;
    if (f.Failed()) break;
    if (fu <= fx) {
      if (u >= x)
        a = x;
      else
        b = x;
      v = w;
      fv = fw;
      w = x;
      fw = fx;
      x = u;
      fx = fu;
      lx = lu;
    } else {
      if (u < x)
        a = u;
      else
        b = u;
      if (fu <= fw || w == x) {
        v = w;
        fv = fw;
        w = u;
        fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u;
        fv = fu;
      }
    }
  }
  if (!f.Failed()) steps.Message(BrentLimitMessage);
  xmin = x;
  atMin = lx;
  return fx;
}

// Brent's root finder on elevation minus the mask angle: bisection, secant
// and inverse quadratic interpolation. Source: R. P. Brent, "Algorithms for
// Minimization without Derivatives" (Prentice-Hall, 1973), chapter 4, a zero
// of a function. It runs the same steps whether or not
// the ends bracket a crossing; notBracketed tells the caller which. An end
// whose look is already known (the maximum) is not evaluated again.
template <class Objective, class Steps>
double ZBrentSearch(Objective& f, Steps& steps, double mask, double x1, double x2, double tol,
                    const Look* known1, const Look* known2, bool& notBracketed, Look& atRoot) {
  using namespace search_constants;
  notBracketed = false;
  double a = x1, b = x2, c = x2;
  Look la, lb;
  if (known1) {
    la = *known1;
    f.Repeat(la);
  } else {
    la = f.At(a);
  }
  if (known2) {
    lb = *known2;
    f.Repeat(lb);
  } else {
    lb = f.At(b);
  }
  double fa = la.Elevation - mask;
  double fb = lb.Elevation - mask;
  atRoot = lb;
  if (f.Failed()) return b;
  if (fb * fa > 0.0) notBracketed = true;
  double fc = fb;
  Look lc = lb;
  double d = 0.0, e = 0.0;  // first set in the first iteration unless fb is 0
  for (int iteration = 1; iteration <= ZBrentIterations; ++iteration) {
    steps.Turn();
    if (fb * fc > 0.0) {
      c = a;
      fc = fa;
      lc = la;
      d = b - a;
      e = d;
    }
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
      la = lb;
      lb = lc;
      lc = la;
    }
    double tol1 = static_cast<double>(RootPrecision * static_cast<long double>(std::fabs(b)) +
                                      static_cast<long double>(0.5 * tol));
    double xm = 0.5 * (c - b);
    if (std::fabs(xm) <= tol1 || fb == 0.0) {
      atRoot = lb;
      return b;
    }
    bool bisect = true;
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      double s = fb / fa;
      double p, q;
      if (a == c) {
        p = 2.0 * xm * s;  // secant
        q = 1.0 - s;
      } else {
        q = fa / fc;  // inverse quadratic
        double r = fb / fc;
        p = s * (2.0 * xm * q * (q - r) - (b - a) * (r - 1.0));
        q = (q - 1.0) * (r - 1.0) * (s - 1.0);
      }
      if (p > 0.0) q = -q;
      p = std::fabs(p);
      double min1 = 3.0 * xm * q - std::fabs(tol1 * q);
      double min2 = std::fabs(e * q);
      if (2.0 * p < (min1 < min2 ? min1 : min2)) {
        e = d;
        d = p / q;
        bisect = false;
      }
    }
    if (bisect) {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    la = lb;
    if (std::fabs(d) > tol1)
      b = b + d;
    else
      b = xm > 0.0 ? b + std::fabs(tol1) : b - std::fabs(tol1);
    lb = f.At(b);
    fb = lb.Elevation - mask;
    if (f.Failed()) {
      atRoot = lb;
      return b;
    }
  }
  steps.Message(ZBrentLimitMessage);
  atRoot = lb;
  return b;
}

// A candidate pass: the maximum above the minimum elevation, with rise and
// set around it.
struct Candidate {
  double RiseTime = 0.0, ClosestTime = 0.0, SetTime = 0.0;
  Look AtRise, AtClosest, AtSet;
  bool RootNotBracketed = false;  // of the rise search: the note "NRS"
};

// From the current search interval, the next maximum above the minimum
// elevation, with rise and set around it. False when the search passes the
// window stop without one, when the interval stops moving on, or when the
// model fails.
template <class Objective, class Steps>
bool SearchCandidate(Objective& f, Steps& steps, double P, const SearchWindow& window,
                     double& searchStart, double& searchEnd, Candidate& found) {
  using namespace search_constants;
  double T = 0.0, E = 0.0;
  Look atT;
  for (;;) {
    double previousStart = searchStart;
    E = -BrentSearch(f, steps, searchStart, (searchStart + searchEnd) / 2.0, searchEnd,
                     ClosestApproachTolerance, T, atT);
    if (f.Failed()) return false;
    searchStart = T + StepFactor * P;
    searchEnd = searchStart + P;
    // An interval that does not move on would be searched for ever.
    if (!(searchStart > previousStart) || !std::isfinite(searchStart)) return false;
    if (E > window.MinimumElevationRadians) break;
    if (searchStart > window.WindowStopJulian) return false;
  }
  found.ClosestTime = T;
  found.AtClosest = atT;
  found.RiseTime =
      ZBrentSearch(f, steps, window.MaskAngleRadians,
                   static_cast<double>(static_cast<long double>(T) -
                                       HalfWidthFactor * static_cast<long double>(P)),
                   T, RootTolerance, nullptr, &atT, found.RootNotBracketed, found.AtRise);
  if (f.Failed()) return false;
  bool setNotBracketed = false;
  found.SetTime = ZBrentSearch(f, steps, window.MaskAngleRadians, T,
                               static_cast<double>(static_cast<long double>(T) +
                                                   HalfWidthFactor * static_cast<long double>(P)),
                               RootTolerance, &atT, nullptr, setNotBracketed, found.AtSet);
  return !f.Failed();
}

// A candidate is listed when it overlaps the window and lasts long enough;
// each test is strict.
inline bool CandidateAccepted(const Candidate& c, const SearchWindow& window) {
  return c.RiseTime < window.WindowStopJulian && c.SetTime > window.WindowStartJulian &&
         c.SetTime - c.RiseTime > window.MinimumDurationDays;
}

// One candidate of a satellite's sequence, as the merge needs it.
struct SatelliteCandidate {
  ScheduledPass Pass;  // ElementSet and Visibility are the caller's to fill
  PassPlaces Places;   // the satellite at the pass's three points, where the search placed it
  bool Accepted = false;
  int LineNotes = 0;                  // model messages of the line's rise and set directions
  std::vector<std::string> Messages;  // written by the search that found it, before it
};

// The whole sequence of one satellite at one site.
struct SatelliteSearch {
  std::vector<SatelliteCandidate> Candidates;
  std::vector<std::string> EndMessages;  // of the searches after the last candidate
  std::uint64_t Evaluations = 0;
  std::uint64_t Iterations = 0;  // spinner steps a one-at-a-time run would turn
  bool ModelFailed = false;
  double FailureTime = 0.0;
  std::string FailureReason;
};

// The objective over a model and a prepared site; messages and counts go to
// the satellite's record.
template <class Model>
struct ModelObjective {
  const Model& Orbit;
  const ObserverSite& Site;
  SatelliteSearch& Out;
  std::vector<std::string>* Messages;
  bool ModelFailed = false;

  Look At(double t) {
    ++Out.Evaluations;
    Vector4 satellite;
    Look look;
    std::string failure;
    if (!Orbit.Position(t, satellite, look.Notes, failure)) {
      if (!ModelFailed) {
        ModelFailed = true;
        Out.ModelFailed = true;
        Out.FailureTime = t;
        Out.FailureReason = failure;
      }
      look.Elevation = -HalfPi;
      return look;
    }
    SiteAt at = ObserverPositionAt(Site, Orbit.EpochJulian(), Orbit.EpochGreenwichAngle(), t);
    LookComponents c = LookFrom(Site, at, satellite);
    look.Elevation = c.Elevation;
    look.South = c.South;
    look.East = c.East;
    look.Placed = true;
    look.SatelliteKm[0] = satellite.x;
    look.SatelliteKm[1] = satellite.y;
    look.SatelliteKm[2] = satellite.z;
    Repeat(look);
    return look;
  }
  void Repeat(const Look& look) {
    for (int k = 0; k < look.Notes; ++k) Messages->emplace_back(PowerMessageText);
  }
  bool Failed() const { return ModelFailed; }
};

struct RecordingSteps {
  SatelliteSearch& Out;
  std::vector<std::string>* Messages;
  void Turn() { ++Out.Iterations; }
  void Message(std::string_view line) { Messages->emplace_back(line); }
};

inline LookPoint PointOf(double time, const Look& look) {
  LookPoint p;
  p.Time = time;
  p.Azimuth = look.Azimuth();
  p.Elevation = look.Elevation;
  return p;
}

inline void KeepPlace(const Look& look, SatellitePlace& place) {
  place.Known = look.Placed;
  for (int i = 0; i < 3; ++i) place.Km[i] = look.SatelliteKm[i];
}

// Where one satellite's search stands between two candidates: a plain value,
// so the search can stop after any candidate and go on later (the streaming
// schedule searches in time slices).
struct SearchCursor {
  bool Started = false;
  bool Ended = false;
  double SearchStart = 0.0, SearchEnd = 0.0;  // the interval of the next maximum search
  std::vector<std::string> Pending;           // messages since the last candidate kept
};

// The next candidate of one satellite's sequence into `kept`; false when the
// sequence has ended (cursor.Pending then holds the messages of the searches
// after the last candidate). The first interval is 0.55 of a period either
// side of the window start, then on from each maximum by half a period. A
// rejected candidate (too short, say) is still a candidate: the search goes
// on up to the window's stop, after a listed pass as before the first.
template <class Model>
bool NextCandidate(const Model& model, const ObserverSite& site, const SearchWindow& window,
                   SearchCursor& cursor, SatelliteSearch& out, SatelliteCandidate& kept) {
  using namespace search_constants;
  if (cursor.Ended) return false;
  const double P = model.RevolutionDays();
  if (!cursor.Started) {
    cursor.Started = true;
    if (!model.Searchable()) {
      cursor.Ended = true;
      return false;
    }
    cursor.SearchStart = static_cast<double>(static_cast<long double>(window.WindowStartJulian) -
                                             HalfWidthFactor * static_cast<long double>(P));
    cursor.SearchEnd = static_cast<double>(static_cast<long double>(window.WindowStartJulian) +
                                           HalfWidthFactor * static_cast<long double>(P));
  }
  ModelObjective<Model> f{model, site, out, &cursor.Pending};
  // A model that failed before stays failed: the objective starts afresh
  // each call, so the failure is carried here.
  if (out.ModelFailed) {
    cursor.Ended = true;
    return false;
  }
  RecordingSteps steps{out, &cursor.Pending};
  Candidate c;
  // A time that is not a number has no place in the schedule's order.
  if (!SearchCandidate(f, steps, P, window, cursor.SearchStart, cursor.SearchEnd, c) ||
      !std::isfinite(c.RiseTime) || !std::isfinite(c.SetTime)) {
    cursor.Ended = true;
    return false;
  }
  kept = SatelliteCandidate{};
  kept.Accepted = CandidateAccepted(c, window);
  kept.Pass.Rise = PointOf(c.RiseTime, c.AtRise);
  kept.Pass.Closest = PointOf(c.ClosestTime, c.AtClosest);
  kept.Pass.Set = PointOf(c.SetTime, c.AtSet);
  kept.Pass.Note = c.RootNotBracketed ? "NRS" : "   ";
  KeepPlace(c.AtRise, kept.Places.Rise);
  KeepPlace(c.AtClosest, kept.Places.Closest);
  KeepPlace(c.AtSet, kept.Places.Set);
  kept.LineNotes = c.AtRise.Notes + c.AtSet.Notes;
  kept.Messages.swap(cursor.Pending);
  if (!kept.Accepted && cursor.SearchStart >= window.WindowStopJulian) cursor.Ended = true;
  return true;
}

// Every candidate of one satellite through the window, in the order found.
template <class Model>
void SearchSatellite(const Model& model, const ObserverSite& site, const SearchWindow& window,
                     SatelliteSearch& out) {
  out = SatelliteSearch{};
  SearchCursor cursor;
  SatelliteCandidate kept;
  while (NextCandidate(model, site, window, cursor, out, kept))
    out.Candidates.push_back(std::move(kept));
  out.EndMessages.swap(cursor.Pending);
}

// The pass search of one site: the elevation objective, Brent's minimiser for
// the time of closest approach, ZBrent for the crossings of the mask angle,
// and the rise-time ordered merge of one pending pass per satellite.
//
// Locals keep the names of the method (a, b, x, w, v, fx, ...), so the code
// reads beside the textbook routines. Times are Julian dates in days, angles
// radians.
#include "scheduler/PassSearch.h"

#include <cmath>
#include <string_view>

#include "elements/Catalogue.h"
#include "host/Console.h"
#include "model/Observer.h"
#include "model/Sgp.h"
#include "scheduler/Report.h"
#include "scheduler/ScheduleState.h"

ElevationCurve ElevationObjective = ElevationAt;
std::uint64_t ElevationEvaluations = 0;
PassWriter PassLineWriter = WritePassLine;

namespace {

// (3 - sqrt 5) / 2, kept in extended precision as the minimiser has always
// held it; the step it scales is rounded to double once.
constexpr long double GoldenSection = 0.381966011250105L;
constexpr double BrentFloor = 1.0e-10;        // days, added to the relative tolerance
constexpr int BrentIterations = 100;
constexpr double ClosestApproachTolerance = 1e-13;  // relative, of the time

constexpr long double RootPrecision = 6.0e-15L;  // relative precision term of ZBrent
constexpr int ZBrentIterations = 100;
constexpr double RootTolerance = 1.0e-5;         // days, under a second

// Rise and set are sought within 0.55 of a period either side of the
// maximum; extended precision as for the golden section.
constexpr long double HalfWidthFactor = 0.55L;
constexpr double StepFactor = 0.5;

// The highest point ElevationAt has given since FindClosestApproach began
// tracking, the later of equal ones as the minimiser takes them: that is
// the minimiser's result, and its azimuth then need not be computed again.
struct HighestLook {
  bool Tracking = false;
  bool Seen = false;
  double Time = 0.0;       // JulianDate
  double Elevation = 0.0;  // radians
  double Azimuth = 0.0;    // radians
};
HighestLook Highest;

double Curve(double t) {
  ++ElevationEvaluations;
  return ElevationObjective(t);
}

PassRecord& ListHead() { return Passes.Slot[0]; }

// A candidate is listed when it overlaps the window and lasts long enough;
// each test is strict.
bool CandidateAccepted(const PassRecord& pass) {
  return pass.RiseTime < Window.WindowStop && pass.SetTime > Window.WindowStart &&
         pass.SetTime - pass.RiseTime > Conditions.MinimumDuration;
}

}  // namespace

double ElevationAt(double julianDate) {
  Vector4 satellite, velocity, site;
  PropagateSGP(julianDate, satellite, velocity);
  ObserverPosition(julianDate, site);
  double azimuth, elevation, range;
  LookAngles(satellite, site, azimuth, elevation, range);
  if (Highest.Tracking && (!Highest.Seen || elevation >= Highest.Elevation))
    Highest = HighestLook{true, true, julianDate, elevation, azimuth};
  return elevation;
}

double TransferSign(double a, double b) { return b > 0.0 ? std::fabs(a) : -std::fabs(a); }

// Brent's method on the negated elevation: the parabola through x, w, v where
// it behaves, golden-section steps where it does not.
double Brent(double ax, double bx, double cx, double tol, double& xmin) {
  double a = ax < cx ? ax : cx;
  double b = ax < cx ? cx : ax;
  double d = 0.0;  // always set before it is read: e is 0.0 until a step is taken
  double e = 0.0;
  double x = bx, w = bx, v = bx;
  double fx = -Curve(x);
  double fw = fx, fv = fx;
  for (int iteration = 1; iteration <= BrentIterations; ++iteration) {
    TurnSpinner();
    double xm = 0.5 * (a + b);
    double tol1 = tol * std::fabs(x) + BrentFloor;
    double tol2 = 2.0 * tol1;
    if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) {
      xmin = x;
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
      bool refused = std::fabs(p) >= std::fabs(0.5 * q * etemp) || p <= q * (a - x) || p >= q * (b - x);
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
      d = static_cast<double>(GoldenSection * e);
    }
    double u = std::fabs(d) >= tol1 ? x + d : x + TransferSign(tol1, d);
    double fu = -Curve(u);
    if (fu <= fx) {
      if (u >= x) a = x; else b = x;
      v = w; fv = fw;
      w = x; fw = fx;
      x = u; fx = fu;
    } else {
      if (u < x) a = u; else b = u;
      if (fu <= fw || w == x) {
        v = w; fv = fw;
        w = u; fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u; fv = fu;
      }
    }
  }
  WriteLine("Function Brent terminated - too many iterations!");
  xmin = x;
  return fx;
}

void FindClosestApproach(double a, double b, double& T, double& A, double& E) {
  Highest = HighestLook{};
  Highest.Tracking = ElevationObjective == ElevationAt;
  E = -Brent(a, (a + b) / 2.0, b, ClosestApproachTolerance, T);
  bool known = Highest.Tracking && Highest.Seen && Highest.Time == T;
  Highest.Tracking = false;
  if (known) {
    A = Highest.Azimuth;  // the same computation at the same time, already made
    return;
  }
  // The azimuth at the maximum; elevation and range here are not wanted.
  Vector4 satellite, velocity, site;
  PropagateSGP(T, satellite, velocity);
  ObserverPosition(T, site);
  double elevation, range;
  LookAngles(satellite, site, A, elevation, range);
}

// Brent's root finder on elevation minus the mask angle: bisection, secant
// and inverse quadratic interpolation. It runs the same steps whether or not
// the ends bracket a crossing; RootNotBracketed tells the caller which.
double ZBrent(double x1, double x2, double tol) {
  Progress.RootNotBracketed = false;
  double a = x1, b = x2, c = x2;
  double fa = Curve(a) - Conditions.MaskAngle;
  double fb = Curve(b) - Conditions.MaskAngle;
  if (fb * fa > 0.0) Progress.RootNotBracketed = true;
  double fc = fb;
  double d = 0.0, e = 0.0;  // first set in the first iteration unless fb is 0
  for (int iteration = 1; iteration <= ZBrentIterations; ++iteration) {
    TurnSpinner();
    if (fb * fc > 0.0) {
      c = a; fc = fa;
      d = b - a; e = d;
    }
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b; b = c; c = a;
      fa = fb; fb = fc; fc = fa;
    }
    double tol1 = static_cast<double>(RootPrecision * std::fabs(b) + 0.5 * tol);
    double xm = 0.5 * (c - b);
    if (std::fabs(xm) <= tol1 || fb == 0.0) return b;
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
    if (std::fabs(d) > tol1) b = b + d;
    else b = xm > 0.0 ? b + std::fabs(tol1) : b - std::fabs(tol1);
    fb = Curve(b) - Conditions.MaskAngle;
  }
  WriteLine("Maximum number of iterations exceeded in Function ZBrent!");
  return b;
}

// One step of the spinner in the cell under the cursor, which the next report
// line overwrites. The host buffers it and flushes at least every 50 ms.
void TurnSpinner() {
  // Each face with the backspace after it, written in one call.
  static constexpr std::string_view Steps[] = {"-\b", "\\\b", "|\b", "/\b"};
  WriteText(Steps[Progress.SpinnerPhase & 3]);
  Progress.SpinnerPhase = static_cast<std::int16_t>((Progress.SpinnerPhase + 1) % 4);
  FlushScreenSoon();
}

// From the current search interval, the next maximum above the minimum
// elevation, with rise and set around it, left in slot i. False when the
// search passes the window stop without one.
bool SearchPass(int i) {
  const double P = LoadedElements.RevolutionDays;
  double T = 0.0, A = 0.0, E = 0.0;
  for (;;) {
    double previousStart = Passes.SearchStart;
    FindClosestApproach(Passes.SearchStart, Passes.SearchEnd, T, A, E);
    Passes.SearchStart = T + StepFactor * P;
    Passes.SearchEnd = Passes.SearchStart + P;
    // An interval that does not move on would be searched for ever.
    if (!(Passes.SearchStart > previousStart) || !std::isfinite(Passes.SearchStart)) return false;
    if (E > Conditions.MinimumElevation) break;
    if (Passes.SearchStart > Window.WindowStop) return false;
  }
  PassRecord& pass = Passes.Slot[i];
  pass.RiseTime = ZBrent(static_cast<double>(T - HalfWidthFactor * P), T, RootTolerance);
  // Only the rise search decides the note.
  pass.VisibilityNote = Progress.RootNotBracketed ? "NRS" : "   ";
  pass.SetTime = ZBrent(T, static_cast<double>(T + HalfWidthFactor * P), RootTolerance);
  pass.ClosestTime = T;
  pass.ClosestAzimuth = A;
  pass.ClosestElevation = E;
  return true;
}

// Chains slot n in front of the first pass that rises at the same time or
// later; so of equal rise times the one inserted last comes first.
void InsertPass(std::int16_t n) {
  PassRecord* slot = Passes.Slot;
  std::int16_t previous = 0;
  std::int16_t next = ListHead().NextPass;
  // A rise time not above the head's 0.0 (or not a number) would walk the
  // chain for ever; it belongs at the front.
  if (!(slot[n].RiseTime > ListHead().RiseTime)) {
    slot[n].NextPass = next;
    ListHead().NextPass = n;
    return;
  }
  for (;;) {
    if (next == 0 && slot[n].RiseTime > slot[previous].RiseTime) {
      slot[n].NextPass = 0;
      slot[previous].NextPass = n;
      return;
    }
    if (slot[n].RiseTime > slot[previous].RiseTime && slot[n].RiseTime <= slot[next].RiseTime) {
      slot[n].NextPass = next;
      slot[previous].NextPass = n;
      return;
    }
    previous = next;
    next = slot[previous].NextPass;
  }
}

namespace {

// The candidate search run on from the current interval until a candidate is
// accepted. A rejected one (too short, say) is skipped and the search goes on
// up to the window's stop, after a listed pass as before the first: ending
// the satellite at its first short pass would drop every later pass of a
// long window from the schedule.
bool SearchAcceptedPass(int i) {
  while (SearchPass(i)) {
    if (CandidateAccepted(Passes.Slot[i])) return true;
    if (Passes.SearchStart >= Window.WindowStop) return false;
  }
  return false;
}

}  // namespace

void ScheduleSite() {
  ListHead().RiseTime = 0.0;
  ListHead().NextPass = 0;
  Passes.PassCount = 0;

  // First scan: the first qualifying pass of every marked satellite.
  int count = Catalogue.CatalogueCount < CatalogueCapacity ? Catalogue.CatalogueCount : CatalogueCapacity;
  for (int i = 1; i <= count; ++i) {
    if (!Catalogue.EntrySelected[i]) continue;
    PrepareElements(i);
    // No usable period: nothing to step through the window with.
    if (!ElementsSearchable()) continue;
    const double P = LoadedElements.RevolutionDays;
    Passes.SearchStart = static_cast<double>(Window.WindowStart - HalfWidthFactor * P);
    Passes.SearchEnd = static_cast<double>(Window.WindowStart + HalfWidthFactor * P);
    if (SearchAcceptedPass(i)) {
      ++Passes.PassCount;
      InsertPass(static_cast<std::int16_t>(i));
    }
  }

  // Drain: write the earliest pending pass, then chain that satellite's next.
  while (ListHead().NextPass != 0) {
    std::int16_t c = ListHead().NextPass;
    --Passes.PassCount;
    const PassRecord& pass = Passes.Slot[c];
    PassLineWriter(c, pass.RiseTime, pass.ClosestTime, pass.ClosestAzimuth, pass.ClosestElevation,
                   pass.SetTime);
    ListHead().NextPass = pass.NextPass;
    PrepareElements(c);
    const double P = LoadedElements.RevolutionDays;
    Passes.SearchStart = pass.ClosestTime + StepFactor * P;
    Passes.SearchEnd = Passes.SearchStart + P;
    if (SearchAcceptedPass(c)) {
      ++Passes.PassCount;
      InsertPass(c);
    }
  }
}

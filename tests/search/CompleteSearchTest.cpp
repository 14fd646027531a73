// The complete pass search with SGP4 against a brute-force reference (the
// elevation every few seconds over the window and a day either side, each
// crossing bisected), on orbits of every kind at sites from the equator to
// 70 degrees; the UP rule at both ends; passes with two maxima; the same
// passes for any slicing, any set of sites and any number of workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "model/Numeric.h"
#include "model/Sgp.h"
#include "model/TimeCalendar.h"
#include "search/CompleteSearch.h"
#include "search/Propagator.h"
#include "search/Schedule.h"
#include "search/SiteSearch.h"
#include "tests/search/RequestFixtures.h"

namespace {

// Times are Julian dates in days, so tolerances given in seconds are multiplied by this.
constexpr double Second = 1.0 / 86400.0;

struct Place {
  const char* Name;
  double LatitudeDeg, LongitudeDeg, HeightKm;
};

RequestSite SiteOfPlace(const Place& place) {
  RequestSite site;
  site.Name = place.Name;
  site.Latitude = DegreesToRadians(place.LatitudeDeg);
  // Negative longitudes are brought into 0 to 360 degrees first: -78.5 becomes 281.5.
  site.Longitude =
      DegreesToRadians(place.LongitudeDeg < 0 ? place.LongitudeDeg + 360.0 : place.LongitudeDeg);
  site.HeightKm = place.HeightKm;
  return site;
}

// The order matters: Observers() keeps it, so a site index also names the place in the traces, and
// the test of the UP note takes entry 1.
const std::vector<Place>& Places() {
  static const std::vector<Place> places = {
      {"EQUATOR", 0.0, -78.5, 2.8},
      {"SOUTH 35", -35.3, 149.1, 0.6},
      {"NORTH 52", 52.0, 4.5, 0.0},
      {"NORTH 70", 70.0, 25.0, 0.1},
  };
  return places;
}

struct Kind {
  const char* Name;
  OrbitElements Orbit;
};

// Angles are in degrees. The epoch isn't set here; ModelOf sets the epoch day for the tests that
// work on a model directly.
OrbitElements Shaped(double revsPerDay, double eccentricity, double inclinationDeg,
                     double perigeeDeg, double nodeDeg, double anomalyDeg) {
  OrbitElements o = DraglessOrbit(revsPerDay, eccentricity, inclinationDeg);
  o.PerigeeDeg = perigeeDeg;
  o.NodeDeg = nodeDeg;
  o.MeanAnomalyDeg = anomalyDeg;
  return o;
}

// Orbits of today's kinds (synthetic sets, epoch 20 Dec 2026 12h).
const std::vector<Kind>& Kinds() {
  // The test of the UP note takes DRIFTING by its index 7 and asserts the name, so a kind inserted
  // before it makes that test stop.
  static const std::vector<Kind> kinds = {
      {"NEAR EARTH", Shaped(15.5, 0.0004, 51.6, 60.0, 150.0, 300.0)},
      {"SUN SYNC", Shaped(14.3, 0.001, 98.5, 120.0, 10.0, 240.0)},
      {"MOLNIYA", Shaped(2.006, 0.72, 63.4, 270.0, 80.0, 10.0)},
      {"TRANSFER", Shaped(2.25, 0.73, 27.0, 180.0, 200.0, 90.0)},
      {"NAVIGATION", Shaped(2.0056, 0.006, 55.0, 40.0, 300.0, 120.0)},
      {"TUNDRA", Shaped(1.0027, 0.27, 63.4, 270.0, 30.0, 200.0)},
      {"GEOSTATIONARY", Shaped(1.00273, 0.0002, 0.05, 0.0, 0.0, 100.0)},
      {"DRIFTING", Shaped(0.92, 0.002, 4.0, 0.0, 0.0, 30.0)},
      {"SLOW", Shaped(0.17, 0.12, 30.0, 90.0, 45.0, 0.0)},
  };
  return kinds;
}

// The elevation of the model and the site's look, as plainly as it can be
// written: position, site, look.
double ElevationAt(const Sgp4Model& model, const ObserverSite& site, double t) {
  Vector4 satellite;
  int notes = 0;
  std::string failure;
  // A failed propagation gives NaN, which compares false with everything, so the brute-force scan
  // takes such a moment as below the mask.
  if (!model.Position(t, satellite, notes, failure)) return std::nan("");
  SiteAt at = ObserverPositionAt(site, model.EpochJulian(), model.EpochGreenwichAngle(), t);
  return LookFrom(site, at, satellite).Elevation;
}

// An end that was not found within a day of the window holds the window's own start or stop, and
// Up is then true.
struct ReferencePass {
  double Rise = 0.0, Set = 0.0, Highest = 0.0;
  double HighestTime = 0.0;
  int Maxima = 0;  // tops within the listed span, its ends aside
  bool Up = false;
};

// Every pass by brute force: a sample every `step` from a day before the
// window to a day after, each crossing bisected, each top golden-sectioned
// around its highest sample.
std::vector<ReferencePass> BruteForce(const Sgp4Model& model, const ObserverSite& site,
                                      const SearchWindow& window, double step) {
  // The margin of one day is the one in the rule for UP: a crossing further out is deliberately
  // never seen by the scan.
  const double from = window.WindowStart - 1.0, to = window.WindowStop + 1.0;
  // Heights are taken relative to the mask, so that a crossing is a change of sign. The mask is
  // added back wherever a true elevation is kept.
  auto e = [&](double t) { return ElevationAt(model, site, t) - window.MaskAngle; };
  // Remembering on which side the low end lies makes the same halving serve rises and sets. A 4 s
  // bracket, 4.6e-5 day, falls below 1e-8 day, about 0.9 ms, after 13 halvings.
  auto bisect = [&](double low, double high) {
    const bool lowAbove = e(low) > 0.0;
    for (int i = 0; i < 60 && high - low > 1e-8; ++i) {
      double mid = 0.5 * (low + high);
      if ((e(mid) > 0.0) == lowAbove)
        low = mid;
      else
        high = mid;
    }
    return 0.5 * (low + high);
  };
  auto top = [&](double low, double high, double& at) {
    // The golden-section fraction: each round drops this part of the bracket on the side of the
    // lower point. The bracket must hold a single top. Near these Julian dates a double resolves
    // only about 4.7e-10 day, so the count of rounds bounds the loop besides the width.
    const double g = 0.381966011250105;
    double a = low, b = high;
    for (int i = 0; i < 80 && b - a > 1e-9; ++i) {
      double x1 = a + g * (b - a), x2 = b - g * (b - a);
      if (e(x1) > e(x2))
        b = x2;
      else
        a = x1;
    }
    at = 0.5 * (a + b);
    return e(at) + window.MaskAngle;
  };
  std::vector<ReferencePass> passes;
  const long count = static_cast<long>(std::ceil((to - from) / step));
  // State of the scan: whether a pass is open, its rise, whether that rise lies before the scan,
  // and the samples of the open pass alone.
  bool open = false;
  double rise = 0.0;
  bool riseUp = false;
  std::vector<double> times, values;
  // Ends the open pass and keeps it if it meets the conditions. With setUp the time handed in is
  // ignored and the window's stop is used instead.
  auto close = [&](double set, bool setUp) {
    ReferencePass pass;
    pass.Up = riseUp || setUp;
    pass.Rise = riseUp ? window.WindowStart : rise;
    pass.Set = setUp ? window.WindowStop : set;
    // The highest point within the listed span.
    double best = -10.0;
    for (std::size_t i = 0; i < times.size(); ++i) {
      // A pass whose rise is UP has samples from up to a day before the window, which must not
      // supply its highest point.
      if (times[i] < pass.Rise || times[i] > pass.Set) continue;
      // Equal neighbours count as a peak, so a flat top isn't lost. The first and last sample have
      // one neighbour and need only be as high as that one.
      const bool peak = (i == 0 || values[i] >= values[i - 1]) &&
                        (i + 1 == times.size() || values[i] >= values[i + 1]);
      if (!peak) continue;
      // The top lies within one step of its highest sample, but the bracket is cut to the listed
      // span so that the time found can't fall outside it.
      const double low = std::max(pass.Rise, times[i] - step);
      const double high = std::min(pass.Set, times[i] + step);
      double at = 0.0;
      const double value = top(low, high, at);
      // A sample at either end of the pass isn't counted as a top, because the curve may still
      // climb beyond it.
      if (i > 0 && i + 1 < times.size()) ++pass.Maxima;
      if (value > best) {
        best = value;
        pass.HighestTime = at;
      }
    }
    // Where the window cuts the pass, the elevation may still be rising or already falling, so the
    // edge itself can be the highest listed point without being a peak among the samples. An edge
    // is tried only if the pass is cut there.
    for (double end : {window.WindowStart, window.WindowStop}) {
      if (end == window.WindowStart ? !riseUp : !setUp) continue;
      const double value = e(end) + window.MaskAngle;
      if (value > best) {
        best = value;
        pass.HighestTime = end;
      }
    }
    pass.Highest = best;
    // The scan reaches a day past the window on both sides, so passes wholly outside it are
    // dropped here. The comparisons are strict: a pass that just touches the minimum elevation or
    // duration is not listed.
    if (pass.Highest > window.MinimumElevation && pass.Rise < window.WindowStop &&
        pass.Set > window.WindowStart && pass.Set - pass.Rise > window.MinimumDuration)
      passes.push_back(pass);
    times.clear();
    values.clear();
  };
  double previous = from;
  for (long i = 0; i <= count; ++i) {
    // Each time is computed from the index and not by adding up steps, so rounding errors don't
    // grow, and the last sample falls exactly on the end of the scan.
    const double t = std::min(from + static_cast<double>(i) * step, to);
    const double value = e(t);
    const bool above = value > 0.0;
    if (i == 0) {
      // A satellite already above the mask at the first sample rose more than a day before the
      // window.
      open = above;
      riseUp = above;
    } else if (above && !open) {
      open = true;
      riseUp = false;
      // The crossing lies between the previous sample and this one, which is the bracket that the
      // bisection needs.
      rise = bisect(previous, t);
    } else if (!above && open) {
      open = false;
      close(bisect(previous, t), false);
    }
    if (open) {
      times.push_back(t);
      values.push_back(value + window.MaskAngle);
    }
    previous = t;
  }
  // Still above the mask at the last sample: the set is more than a day after the window, so the
  // time passed in is only a placeholder for the window's stop.
  if (open) close(to, true);
  return passes;
}

// Takes the length in days and both angles in degrees. With a minimum duration of 0, a pass of any
// positive length qualifies.
SearchWindow WindowOn(double start, double days, double mask, double minimum) {
  SearchWindow window;
  window.WindowStart = start;
  window.WindowStop = start + days;
  window.MaskAngle = DegreesToRadians(mask);
  window.MinimumElevation = DegreesToRadians(minimum);
  window.MinimumDuration = 0.0;
  return window;
}

const double WindowStart = ElementEpochToJulian(126355.0);  // 21 Dec 2026, 0h

std::vector<ObserverSite> Observers() {
  std::vector<ObserverSite> sites;
  for (const Place& place : Places()) sites.push_back(PrepareRequestSite(SiteOfPlace(place)));
  return sites;
}

Sgp4Model ModelOf(const Kind& kind) {
  OrbitElements o = kind.Orbit;
  // Noon on 20 December, twelve hours before WindowStart, so the day searched ahead of the window
  // begins before the epoch and the model is also run backwards.
  o.EpochDay = 354.5;
  return PrepareSgp4Model(SetOf(kind.Name, o));
}

// The candidates include ones that were not accepted, which a schedule doesn't show. The pointers
// lead into the search's own vector, so it must outlive them unchanged.
std::vector<const SatelliteCandidate*> Listed(const SatelliteSearch& search) {
  std::vector<const SatelliteCandidate*> listed;
  for (const SatelliteCandidate& c : search.Candidates)
    if (c.Accepted) listed.push_back(&c);
  return listed;
}

class CompleteSearchTest : public ::testing::Test {
 protected:
  void SetUp() override { InitModelConstants(); }
};

// Both methods run over the same window, model and sites, and their passes are then compared one
// by one in order of time. The largest differences are gathered and printed at the end.
TEST_F(CompleteSearchTest, FindsWhatBruteForceFindsOnEveryKindOfOrbit) {
  const std::vector<ObserverSite> sites = Observers();
  struct Conditions {
    double Mask, Minimum;
  };
  int compared = 0, twoMaxima = 0;
  double largestEnd = 0.0, largestHighest = 0.0;
  // In the second set the two angles differ: a pass is timed where it crosses 10 degrees but is
  // listed only if it climbs above 20.
  for (const Conditions& conditions : {Conditions{0.0, 0.5}, Conditions{10.0, 20.0}}) {
    const SearchWindow window = WindowOn(WindowStart, 1.0, conditions.Mask, conditions.Minimum);
    for (const Kind& kind : Kinds()) {
      const Sgp4Model model = ModelOf(kind);
      const std::vector<SatelliteSearch> found = CompleteSearchAll(model, sites, window);
      // A pass that fits between two samples would be missing from the reference, so the step must
      // stay far below the shortest pass that the minimum elevation lets through. Deep-space
      // orbits move slowly across the sky and allow a longer step.
      const double step = model.State.deepSpace ? 10.0 * Second : 4.0 * Second;
      for (std::size_t s = 0; s < sites.size(); ++s) {
        SCOPED_TRACE(std::string(kind.Name) + " at " + Places()[s].Name + ", mask " +
                     std::to_string(conditions.Mask));
        EXPECT_FALSE(found[s].ModelFailed);
        const std::vector<ReferencePass> reference = BruteForce(model, sites[s], window, step);
        const std::vector<const SatelliteCandidate*> listed = Listed(found[s]);
        // Passes are paired by index, so with unequal counts the comparisons below would set
        // different passes against each other.
        ASSERT_EQ(listed.size(), reference.size());
        for (std::size_t p = 0; p < listed.size(); ++p) {
          const ScheduledPass& pass = listed[p]->Pass;
          const ReferencePass& ref = reference[p];
          ++compared;
          EXPECT_EQ(pass.Note.View() == "UP ", ref.Up) << p;
          const double riseError = std::fabs(pass.Rise.Time - ref.Rise);
          const double setError = std::fabs(pass.Set.Time - ref.Set);
          const double highestError = std::fabs(pass.Closest.Elevation - ref.Highest);
          EXPECT_LT(riseError, Second) << p;
          EXPECT_LT(setError, Second) << p;
          EXPECT_LT(highestError, DegreesToRadians(0.01)) << p;
          // With several tops of nearly the same height the elevation alone could agree while the
          // wrong top was chosen; the time tells them apart.
          if (ref.Maxima > 1) {
            ++twoMaxima;
            EXPECT_LT(std::fabs(pass.Closest.Time - ref.HighestTime), 60.0 * Second) << p;
          }
          EXPECT_LE(pass.Rise.Time, pass.Closest.Time);
          EXPECT_LE(pass.Closest.Time, pass.Set.Time);
          largestEnd = std::max({largestEnd, riseError, setError});
          largestHighest = std::max(largestHighest, highestError);
        }
      }
    }
  }
  // Molniya and Tundra orbits give passes with two tops in the table.
  EXPECT_GT(twoMaxima, 0);
  std::printf(
      "brute force: %d passes compared (%d with two maxima), largest end difference "
      "%.3f s, largest highest-elevation difference %.5f deg\n",
      compared, twoMaxima, largestEnd / Second, RadiansToDegrees(largestHighest));
  RecordProperty("passes_compared", compared);
}

// An end more than a day outside the window is written as the window's
// start or stop, with the note UP; within a day it is the true crossing.
TEST_F(CompleteSearchTest, EndsBeyondADayAreTheWindowsWithTheNoteUp) {
  // At 0.92 revolutions a day against the Earth's 1.0027 this satellite drifts about 30 degrees a
  // day across the sky, so it stays above the horizon for days.
  const Kind drifting = Kinds()[7];
  ASSERT_EQ(std::string(drifting.Name), "DRIFTING");
  const Sgp4Model model = ModelOf(drifting);
  const ObserverSite site = Observers()[1];
  // A span of several days above the horizon, by brute force over 20 days.
  const SearchWindow wide = WindowOn(WindowStart, 20.0, 0.0, 0.0);
  double rise = 0.0, set = 0.0;
  // Only a pass without UP will do, because its rise and set are then true crossings, from which
  // the cases below measure their windows.
  for (const ReferencePass& pass : BruteForce(model, site, wide, 60.0 * Second))
    if (!pass.Up && pass.Set - pass.Rise > 4.0) {
      rise = pass.Rise;
      set = pass.Set;
      break;
    }
  // The window ending at rise + 1.75 needs a set more than a day later, so the pass must last over
  // 2.75 days; four leaves room for all the cases.
  ASSERT_GT(set - rise, 4.0) << "a pass of more than four days";
  // Each window lies inside the long pass, and only its distance from the two crossings varies. A
  // start at rise + 0.98 is within a day and keeps the true rise, while rise + 1.02 is beyond it
  // and gives the window's start.
  struct Case {
    const char* Name;
    double Start, Stop;
    bool RiseUp, SetUp;
  } cases[] = {
      {"both ends beyond a day", rise + 1.5, rise + 1.75, true, true},
      {"rise within a day, set beyond", rise + 0.5, rise + 0.75, false, true},
      {"rise beyond a day, set within", set - 0.75, set - 0.5, true, false},
      {"rise just within a day", rise + 0.98, rise + 1.1, false, true},
      {"rise just beyond a day", rise + 1.02, rise + 1.1, true, true},
      {"set just within a day", set - 1.1, set - 0.98, true, false},
      {"set just beyond a day", set - 1.1, set - 1.02, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SearchWindow window = WindowOn(c.Start, c.Stop - c.Start, 0.0, 0.0);
    const std::vector<SatelliteSearch> found = CompleteSearchAll(model, {site}, window);
    const std::vector<const SatelliteCandidate*> listed = Listed(found[0]);
    ASSERT_EQ(listed.size(), 1u);
    const ScheduledPass& pass = listed[0]->Pass;
    EXPECT_EQ(std::string(pass.Note.View()), c.RiseUp || c.SetUp ? "UP " : "   ");
    if (c.RiseUp) {
      // Compared exactly, since the window's own time must be written and not one computed near
      // it.
      EXPECT_EQ(pass.Rise.Time, window.WindowStart);
    } else {
      EXPECT_NEAR(pass.Rise.Time, rise, Second);
    }
    if (c.SetUp) {
      EXPECT_EQ(pass.Set.Time, window.WindowStop);
    } else {
      EXPECT_NEAR(pass.Set.Time, set, Second);
    }
    // The highest point of the listed span, its elevation the model's there.
    EXPECT_GE(pass.Closest.Time, pass.Rise.Time);
    EXPECT_LE(pass.Closest.Time, pass.Set.Time);
    // No tolerance here: the listed elevations must be those of direct propagation at the listed
    // times, not values from the interpolated curve.
    EXPECT_EQ(pass.Closest.Elevation, ElevationAt(model, site, pass.Closest.Time));
    EXPECT_EQ(pass.Rise.Elevation, ElevationAt(model, site, pass.Rise.Time));
    EXPECT_EQ(pass.Set.Elevation, ElevationAt(model, site, pass.Set.Time));
  }
}

// Between knots the search's positions come from a cubic Hermite curve; on
// every kind of orbit it stays within a metre of direct propagation.
TEST_F(CompleteSearchTest, InterpolatedPositionsStayWithinAMetre) {
  for (const Kind& kind : Kinds()) {
    const Sgp4Model model = ModelOf(kind);
    const double knot = CompleteKnotDays(model);
    double largest = 0.0;
    // A day and a half (over the window's start), nine points in each knot
    // spacing, knots from the window start.
    for (double t = WindowStart - 0.5; t < WindowStart + 1.0; t += knot / 9.0) {
      double curve[3];
      ASSERT_TRUE(CurvePositionAt(model, WindowStart, knot, t, curve));
      Vector4 direct;
      int notes = 0;
      std::string failure;
      ASSERT_TRUE(model.Position(t, direct, notes, failure));
      const double dx = curve[0] - direct.x, dy = curve[1] - direct.y, dz = curve[2] - direct.z;
      largest = std::max(largest, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    std::printf("%-13s knots %6.1f s apart, largest error %.3f m\n", kind.Name, knot * 86400.0,
                largest * 1000.0);
    // Positions are in kilometres, so 1.0e-3 is one metre.
    EXPECT_LT(largest, 1.0e-3) << kind.Name;
  }
}

// The same passes, to the bit, for any slicing of the window and for a site
// searched alone or with others.
bool SamePasses(const SatelliteSearch& a, const SatelliteSearch& b) {
  // The loop below indexes both lists together, so their lengths must agree first. Candidates that
  // were not accepted are compared as well.
  if (a.Candidates.size() != b.Candidates.size()) return false;
  auto same = [](const LookPoint& x, const LookPoint& y) {
    return x.Time == y.Time && x.Azimuth == y.Azimuth && x.Elevation == y.Elevation;
  };
  for (std::size_t k = 0; k < a.Candidates.size(); ++k) {
    const ScheduledPass& x = a.Candidates[k].Pass;
    const ScheduledPass& y = b.Candidates[k].Pass;
    if (!same(x.Rise, y.Rise) || !same(x.Closest, y.Closest) || !same(x.Set, y.Set) ||
        x.Note.View() != y.Note.View())
      return false;
  }
  return a.ModelFailed == b.ModelFailed;
}

TEST_F(CompleteSearchTest, AnySlicingAndAnySetOfSitesGiveTheSamePasses) {
  const std::vector<ObserverSite> sites = Observers();
  const SearchWindow window = WindowOn(WindowStart, 2.0, 0.0, 0.5);
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.Name);
    const Sgp4Model model = ModelOf(kind);
    const std::vector<SatelliteSearch> whole = CompleteSearchAll(model, sites, window);
    // Slices of uneven lengths, the first beginning inside the window.
    for (double length : {0.013, 0.25, 0.7}) {
      // The results and the search state both live across the slices: each call adds its passes to
      // those already found and goes on where the last one stopped.
      std::vector<SatelliteSearch> sliced(sites.size());
      CompleteSearch search;
      // Called once, before the first slice; the slices then follow each other in order of time.
      BeginCompleteSearch(model, sites, window, search);
      // The number of passes each site had before the current slice, so that only the newly added
      // ones are checked against its end.
      std::vector<std::size_t> before(sites.size(), 0);
      for (double end = window.WindowStart + length;; end += length) {
        CompleteSearchSlice(model, sites, window, end, search, sliced);
        // Each call returns only passes rising before its end.
        for (std::size_t s = 0; s < sites.size(); ++s) {
          for (std::size_t k = before[s]; k < sliced[s].Candidates.size(); ++k)
            EXPECT_LT(sliced[s].Candidates[k].Pass.Rise.Time, end);
          before[s] = sliced[s].Candidates.size();
        }
        // The last slice must reach the window's stop and may run past it: with a length of 0.7
        // the ends are 0.7, 1.4 and 2.1 for a window of 2 days.
        if (end >= window.WindowStop) break;
      }
      for (std::size_t s = 0; s < sites.size(); ++s)
        EXPECT_TRUE(SamePasses(sliced[s], whole[s])) << "slices of " << length << ", site " << s;
    }
    for (std::size_t s = 0; s < sites.size(); ++s) {
      // Searching one site alone shows that nothing found for a site depends on its neighbours in
      // the list.
      const std::vector<SatelliteSearch> alone = CompleteSearchAll(model, {sites[s]}, window);
      EXPECT_TRUE(SamePasses(alone[0], whole[s])) << "site " << s << " alone";
    }
  }
}

// The batch run's search of every site at once: the same schedule to the
// bit on 1, 2 and 8 workers, and each site the one a search of that site
// alone gives (as the screens search).
TEST_F(CompleteSearchTest, SameScheduleOnAnyNumberOfWorkers) {
  ScheduleRequest request;
  for (const Place& place : Places()) request.Sites.push_back(SiteOfPlace(place));
  // Three copies of the nine kinds give 27 element sets, enough to share out among eight workers.
  // Each copy is turned by 97 degrees in node and 131 in anomaly, taken modulo 360: the second
  // turn brings TUNDRA's anomaly from 200 to 462, that is 102.
  for (int copy = 0; copy < 3; ++copy)
    for (const Kind& kind : Kinds()) {
      OrbitElements o = kind.Orbit;
      // The number grows with the list, from 31000 to 31026, so no two sets share one.
      o.Number = 31000 + static_cast<int>(request.ElementSets.size());
      o.NodeDeg = std::fmod(o.NodeDeg + 97.0 * copy, 360.0);
      o.MeanAnomalyDeg = std::fmod(o.MeanAnomalyDeg + 131.0 * copy, 360.0);
      request.ElementSets.push_back(SetOf(kind.Name, o));
    }
  request.WindowStart = WindowStart;
  request.WindowStop = WindowStart + 1.5;
  request.MinimumElevation = DegreesToRadians(5.0);
  request.Model = OrbitModel::Sgp4;
  request.Visibility = true;
  // Compares times, angles, notes and visibility exactly and in order, so a result that depends on
  // which worker finishes first shows up as a difference.
  auto same = [](const std::vector<SiteSchedule>& a, const std::vector<SiteSchedule>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t s = 0; s < a.size(); ++s) {
      if (a[s].Entries.size() != b[s].Entries.size()) return false;
      for (std::size_t k = 0; k < a[s].Entries.size(); ++k) {
        const ScheduledPass& x = a[s].Entries[k].Pass;
        const ScheduledPass& y = b[s].Entries[k].Pass;
        if (x.ElementSet != y.ElementSet || x.Rise.Time != y.Rise.Time ||
            x.Closest.Time != y.Closest.Time || x.Set.Time != y.Set.Time ||
            x.Rise.Azimuth != y.Rise.Azimuth || x.Closest.Elevation != y.Closest.Elevation ||
            x.Note.View() != y.Note.View() || x.Visibility.Visible != y.Visibility.Visible ||
            x.Visibility.VisibleStart != y.Visibility.VisibleStart)
          return false;
      }
    }
    return true;
  };
  // The run with one worker is the reference for all the comparisons below.
  request.Jobs = 1;
  const std::vector<SiteSchedule> one = SearchSchedule(request);
  std::size_t passes = 0, up = 0;
  for (const SiteSchedule& site : one)
    for (const ScheduleEntry& entry : site.Entries) {
      // Entries can be messages as well as passes, and only the passes are counted.
      passes += entry.IsMessage ? 0u : 1u;
      up += entry.Pass.Note.View() == "UP " ? 1u : 0u;
    }
  // Two empty schedules would compare as equal, so the reference must hold plenty of passes, some
  // with the note UP.
  EXPECT_GT(passes, 100u);
  EXPECT_GT(up, 0u);
  for (int jobs : {2, 8}) {
    request.Jobs = jobs;
    EXPECT_TRUE(same(SearchSchedule(request), one)) << jobs << " workers";
  }
  // One site at a time, as the screens search.
  WorkerPool pool(2);
  // The sets are prepared once and shared by the searches of all the sites.
  const PreparedSets sets = PrepareSets(request, pool);
  for (std::size_t s = 0; s < request.Sites.size(); ++s) {
    // Each schedule is wrapped in a list of one, so that the same comparison serves here.
    std::vector<SiteSchedule> alone = {SearchSite(request, sets, s, pool)};
    std::vector<SiteSchedule> together = {one[s]};
    EXPECT_TRUE(same(alone, together)) << "site " << s;
  }
}

}  // namespace

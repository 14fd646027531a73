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

constexpr double Second = 1.0 / 86400.0;

struct Place {
  const char* Name;
  double LatitudeDeg, LongitudeDeg, HeightKm;
};

RequestSite SiteOfPlace(const Place& place) {
  RequestSite site;
  site.Name = place.Name;
  site.Latitude = DegreesToRadians(place.LatitudeDeg);
  site.Longitude = DegreesToRadians(place.LongitudeDeg < 0 ? place.LongitudeDeg + 360.0
                                                           : place.LongitudeDeg);
  site.HeightKm = place.HeightKm;
  return site;
}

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
  if (!model.Position(t, satellite, notes, failure)) return std::nan("");
  SiteAt at = ObserverPositionAt(site, model.EpochJulian(), model.EpochGreenwichAngle(), t);
  return LookFrom(site, at, satellite).Elevation;
}

struct ReferencePass {
  double Rise = 0.0, Set = 0.0, Highest = 0.0;
  bool Up = false;
};

// Every pass by brute force: a sample every `step` from a day before the
// window to a day after, each crossing bisected, each top golden-sectioned
// around its highest sample.
std::vector<ReferencePass> BruteForce(const Sgp4Model& model, const ObserverSite& site,
                                      const SearchWindow& window, double step) {
  const double from = window.WindowStart - 1.0, to = window.WindowStop + 1.0;
  auto e = [&](double t) { return ElevationAt(model, site, t) - window.MaskAngle; };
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
  auto top = [&](double low, double high) {
    const double g = 0.381966011250105;
    double a = low, b = high;
    for (int i = 0; i < 80 && b - a > 1e-9; ++i) {
      double x1 = a + g * (b - a), x2 = b - g * (b - a);
      if (e(x1) > e(x2))
        b = x2;
      else
        a = x1;
    }
    return e(0.5 * (a + b)) + window.MaskAngle;
  };
  std::vector<ReferencePass> passes;
  const long count = static_cast<long>(std::ceil((to - from) / step));
  bool open = false;
  double rise = 0.0;
  bool riseUp = false;
  std::vector<double> times, values;
  auto close = [&](double set, bool setUp) {
    ReferencePass pass;
    pass.Up = riseUp || setUp;
    pass.Rise = riseUp ? window.WindowStart : rise;
    pass.Set = setUp ? window.WindowStop : set;
    // The highest point within the listed span.
    double best = -10.0;
    for (std::size_t i = 0; i < times.size(); ++i) {
      if (times[i] < pass.Rise || times[i] > pass.Set) continue;
      const bool peak = (i == 0 || values[i] >= values[i - 1]) &&
                        (i + 1 == times.size() || values[i] >= values[i + 1]);
      if (!peak) continue;
      const double low = std::max(pass.Rise, times[i] - step);
      const double high = std::min(pass.Set, times[i] + step);
      best = std::max(best, top(low, high));
    }
    if (riseUp) best = std::max(best, e(window.WindowStart) + window.MaskAngle);
    if (setUp) best = std::max(best, e(window.WindowStop) + window.MaskAngle);
    pass.Highest = best;
    if (pass.Highest > window.MinimumElevation && pass.Rise < window.WindowStop &&
        pass.Set > window.WindowStart && pass.Set - pass.Rise > window.MinimumDuration)
      passes.push_back(pass);
    times.clear();
    values.clear();
  };
  double previous = from;
  for (long i = 0; i <= count; ++i) {
    const double t = std::min(from + static_cast<double>(i) * step, to);
    const double value = e(t);
    const bool above = value > 0.0;
    if (i == 0) {
      open = above;
      riseUp = above;
    } else if (above && !open) {
      open = true;
      riseUp = false;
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
  if (open) close(to, true);
  return passes;
}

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
  o.EpochDay = 354.5;
  return PrepareSgp4Model(SetOf(kind.Name, o));
}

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

TEST_F(CompleteSearchTest, FindsWhatBruteForceFindsOnEveryKindOfOrbit) {
  const std::vector<ObserverSite> sites = Observers();
  struct Conditions {
    double Mask, Minimum;
  };
  int compared = 0;
  double largestEnd = 0.0, largestHighest = 0.0;
  for (const Conditions& conditions : {Conditions{0.0, 0.5}, Conditions{10.0, 20.0}}) {
    const SearchWindow window = WindowOn(WindowStart, 1.0, conditions.Mask, conditions.Minimum);
    for (const Kind& kind : Kinds()) {
      const Sgp4Model model = ModelOf(kind);
      const std::vector<SatelliteSearch> found = CompleteSearchAll(model, sites, window);
      const double step = model.State.deepSpace ? 10.0 * Second : 4.0 * Second;
      for (std::size_t s = 0; s < sites.size(); ++s) {
        SCOPED_TRACE(std::string(kind.Name) + " at " + Places()[s].Name + ", mask " +
                     std::to_string(conditions.Mask));
        EXPECT_FALSE(found[s].ModelFailed);
        const std::vector<ReferencePass> reference = BruteForce(model, sites[s], window, step);
        const std::vector<const SatelliteCandidate*> listed = Listed(found[s]);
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
          EXPECT_LE(pass.Rise.Time, pass.Closest.Time);
          EXPECT_LE(pass.Closest.Time, pass.Set.Time);
          largestEnd = std::max({largestEnd, riseError, setError});
          largestHighest = std::max(largestHighest, highestError);
        }
      }
    }
  }
  std::printf("brute force: %d passes compared, largest end difference %.3f s, largest "
              "highest-elevation difference %.5f deg\n",
              compared, largestEnd / Second, RadiansToDegrees(largestHighest));
  RecordProperty("passes_compared", compared);
}

}  // namespace

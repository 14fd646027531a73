// The pass search over SGP4/SDP4: the model's failures end a satellite's
// search with a warning and nothing made up, geostationary and slow orbits
// end as under SGP, the same schedule on any number of threads and for a
// set alone, and the site turned in the frame the model's positions are in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "elements/ElementNumbers.h"
#include "elements/TwoLineColumns.h"
#include "model/Numeric.h"
#include "model/Sgp.h"
#include "model/WindowText.h"
#include "scheduler/ScreenReport.h"
#include "search/Propagator.h"
#include "search/Schedule.h"
#include "search/SiteSearch.h"
#include "tests/scheduler/OrbitFixtures.h"
#include "tests/search/RequestFixtures.h"

namespace {

void Choose(ScheduleRequest& request, std::string_view start, std::string_view stop,
            double elevationDegrees) {
  request.StartText = start;
  request.StopText = stop;
  request.WindowStartJulian = WindowTextToJulian(start);
  request.WindowStopJulian = WindowTextToJulian(stop);
  request.MinimumElevationRadians = DegreesToRadians(elevationDegrees);
  request.Model = OrbitModel::Sgp4;
}

// From the verification set of Vallado, Crawford, Hujsak and Kelso,
// "Revisiting Spacetrack Report #3" (AIAA 2006-6753): 28872 decays about
// 50 to 55 minutes after its epoch (2005 Nov 29 00:28:58 UTC), 33335 keeps
// station near the equator.
constexpr std::string_view Decaying1 =
    "1 28872U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534";
constexpr std::string_view Decaying2 =
    "2 28872  96.4736 157.9986 0303955 244.0492 110.6523 16.46015938 10708";
constexpr std::string_view NearGeo1 =
    "1 33335U 05008A   06176.46683397 -.00000205  00000-0  10000-3 0  2190";
constexpr std::string_view NearGeo2 =
    "2 33335   0.0019 286.9433 0000004  13.7918  55.6504  1.00270176  4891";
// The sample's ISS set moved to an epoch beside them.
constexpr std::string_view Iss2005Line1 =
    "1 25544U 98067A   05333.00000000  .00016717  00000-0  30270-3 0  9995";

struct Seen {
  std::vector<std::vector<double>> Rises;  // per element set
  std::vector<SearchWarning> Warnings;
};

Seen SeenIn(const SiteSchedule& schedule, std::size_t sets) {
  Seen seen;
  seen.Rises.resize(sets);
  for (const ScheduleEntry& entry : schedule.Entries)
    if (!entry.IsMessage) seen.Rises[entry.Pass.ElementSet].push_back(entry.Pass.Rise.Time);
  seen.Warnings = schedule.Warnings;
  return seen;
}

class Sgp4SearchTest : public ::testing::Test {};

TEST_F(Sgp4SearchTest, ModelFailureEndsTheSearchWithAWarningInParallelAsAlone) {
  ScheduleRequest request;
  request.Sites = {SiteOf(Greenwich), SiteOf(SidingSpring)};
  Choose(request, "29/0029 Nov 2005", "01/0029 Dec 2005", 0.5);
  request.ElementSets = {SetOf("DECAYING", Decaying1, Decaying2),
                         SetOf("NEAR GEO", NearGeo1, NearGeo2),
                         SetOf("ISS", Iss2005Line1, IssLine2)};

  std::vector<Seen> firstRun;
  for (int jobs : {1, 8}) {
    request.Jobs = jobs;
    const std::vector<SiteSchedule> schedules = SearchSchedule(request);
    for (std::size_t site = 0; site < schedules.size(); ++site) {
      SCOPED_TRACE(std::to_string(jobs) + " threads, site " + std::to_string(site));
      const SiteSchedule& schedule = schedules[site];
      ASSERT_EQ(schedule.Warnings.size(), 1u);
      const SearchWarning& warning = schedule.Warnings[0];
      EXPECT_EQ(warning.ElementSet, 0u);
      EXPECT_EQ(warning.Reason, "decayed orbit");
      EXPECT_TRUE(std::isfinite(warning.Time));
      for (const ScheduleEntry& entry : schedule.Entries) {
        if (entry.IsMessage) continue;
        const ScheduledPass& pass = entry.Pass;
        for (const LookPoint* p : {&pass.Rise, &pass.Closest, &pass.Set}) {
          EXPECT_TRUE(std::isfinite(p->Time) && std::isfinite(p->Azimuth) &&
                      std::isfinite(p->Elevation));
        }
        // Nothing of the decayed set is listed from after the failure.
        if (pass.ElementSet == 0) {
          EXPECT_LT(pass.Set.Time, warning.Time);
        }
      }
      Seen seen = SeenIn(schedule, request.ElementSets.size());
      EXPECT_FALSE(seen.Rises[2].empty()) << "the ordinary set keeps its passes";
      if (jobs == 1) {
        firstRun.push_back(seen);
      } else {
        EXPECT_EQ(seen.Rises, firstRun[site].Rises);
        EXPECT_EQ(seen.Warnings[0].Time, firstRun[site].Warnings[0].Time);
      }

      // Each set searched alone gives what it gave in company.
      for (std::size_t k = 0; k < request.ElementSets.size(); ++k) {
        ScheduleRequest alone = request;
        alone.Sites = {request.Sites[site]};
        alone.ElementSets = {request.ElementSets[k]};
        const SiteSchedule one = SearchSchedule(alone)[0];
        EXPECT_EQ(SeenIn(one, 1).Rises[0], seen.Rises[k]) << k;
        EXPECT_EQ(one.Warnings.size(), k == 0 ? 1u : 0u) << k;
        if (k == 0 && !one.Warnings.empty()) {
          EXPECT_EQ(one.Warnings[0].Time, warning.Time);
        }
      }
    }
  }
  // The failure lies where the search looked: from 0.55 of a period
  // before the window's start.
  for (const Seen& seen : firstRun) {
    EXPECT_GT(seen.Warnings[0].Time, request.WindowStartJulian - 0.55 / 16.46);
    EXPECT_LT(seen.Warnings[0].Time, request.WindowStopJulian);
  }
}

TEST_F(Sgp4SearchTest, OrbitsTheSearchCannotFollowEndAsUnderSgp) {
  struct Case {
    const char* Name;
    OrbitElements Orbit;
    bool MayPass;
  };
  auto orbit = DraglessOrbit;
  const std::vector<Case> cases = {
      {"NEVER UP", orbit(15.5, 0.0001, 0.0), false},
      {"GEO", orbit(1.00273, 0.0002, 0.05), true},
      {"DRIFTING", orbit(0.9, 0.0002, 0.05), true},
      {"FASTER THAN KE", orbit(17.5, 0.0001, 51.6), false},
      {"MOLNIYA", orbit(2.006, 0.72, 63.4), true},
      {"CRAWLING", orbit(0.0001, 0.0001, 51.6), false},
      {"SLOW", orbit(0.049, 0.0001, 10.0), false},
      {"ISS", orbit(15.5, 0.0004, 51.6), true},
  };
  ScheduleRequest together;
  together.Sites = {SiteOf(Greenwich)};
  Choose(together, "21/0000 Dec 2026", "28/0000 Dec 2026", 0.5);
  for (std::size_t k = 0; k < cases.size(); ++k) {
    OrbitElements o = cases[k].Orbit;
    o.Number = 30001 + static_cast<int>(k);
    together.ElementSets.push_back(SetOf(cases[k].Name, o));
  }
  for (int jobs : {1, 8}) {
    together.Jobs = jobs;
    const SiteSchedule schedule = SearchSchedule(together)[0];
    const Seen seen = SeenIn(schedule, cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
      SCOPED_TRACE(cases[k].Name);
      if (!cases[k].MayPass) {
        EXPECT_TRUE(seen.Rises[k].empty());
      }
      ScheduleRequest alone = together;
      alone.ElementSets = {together.ElementSets[k]};
      EXPECT_EQ(SeenIn(SearchSchedule(alone)[0], 1).Rises[0], seen.Rises[k]);
    }
    EXPECT_FALSE(seen.Rises.back().empty());
    EXPECT_TRUE(schedule.Warnings.empty());
  }
}

TEST_F(Sgp4SearchTest, SetsTheModelCannotTakeAreWarnedNotSearched) {
  ScheduleRequest request;
  request.Sites = {SiteOf(Greenwich)};
  Choose(request, "21/0000 Dec 2026", "22/0000 Dec 2026", 10.0);
  RequestElementSet unreadable = SetOf("BROKEN", IssLine1, IssLine2);
  unreadable.Line2 =
      "2 25544  51.6390 150.2113 0004015  60.1520 300.0117 15.5037757958523";  // one column short
  unreadable.Numbers = MeanElements{};
  unreadable.Numbers.EpochJulian = std::nan("");
  RequestElementSet hyperbolic = SetOf("OPEN", IssLine1, IssLine2);
  hyperbolic.Numbers.Eccentricity = 1.2;  // an OMM object may carry any number
  request.ElementSets = {unreadable, hyperbolic, SetOf("ISS", IssLine1, IssLine2)};
  const SiteSchedule schedule = SearchSchedule(request)[0];
  ASSERT_EQ(schedule.Warnings.size(), 2u);
  EXPECT_EQ(schedule.Warnings[0].ElementSet, 0u);
  EXPECT_EQ(schedule.Warnings[0].Reason, "element lines not in the two-line columns");
  EXPECT_EQ(schedule.Warnings[1].ElementSet, 1u);
  EXPECT_EQ(schedule.Warnings[1].Reason, "mean eccentricity out of range");
  const Seen seen = SeenIn(schedule, 3);
  EXPECT_TRUE(seen.Rises[0].empty());
  EXPECT_TRUE(seen.Rises[1].empty());
  EXPECT_FALSE(seen.Rises[2].empty());
}

// Greenwich mean sidereal time (IAU 1982: Aoki et al., Astron. Astrophys.
// 105, 359, 1982) of a UT1 Julian date, in radians, computed afresh.
double Gmst1982(double julianDate) {
  const double t = (julianDate - 2451545.0) / 36525.0;
  double seconds = 67310.54841 + (876600.0 * 3600.0 + 8640184.812866) * t + 0.093104 * t * t -
                   6.2e-6 * t * t * t;
  double angle = std::fmod(seconds * (2.0 * Pi / 86400.0), 2.0 * Pi);
  return angle < 0.0 ? angle + 2.0 * Pi : angle;
}

// The search steps with the period of the numbers the model is prepared
// from, not with another reading of the lines: of two-line columns they are
// the same bits, of an OMM object its own mean motion.
TEST_F(Sgp4SearchTest, PeriodComesFromTheModelsOwnNumbers) {
  RequestElementSet set = SetOf("ISS", IssLine1, IssLine2);
  EXPECT_EQ(PrepareSgp4Model(set).RevolutionDays(),
            ReadElementLines(IssLine1, IssLine2).RevolutionDays);
  set.Numbers.MeanMotion = 15.5037757912345;  // more digits than line 2 holds
  const Sgp4Model model = PrepareSgp4Model(set);
  EXPECT_EQ(model.RevolutionDays(), 1.0 / 15.5037757912345);
  EXPECT_TRUE(model.Searchable());
  // A set that does not read is searched all the same, so that it is named.
  set.Numbers.EpochJulian = std::nan("");
  EXPECT_TRUE(PrepareSgp4Model(set).Searchable());
}

TEST_F(Sgp4SearchTest, TheSiteTurnsWithTheSiderealAngleOfTheModelsFrame) {
  // TEME's x axis is the mean equinox along the true equator; the site must
  // stand at the sidereal angle of each instant, not of the SGP epoch's.
  for (auto lines : {std::pair{IssLine1, IssLine2}, std::pair{NearGeo1, NearGeo2}}) {
    const Sgp4Model model = PrepareSgp4Model(SetOf("SET", lines.first, lines.second));
    const ObserverSite site =
        PrepareObserverSite(0.0, 0.0, 0.0, 1.0);  // on the equator at Greenwich
    for (double days : {0.0, 0.37, 3.5, 7.0}) {
      const double t = model.EpochJulian() + days;
      const SiteAt at =
          ObserverPositionAt(site, model.EpochJulian(), model.EpochGreenwichAngle(), t);
      const double angle = std::atan2(at.SiderealSine, at.SiderealCosine);
      double difference = std::remainder(angle - Gmst1982(t), 2.0 * Pi);
      // 1e-7 rad: a hundredth of a second of the Earth's turn.
      EXPECT_LT(std::fabs(difference), 1e-7) << days << " days";
    }
    // The positions are the model's own at the minutes since the epoch (to a
    // metre: a Julian date near 2.46e6 holds time to some 40 microseconds).
    Sgp4State state;
    ASSERT_EQ(PrepareSgp4(SetOf("SET", lines.first, lines.second).Numbers, state), Sgp4Error::None);
    double r[3], v[3];
    Sgp4Integrator integrator;
    ASSERT_EQ(PropagateSgp4(state, integrator, 1000.0, r, v), Sgp4Error::None);
    Vector4 p;
    int notes = 0;
    std::string failure;
    ASSERT_TRUE(model.Position(model.EpochJulian() + 1000.0 / 1440.0, p, notes, failure));
    EXPECT_NEAR(p.x, r[0], 1e-3);
    EXPECT_NEAR(p.y, r[1], 1e-3);
    EXPECT_NEAR(p.z, r[2], 1e-3);
  }
}

}  // namespace

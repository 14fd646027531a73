// The pass search over real-looking element sets: the rise-time ordered
// list, the window and condition rules, the visibility note, and invariants
// across orbit kinds checked against the elevation itself.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "model/Numeric.h"
#include "model/Observer.h"
#include "model/Sgp.h"
#include "scheduler/Catalogue.h"
#include "scheduler/PassSearch.h"
#include "scheduler/ScheduleState.h"
#include "scheduler/ScreenReport.h"
#include "scheduler/WindowScreens.h"
#include "search/SatelliteSearch.h"
#include "search/SiteSearch.h"
#include "search/WorkerPool.h"
#include "tests/TestSupport.h"
#include "tests/scheduler/OrbitFixtures.h"

namespace {

constexpr double OneSecond = 1.0 / 86400.0;  // days
constexpr double RootTolerance = 1.0e-5;     // days, as the search asks of ZBrent

class PassSearchTest : public MemoryScreenTest {
 protected:
  void SetUp() override {
    MemoryScreenTest::SetUp();
    SetSiteFromLine(Greenwich);
    Window.WindowStart = WindowTextToJulian("21/0000 Dec 2026");
    Window.WindowStop = WindowTextToJulian("23/0000 Dec 2026");
    Conditions.MinimumElevation = DegreesToRadians(10.0);
    Conditions.MaskAngle = 0.0;
    Conditions.MinimumDuration = 0.0;
  }
};

// An independent look at the elevation of satellite i: a scan every 20 s
// from a period before the window to its stop, each crossing of the mask
// angle refined by bisection, each maximum by a golden-section search.
struct ScannedPass {
  double Rise, Closest, Elevation, Set;
};

double Bisect(double below, double above) {
  for (int k = 0; k < 60; ++k) {
    double mid = 0.5 * (below + above);
    (ElevationAt(mid) > Conditions.MaskAngle ? above : below) = mid;
  }
  return 0.5 * (below + above);
}

double GoldenMaximum(double a, double b) {
  const double g = 0.6180339887498949;
  for (int k = 0; k < 80; ++k) {
    double c = b - g * (b - a), d = a + g * (b - a);
    if (ElevationAt(c) > ElevationAt(d))
      b = d;
    else
      a = c;
  }
  return 0.5 * (a + b);
}

std::vector<ScannedPass> ScanPasses(int i) {
  PrepareElements(i);
  const double step = 20.0 * OneSecond;
  std::vector<ScannedPass> passes;
  double t = Window.WindowStart - LoadedElements.RevolutionDays;
  bool up = ElevationAt(t) > Conditions.MaskAngle;
  double rise = 0.0, best = -10.0, bestTime = 0.0;
  for (; t < Window.WindowStop + LoadedElements.RevolutionDays; t += step) {
    double next = t + step, elevation = ElevationAt(next);
    bool nowUp = elevation > Conditions.MaskAngle;
    if (nowUp && !up) {
      rise = Bisect(t, next);
      best = -10.0;
    }
    if (nowUp && elevation > best) {
      best = elevation;
      bestTime = next;
    }
    if (!nowUp && up && rise != 0.0) {
      double closest = GoldenMaximum(bestTime - step, bestTime + step);
      double set = Bisect(next, t);
      if (ElevationAt(closest) > Conditions.MinimumElevation && rise < Window.WindowStop &&
          set > Window.WindowStart)
        passes.push_back({rise, closest, ElevationAt(closest), set});
    }
    up = nowUp;
  }
  return passes;
}

// Elevation minus the mask angle changes sign within the root tolerance.
bool CrossesMaskNear(double t) {
  double before = ElevationAt(t - RootTolerance) - Conditions.MaskAngle;
  double after = ElevationAt(t + RootTolerance) - Conditions.MaskAngle;
  return before * after <= 0.0;
}

std::vector<RecordedPass> PassesOf(const std::vector<RecordedPass>& all, int i) {
  std::vector<RecordedPass> of;
  for (const RecordedPass& p : all)
    if (p.Index == i) of.push_back(p);
  return of;
}

TEST_F(PassSearchTest, NoMarkedSatelliteGivesNoPass) {
  PutEntry(1, "ISS", IssLine1, IssLine2, false);
  EXPECT_TRUE(ScheduledPasses().empty());
  Conditions.MinimumElevation = DegreesToRadians(89.99);  // nothing reaches this here
  Catalogue.EntrySelected[1] = true;
  EXPECT_TRUE(ScheduledPasses().empty());
}

TEST_F(PassSearchTest, SpinnerTurnsInOneCellAndCarriesOnAcrossSearches) {
  PutEntry(1, "ISS", IssLine1, IssLine2);
  GoToXY(1, 10);
  const char faces[] = {'-', '\\', '|', '/'};
  for (int run = 0; run < 2; ++run) {
    const auto before = static_cast<std::uint64_t>(Progress.SpinnerPhase);
    const CurrentSiteSchedule found = SearchCurrentSite();
    ASSERT_GT(found.Totals.Iterations, 0u);
    // The face one step per iteration leaves, in the cell under the cursor.
    EXPECT_EQ(CellAt(1, 10).Char, faces[(before + found.Totals.Iterations - 1) % 4]);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 10);
    EXPECT_EQ(static_cast<std::uint64_t>(Progress.SpinnerPhase),
              (before + found.Totals.Iterations) % 4);
  }
}

TEST_F(PassSearchTest, EqualRiseTimesPutTheHigherCatalogueIndexFirst) {
  PutEntry(1, "FIRST", IssLine1, IssLine2);
  PutEntry(2, "SECOND", IssLine1, IssLine2);
  std::vector<RecordedPass> passes = ScheduledPasses();
  ASSERT_GE(passes.size(), 4u);
  // The first scan chains 1 then 2 at one rise time: 2 is written first.
  // Each refill then goes in front of the other's equal pass.
  const int expected[] = {2, 1, 1, 2};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(passes[k].Index, expected[k]) << k;
  EXPECT_EQ(passes[0].Rise, passes[1].Rise);
  EXPECT_EQ(passes[2].Rise, passes[3].Rise);
}

OrbitElements Molniya() {
  OrbitElements molniya;
  molniya.InclinationDeg = 63.4;
  molniya.Eccentricity = 0.72;
  molniya.PerigeeDeg = 270.0;  // apogee over the north
  molniya.RevsPerDay = 2.006;
  molniya.HalfMeanMotionRate = 0.0;
  return molniya;
}

TEST_F(PassSearchTest, PassesMatchAnIndependentScanAcrossOrbitKinds) {
  // Low, sun-synchronous, high, and eccentric seen from the south, where
  // its passes are short ones near perigee.
  PutEntry(1, "ISS", IssLine1, IssLine2);
  PutEntry(2, "NOAA 15", Noaa15Line1, Noaa15Line2);
  PutEntry(3, "LAGEOS 1", Lageos1Line1, Lageos1Line2);
  PutEntry(4, "MOLNIYA", Molniya());
  Window.WindowStop = Window.WindowStart + 3.0;
  for (std::string_view site : {Greenwich, SidingSpring}) {
    SetSiteFromLine(site);
    std::vector<RecordedPass> passes = ScheduledPasses();
    for (std::size_t k = 1; k < passes.size(); ++k)
      EXPECT_LE(passes[k - 1].Rise, passes[k].Rise) << site << " line " << k;
    // From the north the eccentric orbit stays up longer than the search
    // looks either side of its maximum: see the visibility note test.
    int kinds = site == Greenwich ? 3 : 4;
    for (int i = 1; i <= kinds; ++i) {
      std::vector<RecordedPass> found = PassesOf(passes, i);
      std::vector<ScannedPass> scanned = ScanPasses(i);
      ASSERT_EQ(found.size(), scanned.size()) << site << " satellite " << i;
      ASSERT_FALSE(found.empty()) << site << " satellite " << i;
      PrepareElements(i);
      for (std::size_t k = 0; k < found.size(); ++k) {
        const RecordedPass& p = found[k];
        SCOPED_TRACE(std::string(site) + " satellite " + std::to_string(i) + " pass " +
                     std::to_string(k));
        EXPECT_LT(p.Rise, p.Closest);
        EXPECT_LT(p.Closest, p.Set);
        EXPECT_EQ(p.Note, "   ");
        EXPECT_TRUE(CrossesMaskNear(p.Rise));
        EXPECT_TRUE(CrossesMaskNear(p.Set));
        EXPECT_EQ(p.Elevation, ElevationAt(p.Closest));
        EXPECT_NEAR(p.Rise, scanned[k].Rise, OneSecond);
        EXPECT_NEAR(p.Set, scanned[k].Set, OneSecond);
        // The maximum is flat: seconds in time are far below a second of arc.
        EXPECT_NEAR(p.Closest, scanned[k].Closest, 10.0 * OneSecond);
        EXPECT_NEAR(p.Elevation, scanned[k].Elevation, 1e-6);
        EXPECT_GE(p.Azimuth, 0.0);
        EXPECT_LT(p.Azimuth, 2.0 * Pi);
      }
    }
  }
}

TEST_F(PassSearchTest, SatelliteUpAtBothEndsOfTheRiseIntervalShowsNrs) {
  PutEntry(1, "MOLNIYA", Molniya());
  std::vector<RecordedPass> passes = ScheduledPasses();
  ASSERT_FALSE(passes.empty());
  PrepareElements(1);
  const double reach = 0.55 * LoadedElements.RevolutionDays;
  for (const RecordedPass& p : passes) {
    EXPECT_EQ(p.Note, "NRS");
    EXPECT_GT(ElevationAt(p.Closest - reach), Conditions.MaskAngle);
    EXPECT_GT(p.Elevation, Conditions.MaskAngle);
  }
}

TEST_F(PassSearchTest, PassInProgressAtTheWindowStartIsListedWithItsTrueRise) {
  PutEntry(1, "ISS", IssLine1, IssLine2);
  std::vector<RecordedPass> baseline = ScheduledPasses();
  ASSERT_GE(baseline.size(), 3u);
  const RecordedPass& p = baseline[1];
  Window.WindowStart = 0.5 * (p.Rise + p.Closest);
  std::vector<RecordedPass> passes = ScheduledPasses();
  ASSERT_FALSE(passes.empty());
  EXPECT_LT(passes[0].Rise, Window.WindowStart);
  EXPECT_NEAR(passes[0].Rise, p.Rise, OneSecond);
  EXPECT_NEAR(passes[0].Set, p.Set, OneSecond);
}

TEST_F(PassSearchTest, PassRisingExactlyAtTheWindowStopIsNotListed) {
  PutEntry(1, "ISS", IssLine1, IssLine2);
  std::vector<RecordedPass> baseline = ScheduledPasses();
  ASSERT_GE(baseline.size(), 4u);
  const RecordedPass q = baseline[2];
  // The search before the stop does not depend on it, so the same rise
  // time comes out again.
  Window.WindowStop = q.Rise;
  std::vector<RecordedPass> before = ScheduledPasses();
  ASSERT_EQ(before.size(), 2u);
  EXPECT_LT(before[1].Rise, q.Rise);
  Window.WindowStop = std::nextafter(q.Rise, 1e9);
  std::vector<RecordedPass> with = ScheduledPasses();
  ASSERT_EQ(with.size(), 3u);
  EXPECT_EQ(with[2].Rise, q.Rise);
  EXPECT_GT(with[2].Set, Window.WindowStop);  // it sets after the stop and is listed
}

TEST_F(PassSearchTest, MaximumEqualToTheMinimumElevationDoesNotCount) {
  PutEntry(1, "ISS", IssLine1, IssLine2);
  std::vector<RecordedPass> baseline = ScheduledPasses();
  ASSERT_FALSE(baseline.empty());
  RecordedPass highest = baseline[0];
  for (const RecordedPass& p : baseline)
    if (p.Elevation > highest.Elevation) highest = p;
  Conditions.MinimumElevation = highest.Elevation;
  EXPECT_TRUE(ScheduledPasses().empty());
  Conditions.MinimumElevation = std::nextafter(highest.Elevation, -1.0);
  std::vector<RecordedPass> passes = ScheduledPasses();
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(passes[0].Elevation, highest.Elevation);
}

TEST_F(PassSearchTest, ShortPassesAreSkippedBeforeAndAfterListedOnes) {
  PutEntry(1, "ISS", IssLine1, IssLine2);
  Conditions.MinimumElevation = 0.0;
  std::vector<RecordedPass> all = ScheduledPasses();
  ASSERT_GE(all.size(), 6u);
  auto duration = [](const RecordedPass& p) { return p.Set - p.Rise; };
  // Every pass longer than the minimum is listed, wherever the shorter ones
  // fall: a short pass after a listed one must not end the satellite.
  auto expected = [&](double minimum) {
    std::vector<double> rises;
    for (const RecordedPass& p : all)
      if (duration(p) > minimum) rises.push_back(p.Rise);
    return rises;
  };
  auto listed = [&] {
    std::vector<double> rises;
    for (const RecordedPass& p : ScheduledPasses()) rises.push_back(p.Rise);
    return rises;
  };
  // A duration exactly equal to the minimum does not count.
  Conditions.MinimumDuration = duration(all[0]);
  EXPECT_EQ(listed(), expected(Conditions.MinimumDuration));
  EXPECT_TRUE(listed().empty() || listed()[0] != all[0].Rise);
  // Minimums that leave short passes between long ones.
  bool gapAfterAListedPass = false;
  for (const RecordedPass& p : all) {
    double minimum = duration(p) - 1e-9;
    std::vector<double> want = expected(minimum);
    Conditions.MinimumDuration = minimum;
    EXPECT_EQ(listed(), want) << "minimum " << minimum * 1440 << " minutes";
    for (std::size_t k = 1; k + 1 < all.size(); ++k)
      gapAfterAListedPass |= duration(all[k - 1]) > minimum && !(duration(all[k]) > minimum) &&
                             duration(all[k + 1]) > minimum;
  }
  EXPECT_TRUE(gapAfterAListedPass) << "the fixture must hold a short pass between long ones";
}

TEST_F(PassSearchTest, MaximumBetweenMinimumElevationAndMaskAngleGivesNoLine) {
  PutEntry(1, "ISS", IssLine1, IssLine2);
  std::vector<RecordedPass> baseline = ScheduledPasses();
  const double mask = DegreesToRadians(30.0);
  // Those in between are rejected candidates, skipped wherever they fall.
  std::vector<double> higher;
  const RecordedPass* between = nullptr;
  for (const RecordedPass& p : baseline) {
    if (p.Elevation > mask)
      higher.push_back(p.Closest);
    else if (!higher.empty() && between == nullptr)
      between = &p;
  }
  ASSERT_NE(between, nullptr);
  ASSERT_GT(higher.size(), 1u);
  ASSERT_GT(higher.back(), between->Closest) << "a higher pass must follow the one in between";
  ASSERT_FALSE(higher.empty());
  Conditions.MaskAngle = mask;
  std::vector<RecordedPass> passes = ScheduledPasses();
  ASSERT_EQ(passes.size(), higher.size());
  for (std::size_t n = 0; n < passes.size(); ++n) EXPECT_EQ(passes[n].Closest, higher[n]);
  // Such a maximum is a candidate whose rise and set both converge on it:
  // both ends of the rise interval are below the mask, and the duration is
  // nil, so it is never listed whatever the note says.
  const ScheduleRequest request = CurrentSiteRequest();
  WorkerPool pool(1);
  const PreparedSets sets = PrepareSets(request, pool);
  const ObserverSite site = PrepareRequestSite(request.Sites[0]);
  SatelliteSearch out;
  std::vector<std::string> messages;
  ModelObjective<SgpModel> f{sets.Sgp[0], site, out, &messages};
  RecordingSteps steps{out, &messages};
  const double P = sets.Sgp[0].RevolutionDays();
  double searchStart = between->Closest - 0.5 * P;
  double searchEnd = between->Closest + 0.5 * P;
  Candidate c;
  ASSERT_TRUE(SearchCandidate(f, steps, P, WindowOf(request), searchStart, searchEnd, c));
  EXPECT_NEAR(c.ClosestTime, between->Closest, 10.0 * OneSecond);
  EXPECT_TRUE(c.RootNotBracketed);  // the note "NRS"
  EXPECT_NEAR(c.RiseTime, c.ClosestTime, RootTolerance);
  EXPECT_NEAR(c.SetTime, c.ClosestTime, RootTolerance);
}

TEST_F(PassSearchTest, ElementSetWithoutAUsablePeriodIsSkipped) {
  // Mean motion 0 or below, and one far above any orbit outside the Earth:
  // none may stall the search.
  std::string still(IssLine2), racing(IssLine2), backwards(IssLine2);
  still.replace(52, 11, " 0.00000000");
  racing.replace(52, 11, "99999999999");
  backwards.replace(52, 11, "-0.50000000");
  PutEntry(1, "STILL", IssLine1, still);
  PutEntry(2, "ISS", IssLine1, IssLine2);
  PutEntry(3, "RACING", IssLine1, racing);
  PutEntry(4, "BACKWARDS", IssLine1, backwards);
  std::vector<RecordedPass> passes = ScheduledPasses();
  ASSERT_FALSE(passes.empty());
  for (const RecordedPass& p : passes) EXPECT_EQ(p.Index, 2);
}

// The schedule that the whole-run test expects (tests/fixtures/schedulerun),
// line by line against the independent scan and the list rules: the same
// passes in the same order, each time within a second, each angle within a
// degree of the scan's.
TEST_F(PassSearchTest, CheckedRunScheduleAgreesWithTheIndependentScan) {
  const std::string dir = std::string(ZEN_FIXTURES_DIR) + "/schedulerun/";
  const std::string report = ReadWholeFile(dir + "expected/SCHEDULE.OUT");
  const std::string sites = ReadWholeFile(dir + "SITES.OBS");
  PutEntry(1, "ISS (ZARYA)", IssLine1, IssLine2);
  PutEntry(2, "NOAA 15    ", Noaa15Line1, Noaa15Line2);
  PutEntry(3, "LAGEOS 1   ", Lageos1Line1, Lageos1Line2);
  Conditions.MaskAngle = DegreesToRadians(5.0);
  Conditions.MinimumDuration = 2.0 / 1440.0;
  auto secondOfDay = [](std::string_view hhmmss) {
    return std::stoi(std::string(hhmmss.substr(0, 2))) * 3600 +
           std::stoi(std::string(hhmmss.substr(2, 2))) * 60 +
           std::stoi(std::string(hhmmss.substr(4, 2)));
  };
  auto direction = [](double t, double& azimuth, double& elevation) {
    DirectionAt(t, azimuth, elevation);
    azimuth = RadiansToDegrees(azimuth);
    elevation = RadiansToDegrees(elevation);
  };
  auto expectAngle = [](std::string_view text, double degrees, bool azimuth) {
    double shown = std::stod(std::string(text));
    double off = std::fabs(shown - degrees);
    if (azimuth) off = std::fmin(off, 360.0 - off);
    EXPECT_LE(off, 1.0) << text << " for " << degrees;
  };
  std::size_t siteFrom = 0, pageFrom = 0;
  std::string date;
  int pages = 0;
  for (std::size_t pageEnd; (pageEnd = report.find('\f', pageFrom)) != std::string::npos;
       pageFrom = pageEnd + 1, ++pages) {
    std::string siteLine = sites.substr(siteFrom, sites.find("\r\n", siteFrom) - siteFrom);
    siteFrom = sites.find("\r\n", siteFrom) + 2;
    SetSiteFromLine(siteLine);
    SCOPED_TRACE(siteLine);
    // The rule-following list from the scan, merged by rise time.
    std::vector<std::pair<ScannedPass, int>> want;
    for (int i = 1; i <= 3; ++i) {
      std::vector<ScannedPass> all = ScanPasses(i);
      // Every pass long enough is listed, wherever the short ones fall.
      for (const ScannedPass& p : all)
        if (p.Set - p.Rise > Conditions.MinimumDuration) want.push_back({p, i});
    }
    std::stable_sort(want.begin(), want.end(),
                     [](const auto& a, const auto& b) { return a.first.Rise < b.first.Rise; });
    std::vector<std::string> lines;
    const std::string page = report.substr(pageFrom, pageEnd - pageFrom);
    for (std::size_t from = 0, at; (at = page.find("\r\n", from)) != std::string::npos;
         from = at + 2)
      if (page.compare(from, 2, "  ") == 0) lines.push_back(page.substr(from, at - from));
    ASSERT_EQ(lines.size(), want.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const std::string& line = lines[k];
      const auto& [pass, i] = want[k];
      SCOPED_TRACE(line);
      ASSERT_EQ(line.size(), 76u);
      EXPECT_EQ(line.substr(2, 11), Catalogue.EntryName[i].Str());
      if (line.substr(15, 11) != std::string(11, ' ')) date = line.substr(15, 11);
      const double midnight = WindowTextToJulian(date.substr(0, 2) + "/0000 " + date.substr(3));
      const double times[] = {pass.Rise, pass.Closest, pass.Set};
      const std::size_t columns[] = {28, 43, 58};
      PrepareElements(i);
      for (int n = 0; n < 3; ++n) {
        double shown = midnight + secondOfDay(line.substr(columns[n], 6)) / 86400.0;
        // A pass can run past midnight: its closest and set times follow.
        if (shown < pass.Rise - 0.5) shown += 1.0;
        EXPECT_NEAR(shown, times[n], 1.0 * OneSecond + 0.5 * OneSecond) << n;
        double azimuth, elevation;
        direction(times[n], azimuth, elevation);
        expectAngle(line.substr(columns[n] + 7, 3), azimuth, true);
        expectAngle(line.substr(columns[n] + 11, 2), elevation, false);
      }
      EXPECT_EQ(line.substr(73, 3), "   ");
    }
  }
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(pageFrom, report.size());  // the last form feed is the last byte
}

}  // namespace

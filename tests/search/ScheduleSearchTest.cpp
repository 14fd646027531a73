// The search of whole requests: the batch report against the checked
// schedule of the full-screen program, the same bytes on any number of
// threads, the merge's order against the one-list replay, and orbits the
// model cannot follow.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/Report.h"
#include "model/Numeric.h"
#include "scheduler/PassSearch.h"
#include "scheduler/ScheduleState.h"
#include "scheduler/ScreenReport.h"
#include "scheduler/WindowScreens.h"
#include "search/Merge.h"
#include "search/Schedule.h"
#include "search/SiteSearch.h"
#include "tests/TestSupport.h"
#include "tests/scheduler/OrbitFixtures.h"
#include "tests/search/OneList.h"
#include "tests/search/RequestFixtures.h"

namespace {

const std::filesystem::path Fixture = std::filesystem::path(ZEN_FIXTURES_DIR) / "schedulerun";

// Every site's report page, with the date memory carried across sites, and
// the messages in their places, as one text.
std::string Written(const ScheduleRequest& request, const std::vector<SiteSchedule>& schedules,
                    bool withMessages = true) {
  std::ostringstream out;
  ReportDates dates;
  for (const SiteSchedule& schedule : schedules) {
    if (withMessages) {
      ReportDates copy = dates;
      for (const ScheduleEntry& entry : schedule.Entries)
        out << (entry.IsMessage ? entry.Message : ReportPassLine(request, entry.Pass, copy))
            << '\n';
    }
    WriteReportPage(request, schedule, dates, out);
  }
  return out.str();
}

ScheduleRequest WithJobs(ScheduleRequest request, int jobs) {
  request.Jobs = jobs;
  return request;
}

class ScheduleSearchTest : public MemoryScreenTest {
 protected:
  void SetUp() override { MemoryScreenTest::SetUp(); }

  // A window from the texts of the time screen, the conditions as the
  // conditions screen stores them.
  static void Choose(ScheduleRequest& request, std::string_view start, std::string_view stop,
                     double elevationDegrees, double maskDegrees, double durationMinutes) {
    request.StartText = start;
    request.StopText = stop;
    request.WindowStartJulian = WindowTextToJulian(start);
    request.WindowStopJulian = WindowTextToJulian(stop);
    request.MinimumElevationRadians = DegreesToRadians(elevationDegrees);
    request.MaskAngleRadians = DegreesToRadians(maskDegrees);
    request.MinimumDurationDays = durationMinutes / 1440.0;
  }

  ScheduleRequest VariedRequest(int count) {
    ScheduleRequest request;
    request.Sites = {SiteOf(Greenwich), SiteOf(SidingSpring)};
    request.ElementSets = VariedSets(count);
    Choose(request, "21/0000 Dec 2026", "23/0000 Dec 2026", 10.0, 0.0, 3.0);
    return request;
  }
};

TEST_F(ScheduleSearchTest, BatchReportEqualsTheCheckedScheduleOnAnyNumberOfThreads) {
  // The sets, sites and choices of the checked full-screen run.
  const std::vector<std::string> sats = FileLines(Fixture / "SATS.TLE");
  ScheduleRequest request;
  for (int entry : {0, 1, 2}) {  // ISS, NOAA 15, LAGEOS 1 marked; AO-7 not
    const std::size_t k = static_cast<std::size_t>(entry) * 3;
    request.ElementSets.push_back(SetOf(NameText11(sats[k]).View(), sats[k + 1], sats[k + 2]));
  }
  for (const std::string& line : FileLines(Fixture / "SITES.OBS"))
    if (!line.empty()) request.Sites.push_back(SiteOf(line));
  Choose(request, "21/0000 Dec 2026", "23/0000 Dec 2026", 10.0, 5.0, 2.0);
  request.ListElementSets = true;

  const std::string expected = ReadWholeFile(Fixture / "expected" / "SCHEDULE.OUT");
  for (int jobs : {1, 2, 8}) {
    std::vector<SiteSchedule> schedules = SearchSchedule(WithJobs(request, jobs));
    ASSERT_EQ(schedules.size(), 3u);
    EXPECT_EQ(Written(request, schedules, false), expected) << jobs << " threads";
  }
}

TEST_F(ScheduleSearchTest, SameBytesForOneTwoAndEightThreads) {
  ScheduleRequest request = VariedRequest(300);
  const std::string one = Written(request, SearchSchedule(WithJobs(request, 1)));
  EXPECT_EQ(Written(request, SearchSchedule(WithJobs(request, 2))), one);
  EXPECT_EQ(Written(request, SearchSchedule(WithJobs(request, 8))), one);

  // The copies do rise together: the order of equal rise times is tested.
  std::vector<SiteSchedule> schedules = SearchSchedule(WithJobs(request, 8));
  int equalRises = 0;
  const std::vector<ScheduleEntry>& entries = schedules[0].Entries;
  for (std::size_t k = 1; k < entries.size(); ++k)
    if (!entries[k].IsMessage && !entries[k - 1].IsMessage &&
        entries[k].Pass.Rise.Time == entries[k - 1].Pass.Rise.Time)
      ++equalRises;
  EXPECT_GT(equalRises, 10);
}

TEST(OneListTest, InsertKeepsRiseOrderAndPutsTheLaterOfEqualTimesFirst) {
  OneList list(7);
  const double rises[] = {5.0, 3.0, 7.0, 3.0, 5.0, 1.0, 7.0};  // slot k+1 gets rises[k]
  for (int k = 0; k < 7; ++k) {
    list.Slot[static_cast<std::size_t>(k + 1)].RiseTime = rises[k];
    list.Insert(static_cast<std::int16_t>(k + 1));
  }
  std::vector<int> chain;
  for (int n = list.Slot[0].NextPass; n != 0; n = list.Slot[static_cast<std::size_t>(n)].NextPass)
    chain.push_back(n);
  EXPECT_EQ(chain, (std::vector<int>{6, 4, 2, 5, 1, 7, 3}));
}

TEST_F(ScheduleSearchTest, MergeReplaysTheOneListOrderOnRealSequences) {
  ScheduleRequest request = VariedRequest(CatalogueCapacity);
  request.MinimumDurationDays = 6.0 / 1440.0;  // rejected candidates among the accepted
  WorkerPool pool(4);
  PreparedSets sets = PrepareSets(request, pool);
  for (std::size_t site = 0; site < request.Sites.size(); ++site) {
    std::vector<SatelliteSearch> searches = SearchSiteSatellites(request, sets, site, pool);
    std::vector<ScheduleEntry> entries;
    MergeSite(searches, entries);
    std::vector<std::pair<std::size_t, double>> merged;
    for (const ScheduleEntry& entry : entries)
      if (!entry.IsMessage) merged.emplace_back(entry.Pass.ElementSet, entry.Pass.Rise.Time);
    EXPECT_EQ(merged, OneListOrder(searches)) << "site " << site;
    EXPECT_GT(merged.size(), 100u);
  }
}

// A hand-made sequence: candidates (rise time, accepted, messages), then
// the messages of the searches that ended it.
SatelliteSearch Sequence(std::vector<std::tuple<double, bool, std::vector<std::string>>> candidates,
                         std::vector<std::string> end = {}) {
  SatelliteSearch search;
  for (auto& [rise, accepted, messages] : candidates) {
    SatelliteCandidate& c = search.Candidates.emplace_back();
    c.Pass.Rise.Time = rise;
    c.Pass.Closest.Time = rise + 0.003;
    c.Pass.Set.Time = rise + 0.006;
    c.Accepted = accepted;
    c.Messages = messages;
  }
  search.EndMessages = std::move(end);
  return search;
}

// "set@rise" for a pass, the text for a message.
std::vector<std::string> Merged(const std::vector<SatelliteSearch>& searches) {
  std::vector<ScheduleEntry> entries;
  MergeSite(searches, entries);
  std::vector<std::string> out;
  for (const ScheduleEntry& e : entries) {
    std::ostringstream text;
    if (e.IsMessage)
      text << e.Message;
    else
      text << e.Pass.ElementSet << "@" << e.Pass.Rise.Time;
    out.push_back(text.str());
  }
  return out;
}

TEST_F(ScheduleSearchTest, EqualRiseTimesPutTheLaterInsertedFirst) {
  // First scan: of equal first rises the later set in the request comes first.
  EXPECT_EQ(
      Merged({Sequence({{10, true, {}}}), Sequence({{10, true, {}}}), Sequence({{10, true, {}}})}),
      (std::vector<std::string>{"2@10", "1@10", "0@10"}));
  // Drain: the pass just found comes before an equal one already listed.
  EXPECT_EQ(Merged({Sequence({{1, true, {}}, {5, true, {}}}), Sequence({{5, true, {}}})}),
            (std::vector<std::string>{"0@1", "0@5", "1@5"}));
  // ... and an equal pass listed after it still goes behind it.
  EXPECT_EQ(Merged({Sequence({{5, true, {}}}), Sequence({{1, true, {}}, {5, true, {}}}),
                    Sequence({{5, true, {}}})}),
            (std::vector<std::string>{"1@1", "1@5", "2@5", "0@5"}));
}

TEST_F(ScheduleSearchTest, MessagesLandWhereAOneAtATimeRunWritesThem) {
  std::vector<SatelliteSearch> searches = {
      // A rejected candidate, then an accepted one; the last search's message.
      Sequence({{2, false, {"A"}}, {3, true, {"B"}}}, {"C"}),
      // No candidate at all.
      Sequence({}, {"D"}),
      // Two passes; the second search's message follows the first line.
      Sequence({{1, true, {"E"}}, {4, true, {"F"}}}),
  };
  EXPECT_EQ(Merged(searches),
            (std::vector<std::string>{"A", "B", "D", "E", "2@1", "F", "0@3", "C", "2@4"}));

  // The model's messages of a line's own directions come right before it.
  searches[2].Candidates[1].LineNotes = 2;
  std::vector<std::string> merged = Merged(searches);
  ASSERT_EQ(merged.size(), 11u);
  EXPECT_EQ(merged[8], PowerMessageText);
  EXPECT_EQ(merged[9], PowerMessageText);
  EXPECT_EQ(merged[10], "2@4");
}

TEST_F(ScheduleSearchTest, OrbitsTheModelCannotFollowEndWithoutMadeUpPasses) {
  struct Case {
    const char* Name;
    OrbitElements Orbit;
    bool MayPass;
  };
  auto orbit = DraglessOrbit;
  const std::vector<Case> cases = {
      {"NEVER UP", orbit(15.5, 0.0001, 0.0), false},  // equatorial, seen from 51 N
      {"GEO", orbit(1.00273, 0.0002, 0.05), true},    // stands still in the sky
      {"DECAYED", orbit(17.5, 0.0001, 51.6), false},  // above the mean-motion limit
      {"MOLNIYA", orbit(2.006, 0.72, 63.4), true},
      {"INSIDE", orbit(14.0, 0.9999999, 51.6), false},   // perigee below the surface
      {"CRAWLING", orbit(0.0001, 0.0001, 51.6), false},  // below 0.05 revolutions a day
      {"SLOW", orbit(0.049, 0.0001, 10.0), false},
      {"ISS", orbit(15.5, 0.0004, 51.6), true},
  };
  ScheduleRequest together;
  together.Sites = {SiteOf(Greenwich)};
  Choose(together, "21/0000 Dec 2026", "28/0000 Dec 2026", 0.5, 0.0, 0.0);
  for (std::size_t k = 0; k < cases.size(); ++k) {
    OrbitElements o = cases[k].Orbit;
    o.Number = 30001 + static_cast<int>(k);
    together.ElementSets.push_back(SetOf(cases[k].Name, o));
  }

  for (int jobs : {1, 8}) {
    std::vector<SiteSchedule> all = SearchSchedule(WithJobs(together, jobs));
    double previousRise = -1.0;
    std::vector<std::vector<double>> risesOfSet(cases.size());
    for (const ScheduleEntry& entry : all[0].Entries) {
      if (entry.IsMessage) continue;
      const ScheduledPass& pass = entry.Pass;
      SCOPED_TRACE(cases[pass.ElementSet].Name);
      EXPECT_TRUE(cases[pass.ElementSet].MayPass);
      EXPECT_GE(pass.Rise.Time, previousRise);
      previousRise = pass.Rise.Time;
      EXPECT_LE(pass.Rise.Time, pass.Closest.Time);
      EXPECT_LE(pass.Closest.Time, pass.Set.Time);
      EXPECT_LT(pass.Rise.Time, together.WindowStopJulian);
      EXPECT_GT(pass.Set.Time, together.WindowStartJulian);
      EXPECT_GT(pass.Rise.Time, together.WindowStartJulian - 1.0);
      risesOfSet[pass.ElementSet].push_back(pass.Rise.Time);
    }
    std::string report = Written(together, all);
    EXPECT_EQ(report.find("nan"), std::string::npos);
    EXPECT_FALSE(risesOfSet.back().empty());  // the ordinary orbit still has its passes

    // Each set alone gives the same passes as in company.
    for (std::size_t k = 0; k < cases.size(); ++k) {
      ScheduleRequest alone = together;
      alone.ElementSets = {together.ElementSets[k]};
      alone.Jobs = jobs;
      std::vector<double> rises;
      const std::vector<SiteSchedule> schedules = SearchSchedule(alone);
      for (const ScheduleEntry& entry : schedules[0].Entries)
        if (!entry.IsMessage) rises.push_back(entry.Pass.Rise.Time);
      EXPECT_EQ(rises, risesOfSet[k]) << cases[k].Name;
    }
  }
}

TEST_F(ScheduleSearchTest, FullScreenSearchWritesTheBatchSchedulesLines) {
  // The interactive search and the batch search of the same choices give the
  // same lines, and the spinner ends where one step per iteration leaves it.
  ScheduleRequest request = VariedRequest(CatalogueCapacity);
  for (int i = 1; i <= CatalogueCapacity; ++i) {
    const RequestElementSet& set = request.ElementSets[static_cast<std::size_t>(i - 1)];
    PutEntry(i, set.ReportName.View(), set.Line1.View(), set.Line2.View());
  }
  SetSiteFromLine(Greenwich);
  Window.StartTimeText = request.StartText;
  Window.StopTimeText = request.StopText;
  Window.WindowStart = request.WindowStartJulian;
  Window.WindowStop = request.WindowStopJulian;
  Conditions.MinimumElevation = request.MinimumElevationRadians;
  Conditions.MaskAngle = request.MaskAngleRadians;
  Conditions.MinimumDuration = request.MinimumDurationDays;
  Progress.SpinnerPhase = 2;
  std::vector<RecordedPass> recorded = ScheduledPasses();

  request.Sites.resize(1);
  WorkerPool pool(3);
  PreparedSets sets = PrepareSets(request, pool);
  SiteSearchTotals totals;
  SiteSchedule schedule = SearchSite(request, sets, 0, pool, {}, &totals);
  std::vector<RecordedPass> expected;
  for (const ScheduleEntry& entry : schedule.Entries) {
    if (entry.IsMessage) continue;
    const ScheduledPass& p = entry.Pass;
    expected.push_back({static_cast<int>(p.ElementSet) + 1, p.Rise.Time, p.Closest.Time,
                        p.Closest.Azimuth, p.Closest.Elevation, p.Set.Time, p.Note.Str()});
  }
  ASSERT_EQ(recorded.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(recorded[k].Index, expected[k].Index);
    EXPECT_EQ(recorded[k].Rise, expected[k].Rise);
    EXPECT_EQ(recorded[k].Set, expected[k].Set);
    EXPECT_EQ(recorded[k].Azimuth, expected[k].Azimuth);
    EXPECT_EQ(recorded[k].Note, expected[k].Note);
  }
  EXPECT_EQ(Progress.SpinnerPhase, static_cast<std::int16_t>((2 + totals.Iterations) % 4));
}

}  // namespace

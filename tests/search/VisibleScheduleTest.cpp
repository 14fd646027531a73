// The visibility of whole schedules of the sample data: every span inside
// its pass, none at a site in full daylight, the same on any number of
// threads; marking and keeping the visible passes without moving anything
// else of the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/InputFiles.h"
#include "formats/Report.h"
#include "model/Numeric.h"
#include "search/Schedule.h"
#include "tests/TestSupport.h"

namespace {

const std::filesystem::path Sample = std::filesystem::path(ZEN_SOURCE_DIR) / "sample";
constexpr double Dec21 = 2461395.5;  // 2026-12-21T00:00Z
constexpr double Hour = 1.0 / 24.0;

// Every site and every element set of the sample, over two days from 21 Dec.
ScheduleRequest SampleRequest() {
  ScheduleRequest request;
  SiteLineError error;
  EXPECT_TRUE(SitesFromText(ReadWholeFile(Sample / "SITES.OBS"), request.Sites, error));
  for (const char* file : {"LOW.TLE", "SUNSYNC.TLE", "HIGH.TLE"})
    ElementSetsFromText(ReadWholeFile(Sample / file), file, request.ElementSets);
  request.StartText = "21/0000 Dec 2026";
  request.StopText = "23/0000 Dec 2026";
  request.WindowStartJulian = Dec21;
  request.WindowStopJulian = Dec21 + 2.0;
  request.MinimumElevationRadians = DegreesToRadians(10.0);
  request.Jobs = 2;
  return request;
}

std::string Report(const ScheduleRequest& request, const std::vector<SiteSchedule>& schedules) {
  std::ostringstream out;
  ReportDates dates;
  for (const SiteSchedule& schedule : schedules) WriteReportPage(request, schedule, dates, out);
  return out.str();
}

std::vector<ScheduledPass> PassesOf(const SiteSchedule& schedule) {
  std::vector<ScheduledPass> passes;
  for (const ScheduleEntry& entry : schedule.Entries)
    if (!entry.IsMessage) passes.push_back(entry.Pass);
  return passes;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

TEST(VisibleSchedule, SpansLieWithinTheirPassesOnTheSampleData) {
  ScheduleRequest request = SampleRequest();
  request.Visibility = true;
  const std::vector<SiteSchedule> schedules = SearchSchedule(request);
  const double limit = DegreesToRadians(request.TwilightLimitDegrees);
  int passes = 0, visible = 0;
  for (const SiteSchedule& schedule : schedules) {
    for (const ScheduledPass& pass : PassesOf(schedule)) {
      SCOPED_TRACE(::testing::Message() << "site " << schedule.Site << " set " << pass.ElementSet
                                        << " rise " << pass.Rise.Time);
      ++passes;
      const PassVisibility& v = pass.Visibility;
      // Lit under a dark sky at closest approach is a visible moment.
      if (v.ClosestLit && v.SunElevation < limit) {
        EXPECT_TRUE(v.Visible);
      }
      if (!v.Visible) continue;
      ++visible;
      EXPECT_LE(pass.Rise.Time, v.VisibleStart);
      EXPECT_LE(v.VisibleStart, v.VisibleEnd);
      EXPECT_LE(v.VisibleEnd, pass.Set.Time);
    }
  }
  // December: long nights in the north, short ones in the south; the
  // sample holds passes of both kinds.
  EXPECT_GT(passes, 100);
  EXPECT_GT(visible, 10);
  EXPECT_LT(visible, passes);
}

TEST(VisibleSchedule, AskingForItMovesNothingElseAndNoThreadCountChangesIt) {
  ScheduleRequest plain = SampleRequest();
  ScheduleRequest asked = plain;
  asked.Visibility = true;
  const std::vector<SiteSchedule> without = SearchSchedule(plain);
  const std::vector<SiteSchedule> with = SearchSchedule(asked);
  EXPECT_EQ(Report(asked, with), Report(plain, without));

  asked.Jobs = 1;
  const std::vector<SiteSchedule> oneThread = SearchSchedule(asked);
  asked.Jobs = 8;
  const std::vector<SiteSchedule> eightThreads = SearchSchedule(asked);
  ASSERT_EQ(oneThread.size(), with.size());
  for (std::size_t site = 0; site < with.size(); ++site) {
    const auto a = PassesOf(with[site]), b = PassesOf(oneThread[site]),
               c = PassesOf(eightThreads[site]);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), c.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
      for (const auto* other : {&b[k], &c[k]}) {
        EXPECT_EQ(a[k].Visibility.Visible, other->Visibility.Visible) << site << ' ' << k;
        EXPECT_EQ(a[k].Visibility.VisibleStart, other->Visibility.VisibleStart) << site << ' ' << k;
        EXPECT_EQ(a[k].Visibility.VisibleEnd, other->Visibility.VisibleEnd) << site << ' ' << k;
        EXPECT_EQ(a[k].Visibility.SunElevation, other->Visibility.SunElevation) << site << ' ' << k;
      }
    }
  }
}

TEST(VisibleSchedule, ASiteAtLocalNoonSeesNothing) {
  // Siding Spring (149 degrees east) in its summer: noon is near 02:00 UTC,
  // when the Sun stands some 80 degrees high.
  ScheduleRequest request = SampleRequest();
  std::erase_if(request.Sites,
                [](const RequestSite& site) { return !site.Name.View().starts_with("Siding"); });
  ASSERT_EQ(request.Sites.size(), 1u);
  request.WindowStartJulian = Dec21 + 1.0;
  request.WindowStopJulian = Dec21 + 1.0 + 4.0 * Hour;
  request.MinimumElevationRadians = 0.0;
  request.Visibility = true;
  const std::vector<ScheduledPass> passes = PassesOf(SearchSchedule(request).at(0));
  ASSERT_GT(passes.size(), 3u);
  for (const ScheduledPass& pass : passes) {
    EXPECT_GT(pass.Visibility.SunElevation, DegreesToRadians(40.0)) << pass.Rise.Time;
    EXPECT_FALSE(pass.Visibility.Visible) << pass.Rise.Time;
  }
  request.VisibleOnly = true;
  EXPECT_TRUE(PassesOf(SearchSchedule(request).at(0)).empty());
}

TEST(VisibleSchedule, MarkedAndKeptThroughTheReport) {
  ScheduleRequest request = SampleRequest();
  request.Visibility = true;
  const std::vector<SiteSchedule> all = SearchSchedule(request);
  const std::vector<std::string> plain = LinesOf(Report(request, all));

  // Marked: the same lines, "VIS" in the last column of each visible pass.
  ScheduleRequest marking = request;
  marking.MarkVisible = true;
  const std::vector<std::string> marked = LinesOf(Report(marking, SearchSchedule(marking)));
  ASSERT_EQ(marked.size(), plain.size());
  std::vector<std::string> expected = plain;
  std::size_t line = 0, marks = 0;
  for (const SiteSchedule& schedule : all) {
    // The page's header lines, then one line per pass.
    line = static_cast<std::size_t>(
        std::find_if(expected.begin() + static_cast<std::ptrdiff_t>(line), expected.end(),
                     [](const std::string& text) {
                       return text.find("Satellite    Date") != std::string::npos;
                     }) -
        expected.begin() + 2);
    for (const ScheduledPass& pass : PassesOf(schedule)) {
      ASSERT_LT(line, expected.size());
      if (pass.Visibility.Visible && pass.Note == "   ") {
        expected[line].replace(73, 3, "VIS");
        ++marks;
      }
      ++line;
    }
  }
  EXPECT_GT(marks, 0u);
  EXPECT_EQ(marked, expected);

  // Kept: the visible passes in the order they had, the messages with them.
  ScheduleRequest keeping = request;
  keeping.VisibleOnly = true;
  const std::vector<SiteSchedule> kept = SearchSchedule(keeping);
  ASSERT_EQ(kept.size(), all.size());
  for (std::size_t site = 0; site < all.size(); ++site) {
    std::vector<std::string> want, got;
    auto key = [](const ScheduleEntry& entry) {
      return entry.IsMessage ? entry.Message
                             : std::to_string(entry.Pass.ElementSet) + " " +
                                   std::to_string(entry.Pass.Rise.Time);
    };
    for (const ScheduleEntry& entry : all[site].Entries)
      if (entry.IsMessage || entry.Pass.Visibility.Visible) want.push_back(key(entry));
    for (const ScheduleEntry& entry : kept[site].Entries) got.push_back(key(entry));
    EXPECT_EQ(got, want) << site;
  }
}

}  // namespace

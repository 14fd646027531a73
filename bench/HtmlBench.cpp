// The HTML page of a synthetic day at one site: the cost of writing it and
// its size (the page goes to a stream that only counts). Low orbits pass five
// times a day for 4-14 minutes, medium and high ones twice for hours,
// geostationary ones stay up all day: about 4.35 passes a set. Two sizes: a
// day of about 5,000 schedule entries (1,150 sets) and a day of a whole
// 5,000-entry catalogue (21,750 passes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <streambuf>
#include <string>

#include "formats/Html.h"

namespace {

constexpr double Pi = 3.141592653589793238462643383279502884;
constexpr double DayStart = 2461399.5;  // 2026-12-25T00:00:00Z

class CountingBuffer : public std::streambuf {
 public:
  std::size_t Bytes = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    Bytes += static_cast<std::size_t>(n);
    return n;
  }
  int overflow(int c) override {
    if (c != traits_type::eof()) ++Bytes;
    return c;
  }
};

struct SyntheticDay {
  ScheduleRequest Request;
  std::vector<SiteSchedule> Schedules;
  std::size_t Passes = 0;
};

// A pass that climbs along a straight line of azimuth to its top elevation
// (enough geometry for the page's costs: the track source is called the
// same number of times).
void Direction(const ScheduledPass& pass, double t, double& azimuth, double& elevation) {
  double f = (t - pass.Rise.Time) / (pass.Set.Time - pass.Rise.Time);
  azimuth = std::fmod(pass.Rise.Azimuth + f * (pass.Set.Azimuth - pass.Rise.Azimuth) + 2.0 * Pi,
                      2.0 * Pi);
  elevation = pass.Closest.Elevation * std::sin(Pi * f);
}

SyntheticDay MakeDay(int setCount, bool visibility) {
  SyntheticDay day;
  ScheduleRequest& r = day.Request;
  r.WindowStartJulian = DayStart;
  r.WindowStopJulian = DayStart + 1.0;
  r.MinimumElevationRadians = 10.0 * Pi / 180.0;
  r.Visibility = visibility;
  RequestSite site;
  site.Name = "Greenwich";
  site.LatitudeText = "51 28 38 N";
  site.LongitudeText = "  0 00 00 W";
  site.Latitude = 51.4772 * Pi / 180.0;
  r.Sites.push_back(site);
  SiteSchedule schedule;

  for (int i = 0; i < setCount; ++i) {
    RequestElementSet set;
    set.Name = "OBJECT " + std::to_string(40000 + i);
    set.ReportName = set.Name;
    set.Catalogue = std::to_string(40000 + i);
    set.Line1 =
        "1 " + set.Catalogue + "U 98067A   26358.50000000  .00016717  00000-0  10270-3 0  9005";
    set.SourceFile = "catalogue.tle";
    r.ElementSets.push_back(set);

    int kind = i % 20;  // 16 low, 3 medium or high, 1 geostationary of 20
    int passes = kind < 16 ? 5 : (kind < 19 ? 2 : 1);
    for (int k = 0; k < passes; ++k) {
      double minutes =
          kind < 16 ? 4.0 + (i * 7 + k * 3) % 11 : (kind < 19 ? 120.0 + (i % 5) * 60.0 : 1439.0);
      double rise = DayStart + (kind < 19 ? ((i * 131 + k * 4271) % 1380) / 1440.0 : 0.0);
      ScheduleEntry entry;
      ScheduledPass& p = entry.Pass;
      p.ElementSet = static_cast<std::size_t>(i);
      p.Rise = {rise, ((i * 37 + k * 91) % 360) * Pi / 180.0, 0.0};
      p.Set = {rise + minutes / 1440.0, ((i * 37 + k * 91 + 150) % 360) * Pi / 180.0, 0.0};
      p.Closest = {rise + 0.5 * minutes / 1440.0, 0.0, (10.0 + (i + k) % 80) * Pi / 180.0};
      p.Note = "   ";
      if (visibility && (i + k) % 4 == 0) {
        p.Visibility.Visible = true;
        p.Visibility.VisibleStart = rise + 0.2 * minutes / 1440.0;
        p.Visibility.VisibleEnd = rise + 0.6 * minutes / 1440.0;
      }
      schedule.Entries.push_back(entry);
      ++day.Passes;
    }
  }
  std::stable_sort(schedule.Entries.begin(), schedule.Entries.end(),
                   [](const ScheduleEntry& a, const ScheduleEntry& b) {
                     return a.Pass.Rise.Time < b.Pass.Rise.Time;
                   });
  day.Schedules.push_back(std::move(schedule));
  return day;
}

void BM_HtmlPageOfADay(benchmark::State& state) {
  SyntheticDay day = MakeDay(static_cast<int>(state.range(0)), state.range(1) != 0);
  const SiteSchedule& schedule = day.Schedules[0];
  // Passes of one set are found by their index into the site's entries.
  std::vector<std::vector<std::size_t>> bySet(day.Request.ElementSets.size());
  for (std::size_t k = 0; k < schedule.Entries.size(); ++k)
    bySet[schedule.Entries[k].Pass.ElementSet].push_back(k);
  TrackSource track = [&](std::size_t set, std::size_t, double t, double& azimuth,
                          double& elevation) {
    for (std::size_t k : bySet[set]) {
      const ScheduledPass& p = schedule.Entries[k].Pass;
      if (t >= p.Rise.Time && t <= p.Set.Time) {
        Direction(p, t, azimuth, elevation);
        return true;
      }
    }
    return false;
  };
  std::size_t bytes = 0;
  for (auto _ : state) {
    CountingBuffer counter;
    std::ostream out(&counter);
    WriteHtmlPage(day.Request, day.Schedules, track, out);
    bytes = counter.Bytes;
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["passes"] = static_cast<double>(day.Passes);
  state.counters["page_MB"] = static_cast<double>(bytes) / 1.0e6;
  state.counters["bytes_per_pass"] = static_cast<double>(bytes) / static_cast<double>(day.Passes);
}
BENCHMARK(BM_HtmlPageOfADay)
    ->ArgNames({"sets", "visibility"})
    ->ArgsProduct({{1150, 5000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

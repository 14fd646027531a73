// The schedule written while it is searched: the same entries in the same
// places as the search of whole sites, and the same bytes from every writer,
// on any number of workers and for any length of time slice; the sky-plot
// tracks within their tolerance of the true track.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/CalendarFormat.h"
#include "formats/CsvFormat.h"
#include "formats/Html.h"
#include "formats/JsonFormat.h"
#include "formats/PassFields.h"
#include "formats/Report.h"
#include "formats/StreamWriters.h"
#include "formats/TextFormat.h"
#include "formats/TimeText.h"
#include "model/Numeric.h"
#include "model/WindowText.h"
#include "search/Schedule.h"
#include "search/ScheduleStream.h"
#include "search/SitePlan.h"
#include "search/Track.h"
#include "search/WorkerPool.h"
#include "tests/scheduler/OrbitFixtures.h"
#include "tests/search/RequestFixtures.h"

namespace {

enum class Variant { Plain, Marked, VisibleOnly };

// Varied near-Earth sets, every fifth a copy of the one before under another
// number (equal rise times), and orbits that end their search early or give
// the model's messages; for SGP4 deep-space ones as well.
ScheduleRequest MixedRequest(OrbitModel model, Variant variant) {
  ScheduleRequest request;
  request.Sites = {SiteOf(Greenwich), SiteOf(SidingSpring)};
  request.ElementSets = VariedSets(40);
  const struct {
    const char* Name;
    OrbitElements Orbit;
  } odd[] = {
      {"GEO", DraglessOrbit(1.00273, 0.0002, 0.05)},
      {"MOLNIYA", DraglessOrbit(2.006, 0.72, 63.4)},
      {"DECAYED", DraglessOrbit(17.5, 0.0001, 51.6)},
      {"INSIDE", DraglessOrbit(14.0, 0.9999999, 51.6)},
      {"NAVIGATION", DraglessOrbit(2.0057, 0.005, 55.0)},
      {"SLOW", DraglessOrbit(0.049, 0.0001, 10.0)},
  };
  int number = 31001;
  for (const auto& c : odd) {
    OrbitElements e = c.Orbit;
    e.Number = number++;
    request.ElementSets.push_back(SetOf(c.Name, e));
  }
  // A mean motion falling so fast that SGP's drag term turns negative during
  // the window: the model's messages at every later evaluation.
  OrbitElements falling = DraglessOrbit(15.0, 0.001, 60.0);
  falling.HalfMeanMotionRate = -0.99;
  falling.EpochDay = 347.5;
  falling.Number = number;
  request.ElementSets.push_back(SetOf("FALLING", falling));
  request.StartText = "21/0000 Dec 2026";
  request.StopText = "23/0000 Dec 2026";
  request.WindowStartJulian = WindowTextToJulian(request.StartText.View());
  request.WindowStopJulian = WindowTextToJulian(request.StopText.View());
  request.MinimumElevationRadians = DegreesToRadians(10.0);
  request.MaskAngleRadians = DegreesToRadians(0.0);
  request.MinimumDurationDays = 2.0 / 1440.0;
  request.ListElementSets = true;
  request.Model = model;
  request.Visibility = variant != Variant::Plain;
  request.MarkVisible = variant == Variant::Marked;
  request.VisibleOnly = variant == Variant::VisibleOnly;
  // A station's ranges, Doppler and tracks as well.
  if (variant == Variant::Marked) {
    request.Ranges = true;
    request.FrequencyHz = 145.8e6;
    request.TrackStepSeconds = 45.0;
  }
  // Standard magnitudes for most sets: the brightest moment of each span.
  if (variant == Variant::Marked)
    for (std::size_t k = 0; k < request.ElementSets.size(); ++k)
      request.StandardMagnitudes.push_back(k % 4 == 3 ? std::nan("") : -1.5 + 0.25 * double(k % 9));
  return request;
}

// An entry as text: a message, or a pass with every number bit for bit.
std::string EntryText(const ScheduledPass& pass) {
  char text[256];
  const PassVisibility& v = pass.Visibility;
  std::snprintf(text, sizeof text, "%zu %a %a %a %a %a %s %d%d%d %a %d %a %a", pass.ElementSet,
                pass.Rise.Time, pass.Rise.Azimuth, pass.Closest.Time, pass.Closest.Elevation,
                pass.Set.Time, pass.Note.View().data(), v.RiseLit, v.ClosestLit, v.SetLit,
                v.SunElevation, v.Visible, v.VisibleStart, v.VisibleEnd);
  return text;
}

std::vector<std::string> WholeEntries(const ScheduleRequest& request) {
  std::vector<std::string> entries;
  for (const SiteSchedule& schedule : SearchSchedule(request)) {
    entries.push_back("site " + std::to_string(schedule.Site));
    for (const ScheduleEntry& entry : schedule.Entries)
      entries.push_back(entry.IsMessage ? entry.Message : EntryText(entry.Pass));
    for (const SearchWarning& w : schedule.Warnings)
      entries.push_back("warning " + std::to_string(w.ElementSet) + " " + w.Reason);
  }
  return entries;
}

std::vector<std::string> StreamedEntries(const ScheduleRequest& request, int jobs,
                                         double sliceDays) {
  std::vector<std::string> entries;
  ScheduleStreamCalls calls;
  calls.SiteBegins = [&](std::size_t site) { entries.push_back("site " + std::to_string(site)); };
  calls.Pass = [&](std::size_t, const ScheduledPass& pass, const FormattedPass&) {
    entries.push_back(EntryText(pass));
  };
  calls.Message = [&](std::size_t, const std::string& text) { entries.push_back(text); };
  calls.SiteEnds = [&](std::size_t, const std::vector<SearchWarning>& warnings) {
    for (const SearchWarning& w : warnings)
      entries.push_back("warning " + std::to_string(w.ElementSet) + " " + w.Reason);
  };
  WorkerPool pool(jobs);
  StreamSchedule(request, pool, calls, sliceDays);
  return entries;
}

TEST(ScheduleStream, SameEntriesInTheSamePlacesForAnyWorkersAndSlices) {
  for (OrbitModel model : {OrbitModel::Sgp, OrbitModel::Sgp4}) {
    for (Variant variant : {Variant::Plain, Variant::VisibleOnly}) {
      const ScheduleRequest request = MixedRequest(model, variant);
      const std::vector<std::string> whole = WholeEntries(request);
      // The fixture holds what the stream must keep in place.
      const auto count = [&](std::string_view what) {
        return std::count_if(whole.begin(), whole.end(), [&](const std::string& e) {
          return e.find(what) != std::string::npos;
        });
      };
      if (model == OrbitModel::Sgp) {
        EXPECT_GT(count(PowerMessageText), 0);
      } else {
        EXPECT_GT(count("warning"), 0);
      }
      EXPECT_GT(whole.size(), 200u);
      // A slice of twenty minutes (shorter than most passes), a few hours,
      // the chosen one and one longer than the window.
      for (double slice : {0.014, 0.3, 0.0, 10.0})
        for (int jobs : {1, 2, 8, 15}) {
          SCOPED_TRACE(::testing::Message()
                       << "model " << static_cast<int>(model) << " variant "
                       << static_cast<int>(variant) << " slice " << slice << " jobs " << jobs);
          EXPECT_EQ(StreamedEntries(request, jobs, slice), whole);
        }
    }
  }
}

TEST(ScheduleStream, EqualRiseTimesKeepTheOneListOrderAcrossSlices) {
  // Two copies of each set: every pass rises with its twin. A slice ends
  // exactly on one of the shared rise times, so the pair is split across the
  // end's test, never across the order.
  ScheduleRequest request = MixedRequest(OrbitModel::Sgp, Variant::Plain);
  request.ElementSets.resize(8);
  for (std::size_t k = 0; k < 8; ++k) {
    RequestElementSet twin = request.ElementSets[k];
    twin.Catalogue = "T" + std::to_string(k);
    request.ElementSets.push_back(twin);
  }
  const std::vector<std::string> whole = WholeEntries(request);
  for (double slice : {0.0417, 0.5})
    for (int jobs : {1, 8}) EXPECT_EQ(StreamedEntries(request, jobs, slice), whole);
}

TEST(ScheduleStream, ARequestWithoutSetsOrSitesWritesItsEmptyPages) {
  ScheduleRequest request = MixedRequest(OrbitModel::Sgp, Variant::Plain);
  request.ElementSets.clear();
  EXPECT_EQ(StreamedEntries(request, 2, 0.0), (std::vector<std::string>{"site 0", "site 1"}));
  request.Sites.clear();
  EXPECT_TRUE(StreamedEntries(request, 2, 0.0).empty());
}

TEST(ScheduleStream, AWriterThatFailsEndsTheStreamWithItsError) {
  // The workers are a slice ahead when the writer fails: they finish before
  // the stream is gone, and the pool serves the next request.
  const ScheduleRequest request = MixedRequest(OrbitModel::Sgp, Variant::Plain);
  WorkerPool pool(4);
  ScheduleStreamCalls calls;
  int written = 0;
  calls.Pass = [&](std::size_t, const ScheduledPass&, const FormattedPass&) {
    if (++written == 50) throw std::runtime_error("disk full");
  };
  EXPECT_THROW(StreamSchedule(request, pool, calls, 0.1), std::runtime_error);
  EXPECT_EQ(written, 50);
  calls.Pass = {};
  EXPECT_GT(StreamSchedule(request, pool, calls, 0.1).Passes, 100u);
}

// The bytes of the writers over whole sites, searched before they are written.
std::string WholeWritten(const ScheduleRequest& request, const std::vector<SiteSchedule>& schedules,
                         const std::string& format, const TrackHandle& track) {
  std::ostringstream out;
  if (format == "report") {
    ReportDates dates;
    for (const SiteSchedule& schedule : schedules) WriteReportPage(request, schedule, dates, out);
  } else if (format == "text") {
    WriteTextSchedule(request, schedules, out);
  } else if (format == "ics") {
    WriteCalendar(request, schedules, "zenplan 9.9.9", out);
  } else if (format == "csv") {
    WriteCsv(request, schedules, out);
  } else if (format == "json") {
    WriteJson(request, schedules, out);
  } else {
    WriteHtmlPage(
        request, schedules,
        [&track](std::size_t set, std::size_t site, double t, double& az, double& el) {
          return TrackLook(*track, set, site, t, az, el);
        },
        out);
  }
  return out.str();
}

std::string WholeBytes(const ScheduleRequest& request, const std::string& format) {
  return WholeWritten(request, SearchSchedule(request), format, PrepareTrack(request));
}

std::unique_ptr<StreamWriter> StreamWriterOf(const ScheduleRequest& request,
                                             const std::string& format, std::ostream& out) {
  if (format == "report" || format == "text")
    return ReportStreamWriter(request, format == "text", out);
  if (format == "ics") return CalendarStreamWriter(request, "zenplan 9.9.9", out);
  if (format == "csv") return CsvStreamWriter(request, out);
  if (format == "json") return JsonStreamWriter(request, out);
  return HtmlStreamWriter(request, out, [] { return std::make_unique<std::stringstream>(); });
}

// What the writer writes of the request streamed on jobs workers.
void StreamThrough(const ScheduleRequest& request, StreamWriter& writer, int jobs, double slice) {
  WorkerPool pool(jobs);
  writer.Begin();
  StreamSchedule(request, pool, writer.Calls(), slice);
  writer.End();
}

std::string StreamedBytes(const ScheduleRequest& request, const std::string& format, int jobs,
                          double slice) {
  std::ostringstream out;
  std::unique_ptr<StreamWriter> writer = StreamWriterOf(request, format, out);
  StreamThrough(request, *writer, jobs, slice);
  return out.str();
}

TEST(StreamWriters, EveryFormatWritesTheBytesOfTheWholeSiteWriters) {
  for (OrbitModel model : {OrbitModel::Sgp, OrbitModel::Sgp4})
    for (Variant variant : {Variant::Plain, Variant::Marked, Variant::VisibleOnly}) {
      const ScheduleRequest request = MixedRequest(model, variant);
      for (const char* format : {"report", "text", "csv", "json", "html"}) {
        SCOPED_TRACE(::testing::Message() << format << " model " << static_cast<int>(model)
                                          << " variant " << static_cast<int>(variant));
        const std::string whole = WholeBytes(request, format);
        EXPECT_GT(whole.size(), 5000u);
        EXPECT_EQ(StreamedBytes(request, format, 3, 0.2), whole);
      }
    }
  // A site without a pass (its sets all rejected), and one sites' schedule
  // beside another's in the report's date column.
  ScheduleRequest none = MixedRequest(OrbitModel::Sgp, Variant::Plain);
  none.MinimumElevationRadians = DegreesToRadians(89.99);
  for (const char* format : {"report", "text", "csv", "json", "html"})
    EXPECT_EQ(StreamedBytes(none, format, 2, 0.5), WholeBytes(none, format)) << format;
}

// The calendar, the text on a zone's clock and a plan of the antenna over
// each format: the whole-site writers (over the planned sites where a plan
// is asked) against the streamed ones, byte for byte.
struct WholeAgainstStream {
  const char* Format;
  const char* Zone;  // none: UTC
  bool Plan;
  OrbitModel Model;
  Variant Kind;
  bool AcrossChange;  // the window across Europe's change to summer time
};

SitePlanAsk PlanAsk(const ScheduleRequest& request) {
  SitePlanAsk ask;
  ask.Rules.Slew = SlewRates{2.0, 1.5};
  ask.Rules.TurnaroundSeconds = 20.0;
  ask.Range = RotatorRange{-180.0, 450.0};
  // Uneven weights, so the plan is not simply the longest passes.
  for (std::size_t k = 0; k < request.ElementSets.size(); ++k)
    ask.WeightThousandths.push_back(500 + static_cast<std::int64_t>(k % 7) * 250);
  return ask;
}

std::string WholeBytes(const ScheduleRequest& request, const WholeAgainstStream& c) {
  std::vector<SiteSchedule> schedules = SearchSchedule(request);
  TrackHandle track = PrepareTrack(request);
  if (c.Plan) {
    WorkerPool pool(2);
    for (SiteSchedule& schedule : schedules) PlanSite(*track, PlanAsk(request), schedule, pool);
  }
  return WholeWritten(request, schedules, c.Format, track);
}

std::string StreamedBytes(const ScheduleRequest& request, const WholeAgainstStream& c, int jobs,
                          double slice) {
  std::ostringstream out;
  std::unique_ptr<StreamWriter> writer = StreamWriterOf(request, c.Format, out);
  TrackHandle track;
  const SitePlanAsk ask = PlanAsk(request);
  if (c.Plan) {
    track = PrepareTrack(request);
    writer = PlannedStreamWriter(std::move(writer), *track, ask);
  }
  StreamThrough(request, *writer, jobs, slice);
  return out.str();
}

// Each case against its whole-site bytes, streamed on one worker and on many,
// in slices of twenty minutes, of a few hours, of the chosen length and of
// one longer than the window.
void ExpectStreamedBytesOfTheWholeSiteWriters(const WholeAgainstStream& c) {
  ScheduleRequest request = MixedRequest(c.Model, c.Kind);
  if (c.Plan) {
    // Passes of hours and days are followed second by second for the plan:
    // the short ones over one day show it as well, sooner.
    request.StopText = "22/0000 Dec 2026";
    request.WindowStopJulian = WindowTextToJulian(request.StopText.View());
    const std::vector<std::string> slow = {"GEO", "MOLNIYA", "NAVIGATION", "SLOW"};
    for (std::size_t k = request.ElementSets.size(); k-- > 0;) {
      if (std::find(slow.begin(), slow.end(), ElementSetName(request.ElementSets[k])) == slow.end())
        continue;
      request.ElementSets.erase(request.ElementSets.begin() + static_cast<std::ptrdiff_t>(k));
      if (k < request.StandardMagnitudes.size())
        request.StandardMagnitudes.erase(request.StandardMagnitudes.begin() +
                                         static_cast<std::ptrdiff_t>(k));
    }
  }
  if (c.AcrossChange) {
    // Clocks go forward at 01:00 UTC on 28 March 2027.
    request.StartText = "27/1200 Mar 2027";
    request.StopText = c.Plan ? "28/1200 Mar 2027" : "29/0000 Mar 2027";
    request.WindowStartJulian = WindowTextToJulian(request.StartText.View());
    request.WindowStopJulian = WindowTextToJulian(request.StopText.View());
  }
  OutputZone zone;
  if (c.Zone) {
    std::string reason;
    ASSERT_TRUE(OutputZone::Find(c.Zone, zone, reason)) << reason;
    request.Zone = &zone;
  }
  const std::string whole = WholeBytes(request, c);
  ASSERT_GT(whole.size(), 5000u);
  // The case holds what it is there for.
  if (c.Plan) {
    WholeAgainstStream all = c;
    all.Plan = false;
    EXPECT_LT(whole.size(), WholeBytes(request, all).size()) << "the plan left out nothing";
    if (std::string(c.Format) == "json") {
      EXPECT_NE(whole.find("\"plan_value\""), std::string::npos);
    }
  }
  if (c.AcrossChange && std::string(c.Format) == "ics") {
    EXPECT_NE(whole.find("BEGIN:DAYLIGHT"), std::string::npos);
  }
  const struct {
    int Jobs;
    double Slice;
  } runs[] = {{1, 10.0}, {2, 0.014}, {8, 0.3}, {15, 0.0}};
  for (const auto& run : runs) {
    SCOPED_TRACE(::testing::Message()
                 << c.Format << " zone " << (c.Zone ? c.Zone : "UTC") << " plan " << c.Plan
                 << " model " << static_cast<int>(c.Model) << " variant "
                 << static_cast<int>(c.Kind) << " jobs " << run.Jobs << " slice " << run.Slice);
    EXPECT_EQ(StreamedBytes(request, c, run.Jobs, run.Slice), whole);
  }
}

using enum OrbitModel;

TEST(StreamWriters, TheCalendarWritesTheBytesOfTheWholeSiteWriter) {
  const WholeAgainstStream cases[] = {
      {"ics", nullptr, false, Sgp4, Variant::Marked, false},
      {"ics", nullptr, false, Sgp, Variant::VisibleOnly, false},
      // The zone's rules with a change inside the window.
      {"ics", "Europe/Berlin", false, Sgp4, Variant::Plain, true},
      {"ics", "Pacific/Chatham", false, Sgp, Variant::Marked, false},
  };
  for (const WholeAgainstStream& c : cases) ExpectStreamedBytesOfTheWholeSiteWriters(c);
}

TEST(StreamWriters, TheTextOnAZoneClockWritesTheBytesOfTheWholeSiteWriter) {
  const WholeAgainstStream cases[] = {
      {"text", "Europe/Berlin", false, Sgp4, Variant::Marked, true},
      // Offsets of hours and quarter hours: the days begin at other passes
      // than in UTC, so the date column is blanked at other lines.
      {"text", "Pacific/Chatham", false, Sgp, Variant::Plain, false},
      {"text", "America/St_Johns", false, Sgp4, Variant::VisibleOnly, false},
  };
  for (const WholeAgainstStream& c : cases) ExpectStreamedBytesOfTheWholeSiteWriters(c);
}

TEST(StreamWriters, APlanOverEachFormatWritesTheBytesOfThePlannedWholeSites) {
  const WholeAgainstStream cases[] = {
      // The search's messages among the planned passes.
      {"report", nullptr, true, Sgp, Variant::Plain, false},
      {"text", "Europe/Berlin", true, Sgp4, Variant::Marked, true},
      {"csv", nullptr, true, Sgp4, Variant::Marked, false},
      {"json", nullptr, true, Sgp4, Variant::Marked, false},
      {"json", "Pacific/Chatham", true, Sgp, Variant::VisibleOnly, false},
      {"html", nullptr, true, Sgp, Variant::Plain, false},
  };
  for (const WholeAgainstStream& c : cases) ExpectStreamedBytesOfTheWholeSiteWriters(c);
}

// Points of a track of the page: "x,y" pairs, a minus sign parting the pair
// as well as a comma.
std::vector<std::pair<double, double>> TrackPoints(const std::string& points) {
  std::vector<std::pair<double, double>> out;
  std::istringstream in(points);
  std::string pair;
  while (in >> pair) {
    std::size_t split = pair.find(',');
    if (split == std::string::npos) split = pair.find('-', 1);
    const std::string x = pair.substr(0, split);
    const std::string y = pair.substr(pair[split] == ',' ? split + 1 : split);
    out.emplace_back(std::stod(x), std::stod(y));
  }
  return out;
}

double SegmentDistance(std::pair<double, double> a, std::pair<double, double> b, double x,
                       double y) {
  const double dx = b.first - a.first, dy = b.second - a.second;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((x - a.first) * dx + (y - a.second) * dy) / length2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(a.first + t * dx - x, a.second + t * dy - y);
}

TEST(HtmlTrack, StaysWithinATenthOfADegreeOfTheTrueTrackWithFewPoints) {
  ScheduleRequest request = MixedRequest(OrbitModel::Sgp4, Variant::Plain);
  request.Sites.resize(1);
  const std::vector<SiteSchedule> schedules = SearchSchedule(request);
  TrackHandle track = PrepareTrack(request);
  const std::string page = WholeBytes(request, "html");
  std::size_t at = 0, plots = 0, points = 0;
  double worst = 0.0, passSeconds = 0.0;
  for (const ScheduleEntry& entry : schedules[0].Entries) {
    if (entry.IsMessage) continue;
    const ScheduledPass& pass = entry.Pass;
    at = page.find("<polyline class=\"track\" points=\"", at);
    ASSERT_NE(at, std::string::npos);
    at += std::strlen("<polyline class=\"track\" points=\"");
    const std::vector<std::pair<double, double>> line =
        TrackPoints(page.substr(at, page.find('"', at) - at));
    ASSERT_GE(line.size(), static_cast<std::size_t>(TrackMinimumPoints));
    ++plots;
    points += line.size();
    passSeconds += (pass.Set.Time - pass.Rise.Time) * 86400.0;
    // The true track every half second, against the drawn line (whose
    // numbers are written to a tenth: half a tenth either way on top).
    for (double t = pass.Rise.Time; t <= pass.Set.Time; t += 0.5 / 86400.0) {
      double az, el;
      if (!TrackLook(*track, pass.ElementSet, 0, t, az, el)) continue;
      const double r = 90.0 - RadiansToDegrees(el);
      const double x = r * std::sin(az), y = -r * std::cos(az);
      double nearest = HUGE_VAL;
      for (std::size_t k = 1; k < line.size(); ++k)
        nearest = std::min(nearest, SegmentDistance(line[k - 1], line[k], x, y));
      worst = std::max(worst, nearest);
    }
  }
  ASSERT_GT(plots, 50u);
  EXPECT_LE(worst, TrackToleranceDegrees + 0.0708) << "over " << plots << " plots";
  // Fewer points than one every ten seconds.
  EXPECT_LT(static_cast<double>(points), passSeconds / 10.0);
}

}  // namespace

namespace {

TEST(RowNumbers, FixedDecimalsSpellsWhatPrintfSpells) {
  // Halves that are exact in binary (0.125, 2.5), ones that are not (0.005,
  // 1.005), values that round to zero from below, large and tiny ones.
  std::vector<double> values = {0.0,     -0.0,    0.125, 2.5,     0.005,   1.005,    -0.004,
                                -0.0049, 359.995, 1e15,  -1e-300, 123.456, 89.99499, -179.995};
  unsigned state = 7;
  for (int k = 0; k < 2000; ++k) {
    state = state * 1103515245u + 12345u;
    values.push_back((static_cast<double>(state >> 4) / 268435456.0 - 0.5) * 720.0);
  }
  for (double value : values)
    for (int decimals : {2, 3}) {
      char text[512];
      std::snprintf(text, sizeof text, "%.*f", decimals, value);
      std::string expected = text;
      if (expected[0] == '-' && expected.find_first_not_of("-0.") == std::string::npos)
        expected.erase(0, 1);
      EXPECT_EQ(FixedDecimals(value, decimals), expected) << value;
    }
}

TEST(RowNumbers, IsoTimeTextSpellsWhatPrintfSpells) {
  unsigned state = 11;
  for (int k = 0; k < 2000; ++k) {
    state = state * 1103515245u + 12345u;
    // From 1900 to 2200, to the millisecond and between.
    const double julian = 2415020.5 + static_cast<double>(state >> 2) / 1073741824.0 * 109572.0;
    std::int64_t ms = 0;
    ASSERT_TRUE(JulianToUnixMilliseconds(julian, ms));
    const std::int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    const std::int64_t inDay = ms - days * 86400000;
    // The calendar of the date alone, through the same text at midnight.
    const std::string date = IsoTimeText(2440587.5 + static_cast<double>(days)).substr(0, 10);
    char text[64];
    std::snprintf(text, sizeof text, "%sT%02d:%02d:%02d.%03dZ", date.c_str(),
                  static_cast<int>(inDay / 3600000), static_cast<int>(inDay / 60000 % 60),
                  static_cast<int>(inDay / 1000 % 60), static_cast<int>(inDay % 1000));
    EXPECT_EQ(IsoTimeText(julian), text) << julian;
  }
  EXPECT_EQ(IsoTimeText(2461398.5), "2026-12-24T00:00:00.000Z");
  EXPECT_EQ(IsoTimeText(std::nan("")), "");
}

}  // namespace

// The HTML page read back through libxml2's HTML parser: its hooks, the
// geometry of the sky plots, the timeline, escaping and what it never holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "base/Cp437.h"
#include "tests/formats/PageFixture.h"

namespace {

constexpr double Pi = 3.141592653589793238462643383279502884;
constexpr double RadiansToDegrees = 180.0 / Pi;
constexpr double OneDegree = 1.0;
constexpr double HalfDegree = 0.5;
// A point of the page is written to a tenth of a plot unit (a tenth of a
// degree of elevation); this covers that rounding.
constexpr double PlotRounding = 0.08;

std::string RoundedIso(double julianDate) { return IsoSecondText(julianDate); }

// (site index, catalogue, rise text) of a fixture pass, as the hooks carry
// them (the site by its name).
using PassKey = std::tuple<std::string, std::string, std::string>;

std::string SiteNameUtf8(const PageFixture& f, std::size_t site) {
  // The fixture's code page 437 site name, as the page must show it.
  std::string name(f.Request.Sites[site].Name.View());
  std::string out;
  for (char c : name) AppendCp437AsUtf8(out, static_cast<std::uint8_t>(c));
  return out;
}

PassKey KeyOf(xmlNodePtr node) {
  return {AttributeOf(node, "data-site"), AttributeOf(node, "data-catalogue"),
          AttributeOf(node, "data-rise")};
}

class NightPage : public ::testing::TestWithParam<bool> {
 protected:
  NightPage() : fixture(NightFixture(GetParam())), html(fixture.Page()), page(html) {}
  PageFixture fixture;
  std::string html;
  ParsedPage page;
};

INSTANTIATE_TEST_SUITE_P(Visibility, NightPage, ::testing::Bool(),
                         [](const auto& testInfo) { return testInfo.param ? "On" : "Off"; });

TEST_P(NightPage, OneRowAndOnePlotPerPassWithTheSameHooks) {
  ASSERT_TRUE(page.Ok());
  std::vector<xmlNodePtr> rows = page.Select("//tr[@class='pass']");
  std::vector<xmlNodePtr> plots = page.Select("//svg[@class='sky']");
  ASSERT_EQ(rows.size(), fixture.PassCount());
  ASSERT_EQ(plots.size(), fixture.PassCount());

  std::multiset<PassKey> expected, fromRows, fromPlots;
  for (const SyntheticPass& p : fixture.Passes) {
    expected.insert({SiteNameUtf8(fixture, p.Site),
                     fixture.Request.ElementSets[p.ElementSet].Catalogue, RoundedIso(p.Rise)});
  }
  for (xmlNodePtr row : rows) fromRows.insert(KeyOf(row));
  for (xmlNodePtr plot : plots) fromPlots.insert(KeyOf(plot));
  EXPECT_EQ(fromRows, expected);
  EXPECT_EQ(fromPlots, expected);

  // Each row links to the figure of the plot with its own hooks.
  for (xmlNodePtr row : rows) {
    std::vector<xmlNodePtr> links = page.Select(".//a", row);
    ASSERT_EQ(links.size(), 1u);
    std::string href = AttributeOf(links[0], "href");
    ASSERT_EQ(href.substr(0, 1), "#");
    std::vector<xmlNodePtr> target =
        page.Select("//figure[@id='" + href.substr(1) + "']/svg[@class='sky']");
    ASSERT_EQ(target.size(), 1u) << href;
    EXPECT_EQ(KeyOf(target[0]), KeyOf(row));
  }
  // The message of the search has its row in its site's table, not a pass row.
  std::vector<xmlNodePtr> messages = page.Select("//tr[@class='message']");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(TextOf(messages[0]), "Iteration limit reached: NAVSTAR 81");
}

TEST_P(NightPage, RowsCarryTheReportColumnsWithIsoTimesToTheSecond) {
  std::vector<xmlNodePtr> rows = page.Select("//tr[@class='pass']");
  ASSERT_FALSE(rows.empty());
  // The first row of the first site is the fixture's first pass.
  const SyntheticPass& p = fixture.Passes[0];
  const ScheduledPass& pass = fixture.Schedules[0].Entries[0].Pass;
  std::vector<xmlNodePtr> cells = page.Select("./td", rows[0]);
  ASSERT_EQ(cells.size(), GetParam() ? 15u : 12u);
  auto whole = [](double radians) {
    return std::to_string(static_cast<long long>(std::nearbyint(radians * RadiansToDegrees)));
  };
  EXPECT_EQ(TextOf(cells[0]), "ISS (ZARYA)");
  EXPECT_EQ(TextOf(cells[1]), "25544");
  EXPECT_EQ(TextOf(cells[2]), IsoSecondText(p.Rise));
  EXPECT_EQ(TextOf(cells[3]), whole(pass.Rise.Azimuth));
  EXPECT_EQ(TextOf(cells[4]), whole(pass.Rise.Elevation));
  EXPECT_EQ(TextOf(cells[5]), IsoSecondText(p.Closest));
  EXPECT_EQ(TextOf(cells[6]), whole(pass.Closest.Azimuth));
  EXPECT_EQ(TextOf(cells[7]), whole(pass.Closest.Elevation));
  EXPECT_EQ(TextOf(cells[8]), IsoSecondText(p.Set));
  EXPECT_EQ(TextOf(cells[11]), "");
  if (GetParam()) {
    EXPECT_EQ(TextOf(cells[12]), "-C-");
    EXPECT_EQ(TextOf(cells[13]), "-12");
    EXPECT_EQ(TextOf(cells[14]), IsoSecondText(pass.Visibility.VisibleStart).substr(11, 8) +
                                     "\xE2\x80\x93" +
                                     IsoSecondText(pass.Visibility.VisibleEnd).substr(11, 8));
    EXPECT_EQ(AttributeOf(rows[0], "data-visible"), "1");
  } else {
    EXPECT_EQ(AttributeOf(rows[0], "data-visible"), "");
  }
}

TEST_P(NightPage, EachSkyPlotHasItsFrameNorthUpEastRight) {
  // The frame every plot uses: rings, mask and compass letters.
  std::vector<xmlNodePtr> frame = page.Select("//g[@id='sky-frame']");
  ASSERT_EQ(frame.size(), 1u);
  std::set<std::string> rings;
  for (xmlNodePtr ring : page.Select(".//circle[@class='ring']", frame[0]))
    rings.insert(AttributeOf(ring, "r"));
  EXPECT_EQ(rings, (std::set<std::string>{"30", "60"}));  // 60 and 30 degrees of elevation
  std::vector<xmlNodePtr> mask = page.Select(".//circle[@class='mask']", frame[0]);
  ASSERT_EQ(mask.size(), 1u);
  EXPECT_NEAR(std::stod(AttributeOf(mask[0], "r")), 90.0 - 5.0, PlotRounding);
  std::map<std::string, PlotXY> letters;
  for (xmlNodePtr text : page.Select(".//text[@class='dir']", frame[0])) {
    letters[TextOf(text)] = {std::atof(AttributeOf(text, "x").c_str()),
                             std::atof(AttributeOf(text, "y").c_str())};
  }
  ASSERT_EQ(letters.size(), 4u);
  EXPECT_LT(letters["N"].Y, -80.0);
  EXPECT_GT(letters["E"].X, 80.0);
  EXPECT_GT(letters["S"].Y, 80.0);
  EXPECT_LT(letters["W"].X, -80.0);

  for (xmlNodePtr plot : page.Select("//svg[@class='sky']")) {
    std::vector<xmlNodePtr> horizon = page.Select(".//circle[@class='horizon']", plot);
    ASSERT_EQ(horizon.size(), 1u);
    EXPECT_EQ(AttributeOf(horizon[0], "r"), "90");
    std::vector<xmlNodePtr> uses = page.Select(".//use", plot);
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(AttributeOf(uses[0], "href"), "#sky-frame");
    EXPECT_EQ(page.Select(".//polyline[@class='track']", plot).size(), 1u);
  }
}

TEST_P(NightPage, TracksRunFromRiseToSetThroughTheHighestPoint) {
  std::vector<xmlNodePtr> plots = page.Select("//svg[@class='sky']");
  ASSERT_EQ(plots.size(), fixture.PassCount());
  // Plots come per site in schedule order; match them to the fixture by hooks.
  std::map<PassKey, const SyntheticPass*> byKey;
  for (const SyntheticPass& p : fixture.Passes) {
    byKey[{SiteNameUtf8(fixture, p.Site), fixture.Request.ElementSets[p.ElementSet].Catalogue,
           RoundedIso(p.Rise)}] = &p;
  }
  for (xmlNodePtr plot : plots) {
    const SyntheticPass* p = byKey.at(KeyOf(plot));
    double riseAz, riseEl, setAz, setEl, topAz, topEl;
    SyntheticDirection(*p, p->Rise, riseAz, riseEl);
    SyntheticDirection(*p, p->Set, setAz, setEl);
    SyntheticDirection(*p, p->Closest, topAz, topEl);
    std::vector<PlotXY> track =
        PointsOf(AttributeOf(page.Select(".//polyline[@class='track']", plot)[0], "points"));
    SCOPED_TRACE(AttributeOf(plot, "data-catalogue") + " " + AttributeOf(plot, "data-rise"));

    EXPECT_GE(track.size(), static_cast<std::size_t>(TrackMinimumPoints));
    EXPECT_LE(track.size(), static_cast<std::size_t>(TrackMaximumPoints));

    double az, el;
    PlotDirection(track.front(), az, el);
    EXPECT_LT(AzimuthDifference(az, riseAz * RadiansToDegrees), OneDegree);
    EXPECT_NEAR(el, 5.0, PlotRounding);  // on the mask ring
    PlotDirection(track.back(), az, el);
    EXPECT_LT(AzimuthDifference(az, setAz * RadiansToDegrees), OneDegree);
    EXPECT_NEAR(el, 5.0, PlotRounding);

    double highest = -90.0;
    for (const PlotXY& point : track) {
      PlotDirection(point, az, el);
      highest = std::max(highest, el);
    }
    EXPECT_NEAR(highest, topEl * RadiansToDegrees, HalfDegree);

    // The three marked points sit on the track itself.
    for (const char* mark : {"rise", "toc", "set"}) {
      std::vector<xmlNodePtr> circle =
          page.Select(std::string(".//circle[@class='") + mark + "']", plot);
      ASSERT_EQ(circle.size(), 1u) << mark;
      PlotXY at{std::stod(AttributeOf(circle[0], "cx")), std::stod(AttributeOf(circle[0], "cy"))};
      bool onTrack = std::any_of(track.begin(), track.end(), [&](const PlotXY& q) {
        return std::fabs(q.X - at.X) < 1e-9 && std::fabs(q.Y - at.Y) < 1e-9;
      });
      EXPECT_TRUE(onTrack) << mark;
    }
    // Labelled with the times of rise, closest approach and set.
    std::set<std::string> labels;
    for (xmlNodePtr text : page.Select(".//text[starts-with(@class,'tl')]", plot))
      labels.insert(TextOf(text));
    for (double t : {p->Rise, p->Closest, p->Set})
      EXPECT_EQ(labels.count(IsoSecondText(t).substr(11, 8)), 1u);
  }
}

TEST_P(NightPage, VisibleSpanDrawnApartOnlyWhenAskedFor) {
  std::vector<xmlNodePtr> visible = page.Select("//svg[@class='sky']//polyline[@class='visible']");
  std::vector<xmlNodePtr> bars = page.Select("//svg[@class='timeline']//rect[@class='vis']");
  if (!GetParam()) {
    EXPECT_TRUE(visible.empty());
    EXPECT_TRUE(bars.empty());
    return;
  }
  // Three fixture passes have a visible span.
  ASSERT_EQ(visible.size(), 3u);
  EXPECT_EQ(bars.size(), 3u);
  // The first one (Greenwich, ISS) from 0.2 to 0.7 of the pass.
  const SyntheticPass& p = fixture.Passes[0];
  double from = p.Rise + 0.2 * (p.Set - p.Rise), to = p.Rise + 0.7 * (p.Set - p.Rise);
  std::vector<PlotXY> span = PointsOf(AttributeOf(visible[0], "points"));
  ASSERT_GE(span.size(), 2u);
  double expectedAz, expectedEl, az, el;
  SyntheticDirection(p, from, expectedAz, expectedEl);
  PlotDirection(span.front(), az, el);
  EXPECT_LT(AzimuthDifference(az, expectedAz * RadiansToDegrees), OneDegree);
  EXPECT_NEAR(el, expectedEl * RadiansToDegrees, PlotRounding);
  SyntheticDirection(p, to, expectedAz, expectedEl);
  PlotDirection(span.back(), az, el);
  EXPECT_LT(AzimuthDifference(az, expectedAz * RadiansToDegrees), OneDegree);
  EXPECT_NEAR(el, expectedEl * RadiansToDegrees, PlotRounding);
}

TEST_P(NightPage, OneTimelinePerSiteWithABarPerPass) {
  std::vector<xmlNodePtr> sections = page.Select("//section[@class='site']");
  ASSERT_EQ(sections.size(), 2u);
  const std::size_t perSite[] = {6, 2};
  // Labelled with the report's eleven name columns.
  const char* labels[][6] = {
      {"ISS (ZARYA)", "HST", "ISS (ZARYA)", "<script>ale", "NAVSTAR 81", "HST"},
      {"ISS (ZARYA)", "<script>ale"}};
  for (std::size_t s = 0; s < sections.size(); ++s) {
    std::vector<xmlNodePtr> timelines = page.Select(".//svg[@class='timeline']", sections[s]);
    ASSERT_EQ(timelines.size(), 1u);
    std::vector<xmlNodePtr> bars = page.Select(".//rect[@class='bar']", timelines[0]);
    ASSERT_EQ(bars.size(), perSite[s]);
    std::vector<xmlNodePtr> names = page.Select(".//text[@class='sl']", timelines[0]);
    ASSERT_EQ(names.size(), perSite[s]);
    for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(TextOf(names[k]), labels[s][k]);
    // Bars from rise to set on the window's 1000 units: 12 hours here.
    const SyntheticPass* first = nullptr;
    for (const SyntheticPass& p : fixture.Passes)
      if (p.Site == s) {
        first = &p;
        break;
      }
    ASSERT_NE(first, nullptr);
    double x = std::stod(AttributeOf(bars[0], "x")),
           width = std::stod(AttributeOf(bars[0], "width"));
    double span = fixture.Request.WindowStopJulian - fixture.Request.WindowStartJulian;
    EXPECT_NEAR(x, (first->Rise - fixture.Request.WindowStartJulian) / span * 1000.0, 0.06);
    EXPECT_NEAR(width, (first->Set - first->Rise) / span * 1000.0, 0.06);
    // Overlapping passes (the long one at Greenwich) go to other lanes.
    std::set<std::string> lanes;
    for (xmlNodePtr bar : bars) lanes.insert(AttributeOf(bar, "y"));
    if (s == 0) {
      EXPECT_GE(lanes.size(), 2u);
    }
    // Hours marked in UTC: a 12-hour window from 18:00 has 13 marks, one of
    // them the date at midnight; the last, at the right edge, has no room
    // for its label and keeps its line alone.
    EXPECT_EQ(page.Select(".//line[@class='hour']", timelines[0]).size(), 13u);
    std::vector<xmlNodePtr> hours = page.Select(".//text[contains(@class,'hl')]", timelines[0]);
    ASSERT_EQ(hours.size(), 12u);
    EXPECT_EQ(TextOf(hours[0]), "18:00");
    EXPECT_EQ(TextOf(hours[6]), "12-25");
    EXPECT_EQ(TextOf(hours[11]), "05:00");
  }
}

TEST_P(NightPage, HeadingNamesWindowConditionsModelAndElementFiles) {
  std::vector<xmlNodePtr> header = page.Select("//header");
  ASSERT_EQ(header.size(), 1u);
  std::string text = TextOf(header[0]);
  for (const char* part :
       {"2026-12-24T18:00:00Z", "2026-12-25T06:00:00Z", "minimum elevation 10\xC2\xB0",
        "mask angle 5\xC2\xB0", "SGP", "data/stations.tle", "data/<odd> & \"quoted\".tle",
        "2026-12-23T12:00:00Z",  // the ISS set's epoch, day 357.5 of 2026
        "data/science.tle"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(text.find("Sun below") != std::string::npos, GetParam());
  // Each site's name (code page 437 read as the PC shows it) and position.
  std::vector<xmlNodePtr> names = page.Select("//section[@class='site']/h2");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(TextOf(names[0]), "Greenwich");
  EXPECT_EQ(TextOf(names[1]),
            "Sankt P\xC3\xB6lten \xC3\xBC"
            "ber");
  std::vector<xmlNodePtr> positions = page.Select("//section[@class='site']/p[@class='position']");
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_NE(TextOf(positions[1]).find("48 12 00 N"), std::string::npos);
  EXPECT_NE(TextOf(positions[1]).find("15.6167"), std::string::npos);
  EXPECT_NE(TextOf(positions[1]).find("270 m"), std::string::npos);
}

TEST_P(NightPage, FileTextShowsAsTextAndNothingRunsButTheSortScript) {
  // The one script element is the page's own.
  std::vector<xmlNodePtr> scripts = page.Select("//script");
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(TextOf(scripts[0]).find("alert"), std::string::npos);
  // The hostile name is the text of its table cells, its timeline labels and
  // its captions.
  std::size_t cells = 0;
  for (xmlNodePtr cell : page.Select("//tr[@class='pass']/td[1]")) {
    if (TextOf(cell) == "<script>alert(1)</script>") ++cells;
  }
  EXPECT_EQ(cells, 2u);
  EXPECT_EQ(html.find("<script>alert"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  // No element but those the page writes itself.
  for (const char* foreign :
       {"//iframe", "//object", "//embed", "//img", "//link", "//form", "//base"}) {
    EXPECT_TRUE(page.Select(foreign).empty()) << foreign;
  }
}

TEST_P(NightPage, NoUrlOfAnotherHostAndEveryLinkInsideThePage) {
  EXPECT_EQ(OutsideReferences(html, page), std::vector<std::string>{});
  EXPECT_GE(page.Select("//*[@href]").size(),
            2 * fixture.PassCount());  // from the rows and from the timelines
  // The policy lets nothing load or run but the page's own script.
  EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
}

TEST_P(NightPage, PageIsUtf8WithLightDarkAndPrintStyles) {
  std::string bad = HtmlEscape(html);  // every invalid byte would come back as U+FFFD
  EXPECT_EQ(bad.find("\xEF\xBF\xBD"), std::string::npos);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(html.find("@media (prefers-color-scheme:dark)"), std::string::npos);
  EXPECT_NE(html.find("@media print"), std::string::npos);
  EXPECT_NE(html.find("section.site+section.site{break-before:page"), std::string::npos);
}

TEST(HtmlEscape, EscapesMarkupAndMendsWhatIsNotText) {
  const struct {
    std::string_view In, Out;
  } cases[] = {
      {"ISS (ZARYA)", "ISS (ZARYA)"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a & b", "a &amp; b"},
      {"\"quoted\" and 'single'", "&quot;quoted&quot; and &#39;single&#39;"},
      {"&amp;", "&amp;amp;"},
      {"x\" onload=\"alert(1)", "x&quot; onload=&quot;alert(1)"},
      {"P\xC3\xB6lten \xE2\x95\x94 \xF0\x9F\x9B\xB0",
       "P\xC3\xB6lten \xE2\x95\x94 \xF0\x9F\x9B\xB0"},  // kept as is
      {"tab\tline\nend\r", "tab\tline\nend\r"},
      {std::string_view("nul\0bell\a", 9),
       "nul\xEF\xBF\xBD"
       "bell\xEF\xBF\xBD"},
      {"del\x7F", "del\xEF\xBF\xBD"},
      {"c1 \xC2\x85", "c1 \xEF\xBF\xBD"},
      {"cp437 \x81\x94", "cp437 \xEF\xBF\xBD\xEF\xBF\xBD"},        // not UTF-8
      {"overlong \xC0\xBC", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},  // never a hidden <
      {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"cut \xE2\x95", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlEscape(c.In), c.Out) << c.In;
}

TEST(IsoSecondText, RoundsToTheNearestSecondAcrossDaysAndYears) {
  const struct {
    double JulianDate;
    const char* Text;
  } cases[] = {
      {2451545.0, "2000-01-01T12:00:00Z"},  // J2000
      {2461399.25, "2026-12-24T18:00:00Z"},
      {2461398.609560185, "2026-12-24T02:37:46Z"},
      {2460370.499988426, "2024-02-29T23:59:59Z"},                  // leap day
      {2460370.499988426 + 0.6 / 86400.0, "2024-03-01T00:00:00Z"},  // rounds into the next day
      {2451544.499988426 + 0.4 / 86400.0, "1999-12-31T23:59:59Z"},
      {2451544.499988426 + 0.6 / 86400.0, "2000-01-01T00:00:00Z"},  // and the next year
      {2440587.5, "1970-01-01T00:00:00Z"},
      {2433282.5, "1950-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(IsoSecondText(c.JulianDate), c.Text) << c.JulianDate;
}

TEST(TrackTimes, ThirtyEvenPointsWithTheExactPointsIn) {
  auto pass = [](double minutes, double closestFraction) {
    ScheduledPass p;
    p.Rise.Time = 2461399.25;
    p.Set.Time = p.Rise.Time + minutes / 1440.0;
    p.Closest.Time = p.Rise.Time + closestFraction * minutes / 1440.0;
    return p;
  };
  const struct {
    double Minutes;
    std::size_t AtLeast, AtMost;
  } cases[] = {
      // The track starts from 30 even points and the closest approach; more
      // go in only where the true track bends away (the page's tests).
      {0.5, 31, 31},
      {4.0, 31, 31},
      {10.0, 31, 31},
      {600.0, 31, 31},
  };
  for (const auto& c : cases) {
    ScheduledPass p = pass(c.Minutes, 0.3712);
    std::vector<double> t = TrackTimes(p, false);
    SCOPED_TRACE(c.Minutes);
    EXPECT_GE(t.size(), c.AtLeast);
    EXPECT_LE(t.size(), c.AtMost);
    EXPECT_EQ(t.front(), p.Rise.Time);
    EXPECT_EQ(t.back(), p.Set.Time);
    EXPECT_EQ(std::count(t.begin(), t.end(), p.Closest.Time), 1);
    EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));
    double step = 0.0;
    for (std::size_t k = 1; k < t.size(); ++k) {
      EXPECT_GT(t[k], t[k - 1]);
      step = std::max(step, (t[k] - t[k - 1]) * 86400.0);
    }
    EXPECT_LE(step, c.Minutes * 60.0 / (TrackMinimumPoints - 1) + 0.001);
  }

  // The visible span's ends are points of the track when asked for.
  ScheduledPass p = pass(10.0, 0.5);
  p.Visibility.Visible = true;
  p.Visibility.VisibleStart = p.Rise.Time + 0.123 * 10.0 / 1440.0;
  p.Visibility.VisibleEnd = p.Set.Time;
  std::vector<double> t = TrackTimes(p, true);
  EXPECT_EQ(std::count(t.begin(), t.end(), p.Visibility.VisibleStart), 1);
  EXPECT_EQ(std::count(t.begin(), t.end(), p.Set.Time), 1);
  std::vector<double> withoutSpan = TrackTimes(p, false);
  EXPECT_EQ(std::count(withoutSpan.begin(), withoutSpan.end(), p.Visibility.VisibleStart), 0);

  // A pass whose set is not after its rise gives its two ends and no loop.
  ScheduledPass empty = pass(0.0, 0.0);
  EXPECT_EQ(TrackTimes(empty, false).size(), 2u);
  empty.Set.Time = std::nan("");
  EXPECT_EQ(TrackTimes(empty, false).size(), 2u);
}

TEST(HtmlPage, TrackKeepsItsExactPointsWhenTheModelGivesNone) {
  PageFixture f = NightFixture(false);
  std::ostringstream out;
  WriteHtmlPage(
      f.Request, f.Schedules,
      [](std::size_t, std::size_t, double, double&, double&) { return false; }, out);
  ParsedPage page(out.str());
  std::vector<xmlNodePtr> tracks = page.Select("//polyline[@class='track']");
  ASSERT_EQ(tracks.size(), f.PassCount());
  for (xmlNodePtr track : tracks) EXPECT_EQ(PointsOf(AttributeOf(track, "points")).size(), 3u);
  // No number the C library spells in words.
  EXPECT_FALSE(
      std::regex_search(out.str(), std::regex("(^|[^a-z])(nan|inf)([^a-z]|$)", std::regex::icase)));
}

TEST(HtmlPage, SiteWithoutPassesAndAnEmptyRequestStillMakeAPage) {
  PageFixture f(2461399.25, 6.0, 10.0, 0.0, false);
  f.AddSite("Nowhere", "00 00 00 N", "  0 00 00 E", 0.0, 0.0, 0);
  ParsedPage page(f.Page());
  ASSERT_TRUE(page.Ok());
  EXPECT_TRUE(page.Select("//tr[@class='pass']").empty());
  EXPECT_EQ(page.Select("//svg[@class='timeline']").size(), 1u);
  EXPECT_EQ(TextOf(page.Select("//section[@class='site']/p[not(@class)]")[0]),
            "No passes in the window.");

  std::ostringstream out;
  WriteHtmlPage(ScheduleRequest{}, {}, TrackSource{}, out);
  ParsedPage bare(out.str());
  ASSERT_TRUE(bare.Ok());
  EXPECT_TRUE(bare.Select("//section").empty());
  EXPECT_EQ(bare.Select("//h1").size(), 1u);
}

TEST(HtmlPage, ManyPassesComeOutWholeThroughTheStream) {
  // Well past the piece size in which the page goes to the stream.
  PageFixture f(2461399.25, 24.0, 10.0, 0.0, true);
  std::size_t site = f.AddSite("Busy", "51 28 38 N", "  0 00 00 W", 51.4772, 0.0, 46);
  std::size_t set = f.AddSet("DEBRIS", "40001", "26357.50000000", "all.tle");
  const std::size_t passes = 1500;
  for (std::size_t k = 0; k < passes; ++k) {
    const double n = static_cast<double>(k);
    f.AddPass(site, set, 2461399.25 + n * (23.5 / 24.0) / static_cast<double>(passes),
              8.0 + static_cast<double>(k % 7), static_cast<double>((k * 37) % 360),
              12.0 + static_cast<double>(k % 70), 0.3 + 0.05 * static_cast<double>(k % 8), 0.25,
              0.5);
  }
  std::string html = f.Page();
  EXPECT_GT(html.size(), 2u << 20);
  ParsedPage page(html);
  EXPECT_EQ(page.Select("//tr[@class='pass']").size(), passes);
  EXPECT_EQ(page.Select("//svg[@class='sky']").size(), passes);
  EXPECT_EQ(page.Select("//rect[@class='bar']").size(), passes);
  EXPECT_EQ(html.substr(html.size() - 8), "</html>\n");
}

}  // namespace

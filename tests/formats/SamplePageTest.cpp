// The page the real zenplan writes over the bundled sample data, read back
// with libxml2 and held against the CSV of the same choices: a row and a plot
// per pass, tracks from the rise to the set azimuth on the mask ring and up
// to the closest approach's elevation; names from files shown only as text.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ProgramRun.h"
#include "tests/TestSupport.h"
#include "tests/formats/PageFixture.h"

namespace {

namespace fs = std::filesystem;

struct CsvPass {
  std::string Site, Catalogue, Rise;
  double RiseAzimuth = 0, ClosestElevation = 0, SetAzimuth = 0;
};

// One CSV record's fields (RFC 4180 quoting).
std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::vector<CsvPass> CsvPasses(const std::string& csv) {
  std::vector<CsvPass> passes;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f = CsvFields(line);
    if (f.size() < 14) {
      ADD_FAILURE() << "short CSV line: " << line;
      continue;
    }
    passes.push_back({f[0], f[1], f[3], std::stod(f[4]), std::stod(f[8]), std::stod(f[10])});
  }
  return passes;
}

// Seconds since 1970 of "2026-12-24T01:20:43.031Z" or "2026-12-24T01:20:43Z".
double IsoSeconds(const std::string& iso) {
  std::tm t{};
  double seconds = 0.0;
  if (std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%lf", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                  &t.tm_min, &seconds) != 6) {
    return NAN;
  }
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  return static_cast<double>(timegm(&t)) + seconds;
}

// The rows or plots of a page by site and catalogue, each with its rise.
using HookIndex = std::multimap<std::pair<std::string, std::string>, xmlNodePtr>;

HookIndex IndexOf(const std::vector<xmlNodePtr>& nodes) {
  HookIndex index;
  for (xmlNodePtr node : nodes) {
    index.emplace(
        std::make_pair(AttributeOf(node, "data-site"), AttributeOf(node, "data-catalogue")), node);
  }
  return index;
}

// The one node of the index for a CSV pass: same site and catalogue, its
// rise the CSV's to the nearest second. Null when none or more than one.
xmlNodePtr Find(const HookIndex& index, const CsvPass& pass) {
  xmlNodePtr found = nullptr;
  double rise = IsoSeconds(pass.Rise);
  auto [from, to] = index.equal_range({pass.Site, pass.Catalogue});
  for (auto it = from; it != to; ++it) {
    if (std::fabs(IsoSeconds(AttributeOf(it->second, "data-rise")) - rise) <= 0.501) {
      if (found) return nullptr;
      found = it->second;
    }
  }
  return found;
}

class SamplePage : public ::testing::TestWithParam<std::vector<std::string>> {};

INSTANTIATE_TEST_SUITE_P(Choices, SamplePage,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--visible"},
                                           std::vector<std::string>{"--model", "sgp4"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& choice) {
                           return choice.param.empty()             ? std::string("Plain")
                                  : choice.param[0] == "--visible" ? "Visible"
                                                                   : "Sgp4";
                         });

TEST_P(SamplePage, EveryPassOfTheCsvHasItsRowAndItsPlotWithItsTrack) {
  TempWorkDir dir;
  std::string error;
  auto with = [&](std::vector<std::string> more) {
    more.insert(more.end(), GetParam().begin(), GetParam().end());
    return more;
  };
  ASSERT_EQ(RunOnSample(dir.Path(), with({"--format", "csv", "--output", "passes.csv"}), error), 0)
      << error;
  ASSERT_EQ(RunOnSample(dir.Path(), with({"--format", "html", "--output", "page.html"}), error), 0)
      << error;
  const std::vector<CsvPass> passes = CsvPasses(dir.Read("passes.csv"));
  const std::string html = dir.Read("page.html");
  ASSERT_GT(passes.size(), 100u);  // a day over three sites

  ParsedPage page(html);
  ASSERT_TRUE(page.Ok());
  std::vector<xmlNodePtr> rows = page.Select("//tr[@class='pass']");
  std::vector<xmlNodePtr> plots = page.Select("//svg[@class='sky']");
  EXPECT_EQ(rows.size(), passes.size());
  EXPECT_EQ(plots.size(), passes.size());
  EXPECT_EQ(OutsideReferences(html, page), std::vector<std::string>{});

  // The dashed ring of the mask angle, 5 degrees above the horizon.
  std::vector<xmlNodePtr> mask = page.Select("//g[@id='sky-frame']/circle[@class='mask']");
  ASSERT_EQ(mask.size(), 1u);
  const double maskRadius = std::stod(AttributeOf(mask[0], "r"));
  EXPECT_NEAR(maskRadius, SkyHorizonRadius * (90.0 - 5.0) / 90.0, 0.05);

  const HookIndex rowIndex = IndexOf(rows), plotIndex = IndexOf(plots);
  for (const CsvPass& pass : passes) {
    SCOPED_TRACE(pass.Site + " " + pass.Catalogue + " " + pass.Rise);
    EXPECT_NE(Find(rowIndex, pass), nullptr);
    xmlNodePtr plot = Find(plotIndex, pass);
    ASSERT_NE(plot, nullptr);
    std::vector<xmlNodePtr> tracks = page.Select(".//polyline[@class='track']", plot);
    ASSERT_EQ(tracks.size(), 1u);
    std::vector<PlotXY> track = PointsOf(AttributeOf(tracks[0], "points"));
    ASSERT_GE(track.size(), static_cast<std::size_t>(TrackMinimumPoints));

    double az, el;
    PlotDirection(track.front(), az, el);
    EXPECT_LT(AzimuthDifference(az, pass.RiseAzimuth), 1.0);
    PlotDirection(track.back(), az, el);
    EXPECT_LT(AzimuthDifference(az, pass.SetAzimuth), 1.0);
    // On the mask ring: the rise and set are found to a hundredth of a
    // degree, the points written to a tenth of a unit.
    for (const PlotXY& end : {track.front(), track.back()}) {
      EXPECT_NEAR(std::hypot(end.X, end.Y), maskRadius, 0.1);
    }
    double highest = -90.0;
    for (const PlotXY& point : track) {
      PlotDirection(point, az, el);
      highest = std::max(highest, el);
    }
    EXPECT_NEAR(highest, pass.ClosestElevation, 0.5);
  }
}

TEST(SamplePageNames, NamesFromTheFilesShowAsTextThroughTheRealProgram) {
  TempWorkDir dir;
  // The sample's ISS under a hostile name, and a site whose name holds
  // markup characters (the name takes the line's first 20 columns).
  std::string elements = ReadWholeFile(fs::path(ZEN_SOURCE_DIR) / "sample" / "LOW.TLE");
  std::istringstream lines(elements);
  std::string line, renamed;
  while (std::getline(lines, line)) {
    if (line.rfind("ISS (ZARYA)", 0) == 0) line = "<script>alert(1)</script>";
    renamed += line + "\n";
  }
  dir.Write("HOSTILE.TLE", renamed);
  dir.Write("SITES.OBS", "Tom & Jerry <Obs>   00 51 28 40 N 000 00 05 W   47\r\n");

  ProgramResult run =
      RunProgram(ZENPLAN_BINARY,
                 {"--batch", "--sites", "SITES.OBS", "--elements", "HOSTILE.TLE", "--start",
                  "2026-12-24T00:00", "--stop", "2026-12-25T00:00", "--format", "html",
                  "--list-element-sets", "--output", "page.html"},
                 dir.Path().string());
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const std::string html = dir.Read("page.html");
  ParsedPage page(html);
  ASSERT_TRUE(page.Ok());

  // The page's own sorting script is its only script, and no tag of the name
  // reaches the page unescaped.
  std::vector<xmlNodePtr> scripts = page.Select("//script");
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(TextOf(scripts[0]).find("alert"), std::string::npos);
  EXPECT_EQ(html.find("<script>alert"), std::string::npos);
  EXPECT_EQ(html.find("<Obs>"), std::string::npos);

  std::size_t shown = 0;
  std::vector<xmlNodePtr> rows = page.Select("//tr[@class='pass']");
  ASSERT_FALSE(rows.empty());
  for (xmlNodePtr row : rows) {
    EXPECT_EQ(AttributeOf(row, "data-site"), "Tom & Jerry <Obs>");
    shown += TextOf(page.Select("./td[1]", row)[0]) == "<script>alert(1)</script>" ? 1u : 0u;
  }
  EXPECT_GT(shown, 0u);  // the hostile set passes over the site that day
  std::vector<xmlNodePtr> heading = page.Select("//section[@class='site']/h2");
  ASSERT_EQ(heading.size(), 1u);
  EXPECT_EQ(TextOf(heading[0]), "Tom & Jerry <Obs>");
  // The name in the list of element sets and the plots' captions as text too.
  bool listed = false;
  for (xmlNodePtr cell : page.Select("//table[@class='sets']//td[1]")) {
    listed = listed || TextOf(cell) == "<script>alert(1)</script>";
  }
  EXPECT_TRUE(listed);
  for (xmlNodePtr caption : page.Select("//figcaption"))
    EXPECT_EQ(page.Select(".//*", caption).size(), 0u);
}

}  // namespace

/*
 * Builds schedules by hand over a synthetic sky, writes them as an HTML page, and turns such a
 * page back into nodes, numbers and angles that tests can check. Sites and element sets are added
 * first, because passes and messages refer to them by the returned indices. A pass is stored
 * twice, as a SyntheticPass for the track and as an entry in its site's schedule, with both
 * drawing their directions from SyntheticDirection. RunOnSample uses none of this state: it runs
 * the zenplan program itself over the sample files.
 */
#include "tests/formats/PageFixture.h"

#include <libxml/xpath.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

#include "tests/ProgramRun.h"

namespace {

constexpr double Pi = 3.141592653589793238462643383279502884;
constexpr double DegreesToRadians = Pi / 180.0;

// The angle along the great circle, from the highest point, at which the
// circle meets the mask elevation.
double HalfArc(const SyntheticPass& pass) {
  // On the circle sin(elevation) = cos(angle) * sin(top elevation), solved here for the mask. Mask
  // 5 and top 72 degrees give 0.0872 / 0.9511 = 0.0916, an arc of about 84.7 degrees each side.
  double c = std::sin(pass.Mask) / std::sin(pass.TopElevation);
  // A top below the mask gives a ratio above 1; the clamp turns that into an arc of zero instead
  // of NaN.
  return std::acos(std::clamp(c, -1.0, 1.0));
}

}  // namespace

void SyntheticDirection(const SyntheticPass& pass, double t, double& azimuth, double& elevation) {
  // The angle runs from -half at Rise through 0 at Closest to +half at Set. Closest must come
  // after Rise, or the first branch divides zero by zero at that moment.
  double half = HalfArc(pass);
  // Up to the highest point and down again, each at its own even rate.
  double theta = t <= pass.Closest ? -half * (pass.Closest - t) / (pass.Closest - pass.Rise)
                                   : half * (t - pass.Closest) / (pass.Set - pass.Closest);
  // East, north and up parts of the highest point and of the horizontal
  // direction a quarter turn clockwise from it.
  double a = pass.TopAzimuth, e = pass.TopElevation;
  double top[3] = {std::cos(e) * std::sin(a), std::cos(e) * std::cos(a), std::sin(e)};
  double side[3] = {std::cos(a), -std::sin(a), 0.0};
  double d[3];
  // The two vectors are perpendicular and of unit length, so the mix is one too. Azimuth therefore
  // grows through the pass: with top azimuth 200, top elevation 72 and mask 5 degrees it rises
  // near 112 and sets near 288.
  for (int k = 0; k < 3; ++k) d[k] = std::cos(theta) * top[k] + std::sin(theta) * side[k];
  azimuth = std::atan2(d[0], d[1]);
  // East before north in atan2 gives a clockwise angle from north, but from -pi to pi; due west
  // comes out as -90 degrees and becomes 270.
  if (azimuth < 0.0) azimuth += 2.0 * Pi;
  // Rounding can push the up part just past 1 near the zenith, where asin would return NaN.
  elevation = std::asin(std::clamp(d[2], -1.0, 1.0));
}

PageFixture::PageFixture(double windowStart, double windowHours, double minimumElevationDeg,
                         double maskDeg, bool visibility) {
  Request.WindowStartJulian = windowStart;
  Request.WindowStopJulian = windowStart + windowHours / 24.0;
  Request.MinimumElevationRadians = minimumElevationDeg * DegreesToRadians;
  Request.MaskAngleRadians = maskDeg * DegreesToRadians;
  Request.Visibility = visibility;
}

std::size_t PageFixture::AddSite(std::string_view name, std::string_view latitudeText,
                                 std::string_view longitudeText, double latitudeDeg,
                                 double longitudeEastDeg, int heightMetres) {
  RequestSite site;
  site.Name = name;
  site.LatitudeText = latitudeText;
  site.LongitudeText = longitudeText;
  site.Latitude = latitudeDeg * DegreesToRadians;
  // Brings western longitudes into 0..360: -15.5 becomes 344.5, while 15.6167 comes back
  // unchanged. Inputs below -360 would stay negative.
  site.Longitude = std::fmod(longitudeEastDeg + 360.0, 360.0) * DegreesToRadians;
  site.HeightMetres = static_cast<std::int16_t>(heightMetres);
  site.HeightKm = heightMetres / 1000.0;
  Request.Sites.push_back(site);
  SiteSchedule schedule;
  // Each site gets its schedule at once, so Schedules[i] belongs to Request.Sites[i]. AddPass and
  // AddMessage index by that rule without a bounds check.
  schedule.Site = Request.Sites.size() - 1;
  Schedules.push_back(schedule);
  return schedule.Site;
}

std::size_t PageFixture::AddSet(std::string_view name, std::string_view catalogue,
                                std::string_view epochField, std::string_view sourceFile) {
  RequestElementSet set;
  set.Name = std::string(name);
  set.ReportName = name;
  set.Catalogue = std::string(catalogue);
  std::string line1 = "1 " + std::string(catalogue) + "U 98067A   ";
  // A five-digit catalogue number already fills 18 characters; other lengths are padded or cut so
  // that the epoch still starts in column 19, where the two-line format has it.
  line1.resize(18, ' ');
  line1 += epochField;
  // Pads with blanks to the 69 characters of an element line; nothing after the epoch is filled
  // in.
  line1.resize(69, ' ');
  set.Line1 = line1;
  set.SourceFile = std::string(sourceFile);
  Request.ElementSets.push_back(set);
  return Request.ElementSets.size() - 1;
}

// The returned reference points into Passes, so a later AddPass may leave it dangling when the
// vector grows.
const SyntheticPass& PageFixture::AddPass(std::size_t site, std::size_t set, double rise,
                                          double minutes, double topAzimuthDeg,
                                          double topElevationDeg, double closestFraction,
                                          double visibleFrom, double visibleTo) {
  SyntheticPass p;
  p.Site = site;
  p.ElementSet = set;
  p.Rise = rise;
  p.Set = rise + minutes / 1440.0;
  p.Closest = rise + closestFraction * minutes / 1440.0;
  p.TopAzimuth = topAzimuthDeg * DegreesToRadians;
  p.TopElevation = topElevationDeg * DegreesToRadians;
  // Copied now, so changing the request's mask later does not move passes already added.
  p.Mask = Request.MaskAngleRadians;
  Passes.push_back(p);

  ScheduleEntry entry;
  ScheduledPass& pass = entry.Pass;
  pass.ElementSet = set;
  auto look = [&](double t) {
    LookPoint l;
    l.Time = t;
    SyntheticDirection(p, t, l.Azimuth, l.Elevation);
    return l;
  };
  pass.Rise = look(p.Rise);
  pass.Closest = look(p.Closest);
  pass.Set = look(p.Set);
  pass.Note = "   ";
  // Zero counts as a visible span from the rise on; only a negative start, the default, means not
  // visible. For 10.5 minutes, 0.2 to 0.7 gives 2.1 to 7.35 minutes after the rise.
  if (visibleFrom >= 0.0) {
    pass.Visibility.Visible = true;
    pass.Visibility.VisibleStart = rise + visibleFrom * minutes / 1440.0;
    pass.Visibility.VisibleEnd = rise + visibleTo * minutes / 1440.0;
    // Fixed for every visible pass, not worked out from the span.
    pass.Visibility.ClosestLit = true;
    pass.Visibility.SunElevation = -12.0 * DegreesToRadians;
  }
  // Entries keep the order of the calls; nothing sorts them by time.
  Schedules[site].Entries.push_back(entry);
  return Passes.back();
}

void PageFixture::AddMessage(std::size_t site, std::string_view message) {
  // Goes into the schedule only, so messages count neither in PassCount nor in the track.
  ScheduleEntry entry;
  entry.IsMessage = true;
  entry.Message = std::string(message);
  Schedules[site].Entries.push_back(entry);
}

TrackSource PageFixture::Track() const {
  // The returned function owns this copy: it can outlive the fixture, but does not see passes
  // added afterwards.
  std::vector<SyntheticPass> passes = Passes;
  return [passes](std::size_t set, std::size_t site, double t, double& azimuth, double& elevation) {
    for (const SyntheticPass& p : passes) {
      // Both ends are included, so the rise and set times themselves get an answer. The set must
      // match too, since passes of different satellites overlap at one site. Outside every pass
      // the outputs stay untouched.
      if (p.ElementSet == set && p.Site == site && t >= p.Rise && t <= p.Set) {
        SyntheticDirection(p, t, azimuth, elevation);
        return true;
      }
    }
    return false;
  };
}

std::string PageFixture::Page() const {
  std::ostringstream out;
  WriteHtmlPage(Request, Schedules, Track(), out);
  return out.str();
}

PageFixture NightFixture(bool visibility) {
  const double start = 2461399.25;  // 2026-12-24T18:00:00Z
  // The visibility flag reaches only the request; the passes below carry their visible spans
  // either way.
  PageFixture f(start, 12.0, 10.0, 5.0, visibility);
  std::size_t greenwich = f.AddSite("Greenwich", "51 28 38 N", "  0 00 00 W", 51.4772, 0.0, 46);
  // "Sankt Pölten" in code page 437 (81h is u-umlaut, 94h o-umlaut).
  std::size_t polten = f.AddSite(
      "Sankt P\x94"
      "lten \x81"
      "ber",
      "48 12 00 N", " 15 37 00 E", 48.2, 15.6167, 270);

  std::size_t iss = f.AddSet("ISS (ZARYA)", "25544", "26357.50000000", "data/stations.tle");
  std::size_t hst = f.AddSet("HST", "20580", "26356.91234567", "data/science.tle");
  // Markup characters in both the name and the file path show whether the page escapes them.
  std::size_t hostile = f.AddSet("<script>alert(1)</script>", "99999", "26357.10000000",
                                 "data/<odd> & \"quoted\".tle");
  std::size_t meo = f.AddSet("NAVSTAR 81", "48859", "26355.25000000", "data/gps.tle");

  const double minute = 1.0 / 1440.0;
  f.AddPass(greenwich, iss, start + 35 * minute, 10.5, 200.0, 72.0, 0.5, 0.2, 0.7);
  f.AddPass(greenwich, hst, start + 41 * minute, 7.25, 160.0, 25.0, 0.35);
  f.AddPass(greenwich, iss, start + 128 * minute, 9.0, 290.0, 18.0, 0.45, 0.0, 0.3);
  // Rises near azimuth 288 and sets near 92 degrees, so the azimuth wraps from 360 to 0 shortly
  // before the top.
  f.AddPass(greenwich, hostile, start + 130 * minute, 6.0, 10.0, 33.0, 0.6);  // across the north
  f.AddPass(greenwich, meo, start + 300 * minute, 330.0, 120.0, 64.0,
            0.4);                                                         // long, over 400 points
  f.AddPass(greenwich, hst, start + 520 * minute, 1.5, 80.0, 11.0, 0.5);  // short, 30 points
  f.AddMessage(greenwich, "Iteration limit reached: NAVSTAR 81");

  f.AddPass(polten, iss, start + 33 * minute, 9.75, 140.0, 48.0, 0.55, 0.1, 0.9);
  f.AddPass(polten, hostile, start + 200 * minute, 5.0, 270.0, 88.0, 0.5);  // nearly overhead
  return f;
}

ParsedPage::ParsedPage(const std::string& html) {
  // The parser repairs faulty markup silently, so Ok() does not prove the HTML valid. NONET keeps
  // it from fetching anything over the network.
  doc_ = htmlReadMemory(html.data(), static_cast<int>(html.size()), "page.html", "UTF-8",
                        HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
}

ParsedPage::~ParsedPage() {
  // Frees the whole tree, so nodes from Select must not be used after the page is gone.
  if (doc_) xmlFreeDoc(doc_);
}

std::vector<xmlNodePtr> ParsedPage::Select(const std::string& xpath, xmlNodePtr context) const {
  std::vector<xmlNodePtr> nodes;
  if (!doc_) return nodes;
  xmlXPathContextPtr ctx = xmlXPathNewContext(doc_);
  // Relative paths such as ".//a" start at this node; "//a" still searches the whole document.
  if (context) ctx->node = context;
  xmlXPathObjectPtr result =
      xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), ctx);
  // A malformed expression, or one that yields a number or text, gives an empty list, just like no
  // match.
  if (result && result->nodesetval) {
    for (int i = 0; i < result->nodesetval->nodeNr; ++i)
      nodes.push_back(result->nodesetval->nodeTab[i]);
  }
  if (result) xmlXPathFreeObject(result);
  xmlXPathFreeContext(ctx);
  return nodes;
}

std::string AttributeOf(xmlNodePtr node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  // A missing attribute and an empty one both come back as an empty string.
  if (!value) return {};
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

std::string TextOf(xmlNodePtr node) {
  xmlChar* value = xmlNodeGetContent(node);
  if (!value) return {};
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

std::vector<PlotXY> PointsOf(const std::string& points) {
  // SVG's list of points: pairs apart by a comma or blanks, or by the next
  // number's minus sign alone.
  std::vector<double> numbers;
  const char* at = points.c_str();
  while (*at) {
    if (*at == ',' || *at == ' ' || *at == '\t' || *at == '\n' || *at == '\r') {
      ++at;
      continue;
    }
    char* end = nullptr;
    // strtod stops where the number ends, so "10-5" reads as 10 and then -5.
    double value = std::strtod(at, &end);
    if (end == at) return {};  // not a list of numbers
    numbers.push_back(value);
    at = end;
  }
  std::vector<PlotXY> result;
  // A last number without a partner is dropped; adding to k rather than subtracting from the size
  // keeps an empty list from wrapping round.
  for (std::size_t k = 0; k + 1 < numbers.size(); k += 2)
    result.push_back({numbers[k], numbers[k + 1]});
  return result;
}

void PlotDirection(const PlotXY& p, double& azimuthDeg, double& elevationDeg) {
  double radius = std::hypot(p.X, p.Y);
  // The centre is the zenith and the rim the horizon, linear between: half the radius is 45
  // degrees, and points beyond the rim come out negative.
  elevationDeg = 90.0 - radius * 90.0 / SkyHorizonRadius;
  // North is up (negative y), east to the right.
  azimuthDeg = std::atan2(p.X, -p.Y) / DegreesToRadians;
  if (azimuthDeg < 0.0) azimuthDeg += 360.0;
}

double AzimuthDifference(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  // Takes the shorter way round: 350 and 10 differ by 340, which gives 20.
  return d > 180.0 ? 360.0 - d : d;
}

std::vector<std::string> OutsideReferences(const std::string& html, const ParsedPage& page) {
  std::vector<std::string> found;
  // Searches the raw text, so it also catches styles and scripts. Each pattern is reported once at
  // most, however often it occurs.
  for (const char* pattern : {"://", "url(", "@import", " src=", "srcset", "xlink:href", "//www"}) {
    if (html.find(pattern) != std::string::npos) found.push_back(pattern);
  }
  std::set<std::string> ids;
  for (xmlNodePtr node : page.Select("//*[@id]")) ids.insert(AttributeOf(node, "id"));
  // An unparsed page yields no links here, so an empty result means little unless Ok() holds.
  for (xmlNodePtr link : page.Select("//*[@href]")) {
    std::string href = AttributeOf(link, "href");
    // A bare "#" is reported as well, unless some element has an empty id.
    if (href.empty() || href[0] != '#' || ids.count(href.substr(1)) != 1)
      found.push_back("href=" + href);
  }
  return found;
}

int RunOnSample(const std::filesystem::path& directory, const std::vector<std::string>& more,
                std::string& error) {
  // From the source tree, so that the page names the files as the README's
  // command does; the output goes to directory.
  std::vector<std::string> arguments = {
      "--batch",          "--sites",          "sample/SITES.OBS",
      "--elements",       "sample/LOW.TLE",   "--elements",
      "sample/HIGH.TLE",  "--elements",       "sample/SUNSYNC.TLE",
      "--start",          "2026-12-24T00:00", "--stop",
      "2026-12-25T00:00", "--mask",           "5"};
  for (std::size_t k = 0; k < more.size(); ++k) {
    // Only the value right after "--output" is placed in directory: "--output", "plan.html"
    // becomes directory/plan.html, and the rest passes unchanged.
    bool output = k > 0 && more[k - 1] == "--output";
    arguments.push_back(output ? (directory / more[k]).string() : more[k]);
  }
  ProgramResult run = RunProgram(ZENPLAN_BINARY, arguments, ZEN_SOURCE_DIR);
  error = run.Err;
  return run.ExitCode;
}

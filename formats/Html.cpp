// The HTML page of a schedule. The page is built in a text buffer that goes
// to the stream in large pieces; every text that comes from a file passes
// HtmlEscape on its way in, and everything else the page holds is written
// here from numbers and fixed words.
#include "formats/Html.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "base/Cp437.h"
#include "formats/PassFields.h"
#include "formats/StreamWriters.h"
#include "formats/TextTools.h"
#include "formats/TimeText.h"
#include "model/TimeCalendar.h"

namespace {

constexpr double SecondsPerDay = 86400.0;
constexpr double DegreesPerRadian = 57.295779513082320876798154814105;

// Below these the text goes to the stream.
constexpr std::size_t FlushBytes = 1 << 20;

// ---- texts ----------------------------------------------------------------

constexpr char32_t ReplacementCharacter = 0xFFFD;

std::string_view Trimmed(std::string_view text) { return TrimmedSpace(text); }
std::string Cp437TextUtf8(std::string_view bytes) { return Cp437TextKeepingAscii(bytes); }

// ---- numbers --------------------------------------------------------------

// One decimal, no trailing ".0" and no "-0": the short form of the tracks.
void AppendTenths(std::string& out, double value) {
  long long tenths = std::llround(value * 10.0);
  if (tenths < 0) {
    out.push_back('-');
    tenths = -tenths;
  }
  char digits[24];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, tenths / 10);
  if (error == std::errc()) out.append(digits, end);
  if (tenths % 10 != 0) {
    out.push_back('.');
    out.push_back(static_cast<char>('0' + tenths % 10));
  }
}

// The same for attribute values, where ".5" and "-.5" need no leading zero.
void AppendShortTenths(std::string& out, double value) {
  std::size_t at = out.size();
  AppendTenths(out, value);
  if (out[at] == '-') ++at;
  if (out.size() >= at + 3 && out[at] == '0' && out[at + 1] == '.') out.erase(at, 1);
}

void AppendInteger(std::string& out, long long value) {
  char digits[24];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  if (error == std::errc()) out.append(digits, end);
}

// Whole degrees as the report rounds them: nearest, ties to even, an azimuth
// of 360 written as 0.
void AppendWholeDegrees(std::string& out, double radians, bool azimuth) {
  double rounded = std::nearbyint(radians * DegreesPerRadian);
  if (!std::isfinite(rounded) || std::fabs(rounded) > 1.0e15) {
    out += "\xE2\x80\x93";  // an en dash: no number to show
    return;
  }
  long long degrees = static_cast<long long>(rounded);
  if (azimuth && degrees == 360) degrees = 0;
  AppendInteger(out, degrees);
}

// Whether any element set of the request has a standard magnitude.
bool Magnitudes(const ScheduleRequest& request) {
  return std::any_of(request.StandardMagnitudes.begin(), request.StandardMagnitudes.end(),
                     [](double m) { return std::isfinite(m); });
}

// The clock the page's times are on, for its headings.
std::string ZoneLabel(const ScheduleRequest& request) {
  return request.Zone ? HtmlEscape(request.Zone->Name()) : std::string("UTC");
}

double EpochOf(const RequestElementSet& set) {
  std::string_view field = set.Line1.Columns(19, 14);
  if (Trimmed(field).empty()) return set.Numbers.EpochJulian;
  return ElementEpochToJulian(EpochNumberOfField(field));
}

// ---- the page's fixed parts -----------------------------------------------

// The page's own style. Colours come from custom properties so that the dark
// scheme and print change them in one place.
constexpr std::string_view PageStyle = R"css(
:root{color-scheme:light dark;--bg:#fff;--fg:#1b1f24;--muted:#5b6470;--line:#c9ced6;--sky:#f4f7fb;--grid:#b8c2cf;--mask:#c0392b;--track:#1f5fbf;--vis:#e08a00;--bar:#5b8bd6;--row:#f3f5f8}
@media (prefers-color-scheme:dark){:root{--bg:#14171c;--fg:#e3e7ed;--muted:#9aa4b1;--line:#39414c;--sky:#1c2129;--grid:#47515e;--mask:#ff7b6b;--track:#7fb2ff;--vis:#ffc14d;--bar:#5f8fe0;--row:#1b2027}}
body{margin:0 auto;max-width:80rem;padding:1rem;background:var(--bg);color:var(--fg);font:14px/1.4 system-ui,sans-serif}
h1{font-size:1.5rem;margin:.2rem 0 .6rem}h2{font-size:1.25rem;margin:0 0 .3rem}
a{color:inherit}
dl.facts{display:grid;grid-template-columns:max-content 1fr;gap:.15rem 1rem;margin:0 0 .8rem}dl.facts dt{color:var(--muted)}dl.facts dd{margin:0;min-width:0;overflow-wrap:anywhere}
@media (max-width:40rem){dl.facts{grid-template-columns:1fr}dl.facts dd{margin:0 0 .3rem}}
section.site{border-top:2px solid var(--line);padding-top:.8rem;margin-top:1.2rem}
.position,.legend{color:var(--muted);margin:.1rem 0 .6rem}
.scroll{overflow-x:auto;margin:.4rem 0 1rem}
table{border-collapse:collapse;font-variant-numeric:tabular-nums;font-size:13px}
th,td{padding:.12rem .35rem;text-align:right;border-bottom:1px solid var(--line);white-space:nowrap}
th{cursor:pointer;user-select:none;background:var(--row)}
th:first-child,td:first-child,td.name{text-align:left}
tr[data-visible] td:first-child{box-shadow:inset 4px 0 var(--vis)}
tr.message td{text-align:left;color:var(--mask)}
svg text{fill:var(--fg);font-family:system-ui,sans-serif}
svg.timeline{width:100%;min-width:60rem;height:auto;display:block;margin:.3rem 0}
.timeline .hour{stroke:var(--grid);stroke-width:.5}.timeline .hl{font-size:10px;fill:var(--muted)}.timeline .day{font-weight:700;fill:var(--fg)}
.timeline .bar{fill:var(--bar);height:4.5px}.timeline .vis{fill:var(--vis);height:6.5px}.timeline .sl{font-size:9.5px}
.skies{display:flex;flex-wrap:wrap;gap:.6rem}
figure{margin:0;width:15rem;break-inside:avoid}figure:target{outline:2px solid var(--vis)}
figcaption{font-size:12px;color:var(--muted)}
svg.sky{width:15rem;height:15rem;display:block}
.sky .horizon{fill:var(--sky);stroke:var(--fg);stroke-width:1}
svg.frame{position:absolute;width:0;height:0}
.ring{fill:none;stroke:var(--grid);stroke-width:.6}
.mask{fill:none;stroke:var(--mask);stroke-width:.8;stroke-dasharray:3 2}
.dir{font-size:9px;font-weight:700;text-anchor:middle;dominant-baseline:central;fill:var(--fg)}
.sky .arrow{fill:var(--track)}
.sky .track{fill:none;stroke:var(--track);stroke-width:1.4;stroke-linejoin:round}
.sky .visible{fill:none;stroke:var(--vis);stroke-width:3;stroke-linecap:round;stroke-linejoin:round}
.sky circle.rise,.sky circle.set,.sky circle.toc{r:2px}
.sky circle.rise,.sky circle.set{fill:var(--bg);stroke:var(--track);stroke-width:1.2}.sky circle.toc{fill:var(--track)}
.sky .tl{font-size:7.5px}
@media print{:root{--bg:#fff;--fg:#000;--muted:#333;--line:#999;--sky:#fff;--grid:#aaa;--row:#eee}
body{max-width:none;padding:0;font-size:10pt}section.site{border:0;padding:0}section.site+section.site{break-before:page;margin:0}
th{cursor:auto}figure:target{outline:0}table{font-size:7.5pt}.scroll{overflow:visible}}
@page{margin:12mm}
)css";

// Sorting a table by a clicked column heading: numbers as numbers, other
// texts (the ISO times among them) as texts. The page reads fully without it.
constexpr std::string_view SortScript =
    "document.querySelectorAll('table.passes').forEach(function(t){"
    "var n=/^-?\\d+(\\.\\d+)?$/;"
    "Array.prototype.forEach.call(t.tHead.rows[0].cells,function(h,i){"
    "h.addEventListener('click',function(){"
    "var b=t.tBodies[0],r=Array.prototype.slice.call(b.rows),d=h.getAttribute('data-d')==='a'?-1:1;"
    "h.setAttribute('data-d',d>0?'a':'d');"
    "r.sort(function(x,y){"
    "var p=x.cells[i]?x.cells[i].textContent:'',q=y.cells[i]?y.cells[i].textContent:'';"
    "return d*(n.test(p)&&n.test(q)?p-q:p.localeCompare(q));});"
    "r.forEach(function(x){b.appendChild(x);});});});});";

// The script's SHA-256 (base64) for the content security policy, which lets
// nothing else run and nothing load. After a change of the script:
//   printf %s "<script text>" | openssl dgst -sha256 -binary | base64
// (the browser test fails with the policy's console error until it matches).
constexpr std::string_view SortScriptHash = "sha256-MC3wIYZg/yP6olZ/IYzmw39l1uOrepC/HXXfTOw70LM=";

// ---- the page -------------------------------------------------------------

class PageText {
 public:
  explicit PageText(std::ostream& out) : out_(&out) {
    text_.reserve(FlushBytes + (FlushBytes >> 2));
  }
  // A piece of the page kept in memory (Text()), never flushed.
  PageText() = default;
  ~PageText() { Flush(); }
  PageText(const PageText&) = delete;
  PageText& operator=(const PageText&) = delete;

  std::string& Text() { return text_; }
  PageText& operator<<(std::string_view fixed) {
    text_ += fixed;
    return *this;
  }
  // Text from a file, already UTF-8.
  PageText& Escaped(std::string_view utf8) {
    text_ += HtmlEscape(utf8);
    return *this;
  }
  PageText& Tenths(double value) {
    AppendShortTenths(text_, value);
    return *this;
  }
  PageText& Integer(long long value) {
    AppendInteger(text_, value);
    return *this;
  }
  void MaybeFlush() {
    if (text_.size() >= FlushBytes) Flush();
  }
  void Flush() {
    if (!out_) return;
    out_->write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }
  // A pass's number in its site's table, or the place where it will go.
  void Number(std::size_t number, FormattedPass* marks) {
    if (marks)
      marks->Marks[marks->MarkCount < 4 ? marks->MarkCount++ : 3] =
          static_cast<std::uint32_t>(text_.size());
    else
      Integer(static_cast<long long>(number));
  }

 private:
  std::ostream* out_ = nullptr;
  std::string text_;
};

struct SkyXY {
  double X = 0.0, Y = 0.0;
};

// North up, east to the right; the radius grows linearly from the zenith at
// the centre to the horizon at 90 units.
SkyXY SkyPoint(double azimuthRadians, double elevationRadians) {
  double radius = 90.0 - elevationRadians * DegreesPerRadian;
  return {radius * std::sin(azimuthRadians), -radius * std::cos(azimuthRadians)};
}

enum class TrackKind { Between, Rise, Closest, Set, VisibleEdge };

struct TrackStop {
  double Time = 0.0;
  TrackKind Kind = TrackKind::Between;
};

std::vector<TrackStop> PlanTrack(const ScheduledPass& pass, bool withVisibleSpan) {
  const double rise = pass.Rise.Time, set = pass.Set.Time, closest = pass.Closest.Time;
  std::vector<TrackStop> inner;  // the exact times inside the pass
  if (closest > rise && closest < set) inner.push_back({closest, TrackKind::Closest});
  if (withVisibleSpan && pass.Visibility.Visible) {
    for (double edge : {pass.Visibility.VisibleStart, pass.Visibility.VisibleEnd}) {
      if (edge > rise && edge < set) inner.push_back({edge, TrackKind::VisibleEdge});
    }
  }
  std::vector<TrackStop> stops;
  if (!(set > rise) || !std::isfinite(set - rise)) {
    stops.push_back({rise, TrackKind::Rise});
    stops.push_back({set, TrackKind::Set});
    return stops;
  }

  // The even points the track starts from; more go in where the track
  // bends (RefineTrack).
  const int evenCount = TrackMinimumPoints;
  // An even point within a millisecond of an exact one gives way to it; any
  // further one stays, so that no step grows.
  const double nearDays = 0.001 / SecondsPerDay;

  stops.reserve(static_cast<std::size_t>(evenCount) + inner.size());
  stops.push_back({rise, TrackKind::Rise});
  for (int k = 1; k < evenCount - 1; ++k) {
    double t = rise + (set - rise) * k / (evenCount - 1);
    bool nearExact = std::any_of(inner.begin(), inner.end(), [&](const TrackStop& s) {
      return std::fabs(s.Time - t) < nearDays;
    });
    if (!nearExact) stops.push_back({t, TrackKind::Between});
  }
  stops.push_back({set, TrackKind::Set});
  for (const TrackStop& s : inner) stops.push_back(s);
  std::stable_sort(stops.begin(), stops.end(),
                   [](const TrackStop& a, const TrackStop& b) { return a.Time < b.Time; });
  return stops;
}

struct TrackPoint {
  double Time = 0.0;
  SkyXY At;
};

// The distance of p from the chord a-b, in the plot's units (degrees).
double ChordDistance(const SkyXY& a, const SkyXY& b, const SkyXY& p) {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double length = std::hypot(dx, dy);
  if (!(length > 1e-9)) return std::hypot(p.X - a.X, p.Y - a.Y);
  return std::fabs(dx * (p.Y - a.Y) - dy * (p.X - a.X)) / length;
}

// Points put in between two neighbours of a track, depth first, wherever the
// true track at the middle of a step lies farther than the tolerance from
// the straight line the plot draws there. A step of a second or less is not
// cut again; nor is any once the track has its most points.
void RefineTrack(std::size_t elementSet, std::size_t site, const TrackSource& source,
                 const TrackPoint& a, const TrackPoint& b, int depth, std::size_t& count,
                 std::vector<TrackPoint>& out) {
  const double middle = 0.5 * (a.Time + b.Time);
  if (depth > 20 || (b.Time - a.Time) * SecondsPerDay <= TrackShortestStepSeconds ||
      count >= static_cast<std::size_t>(TrackMaximumPoints))
    return;
  double azimuth, elevation;
  if (!source(elementSet, site, middle, azimuth, elevation) || !std::isfinite(azimuth) ||
      !std::isfinite(elevation))
    return;
  const TrackPoint m{middle, SkyPoint(azimuth, elevation)};
  if (ChordDistance(a.At, b.At, m.At) <= TrackRefineDegrees) return;
  ++count;
  RefineTrack(elementSet, site, source, a, m, depth + 1, count, out);
  out.push_back(m);
  RefineTrack(elementSet, site, source, m, b, depth + 1, count, out);
}

std::vector<TrackPoint> TrackOf(const ScheduledPass& pass, std::size_t site, bool withVisibleSpan,
                                const TrackSource& source) {
  std::vector<TrackPoint> points;
  std::vector<TrackStop> stops = PlanTrack(pass, withVisibleSpan);
  points.reserve(stops.size());
  for (const TrackStop& stop : stops) {
    const LookPoint* exact = nullptr;
    if (stop.Kind == TrackKind::Rise) exact = &pass.Rise;
    if (stop.Kind == TrackKind::Closest) exact = &pass.Closest;
    if (stop.Kind == TrackKind::Set) exact = &pass.Set;
    double azimuth, elevation;
    if (exact) {
      azimuth = exact->Azimuth;
      elevation = exact->Elevation;
    } else if (!source || !source(pass.ElementSet, site, stop.Time, azimuth, elevation)) {
      continue;
    }
    if (!std::isfinite(azimuth) || !std::isfinite(elevation)) continue;
    points.push_back({stop.Time, SkyPoint(azimuth, elevation)});
  }
  if (!source || points.size() < 2) return points;
  std::vector<TrackPoint> refined;
  refined.reserve(points.size() * 2);
  std::size_t count = points.size();
  refined.push_back(points.front());
  for (std::size_t k = 1; k < points.size(); ++k) {
    RefineTrack(pass.ElementSet, site, source, points[k - 1], points[k], 0, count, refined);
    refined.push_back(points[k]);
  }
  return refined;
}

void AppendPoints(std::string& out, const std::vector<TrackPoint>& points, double from, double to) {
  bool first = true;
  for (const TrackPoint& p : points) {
    if (p.Time < from || p.Time > to) continue;
    if (!first) out.push_back(' ');
    first = false;
    AppendShortTenths(out, p.At.X);
    // A pair's minus sign parts its numbers as well as a comma would.
    std::size_t at = out.size();
    AppendShortTenths(out, p.At.Y);
    if (out[at] != '-') out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), ',');
  }
}

struct SiteTexts {
  std::string Name;       // escaped
  std::size_t Index = 0;  // 1-based, for the element ids
};

struct SetTexts {
  std::string Name;       // escaped, the whole name line
  std::string ShortName;  // escaped, the report's name columns
  std::string Catalogue;  // escaped
};

std::vector<SetTexts> ElementSetTexts(const ScheduleRequest& request) {
  std::vector<SetTexts> texts;
  texts.reserve(request.ElementSets.size());
  for (const RequestElementSet& set : request.ElementSets) {
    SetTexts t;
    std::string name = SetNameUtf8(set, set.Name);
    std::string shortName = SetNameUtf8(set, set.ReportName.View());
    if (name.empty()) name = shortName;
    if (shortName.empty()) shortName = name;
    t.Name = HtmlEscape(name);
    t.ShortName = HtmlEscape(shortName);
    t.Catalogue = HtmlEscape(Cp437TextUtf8(Trimmed(set.Catalogue)));
    texts.push_back(std::move(t));
  }
  return texts;
}

const SetTexts& TextsOf(const std::vector<SetTexts>& texts, std::size_t index) {
  static const SetTexts unknown{"?", "?", "?"};
  return index < texts.size() ? texts[index] : unknown;
}

void WriteDegreesSign(PageText& page, double radians) {
  AppendWholeDegrees(page.Text(), radians, false);
  page << "\xC2\xB0";  // the degree sign
}

void WriteHeading(PageText& page, const ScheduleRequest& request, std::size_t passCount) {
  page << "<header>\n<h1>Pass schedule</h1>\n<dl class=\"facts\">\n<dt>Window ("
       << ZoneLabel(request) << ")</dt><dd>"
       << IsoSecondText(request.WindowStartJulian, request.Zone) << " \xE2\x80\x93 "
       << IsoSecondText(request.WindowStopJulian, request.Zone)
       << "</dd>\n<dt>Conditions</dt><dd>minimum elevation ";
  WriteDegreesSign(page, request.MinimumElevationRadians);
  page << ", mask angle ";
  WriteDegreesSign(page, request.MaskAngleRadians);
  page << ", minimum duration ";
  AppendTenths(page.Text(), request.MinimumDurationDays * 1440.0);
  page << " min";
  if (request.Visibility) {
    page << "; visible passes: satellite outside the Earth's shadow, Sun below ";
    AppendTenths(page.Text(), request.TwilightLimitDegrees);
    page << "\xC2\xB0";
  }
  page << "</dd>\n<dt>Model</dt><dd>" << (request.Model == OrbitModel::Sgp4 ? "SGP4/SDP4" : "SGP")
       << "</dd>\n<dt>Element files</dt><dd>";

  // Each file once, in the order first read, with its sets' epochs.
  struct FileSummary {
    std::string_view Name;
    std::size_t Count = 0;
    double First = 0.0, Last = 0.0;
  };
  std::vector<FileSummary> files;
  for (const RequestElementSet& set : request.ElementSets) {
    auto found = std::find_if(files.begin(), files.end(),
                              [&](const FileSummary& f) { return f.Name == set.SourceFile; });
    double epoch = EpochOf(set);
    if (found == files.end()) {
      files.push_back({set.SourceFile, 1, epoch, epoch});
    } else {
      ++found->Count;
      found->First = std::min(found->First, epoch);
      found->Last = std::max(found->Last, epoch);
    }
  }
  if (files.empty()) page << "none";
  for (std::size_t k = 0; k < files.size(); ++k) {
    const FileSummary& f = files[k];
    page << (k ? "<br>" : "") << "<span class=\"file\">";
    page.Escaped(f.Name.empty() ? std::string_view("(unnamed)") : f.Name);
    page << "</span>: ";
    page.Integer(static_cast<long long>(f.Count));
    page << (f.Count == 1 ? " element set, epoch " : " element sets, epochs ");
    page << IsoSecondText(f.First, request.Zone);
    if (f.Count > 1) page << " \xE2\x80\x93 " << IsoSecondText(f.Last, request.Zone);
  }
  page << "</dd>\n<dt>Passes</dt><dd>";
  page.Integer(static_cast<long long>(passCount));
  page << " at ";
  page.Integer(static_cast<long long>(request.Sites.size()));
  page << (request.Sites.size() == 1 ? " site" : " sites") << "</dd>\n</dl>\n";

  if (request.ListElementSets && !request.ElementSets.empty()) {
    page << "<details><summary>Element sets</summary>\n<table class=\"sets\"><thead><tr>"
            "<th>Name</th><th>Catalogue</th><th>Epoch ("
         << ZoneLabel(request) << ")</th><th>File</th></tr></thead><tbody>\n";
    for (const RequestElementSet& set : request.ElementSets) {
      page << "<tr><td>";
      page.Escaped(SetNameUtf8(set, set.Name));
      page << "</td><td>";
      page.Escaped(Cp437TextUtf8(Trimmed(set.Catalogue)));
      page << "</td><td>" << IsoSecondText(EpochOf(set), request.Zone)
           << "</td><td class=\"name\">";
      page.Escaped(set.SourceFile);
      page << "</td></tr>\n";
      page.MaybeFlush();
    }
    page << "</tbody></table></details>\n";
  }
  page
      << "<p class=\"legend\">Sky plots: north up, east to the right, the zenith at the centre and "
         "the horizon on the outer circle; rings at 30\xC2\xB0 and 60\xC2\xB0 elevation; the "
         "dashed "
         "ring is the mask angle";
  if (request.Visibility) page << "; the wide line is the visible part of a pass";
  page << "; the arrowhead points the way the satellite moves. Click a column heading to sort a "
          "table.</p>\n";
  if (request.Visibility) {
    page << "<p class=\"legend\">Lit: <b>R</b>, <b>C</b> and <b>S</b> for a satellite in "
            "sunlight at rise, closest approach and set, a dash where it is in the Earth's "
            "shadow. Sun: the Sun's elevation at the site at closest approach. Visible: while "
            "the satellite is lit, the Sun below ";
    AppendTenths(page.Text(), request.TwilightLimitDegrees);
    page << "\xC2\xB0 and the satellite at or above the minimum elevation; a row marked at "
            "its left edge has such a span.";
    if (Magnitudes(request))
      page << " Mag: the brightest magnitude within that span (smaller is brighter).";
    page << "</p>\n";
  }
  page << "</header>\n";
}

// The parts every sky plot shares: rings at 60 and 30 degrees of elevation,
// the mask angle dashed, north up and east to the right.
void WriteSkyFrame(PageText& page, const ScheduleRequest& request) {
  page << "<svg class=\"frame\" aria-hidden=\"true\"><defs><g id=\"sky-frame\">"
          "<circle class=\"ring\" r=\"60\"/><circle class=\"ring\" r=\"30\"/><circle "
          "class=\"mask\" r=\"";
  page.Tenths(90.0 - request.MaskAngleRadians * DegreesPerRadian);
  page << "\"/><text class=\"dir\" y=\"-95\">N</text><text class=\"dir\" x=\"95\">E</text>"
          "<text class=\"dir\" y=\"95\">S</text><text class=\"dir\" "
          "x=\"-95\">W</text></g></defs></svg>\n";
}

// ---- timeline -------------------------------------------------------------

constexpr double TimelineWidth = 1000.0;
constexpr double TimelineAxis = 15.0;  // height of the hour labels' row
constexpr double LaneHeight = 18.0;
constexpr double HourLabelWidth = 30.0;    // "12:00" in 10-unit text
constexpr double LabelUnitsPerChar = 6.4;  // 9.5-unit text, a wide glyph (capitals, digits)

// Hours between marks: the smallest of these that puts at most 24 marks on
// the window.
double HourStep(double windowHours) {
  for (double step : {1.0, 2.0, 3.0, 6.0, 12.0, 24.0, 48.0, 96.0, 168.0, 336.0, 720.0}) {
    if (windowHours / step <= 24.0) return step;
  }
  return std::ceil(windowHours / 24.0 / 720.0) * 720.0;
}

std::size_t Utf8Length(std::string_view escaped) {
  // Character references count as one; continuation bytes as none.
  std::size_t n = 0;
  bool inReference = false;
  for (char c : escaped) {
    if (inReference) {
      if (c == ';') inReference = false;
      continue;
    }
    if (c == '&') {
      inReference = true;
      ++n;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++n;
    }
  }
  return n;
}

// The timeline's x of a time: the window over 1000 units; not usable when
// the window has no length to draw.
struct TimelineScale {
  double Start = 0.0, Span = 0.0;
  bool Usable = false;
  double X(double t) const { return std::clamp((t - Start) / Span, 0.0, 1.0) * TimelineWidth; }
};

TimelineScale ScaleOf(const ScheduleRequest& request) {
  TimelineScale scale;
  scale.Start = request.WindowStartJulian;
  scale.Span = request.WindowStopJulian - request.WindowStartJulian;
  scale.Usable = scale.Span > 0.0 && std::isfinite(scale.Span);
  return scale;
}

// A bar's place: its lane, and whether its name ends at the bar's right end.
struct BarPlace {
  std::size_t Lane = 0;
  bool LabelAtEnd = false;
};

// Lanes, first fit in rise order: a bar and its label keep clear of the
// ones before them in the same lane.
struct TimelineLanes {
  std::vector<double> Ends;
  BarPlace Place(const TimelineScale& scale, const ScheduledPass& pass, const SetTexts& set) {
    double left = scale.X(pass.Rise.Time), right = std::max(scale.X(pass.Set.Time), left + 1.0);
    double labelWidth = LabelUnitsPerChar * static_cast<double>(Utf8Length(set.ShortName));
    // A name that would run off the right edge ends at its bar's end instead.
    bool atEnd = left + labelWidth > TimelineWidth;
    double from = atEnd ? std::min(left, right - labelWidth) : left;
    double end = std::max(right, from + labelWidth) + 3.0;
    std::size_t lane = 0;
    while (lane < Ends.size() && Ends[lane] > from) ++lane;
    if (lane == Ends.size()) Ends.push_back(-HUGE_VAL);
    Ends[lane] = end;
    return {lane, atEnd};
  }
  double Height() const {
    return TimelineAxis + LaneHeight * static_cast<double>(std::max<std::size_t>(Ends.size(), 1)) +
           2.0;
  }
};

void WriteTimelineHead(PageText& page, const ScheduleRequest& request, const TimelineScale& scale,
                       double height) {
  const double start = request.WindowStartJulian, stop = request.WindowStopJulian;
  const double span = scale.Span;
  // Too narrow a window scrolls the timeline sideways rather than shrink
  // its text past reading.
  page << "<div class=\"scroll\"><svg class=\"timeline\" viewBox=\"0 0 1000 ";
  page.Tenths(height);
  page << "\" role=\"img\" aria-label=\"Timeline of the passes, " << ZoneLabel(request) << "\">\n";

  // Hour marks on whole multiples of the step from midnight, on the clock
  // of the zone at the window's start.
  double stepHours = HourStep(span * 24.0);
  double stepDays = stepHours / 24.0;
  const double shift = JulianOnZoneClock(start, request.Zone) - start;
  double dayStart = std::floor(start + shift - 0.5) + 0.5 - shift;  // 0h of the first day
  double first = dayStart + std::ceil((start - dayStart) / stepDays - 1e-9) * stepDays;
  for (double t = first; t <= stop + 1e-9; t += stepDays) {
    double at = scale.X(t);
    CivilTime u = CivilTimeOf(t, request.Zone, false);
    page << "<line class=\"hour\" x1=\"";
    page.Tenths(at);
    page << "\" x2=\"";
    page.Tenths(at);
    page << "\" y1=\"12\" y2=\"";
    page.Tenths(height);
    page << "\"/>";
    // A mark too near the right edge for its label keeps its line alone.
    if (at + 1.5 + HourLabelWidth > TimelineWidth) {
      page << "\n";
      continue;
    }
    page << "<text class=\"hl";
    char label[32];
    if (u.Hour == 0 && u.Minute == 0) {
      page << " day";
      std::snprintf(label, sizeof label, "%02d-%02d", u.Month, u.Day);
    } else {
      std::snprintf(label, sizeof label, "%02d:%02d", u.Hour, u.Minute);
    }
    page << "\" x=\"";
    page.Tenths(at + 1.5);
    page << "\" y=\"10\">" << label << "</text>\n";
  }
}

constexpr std::string_view TimelineTail = "</svg></div>\n";

void WriteTimelineBar(PageText& page, const ScheduleRequest& request, const TimelineScale& scale,
                      const ScheduledPass& pass, std::size_t number, const BarPlace& place,
                      const SiteTexts& site, const SetTexts& set) {
  double top = TimelineAxis + LaneHeight * static_cast<double>(place.Lane);
  double left = scale.X(pass.Rise.Time), width = std::max(scale.X(pass.Set.Time) - left, 1.0);
  page << "<a href=\"#s";
  page.Integer(static_cast<long long>(site.Index));
  page << "p";
  page.Integer(static_cast<long long>(number));
  page << "\"><rect class=\"bar\" x=\"";
  page.Tenths(left);
  page << "\" y=\"";
  page.Tenths(top + 11.5);
  page << "\" width=\"";
  page.Tenths(width);
  page << "\"/>";
  if (request.Visibility && pass.Visibility.Visible) {
    double visLeft = scale.X(pass.Visibility.VisibleStart);
    double visWidth = std::max(scale.X(pass.Visibility.VisibleEnd) - visLeft, 1.0);
    page << "<rect class=\"vis\" x=\"";
    page.Tenths(visLeft);
    page << "\" y=\"";
    page.Tenths(top + 10.5);
    page << "\" width=\"";
    page.Tenths(visWidth);
    page << "\"/>";
  }
  page << "<text class=\"sl\" x=\"";
  page.Tenths(place.LabelAtEnd ? left + width : left);
  page << "\" y=\"";
  page.Tenths(top + 9.5);
  page << "\"" << (place.LabelAtEnd ? " text-anchor=\"end\"" : "") << ">" << set.ShortName
       << "</text></a>\n";
}

void WriteTimeline(PageText& page, const ScheduleRequest& request, const SiteSchedule& schedule,
                   const SiteTexts& site, const std::vector<SetTexts>& sets) {
  const TimelineScale scale = ScaleOf(request);
  if (!scale.Usable) return;
  struct Bar {
    const ScheduledPass* Pass;
    std::size_t Number;  // the pass's number in the site's table (1-based)
    BarPlace Place;
  };
  std::vector<Bar> bars;
  TimelineLanes lanes;
  std::size_t number = 0;
  for (const ScheduleEntry& entry : schedule.Entries) {
    if (entry.IsMessage) continue;
    ++number;
    bars.push_back({&entry.Pass, number,
                    lanes.Place(scale, entry.Pass, TextsOf(sets, entry.Pass.ElementSet))});
  }
  WriteTimelineHead(page, request, scale, lanes.Height());
  for (const Bar& bar : bars) {
    WriteTimelineBar(page, request, scale, *bar.Pass, bar.Number, bar.Place, site,
                     TextsOf(sets, bar.Pass->ElementSet));
    page.MaybeFlush();
  }
  page << TimelineTail;
}

// ---- the table and the sky plots ------------------------------------------

void WriteDataAttributes(PageText& page, const SiteTexts& site, const SetTexts& set,
                         const std::string& riseText) {
  page << " data-site=\"" << site.Name << "\" data-catalogue=\"" << set.Catalogue
       << "\" data-rise=\"" << riseText << "\"";
}

void WritePassRow(PageText& page, const ScheduleRequest& request, const ScheduledPass& pass,
                  std::size_t number, const SiteTexts& site, const SetTexts& set,
                  FormattedPass* numberMarks = nullptr) {
  // The hooks keep UTC, whatever clock the page shows.
  std::string riseText = IsoSecondText(pass.Rise.Time);
  const OutputZone* zone = request.Zone;
  const bool visible = request.Visibility && pass.Visibility.Visible;
  page << "<tr class=\"pass\"";
  WriteDataAttributes(page, site, set, riseText);
  if (visible) page << " data-visible=\"1\"";
  page << "><td><a href=\"#s";
  page.Integer(static_cast<long long>(site.Index));
  page << "p";
  page.Number(number, numberMarks);
  // A cell ends where the next begins (the HTML rule for table cells): only
  // the row's last one is closed, which keeps thousands of rows shorter.
  page << "\">" << set.Name << "</a><td>" << set.Catalogue;
  const LookPoint* points[] = {&pass.Rise, &pass.Closest, &pass.Set};
  for (const LookPoint* p : points) {
    page << "<td>" << (p == &pass.Rise && !zone ? riseText : IsoSecondText(p->Time, zone))
         << "<td>";
    AppendWholeDegrees(page.Text(), p->Azimuth, true);
    page << "<td>";
    AppendWholeDegrees(page.Text(), p->Elevation, false);
  }
  page << "<td>";
  page.Escaped(Cp437TextUtf8(Trimmed(pass.Note.View())));
  if (request.Visibility) {
    const PassVisibility& v = pass.Visibility;
    page << "<td>" << (v.RiseLit ? "R" : "-") << (v.ClosestLit ? "C" : "-")
         << (v.SetLit ? "S" : "-") << "<td>";
    AppendWholeDegrees(page.Text(), v.SunElevation, false);
    page << "<td>";
    if (v.Visible)
      page << ClockText(v.VisibleStart, zone) << "\xE2\x80\x93" << ClockText(v.VisibleEnd, zone);
    if (Magnitudes(request)) {
      page << "<td>";
      if (std::isfinite(v.Magnitude)) page << FixedDecimals(MagnitudeTenths(v.Magnitude), 1);
    }
  }
  page << "</td></tr>\n";
}

// The sky plot's time labels: 7.5-unit text of eight characters, about
// this wide and high in the plot's units, kept inside its 200-unit frame.
constexpr double PlotLabelWidth = 36.0;
constexpr double PlotLabelHeight = 8.0;
constexpr double PlotEdge = 99.0;

struct LabelBox {
  double Left = 0.0, Top = 0.0, Right = 0.0, Bottom = 0.0;
  bool Overlaps(const LabelBox& other) const {
    return Left < other.Right && other.Left < Right && Top < other.Bottom && other.Top < Bottom;
  }
};

// A label beside a marked point: the first of the places round the point
// (towards the centre first) that stays inside the frame and clear of the
// labels and marks already placed; failing all, the one that overlaps least.
struct PlacedLabel {
  double X = 0.0, Y = 0.0;  // the text's anchor (its baseline)
  LabelBox Box;
};

PlacedLabel PlaceLabel(const SkyXY& at, const std::vector<LabelBox>& taken) {
  const double gap = 4.0;
  const bool towardsLeft = at.X > 8.0;
  struct Place {
    double Dx, Dy;  // from the point to the box's left and top
  };
  const double w = PlotLabelWidth, h = PlotLabelHeight;
  const Place inward = towardsLeft ? Place{-gap - w, -h / 2} : Place{gap, -h / 2};
  const Place outward = towardsLeft ? Place{gap, -h / 2} : Place{-gap - w, -h / 2};
  const Place places[] = {inward,
                          {-w / 2, at.Y < 0.0 ? gap : -gap - h},
                          {-w / 2, at.Y < 0.0 ? -gap - h : gap},
                          outward,
                          {inward.Dx, -gap - h},
                          {inward.Dx, gap},
                          {outward.Dx, -gap - h},
                          {outward.Dx, gap}};
  PlacedLabel best;
  double bestCost = HUGE_VAL;
  for (const Place& place : places) {
    LabelBox box{at.X + place.Dx, at.Y + place.Dy, at.X + place.Dx + w, at.Y + place.Dy + h};
    double cost = 0.0;
    if (box.Left < -PlotEdge || box.Right > PlotEdge || box.Top < -PlotEdge ||
        box.Bottom > PlotEdge)
      cost += 100.0;
    for (const LabelBox& other : taken)
      if (box.Overlaps(other)) cost += 10.0;
    if (cost < bestCost) {
      bestCost = cost;
      best.Box = box;
      best.X = box.Left;
      best.Y = box.Bottom - 1.5;  // the baseline, above the descenders
    }
    if (cost == 0.0) break;
  }
  return best;
}

void WritePointLabel(PageText& page, const PlacedLabel& label, const std::string& text) {
  page << "<text class=\"tl\" x=\"";
  page.Tenths(label.X);
  page << "\" y=\"";
  page.Tenths(label.Y);
  page << "\">" << text << "</text>";
}

// An arrowhead on the track at its middle, pointing the way the satellite
// moves.
void WriteDirection(PageText& page, const std::vector<TrackPoint>& track) {
  if (track.size() < 2) return;
  std::size_t middle = track.size() / 2;
  const SkyXY& from = track[middle - 1].At;
  const SkyXY& to = track[middle].At;
  double dx = to.X - from.X, dy = to.Y - from.Y;
  double length = std::hypot(dx, dy);
  if (!(length > 1e-9)) return;
  dx /= length;
  dy /= length;
  const double tipX = 0.5 * (from.X + to.X) + 2.5 * dx, tipY = 0.5 * (from.Y + to.Y) + 2.5 * dy;
  const double backX = tipX - 6.0 * dx, backY = tipY - 6.0 * dy;
  page << "<path class=\"arrow\" d=\"M";
  page.Tenths(tipX);
  page << " ";
  page.Tenths(tipY);
  page << "L";
  page.Tenths(backX - 3.0 * dy);
  page << " ";
  page.Tenths(backY + 3.0 * dx);
  page << "L";
  page.Tenths(backX + 3.0 * dy);
  page << " ";
  page.Tenths(backY - 3.0 * dx);
  page << "Z\"/>";
}

void WriteSkyPlot(PageText& page, const ScheduleRequest& request, const ScheduledPass& pass,
                  std::size_t number, const SiteTexts& site, const SetTexts& set,
                  std::size_t siteIndex, const TrackSource& source,
                  FormattedPass* numberMarks = nullptr) {
  const bool visible = request.Visibility && pass.Visibility.Visible;
  std::vector<TrackPoint> track = TrackOf(pass, siteIndex, visible, source);

  page << "<figure id=\"s";
  page.Integer(static_cast<long long>(site.Index));
  page << "p";
  page.Number(number, numberMarks);
  page << "\"><svg class=\"sky\"";
  WriteDataAttributes(page, site, set, IsoSecondText(pass.Rise.Time));
  // The rings, the mask and the compass letters are the same in every plot:
  // drawn once, used by each.
  page << " viewBox=\"-100 -100 200 200\"><circle class=\"horizon\" r=\"90\"/>"
          "<use href=\"#sky-frame\"/><polyline class=\"track\" points=\"";
  AppendPoints(page.Text(), track, -HUGE_VAL, HUGE_VAL);
  page << "\"/>";
  if (visible) {
    page << "<polyline class=\"visible\" points=\"";
    AppendPoints(page.Text(), track, pass.Visibility.VisibleStart, pass.Visibility.VisibleEnd);
    page << "\"/>";
  }
  const struct {
    const LookPoint* Point;
    const char* Class;
  } marks[] = {{&pass.Rise, "rise"}, {&pass.Closest, "toc"}, {&pass.Set, "set"}};
  WriteDirection(page, track);
  // The marks first, so no label covers one; then each label in turn clear
  // of those before it. The compass letters of the frame, 95 units out,
  // count as labels already there.
  std::vector<LabelBox> taken = {{-5.0, -100.0, 5.0, -90.0},
                                 {90.0, -5.0, 100.0, 5.0},
                                 {-5.0, 90.0, 5.0, 100.0},
                                 {-100.0, -5.0, -90.0, 5.0}};
  SkyXY places[3];
  bool shown[3] = {false, false, false};
  for (int k = 0; k < 3; ++k) {
    places[k] = SkyPoint(marks[k].Point->Azimuth, marks[k].Point->Elevation);
    shown[k] = std::isfinite(places[k].X) && std::isfinite(places[k].Y);
    if (!shown[k]) continue;
    page << "<circle class=\"" << marks[k].Class << "\" cx=\"";
    page.Tenths(places[k].X);
    page << "\" cy=\"";
    page.Tenths(places[k].Y);
    page << "\"/>";
    taken.push_back({places[k].X - 2.5, places[k].Y - 2.5, places[k].X + 2.5, places[k].Y + 2.5});
  }
  for (int k : {0, 2, 1}) {
    if (!shown[k]) continue;
    PlacedLabel label = PlaceLabel(places[k], taken);
    taken.push_back(label.Box);
    WritePointLabel(page, label, ClockText(marks[k].Point->Time, request.Zone));
  }
  page << "</svg><figcaption>";
  page.Number(number, numberMarks);
  page << ". " << set.Name << " (" << set.Catalogue << "), highest ";
  WriteDegreesSign(page, pass.Closest.Elevation);
  if (visible)
    page << ", visible " << ClockText(pass.Visibility.VisibleStart, request.Zone) << "\xE2\x80\x93"
         << ClockText(pass.Visibility.VisibleEnd, request.Zone);
  page << "</figcaption></figure>\n";
}

SiteTexts SiteTextsOf(const ScheduleRequest& request, std::size_t siteIndex) {
  SiteTexts site;
  site.Index = siteIndex + 1;
  site.Name = siteIndex < request.Sites.size()
                  ? HtmlEscape(Cp437TextUtf8(Trimmed(request.Sites[siteIndex].Name.View())))
                  : "?";
  return site;
}

void WriteSiteHead(PageText& page, const ScheduleRequest& request, std::size_t siteIndex,
                   const SiteTexts& site, std::size_t passCount) {
  const RequestSite* requestSite =
      siteIndex < request.Sites.size() ? &request.Sites[siteIndex] : nullptr;
  page << "<section class=\"site\" id=\"site";
  page.Integer(static_cast<long long>(site.Index));
  page << "\">\n<h2>" << site.Name << "</h2>\n<p class=\"position\">";
  if (requestSite) {
    page << "Latitude ";
    page.Escaped(Cp437TextUtf8(Trimmed(requestSite->LatitudeText.View())));
    page << ", longitude ";
    page.Escaped(Cp437TextUtf8(Trimmed(requestSite->LongitudeText.View())));
    double longitude = requestSite->Longitude * DegreesPerRadian;
    if (longitude > 180.0) longitude -= 360.0;
    char degrees[96];
    std::snprintf(degrees, sizeof degrees, " (%.4f\xC2\xB0, %.4f\xC2\xB0 east)",
                  requestSite->Latitude * DegreesPerRadian, longitude);
    page << degrees << ", height ";
    page.Integer(requestSite->HeightMetres);
    page << " m AMSL; ";
  }
  page.Integer(static_cast<long long>(passCount));
  page << (passCount == 1 ? " pass" : " passes") << "</p>\n";
}

void WriteTableHead(PageText& page, const ScheduleRequest& request) {
  page << "<div class=\"scroll\"><table "
          "class=\"passes\"><thead><tr><th>Satellite</th><th>Catalogue</th>"
          "<th>Rise ("
       << ZoneLabel(request) << ")</th><th>Az</th><th>El</th><th>Closest (" << ZoneLabel(request)
       << ")</th><th>Az</th><th>El</th><th>Set (" << ZoneLabel(request)
       << ")</th><th>Az</th><th>El</th><th>Note</th>";
  if (request.Visibility)
    page << "<th>Lit</th><th>Sun</th><th>Visible (" << ZoneLabel(request) << ")</th>";
  if (request.Visibility && Magnitudes(request)) page << "<th>Mag</th>";
  page << "</tr></thead><tbody>\n";
}

void WriteMessageRow(PageText& page, const ScheduleRequest& request, const std::string& message) {
  page << "<tr class=\"message\"><td colspan=\""
       << (request.Visibility ? (Magnitudes(request) ? "16" : "15") : "12") << "\">";
  page.Escaped(Cp437TextUtf8(Trimmed(message)));
  page << "</td></tr>\n";
}

constexpr std::string_view TableTail = "</tbody></table></div>\n";
constexpr std::string_view NoPasses = "<p>No passes in the window.</p>\n";
constexpr std::string_view SkiesHead = "<div class=\"skies\">\n";
constexpr std::string_view SkiesTail = "</div>\n";
constexpr std::string_view SiteTail = "</section>\n";

void WriteWarnings(PageText& page, const ScheduleRequest& request,
                   const std::vector<SearchWarning>& warnings, const std::vector<SetTexts>& sets) {
  for (const SearchWarning& warning : warnings) {
    page << "<p class=\"legend\">The model ended the search of "
         << TextsOf(sets, warning.ElementSet).Name << " at "
         << IsoSecondText(warning.Time, request.Zone) << ": ";
    page.Escaped(Cp437TextUtf8(Trimmed(warning.Reason)));
    page << "</p>\n";
  }
}

void WriteSite(PageText& page, const ScheduleRequest& request, const SiteSchedule& schedule,
               const std::vector<SetTexts>& sets, const TrackSource& source) {
  const SiteTexts site = SiteTextsOf(request, schedule.Site);
  std::size_t passCount = 0;
  for (const ScheduleEntry& entry : schedule.Entries) passCount += entry.IsMessage ? 0 : 1;
  WriteSiteHead(page, request, schedule.Site, site, passCount);
  WriteTimeline(page, request, schedule, site, sets);

  if (passCount == 0 && schedule.Entries.empty()) {
    page << NoPasses;
  } else {
    WriteTableHead(page, request);
    std::size_t number = 0;
    for (const ScheduleEntry& entry : schedule.Entries) {
      if (entry.IsMessage) {
        WriteMessageRow(page, request, entry.Message);
        continue;
      }
      WritePassRow(page, request, entry.Pass, ++number, site, TextsOf(sets, entry.Pass.ElementSet));
      page.MaybeFlush();
    }
    page << TableTail;
  }
  WriteWarnings(page, request, schedule.Warnings, sets);

  if (passCount > 0) {
    page << SkiesHead;
    std::size_t number = 0;
    for (const ScheduleEntry& entry : schedule.Entries) {
      if (entry.IsMessage) continue;
      WriteSkyPlot(page, request, entry.Pass, ++number, site, TextsOf(sets, entry.Pass.ElementSet),
                   schedule.Site, source);
      page.MaybeFlush();
    }
    page << SkiesTail;
  }
  page << SiteTail;
}

void WritePageHead(PageText& page, const ScheduleRequest& request, std::size_t passCount) {
  page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
          "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
          "style-src 'unsafe-inline'; script-src '"
       << SortScriptHash << "'; base-uri 'none'; form-action 'none'\">\n"
       << "<meta name=\"color-scheme\" content=\"light dark\">\n<title>Pass schedule "
       << IsoSecondText(request.WindowStartJulian, request.Zone) << " \xE2\x80\x93 "
       << IsoSecondText(request.WindowStopJulian, request.Zone) << "</title>\n<style>" << PageStyle
       << "</style>\n</head>\n<body>\n";
  WriteHeading(page, request, passCount);
  WriteSkyFrame(page, request);
}

void WritePageTail(PageText& page) {
  page << "<script>" << SortScript << "</script>\n</body>\n</html>\n";
}

// The page while it is searched. The heading counts every pass and a site's
// timeline is as high as its lanes, so the parts wait in scratch files (the
// timeline bars, the table rows, the sky plots, each site's after the one
// before) until the totals are known; the page is then written in its order.
class HtmlStream : public StreamWriter {
 public:
  HtmlStream(const ScheduleRequest& request, std::ostream& out, const ScratchFile& scratch)
      : request_(request), out_(out), sets_(ElementSetTexts(request)), scale_(ScaleOf(request)) {
    for (std::size_t k = 0; k < request.Sites.size(); ++k)
      sites_.push_back(SiteTextsOf(request, k));
    for (auto& part : parts_) part = scratch();
  }

  void Format(std::size_t site, const ScheduledPass& pass, const LookAtTime& look,
              FormattedPass& out) const override {
    PageText page;
    const SetTexts& set = TextsOf(sets_, pass.ElementSet);
    WritePassRow(page, request_, pass, 0, sites_.at(site), set, &out);
    out.Split = page.Text().size();
    const TrackSource source = [&look](std::size_t, std::size_t, double julianDate, double& azimuth,
                                       double& elevation) {
      return look(julianDate, azimuth, elevation);
    };
    WriteSkyPlot(page, request_, pass, 0, sites_.at(site), set, site, source, &out);
    out.Bytes = std::move(page.Text());
  }

  void SiteBegins(std::size_t) override {
    current_ = SitePart{};
    lanes_ = TimelineLanes{};
  }

  void Pass(std::size_t site, const ScheduledPass& pass, const FormattedPass& bytes) override {
    const std::size_t number = ++current_.Passes;
    ++current_.Entries;
    if (scale_.Usable) {
      const SetTexts& set = TextsOf(sets_, pass.ElementSet);
      PageText bar;
      WriteTimelineBar(bar, request_, scale_, pass, number, lanes_.Place(scale_, pass, set),
                       sites_.at(site), set);
      Put(Bars, bar.Text());
    }
    // The number goes where the worker left its marks: one in the row, two
    // in the plot.
    const std::string digits = std::to_string(number);
    std::size_t from = 0;
    for (int m = 0; m < bytes.MarkCount; ++m) {
      const std::size_t at = bytes.Marks[m];
      const Part part = at <= bytes.Split ? Rows : Plots;
      if (from < bytes.Split && at > bytes.Split) {
        Put(Rows, std::string_view(bytes.Bytes).substr(from, bytes.Split - from));
        from = bytes.Split;
      }
      Put(part, std::string_view(bytes.Bytes).substr(from, at - from));
      Put(part, digits);
      from = at;
    }
    if (from < bytes.Split) {
      Put(Rows, std::string_view(bytes.Bytes).substr(from, bytes.Split - from));
      from = bytes.Split;
    }
    Put(Plots, std::string_view(bytes.Bytes).substr(from));
  }

  void Message(std::size_t, const std::string& text) override {
    ++current_.Entries;
    PageText row;
    WriteMessageRow(row, request_, text);
    Put(Rows, row.Text());
  }

  void SiteEnds(std::size_t, const std::vector<SearchWarning>& warnings) override {
    PageText text;
    WriteWarnings(text, request_, warnings, sets_);
    current_.Warnings = std::move(text.Text());
    current_.Height = lanes_.Height();
    done_.push_back(std::move(current_));
  }

  void End() override {
    std::size_t passCount = 0;
    for (const SitePart& site : done_) passCount += site.Passes;
    for (auto& part : parts_) {
      part->flush();
      part->seekg(0);
    }
    PageText page(out_);
    WritePageHead(page, request_, passCount);
    for (std::size_t k = 0; k < done_.size(); ++k) {
      const SitePart& site = done_[k];
      WriteSiteHead(page, request_, k, sites_.at(k), site.Passes);
      if (scale_.Usable) {
        WriteTimelineHead(page, request_, scale_, site.Height);
        Copy(page, Bars, site.Bytes[Bars]);
        page << TimelineTail;
      }
      if (site.Entries == 0) {
        page << NoPasses;
      } else {
        WriteTableHead(page, request_);
        Copy(page, Rows, site.Bytes[Rows]);
        page << TableTail;
      }
      page << site.Warnings;
      if (site.Passes > 0) {
        page << SkiesHead;
        Copy(page, Plots, site.Bytes[Plots]);
        page << SkiesTail;
      }
      page << SiteTail;
    }
    WritePageTail(page);
  }

 private:
  enum Part { Bars, Rows, Plots };
  struct SitePart {
    std::size_t Passes = 0, Entries = 0;
    double Height = 0.0;
    std::size_t Bytes[3] = {0, 0, 0};
    std::string Warnings;
  };

  void Put(Part part, std::string_view bytes) {
    parts_[part]->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    current_.Bytes[part] += bytes.size();
  }

  // The next `count` bytes of a part onto the page.
  void Copy(PageText& page, Part part, std::size_t count) {
    std::string& text = page.Text();
    while (count > 0) {
      const std::size_t piece = std::min<std::size_t>(count, FlushBytes);
      const std::size_t at = text.size();
      text.resize(at + piece);
      parts_[part]->read(text.data() + at, static_cast<std::streamsize>(piece));
      const auto got =
          static_cast<std::size_t>(std::max<std::streamsize>(parts_[part]->gcount(), 0));
      text.resize(at + got);
      page.MaybeFlush();
      if (got < piece) {
        // A scratch file that gives back less than was written has failed;
        // the output stream is marked so that the run reports it.
        out_.setstate(std::ios::badbit);
        return;
      }
      count -= piece;
    }
  }

  const ScheduleRequest& request_;
  std::ostream& out_;
  std::vector<SetTexts> sets_;
  std::vector<SiteTexts> sites_;
  const TimelineScale scale_;
  std::unique_ptr<std::iostream> parts_[3];
  SitePart current_;
  TimelineLanes lanes_;
  std::vector<SitePart> done_;
};

}  // namespace

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size();) {
    char32_t c;
    std::size_t n = Utf8SequenceLength(text, i, c);
    if (n == 0) {
      AppendUtf8(out, ReplacementCharacter);
      ++i;
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x7F && c < 0xA0)) {
          AppendUtf8(out, ReplacementCharacter);
        } else {
          out.append(text.substr(i, n));
        }
    }
    i += n;
  }
  return out;
}

std::vector<double> TrackTimes(const ScheduledPass& pass, bool withVisibleSpan) {
  std::vector<double> times;
  for (const TrackStop& stop : PlanTrack(pass, withVisibleSpan)) times.push_back(stop.Time);
  return times;
}

void WriteHtmlPage(const ScheduleRequest& request, const std::vector<SiteSchedule>& schedules,
                   const TrackSource& track, std::ostream& out) {
  PageText page(out);
  std::vector<SetTexts> sets = ElementSetTexts(request);
  std::size_t passCount = 0;
  for (const SiteSchedule& schedule : schedules) {
    for (const ScheduleEntry& entry : schedule.Entries) passCount += entry.IsMessage ? 0 : 1;
  }
  WritePageHead(page, request, passCount);
  for (const SiteSchedule& schedule : schedules) WriteSite(page, request, schedule, sets, track);
  WritePageTail(page);
}

std::unique_ptr<StreamWriter> HtmlStreamWriter(const ScheduleRequest& request, std::ostream& out,
                                               const ScratchFile& scratch) {
  return std::make_unique<HtmlStream>(request, out, scratch);
}

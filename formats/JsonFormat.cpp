#include "formats/JsonFormat.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "formats/PassFields.h"
#include "formats/StreamWriters.h"
#include "model/Numeric.h"
#include "search/Station.h"

namespace {

using nlohmann::ordered_json;

// A number that is not finite has no JSON form: it is written as null.
ordered_json Number(double value) {
  return std::isfinite(value) ? ordered_json(value) : ordered_json(nullptr);
}

ordered_json FieldJson(const PassFieldValue& value) {
  switch (value.Kind) {
    case PassFieldKind::Angle:
    case PassFieldKind::Seconds:
    case PassFieldKind::Magnitude:
    case PassFieldKind::Range:
    case PassFieldKind::Rate:
    case PassFieldKind::Hertz:
      return Number(value.Number);
    case PassFieldKind::Time:
      return value.Text.empty() ? ordered_json(nullptr) : ordered_json(value.Text);
    case PassFieldKind::Flag:
      return value.Yes;
    default:
      return value.Text;
  }
}

std::string TrimmedUtf8(std::string_view text) { return Cp437TextAsUtf8(TrimmedBlanks(text)); }

// The pass's points from rise to set, as the request's track step gives them.
ordered_json TrackJson(const ScheduleRequest& request, const ScheduledPass& pass) {
  ordered_json track = ordered_json::array();
  for (const StationPoint& point : pass.Track) {
    ordered_json json = ordered_json::object();
    json["time"] = IsoTimeText(point.Time, request.Zone);
    json["azimuth"] = Number(DegreesTwoDecimals(point.Azimuth, true));
    json["elevation"] = Number(DegreesTwoDecimals(point.Elevation, false));
    json["range_km"] = Number(RoundedForKind(point.RangeKm, PassFieldKind::Range));
    json["range_rate_km_s"] = Number(RoundedForKind(point.RangeRateKmPerS, PassFieldKind::Rate));
    if (request.FrequencyHz > 0.0)
      json["doppler_hz"] = Number(RoundedForKind(
          DopplerHz(request.FrequencyHz, point.RangeRateKmPerS), PassFieldKind::Hertz));
    track.push_back(std::move(json));
  }
  return track;
}

long long WholeDegrees(double radians) { return std::llround(RadiansToDegrees(radians)); }

ordered_json PassJson(const ScheduleRequest& request, const ScheduledPass& scheduled) {
  ordered_json pass = ordered_json::object();
  for (const PassField& field : PassFields(request))
    pass[field.Name] = FieldJson(field.Value(request, scheduled));
  if (request.TrackStepSeconds > 0.0) pass["track"] = TrackJson(request, scheduled);
  return pass;
}

// planned: the site's whole schedule when a plan weighed it.
ordered_json SiteJson(const ScheduleRequest& request, std::size_t siteIndex, ordered_json passes,
                      const SiteSchedule* planned = nullptr) {
  const RequestSite& site = request.Sites.at(siteIndex);
  // East positive from -180 to 180, as most tools take it.
  double longitude = RadiansToDegrees(site.Longitude);
  if (longitude > 180.0) longitude -= 360.0;
  ordered_json json = ordered_json::object();
  json["name"] = TrimmedUtf8(site.Name);
  json["latitude"] = Number(RadiansToDegrees(site.Latitude));
  json["longitude"] = Number(longitude);
  json["height_m"] = site.HeightMetres;
  if (planned && planned->Planned) json["plan_value"] = Number(planned->PlanValue);
  json["passes"] = std::move(passes);
  return json;
}

ordered_json SiteJson(const ScheduleRequest& request, const SiteSchedule& schedule) {
  ordered_json passes = ordered_json::array();
  for (const ScheduleEntry& entry : schedule.Entries)
    if (!entry.IsMessage) passes.push_back(PassJson(request, entry.Pass));
  return SiteJson(request, schedule.Site, std::move(passes), &schedule);
}

ordered_json DocumentJson(const ScheduleRequest& request) {
  ordered_json document = ordered_json::object();
  document["window"] = {{"start", IsoTimeText(request.WindowStartJulian, request.Zone)},
                        {"stop", IsoTimeText(request.WindowStopJulian, request.Zone)}};
  // The zone the times are written in, only when one was asked for.
  if (request.Zone) document["window"]["time_zone"] = request.Zone->Name();
  document["conditions"] = {
      {"min_elevation", WholeDegrees(request.MinimumElevationRadians)},
      {"mask", WholeDegrees(request.MaskAngleRadians)},
      {"min_duration", std::llround(request.MinimumDurationDays * 1440.0)},
      {"model", request.Model == OrbitModel::Sgp4 ? "sgp4" : "sgp"},
  };
  ordered_json sets = ordered_json::array();
  for (const RequestElementSet& set : request.ElementSets) {
    sets.push_back({{"name", ElementSetName(set)},
                    {"catalogue", TrimmedUtf8(set.Catalogue)},
                    {"epoch", IsoTimeText(set.Numbers.EpochJulian, request.Zone)}});
  }
  document["element_sets"] = std::move(sets);
  return document;
}

// dump(2) of a value that stands `depth` levels into the document: every
// line after the first indented as the document's dump indents it. A JSON
// string holds no raw line end, so each one found starts a line.
void AppendNested(const ordered_json& value, int depth, std::string& out) {
  const std::string text = value.dump(2);
  const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
  std::size_t from = 0;
  for (;;) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) {
      out.append(text, from, std::string::npos);
      return;
    }
    out.append(text, from, end + 1 - from);
    out += indent;
    from = end + 1;
  }
}

// The document's text with the given end cut off it, which must be there.
std::string WithoutEnd(std::string text, std::string_view end) {
  if (text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0)
    text.resize(text.size() - end.size());
  return text;
}

// The document as dump(2) writes it, a pass at a time: the head up to the
// sites, each site's head up to its passes, each pass as its worker wrote it.
class JsonStream : public StreamWriter {
 public:
  JsonStream(const ScheduleRequest& request, std::ostream& out) : request_(request), out_(out) {}
  void Begin() override {
    ordered_json document = DocumentJson(request_);
    if (request_.Sites.empty()) {
      document["sites"] = ordered_json::array();
      out_ << document.dump(2) << '\n';
      return;
    }
    document["sites"] = ordered_json::array();
    out_ << WithoutEnd(document.dump(2), "[]\n}") << "[\n";
  }
  void Format(std::size_t, const ScheduledPass& pass, const LookAtTime&,
              FormattedPass& out) const override {
    out.Bytes.append(8, ' ');
    AppendNested(PassJson(request_, pass), 4, out.Bytes);
  }
  void SitePlanned(std::size_t, double planValue) override {
    planned_.Planned = true;
    planned_.PlanValue = planValue;
  }
  void SiteBegins(std::size_t site) override {
    std::string text = site ? ",\n    " : "    ";
    AppendNested(SiteJson(request_, site, ordered_json::array(), &planned_), 2, text);
    planned_ = SiteSchedule{};
    out_ << WithoutEnd(std::move(text), "[]\n    }");
    passes_ = 0;
  }
  void Pass(std::size_t, const ScheduledPass&, const FormattedPass& bytes) override {
    out_ << (passes_++ ? ",\n" : "[\n");
    out_.write(bytes.Bytes.data(), static_cast<std::streamsize>(bytes.Bytes.size()));
  }
  void SiteEnds(std::size_t, const std::vector<SearchWarning>&) override {
    out_ << (passes_ ? "\n      ]\n    }" : "[]\n    }");
  }
  void End() override {
    if (!request_.Sites.empty()) out_ << "\n  ]\n}\n";
  }

 private:
  const ScheduleRequest& request_;
  std::ostream& out_;
  std::size_t passes_ = 0;
  SiteSchedule planned_;  // the site's plan, when one chose its passes
};

}  // namespace

void WriteJson(const ScheduleRequest& request, const std::vector<SiteSchedule>& schedules,
               std::ostream& out) {
  ordered_json document = DocumentJson(request);
  ordered_json sites = ordered_json::array();
  for (const SiteSchedule& schedule : schedules) sites.push_back(SiteJson(request, schedule));
  document["sites"] = std::move(sites);
  // Names come from files: a byte sequence that is not UTF-8 cannot occur
  // (every name passes through the code page table), so no error handler.
  out << document.dump(2) << '\n';
}

std::unique_ptr<StreamWriter> JsonStreamWriter(const ScheduleRequest& request, std::ostream& out) {
  return std::make_unique<JsonStream>(request, out);
}

#include "formats/JsonFormat.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "formats/PassFields.h"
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

ordered_json SiteJson(const ScheduleRequest& request, const SiteSchedule& schedule) {
  const RequestSite& site = request.Sites.at(schedule.Site);
  // East positive from -180 to 180, as most tools take it.
  double longitude = RadiansToDegrees(site.Longitude);
  if (longitude > 180.0) longitude -= 360.0;
  ordered_json passes = ordered_json::array();
  const auto& fields = PassFields(request);
  for (const ScheduleEntry& entry : schedule.Entries) {
    if (entry.IsMessage) continue;
    ordered_json pass = ordered_json::object();
    for (const PassField& field : fields)
      pass[field.Name] = FieldJson(field.Value(request, entry.Pass));
    if (request.TrackStepSeconds > 0.0) pass["track"] = TrackJson(request, entry.Pass);
    passes.push_back(std::move(pass));
  }
  ordered_json json = ordered_json::object();
  json["name"] = TrimmedUtf8(site.Name);
  json["latitude"] = Number(RadiansToDegrees(site.Latitude));
  json["longitude"] = Number(longitude);
  json["height_m"] = site.HeightMetres;
  if (schedule.Planned) json["plan_value"] = Number(schedule.PlanValue);
  json["passes"] = std::move(passes);
  return json;
}

}  // namespace

void WriteJson(const ScheduleRequest& request, const std::vector<SiteSchedule>& schedules,
               std::ostream& out) {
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
  ordered_json sites = ordered_json::array();
  for (const SiteSchedule& schedule : schedules) sites.push_back(SiteJson(request, schedule));
  document["sites"] = std::move(sites);
  // Names come from files: a byte sequence that is not UTF-8 cannot occur
  // (every name passes through the code page table), so no error handler.
  out << document.dump(2) << '\n';
}

#include "search/SitePlan.h"

#include <cmath>

namespace {

constexpr double SecondsPerDay = 86400.0;

// Milliseconds since 1970, as the tables write rise and set, so that a plan's
// value is its passes' written durations times their weights.
std::int64_t Milliseconds(double julianDate) {
  return static_cast<std::int64_t>(std::nearbyint((julianDate - 2440587.5) * 86400000.0));
}

}  // namespace

void PlanSite(TrackModels& models, const SitePlanAsk& ask, SiteSchedule& schedule) {
  std::vector<PlanPass> passes;
  std::vector<std::size_t> entryOf;
  // Times from the first rise, so that seconds keep their precision.
  double origin = 0.0;
  for (const ScheduleEntry& entry : schedule.Entries)
    if (!entry.IsMessage) {
      origin = entry.Pass.Rise.Time;
      break;
    }
  for (std::size_t e = 0; e < schedule.Entries.size(); ++e) {
    const ScheduleEntry& entry = schedule.Entries[e];
    if (entry.IsMessage) continue;
    const ScheduledPass& pass = entry.Pass;
    RotatorPath path = PassRotatorPath(models, pass.ElementSet, schedule.Site, pass.Rise.Time,
                                       pass.Set.Time, ask.Range);
    if (path.Times.empty()) continue;  // the model gives no direction: no antenna can take it
    PlanPass planned;
    planned.RiseSeconds = (pass.Rise.Time - origin) * SecondsPerDay;
    planned.SetSeconds = (pass.Set.Time - origin) * SecondsPerDay;
    planned.RiseAzimuth = path.Azimuths.front();
    planned.RiseElevation = path.Elevations.front();
    planned.SetAzimuth = path.Azimuths.back();
    planned.SetElevation = path.Elevations.back();
    std::int64_t weight = pass.ElementSet < ask.WeightThousandths.size()
                              ? ask.WeightThousandths[pass.ElementSet]
                              : 1000;
    planned.Value = weight * (Milliseconds(pass.Set.Time) - Milliseconds(pass.Rise.Time));
    passes.push_back(planned);
    entryOf.push_back(e);
  }
  AntennaPlan plan = PlanAntenna(passes, ask.Rules);
  std::vector<bool> keep(schedule.Entries.size(), false);
  for (std::size_t k : plan.Chosen) keep[entryOf[k]] = true;
  std::vector<ScheduleEntry> kept;
  for (std::size_t e = 0; e < schedule.Entries.size(); ++e)
    if (schedule.Entries[e].IsMessage || keep[e]) kept.push_back(std::move(schedule.Entries[e]));
  schedule.Entries = std::move(kept);
  schedule.Planned = true;
  // Thousandths of a weight times milliseconds.
  schedule.PlanValue = static_cast<double>(plan.Value) / 1.0e6;
}

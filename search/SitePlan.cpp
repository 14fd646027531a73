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

void PlanSite(const TrackModels& models, const SitePlanAsk& ask, SiteSchedule& schedule,
              WorkerPool& pool) {
  std::vector<std::size_t> passEntries;
  for (std::size_t e = 0; e < schedule.Entries.size(); ++e)
    if (!schedule.Entries[e].IsMessage) passEntries.push_back(e);
  // Each pass's way round, decided from the whole pass as the tracking does.
  std::vector<RotatorPath> paths(passEntries.size());
  pool.Run(passEntries.size(), [&](std::size_t k) {
    const ScheduledPass& pass = schedule.Entries[passEntries[k]].Pass;
    paths[k] = PassRotatorPath(models, pass.ElementSet, schedule.Site, pass.Rise.Time,
                               pass.Set.Time, ask.Range);
  });
  std::vector<PlanPass> passes;
  std::vector<std::size_t> entryOf;
  // Times from the first rise, so that seconds keep their precision.
  const double origin =
      passEntries.empty() ? 0.0 : schedule.Entries[passEntries.front()].Pass.Rise.Time;
  for (std::size_t k = 0; k < passEntries.size(); ++k) {
    const ScheduledPass& pass = schedule.Entries[passEntries[k]].Pass;
    const RotatorPath& path = paths[k];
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
    entryOf.push_back(passEntries[k]);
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

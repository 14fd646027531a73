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

PassPathEnds PlanPathEnds(const TrackModels& models, const RotatorRange& range, std::size_t site,
                          const ScheduledPass& pass) {
  const RotatorPath path =
      PassRotatorPath(models, pass.ElementSet, site, pass.Rise.Time, pass.Set.Time, range);
  PassPathEnds ends;
  if (path.Times.empty()) return ends;
  ends.Followed = true;
  ends.RiseAzimuth = path.Azimuths.front();
  ends.RiseElevation = path.Elevations.front();
  ends.SetAzimuth = path.Azimuths.back();
  ends.SetElevation = path.Elevations.back();
  return ends;
}

SitePlanChoice ChooseSitePlan(const SitePlanAsk& ask, const std::vector<ScheduleEntry>& entries,
                              const std::vector<PassPathEnds>& ends) {
  std::vector<std::size_t> passEntries;
  for (std::size_t e = 0; e < entries.size(); ++e)
    if (!entries[e].IsMessage) passEntries.push_back(e);
  std::vector<PlanPass> passes;
  std::vector<std::size_t> entryOf;
  // Times from the first rise, so that seconds keep their precision.
  const double origin = passEntries.empty() ? 0.0 : entries[passEntries.front()].Pass.Rise.Time;
  for (std::size_t k = 0; k < passEntries.size(); ++k) {
    const ScheduledPass& pass = entries[passEntries[k]].Pass;
    const PassPathEnds& path = ends.at(k);
    if (!path.Followed) continue;  // the model gives no direction: no antenna can take it
    PlanPass planned;
    planned.RiseSeconds = (pass.Rise.Time - origin) * SecondsPerDay;
    planned.SetSeconds = (pass.Set.Time - origin) * SecondsPerDay;
    planned.RiseAzimuth = path.RiseAzimuth;
    planned.RiseElevation = path.RiseElevation;
    planned.SetAzimuth = path.SetAzimuth;
    planned.SetElevation = path.SetElevation;
    std::int64_t weight = pass.ElementSet < ask.WeightThousandths.size()
                              ? ask.WeightThousandths[pass.ElementSet]
                              : 1000;
    planned.Value = weight * (Milliseconds(pass.Set.Time) - Milliseconds(pass.Rise.Time));
    passes.push_back(planned);
    entryOf.push_back(passEntries[k]);
  }
  AntennaPlan plan = PlanAntenna(passes, ask.Rules);
  SitePlanChoice choice;
  choice.Keep.assign(entries.size(), false);
  for (std::size_t e = 0; e < entries.size(); ++e) choice.Keep[e] = entries[e].IsMessage;
  for (std::size_t k : plan.Chosen) choice.Keep[entryOf[k]] = true;
  // Thousandths of a weight times milliseconds.
  choice.Value = static_cast<double>(plan.Value) / 1.0e6;
  return choice;
}

void PlanSite(const TrackModels& models, const SitePlanAsk& ask, SiteSchedule& schedule,
              WorkerPool& pool) {
  std::vector<std::size_t> passEntries;
  for (std::size_t e = 0; e < schedule.Entries.size(); ++e)
    if (!schedule.Entries[e].IsMessage) passEntries.push_back(e);
  std::vector<PassPathEnds> ends(passEntries.size());
  pool.Run(passEntries.size(), [&](std::size_t k) {
    ends[k] = PlanPathEnds(models, ask.Range, schedule.Site, schedule.Entries[passEntries[k]].Pass);
  });
  const SitePlanChoice choice = ChooseSitePlan(ask, schedule.Entries, ends);
  std::vector<ScheduleEntry> kept;
  for (std::size_t e = 0; e < schedule.Entries.size(); ++e)
    if (choice.Keep[e]) kept.push_back(std::move(schedule.Entries[e]));
  schedule.Entries = std::move(kept);
  schedule.Planned = true;
  schedule.PlanValue = choice.Value;
}

/*
 * Cuts a site's searched schedule down to the passes one antenna is planned to take. PlanSite
 * gathers the pass entries, has the pool follow each one's rotator path through PlanPathEnds, and
 * gives the results to ChooseSitePlan. That puts them in the planner's units, runs PlanAntenna and
 * translates its picks back to candidate positions. PlanSite then filters the entries by those
 * positions, so candidates must stay in entry order throughout.
 */
#include "search/SitePlan.h"

#include <cmath>

namespace {

constexpr double SecondsPerDay = 86400.0;

// Milliseconds since 1970, as the tables write rise and set, so that a plan's
// value is its passes' written durations times their weights.
std::int64_t Milliseconds(double julianDate) {
  // Julian date 2440587.5 is the start of 1970, so 2440588.0, half a day later, gives 43200000.
  return static_cast<std::int64_t>(std::nearbyint((julianDate - 2440587.5) * 86400000.0));
}

}  // namespace

PassPathEnds PlanPathEnds(const TrackModels& models, const RotatorRange& range, std::size_t site,
                          const ScheduledPass& pass) {
  const RotatorPath path =
      PassRotatorPath(models, pass.ElementSet, site, pass.Rise.Time, pass.Set.Time, range);
  PassPathEnds ends;
  // Leaves Followed false, and keeps front() and back() below off empty vectors, where they are
  // undefined.
  if (path.Times.empty()) return ends;
  ends.Followed = true;
  ends.RiseAzimuth = path.Azimuths.front();
  ends.RiseElevation = path.Elevations.front();
  ends.SetAzimuth = path.Azimuths.back();
  ends.SetElevation = path.Elevations.back();
  return ends;
}

SitePlanChoice ChooseSitePlan(const SitePlanAsk& ask,
                              const std::vector<PlanCandidate>& candidates) {
  std::vector<PlanPass> passes;
  std::vector<std::size_t> candidateOf;
  // Times from the first rise, so that seconds keep their precision.
  const double origin = candidates.empty() ? 0.0 : candidates.front().RiseJulian;
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    const PlanCandidate& pass = candidates[k];
    const PassPathEnds& path = pass.Ends;
    if (!path.Followed) continue;  // the model gives no direction: no antenna can take it
    PlanPass planned;
    planned.RiseSeconds = (pass.RiseJulian - origin) * SecondsPerDay;
    planned.SetSeconds = (pass.SetJulian - origin) * SecondsPerDay;
    planned.RiseAzimuth = path.RiseAzimuth;
    planned.RiseElevation = path.RiseElevation;
    planned.SetAzimuth = path.SetAzimuth;
    planned.SetElevation = path.SetElevation;
    // A set with no listed weight counts as 1000, a weight of one.
    std::int64_t weight = pass.ElementSet < ask.WeightThousandths.size()
                              ? ask.WeightThousandths[pass.ElementSet]
                              : 1000;
    // A ten-minute pass at weight 1500 is worth 1500 x 600000 = 900000000, which the division by
    // 1.0e6 below reports as 900, or 1.5 x 600 seconds.
    planned.Value = weight * (Milliseconds(pass.SetJulian) - Milliseconds(pass.RiseJulian));
    passes.push_back(planned);
    // Skipped candidates make the planner's indices differ from the caller's: if candidate 1 of
    // three is not followed, candidateOf is {0, 2} and the planner's pass 1 is candidate 2.
    candidateOf.push_back(k);
  }
  AntennaPlan plan = PlanAntenna(passes, ask.Rules);
  SitePlanChoice choice;
  choice.Keep.assign(candidates.size(), false);
  for (std::size_t k : plan.Chosen) choice.Keep[candidateOf[k]] = true;
  // Thousandths of a weight times milliseconds.
  choice.Value = static_cast<double>(plan.Value) / 1.0e6;
  return choice;
}

void PlanSite(const TrackModels& models, const SitePlanAsk& ask, SiteSchedule& schedule,
              WorkerPool& pool) {
  std::vector<std::size_t> passEntries;
  for (std::size_t e = 0; e < schedule.Entries.size(); ++e)
    if (!schedule.Entries[e].IsMessage) passEntries.push_back(e);
  std::vector<PlanCandidate> candidates(passEntries.size());
  // Each task writes only its own slot of a vector sized beforehand, so no lock is needed and the
  // order does not depend on which thread finishes first.
  pool.Run(passEntries.size(), [&](std::size_t k) {
    const ScheduledPass& pass = schedule.Entries[passEntries[k]].Pass;
    candidates[k] = PlanCandidate{pass.ElementSet, pass.Rise.Time, pass.Set.Time,
                                  PlanPathEnds(models, ask.Range, schedule.Site, pass)};
  });
  const SitePlanChoice choice = ChooseSitePlan(ask, candidates);
  std::vector<ScheduleEntry> kept;
  std::size_t k = 0;
  for (ScheduleEntry& entry : schedule.Entries) {
    if (entry.IsMessage) {
      kept.push_back(std::move(entry));
      continue;
    }
    // k steps for dropped passes too but not for messages, which keeps it aligned with
    // passEntries.
    if (choice.Keep[k++]) kept.push_back(std::move(entry));
  }
  schedule.Entries = std::move(kept);
  schedule.Planned = true;
  schedule.PlanValue = choice.Value;
}

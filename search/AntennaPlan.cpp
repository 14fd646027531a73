#include "search/AntennaPlan.h"

#include <algorithm>
#include <cmath>

bool PlanFollows(const PlanPass& last, const PlanPass& next, const PlanRules& rules) {
  double gap = next.RiseSeconds - last.SetSeconds;
  if (!(gap >= 0.0)) return false;
  return gap >= rules.TurnaroundSeconds + TurnSeconds(last.SetAzimuth, last.SetElevation,
                                                      next.RiseAzimuth, next.RiseElevation,
                                                      rules.Slew);
}

AntennaPlan PlanAntenna(const std::vector<PlanPass>& passes, const PlanRules& rules) {
  AntennaPlan plan;
  const std::size_t n = passes.size();
  if (n == 0) return plan;
  // The longest any turn between these passes can take: past it every pass
  // that rises later can follow.
  double azimuthLow = passes[0].RiseAzimuth, azimuthHigh = azimuthLow;
  double elevationLow = passes[0].RiseElevation, elevationHigh = elevationLow;
  for (const PlanPass& pass : passes) {
    for (double azimuth : {pass.RiseAzimuth, pass.SetAzimuth}) {
      azimuthLow = std::min(azimuthLow, azimuth);
      azimuthHigh = std::max(azimuthHigh, azimuth);
    }
    for (double elevation : {pass.RiseElevation, pass.SetElevation}) {
      elevationLow = std::min(elevationLow, elevation);
      elevationHigh = std::max(elevationHigh, elevation);
    }
  }
  // A millisecond more, so that rounding can never count a pass past it
  // that PlanFollows would refuse.
  const double longestTurn =
      rules.TurnaroundSeconds +
      TurnSeconds(azimuthLow, elevationLow, azimuthHigh, elevationHigh, rules.Slew) + 1.0e-3;

  std::vector<double> rises(n);
  for (std::size_t k = 0; k < n; ++k) rises[k] = passes[k].RiseSeconds;
  // best[k]: the greatest value of a plan that begins with pass k;
  // bestFrom[k]: the greatest best[j] for j >= k.
  std::vector<std::int64_t> best(n, 0), bestFrom(n + 1, 0);
  for (std::size_t i = n; i-- > 0;) {
    const PlanPass& pass = passes[i];
    // Passes rising before this one sets can never follow it; those rising
    // a longest turn after it always can.
    std::size_t near = static_cast<std::size_t>(
        std::lower_bound(rises.begin() + static_cast<std::ptrdiff_t>(i) + 1, rises.end(),
                         pass.SetSeconds) -
        rises.begin());
    std::size_t far =
        static_cast<std::size_t>(std::lower_bound(rises.begin() + static_cast<std::ptrdiff_t>(near),
                                                  rises.end(), pass.SetSeconds + longestTurn) -
                                 rises.begin());
    std::int64_t after = bestFrom[far];
    for (std::size_t j = near; j < far; ++j)
      if (best[j] > after && PlanFollows(pass, passes[j], rules)) after = best[j];
    best[i] = pass.Value + after;
    bestFrom[i] = std::max(best[i], bestFrom[i + 1]);
  }

  // The earliest pass that begins an optimal plan, then each time the
  // earliest that can follow and carries the rest of the value.
  plan.Value = bestFrom[0];
  std::int64_t rest = plan.Value;
  std::size_t k = 0;
  while (k < n && best[k] != rest) ++k;
  while (k < n) {
    plan.Chosen.push_back(k);
    rest -= passes[k].Value;
    if (rest == 0) break;
    const PlanPass& last = passes[k];
    std::size_t j = static_cast<std::size_t>(
        std::lower_bound(rises.begin() + static_cast<std::ptrdiff_t>(k) + 1, rises.end(),
                         last.SetSeconds) -
        rises.begin());
    while (j < n && !(best[j] == rest && PlanFollows(last, passes[j], rules))) ++j;
    k = j;
  }
  return plan;
}

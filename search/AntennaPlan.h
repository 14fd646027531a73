#pragma once
// The passes one antenna can take: no two overlap, and between one pass's
// set and the next one's rise the rotator turns from the set's direction to
// the rise's. Of all such plans the one of the greatest value (weight x
// duration summed), found exactly; among plans of equal value the one whose
// passes come earlier. Pure: passes and rates in, the chosen passes out.
#include <cstdint>
#include <vector>

#include "search/Rotator.h"

struct PlanPass {
  double RiseSeconds = 0.0;  // any common origin; the passes in rise order
  double SetSeconds = 0.0;
  double RiseAzimuth = 0.0, RiseElevation = 0.0;  // degrees, as the rotator is told
  double SetAzimuth = 0.0, SetElevation = 0.0;
  // Weight x duration in exact units (thousandths of the weight times
  // milliseconds), so that equal sums are equal.
  std::int64_t Value = 0;
};

struct PlanRules {
  SlewRates Slew;
  double TurnaroundSeconds = 0.0;  // added to every turn between passes
};

// Whether `next` can follow `last`: it rises no earlier than `last` sets,
// with the turn and the turnaround between.
bool PlanFollows(const PlanPass& last, const PlanPass& next, const PlanRules& rules);

struct AntennaPlan {
  std::vector<std::size_t> Chosen;  // indexes into the passes, in rise order
  std::int64_t Value = 0;
};

// passes must be in rise order (equal rises in the order given). The
// optimum is a longest path through the passes in that order, one edge
// wherever PlanFollows; a pass whose set is far enough behind needs no
// test of its own, so the cost grows with the passes close to each other.
AntennaPlan PlanAntenna(const std::vector<PlanPass>& passes, const PlanRules& rules);

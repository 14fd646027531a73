#pragma once
// One antenna's plan over a site's searched schedule: each pass's rotator
// path decided from the whole pass, then the optimum of AntennaPlan.h. The
// schedule keeps its messages and only the planned passes.
#include <cstdint>
#include <vector>

#include "search/AntennaPlan.h"
#include "search/Schedule.h"
#include "search/Track.h"
#include "search/WorkerPool.h"

struct SitePlanAsk {
  PlanRules Rules;
  RotatorRange Range;
  // Per element set of the request, thousandths of its weight (1000 is 1).
  std::vector<std::int64_t> WeightThousandths;
};

// The ends of a pass's rotator path as the plan weighs them; Followed is
// false where the model gives no direction (no antenna can take the pass).
struct PassPathEnds {
  bool Followed = false;
  double RiseAzimuth = 0.0, RiseElevation = 0.0;
  double SetAzimuth = 0.0, SetElevation = 0.0;
};
// Each pass's way round, decided from the whole pass as the tracking does.
// Safe to call on many threads at once.
PassPathEnds PlanPathEnds(const TrackModels& models, const RotatorRange& range, std::size_t site,
                          const ScheduledPass& pass);

// A pass as the plan weighs it: its set, rise, set and path ends.
struct PlanCandidate {
  std::size_t ElementSet = 0;
  double RiseJulian = 0.0, SetJulian = 0.0;
  PassPathEnds Ends;
};
// The plan of a site's passes, given in schedule order: the ones it keeps
// (by pass) and its value, weight x seconds summed.
struct SitePlanChoice {
  std::vector<bool> Keep;
  double Value = 0.0;
};
SitePlanChoice ChooseSitePlan(const SitePlanAsk& ask, const std::vector<PlanCandidate>& passes);

// The passes' paths are followed on the pool's threads.
void PlanSite(const TrackModels& models, const SitePlanAsk& ask, SiteSchedule& schedule,
              WorkerPool& pool);

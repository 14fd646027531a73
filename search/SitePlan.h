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

// The passes' paths are followed on the pool's threads.
void PlanSite(const TrackModels& models, const SitePlanAsk& ask, SiteSchedule& schedule,
              WorkerPool& pool);

#pragma once
// The search of a request site by site, for callers that write as they go
// (the full-screen program turns its spinner while the workers run):
// prepare the element sets once, then search each site on a pool.
#include <cstdint>
#include <functional>
#include <vector>

#include "model/Observer.h"
#include "search/Propagator.h"
#include "search/SatelliteSearch.h"
#include "search/Schedule.h"
#include "search/WorkerPool.h"

// Every element set of a request prepared once for the chosen model; only
// that model's vector is filled. A search copies the set it works on.
struct PreparedSets {
  OrbitModel Model = OrbitModel::Sgp;
  std::vector<SgpModel> Sgp;
  std::vector<Sgp4Model> Sgp4;
};
PreparedSets PrepareSets(const ScheduleRequest& request, WorkerPool& pool);

ObserverSite PrepareRequestSite(const RequestSite& site);
SearchWindow WindowOf(const ScheduleRequest& request);

struct SiteSearchTotals {
  std::uint64_t Evaluations = 0;
  std::uint64_t Iterations = 0;  // minimiser and root-finder iterations (spinner steps)
  std::uint64_t Passes = 0;
};

// The candidate sequence of every element set at one site, each searched
// on its own; idle gets the iterations finished so far, now and then.
std::vector<SatelliteSearch> SearchSiteSatellites(
    const ScheduleRequest& request, const PreparedSets& sets, std::size_t site, WorkerPool& pool,
    const std::function<void(std::uint64_t)>& idle = {});

// The visibility of a listed pass (pass.ElementSet names its set) at a
// site of the request, on a copy of the set's model, as the search of whole
// sites works it out.
PassVisibility ListedPassVisibility(const ScheduleRequest& request, std::size_t site,
                                    const SgpModel& model, const ScheduledPass& pass,
                                    const PassPlaces& places);
PassVisibility ListedPassVisibility(const ScheduleRequest& request, std::size_t site,
                                    const Sgp4Model& model, const ScheduledPass& pass,
                                    const PassPlaces& places);

// The merged schedule of one site, with the model's failures as warnings.
SiteSchedule SearchSite(const ScheduleRequest& request, const PreparedSets& sets, std::size_t site,
                        WorkerPool& pool, const std::function<void(std::uint64_t)>& idle = {},
                        SiteSearchTotals* totals = nullptr);

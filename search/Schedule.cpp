#include "search/Schedule.h"

#include <atomic>
#include <cmath>

#include "search/Merge.h"
#include "search/SiteSearch.h"

PreparedSets PrepareSets(const ScheduleRequest& request, WorkerPool& pool) {
  PreparedSets sets;
  sets.Model = request.Model;
  switch (request.Model) {
    case OrbitModel::Sgp:
      sets.Sgp.resize(request.ElementSets.size());
      pool.Run(request.ElementSets.size(), [&](std::size_t k) {
        const RequestElementSet& set = request.ElementSets[k];
        sets.Sgp[k].Elements = PrepareSgp(ReadElementLines(set.Line1, set.Line2));
      });
      break;
    case OrbitModel::Sgp4:
      sets.Sgp4.resize(request.ElementSets.size());
      pool.Run(request.ElementSets.size(),
               [&](std::size_t k) { sets.Sgp4[k] = PrepareSgp4Model(request.ElementSets[k]); });
      break;
  }
  return sets;
}

ObserverSite PrepareRequestSite(const RequestSite& site) {
  return PrepareObserverSite(site.Longitude, site.HeightKm, std::sin(site.Latitude), std::cos(site.Latitude));
}

SearchWindow WindowOf(const ScheduleRequest& request) {
  SearchWindow window;
  window.WindowStart = request.WindowStart;
  window.WindowStop = request.WindowStop;
  window.MinimumElevation = request.MinimumElevation;
  window.MaskAngle = request.MaskAngle;
  window.MinimumDuration = request.MinimumDuration;
  return window;
}

namespace {

template <class Model>
void SearchAll(const std::vector<Model>& models, const ObserverSite& site, const SearchWindow& window,
               WorkerPool& pool, const std::function<void(std::uint64_t)>& idle,
               std::vector<SatelliteSearch>& searches) {
  searches.resize(models.size());
  std::atomic<std::uint64_t> iterations{0};
  pool.Run(
      models.size(),
      [&](std::size_t k) {
        // The search's own copy: a model may keep a cache as it runs.
        const Model model = models[k];
        SearchSatellite(model, site, window, searches[k]);
        iterations.fetch_add(searches[k].Iterations, std::memory_order_relaxed);
      },
      idle ? std::function<void()>([&] { idle(iterations.load(std::memory_order_relaxed)); })
           : std::function<void()>());
}

}  // namespace

std::vector<SatelliteSearch> SearchSiteSatellites(const ScheduleRequest& request, const PreparedSets& sets,
                                                  std::size_t site, WorkerPool& pool,
                                                  const std::function<void(std::uint64_t)>& idle) {
  const ObserverSite observer = PrepareRequestSite(request.Sites.at(site));
  const SearchWindow window = WindowOf(request);
  std::vector<SatelliteSearch> searches;
  switch (sets.Model) {
    case OrbitModel::Sgp: SearchAll(sets.Sgp, observer, window, pool, idle, searches); break;
    case OrbitModel::Sgp4: SearchAll(sets.Sgp4, observer, window, pool, idle, searches); break;
  }
  return searches;
}

SiteSchedule SearchSite(const ScheduleRequest& request, const PreparedSets& sets, std::size_t site,
                        WorkerPool& pool, const std::function<void(std::uint64_t)>& idle,
                        SiteSearchTotals* totals) {
  std::vector<SatelliteSearch> searches = SearchSiteSatellites(request, sets, site, pool, idle);
  SiteSchedule schedule;
  schedule.Site = site;
  MergeSite(searches, schedule.Entries);
  for (std::size_t k = 0; k < searches.size(); ++k) {
    if (searches[k].ModelFailed)
      schedule.Warnings.push_back(SearchWarning{k, searches[k].FailureTime, searches[k].FailureReason});
  }
  if (totals) {
    for (const SatelliteSearch& search : searches) {
      totals->Evaluations += search.Evaluations;
      totals->Iterations += search.Iterations;
    }
    for (const ScheduleEntry& entry : schedule.Entries) totals->Passes += entry.IsMessage ? 0 : 1;
  }
  return schedule;
}

std::vector<SiteSchedule> SearchSchedule(const ScheduleRequest& request) {
  WorkerPool pool(ResolveJobs(request.Jobs));
  const PreparedSets sets = PrepareSets(request, pool);
  std::vector<SiteSchedule> schedules;
  schedules.reserve(request.Sites.size());
  for (std::size_t site = 0; site < request.Sites.size(); ++site)
    schedules.push_back(SearchSite(request, sets, site, pool));
  return schedules;
}

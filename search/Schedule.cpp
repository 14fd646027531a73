/*
 * Turns a request into pass schedules: it prepares one orbit model per element set, searches the
 * satellites in parallel on a worker pool, and merges each site's results. SGP is searched site by
 * site, while SGP4 goes through each satellite once for the sites together. Workers write to slots
 * sized beforehand and indexed by element set, and that index ties models, searches, magnitudes
 * and warnings together. Visibility is filled in on the worker before the merge, because the
 * visible-only filter reads it there. Tasks borrow the prepared sets and sky settings, which must
 * outlive the pool's run.
 */
#include "search/Schedule.h"

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "elements/TwoLineColumns.h"
#include "search/CompleteSearch.h"
#include "search/Merge.h"
#include "search/SiteSearch.h"
#include "search/Station.h"
#include "search/Visibility.h"

// Only the list of the requested model is filled, and Model records which one, so a caller has to
// switch on it before reading. A prepared entry sits at the index of its element set.
PreparedSets PrepareSets(const ScheduleRequest& request, WorkerPool& pool) {
  PreparedSets sets;
  sets.Model = request.Model;
  switch (request.Model) {
    case OrbitModel::Sgp:
      // Sized before the pool starts, so each task fills its own element and no reallocation moves
      // the others.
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
  // The latitude goes in as sine and cosine and so must be in radians; the height is the kilometre
  // field, not the whole metres that RequestSite also holds.
  return PrepareObserverSite(site.Longitude, site.HeightKm, std::sin(site.Latitude),
                             std::cos(site.Latitude));
}

SearchWindow WindowOf(const ScheduleRequest& request) {
  SearchWindow window;
  window.WindowStartJulian = request.WindowStartJulian;
  window.WindowStopJulian = request.WindowStopJulian;
  window.MinimumElevationRadians = request.MinimumElevationRadians;
  window.MaskAngleRadians = request.MaskAngleRadians;
  window.MinimumDurationDays = request.MinimumDurationDays;
  return window;
}

namespace {

// What the visibility of a site's passes is computed with; none when the
// request does not ask for it.
struct SkyAsk {
  SiteValues Site;
  ObserverSite Observer;        // as the search sees from it
  double TwilightLimit = -6.0;  // degrees
  double MinimumElevation = 0.0;
  // Borrowed from the request and indexed by element set; it may be shorter than the list of sets.
  const std::vector<double>* StandardMagnitudes = nullptr;
};

// The result points into the request's magnitudes, so the request must outlive it.
SkyAsk SkyOf(const ScheduleRequest& request, const RequestSite& site) {
  SkyAsk sky;
  sky.Site.SiteLatitudeSine = std::sin(site.Latitude);
  sky.Site.SiteLatitudeCosine = std::cos(site.Latitude);
  sky.Site.SiteLongitude = site.Longitude;
  sky.Site.SiteHeight = site.HeightKm;
  sky.Observer = PrepareRequestSite(site);
  sky.TwilightLimit = request.TwilightLimitDegrees;
  sky.MinimumElevation = request.MinimumElevationRadians;
  sky.StandardMagnitudes = &request.StandardMagnitudes;
  return sky;
}

// The visibility of listed passes of element set `set`, one after another
// on one copy of a model (whatever a model keeps from one position to the
// next stays as the passes before left it).
template <class Model>
class PassSky {
 public:
  // The model is copied but the sky is kept by reference, so the SkyAsk must outlive this object.
  PassSky(const Model& model, const SkyAsk& sky, std::size_t set) : orbit_(model), sky_(sky) {
    limits_.MinimumElevation = sky.MinimumElevation;
    limits_.Look = &look_;
    // With three magnitudes listed, set 2 gets its own value, while set 3 fails the size check and
    // keeps the default that SpanLimits starts with.
    if (sky.StandardMagnitudes && set < sky.StandardMagnitudes->size())
      limits_.StandardMagnitude = (*sky.StandardMagnitudes)[set];
  }
  // Both callbacks capture this, and limits_ holds the address of look_. A copied object would go
  // on using the model and callback of the one it came from.
  PassSky(const PassSky&) = delete;
  PassSky& operator=(const PassSky&) = delete;

  PassVisibility Of(const ScheduledPass& pass, const PassPlaces* places) const {
    return FindPassVisibility(pass.Rise, pass.Closest, pass.Set, sky_.Site, sky_.TwilightLimit,
                              position_, places, &limits_);
  }

 private:
  Model orbit_;
  const SkyAsk& sky_;
  // Returns false and leaves the place untouched when the model has no position for the date. The
  // notes and failure text are dropped here; the schedule's warnings come from the search's own
  // record.
  const SatelliteLook look_ = [this](double julianDate, SkyPlace& place) {
    Vector4 at;
    int notes = 0;
    std::string failure;
    if (!orbit_.Position(julianDate, at, notes, failure)) return false;
    // The site is placed with the model's own epoch and Greenwich angle, so that it is in the same
    // frame as the satellite when the look direction is taken.
    SiteAt site = ObserverPositionAt(sky_.Observer, orbit_.EpochJulian(),
                                     orbit_.EpochGreenwichAngle(), julianDate);
    LookComponents seen = LookFrom(sky_.Observer, site, at);
    place.SatelliteKm[0] = at.x;
    place.SatelliteKm[1] = at.y;
    place.SatelliteKm[2] = at.z;
    place.SiteKm[0] = site.Position.x;
    place.SiteKm[1] = site.Position.y;
    place.SiteKm[2] = site.Position.z;
    place.Azimuth = AzimuthFrom(seen.South, seen.East);
    place.Elevation = seen.Elevation;
    place.RangeKm = seen.Range;
    return true;
  };
  // Works on the same model copy as look_, so calls through either one see whatever cache the
  // other left.
  const SatellitePosition position_ = [this](double julianDate, double positionKm[3]) {
    Vector4 at;
    int notes = 0;
    std::string failure;
    if (!orbit_.Position(julianDate, at, notes, failure)) return false;
    positionKm[0] = at.x;
    positionKm[1] = at.y;
    positionKm[2] = at.z;
    return true;
  };
  SpanLimits limits_;
};

// The visibility of every listed candidate of one satellite, from a copy of
// the model the search used.
template <class Model>
void FillVisibility(const Model& model, const SkyAsk& sky, std::size_t set,
                    SatelliteSearch& search) {
  const PassSky<Model> passSky(model, sky, set);
  for (SatelliteCandidate& candidate : search.Candidates) {
    // A rejected candidate keeps the default visibility, in which Visible is false.
    if (!candidate.Accepted) continue;
    candidate.Pass.Visibility = passSky.Of(candidate.Pass, &candidate.Places);
  }
}

// A station's ranges (and tracks) of every listed pass, on the copy of the
// model the search used; nothing when the request asks for none.
template <class Model>
void FillStations(const Model& model, const ObserverSite& site, const ScheduleRequest* station,
                  SatelliteSearch& search) {
  if (!station) return;
  for (SatelliteCandidate& candidate : search.Candidates)
    if (candidate.Accepted) FillStation(model, site, *station, candidate.Pass);
}

// The request when its passes need a station's ranges, else null.
const ScheduleRequest* StationOf(const ScheduleRequest& request) {
  // Either condition is enough: a track step of 10 with Ranges off still returns the request,
  // while a step of 0 with Ranges off returns null and FillStations does nothing.
  return request.Ranges || request.TrackStepSeconds > 0.0 ? &request : nullptr;
}

// Searches one site, one task per satellite, leaving satellite k's result in searches[k]. A null
// sky or station skips that step, and an empty idle stays empty when handed to the pool.
template <class Model>
void SearchAll(const std::vector<Model>& models, const ObserverSite& site,
               const SearchWindow& window, const SkyAsk* sky, const ScheduleRequest* station,
               WorkerPool& pool, const std::function<void(std::uint64_t)>& idle,
               std::vector<SatelliteSearch>& searches) {
  searches.resize(models.size());
  std::atomic<std::uint64_t> iterations{0};
  pool.Run(
      models.size(),
      [&](std::size_t k) {
        // The search's own copy: a model may keep a cache as it runs (SGP4's
        // integrator; its prepared constants stay shared), and the
        // visibility of its passes is worked out on the same copy. The copy
        // is the point, whatever the check sees of a mutable member:
        // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
        const Model model = models[k];
        // Must come first, since the two steps after it work on the accepted candidates it leaves.
        SearchSatellite(model, site, window, searches[k]);
        if (sky) FillVisibility(model, *sky, k, searches[k]);
        FillStations(model, site, station, searches[k]);
        // Added once a satellite is finished, so the idle callback sees progress in whole
        // satellites. Relaxed order is enough because the count guards no other data.
        iterations.fetch_add(searches[k].Iterations, std::memory_order_relaxed);
      },
      idle ? std::function<void()>([&] { idle(iterations.load(std::memory_order_relaxed)); })
           : std::function<void()>());
}

// Builds a new PassSky, and with it a new model copy, on each call, so the answer does not depend
// on passes asked about earlier. The pass must already carry its ElementSet, which picks the
// magnitude.
template <class Model>
PassVisibility OnePassVisibility(const ScheduleRequest& request, std::size_t site,
                                 const Model& model, const ScheduledPass& pass,
                                 const PassPlaces& places) {
  const SkyAsk sky = SkyOf(request, request.Sites.at(site));
  const PassSky<Model> passSky(model, sky, pass.ElementSet);
  return passSky.Of(pass, &places);
}

// SGP4's complete search: each satellite once for every site listed, its
// positions shared by them; searches[site][set].
void SearchAllComplete(const std::vector<Sgp4Model>& models,
                       const std::vector<ObserverSite>& observers, const SearchWindow& window,
                       const std::vector<const SkyAsk*>& skies, const ScheduleRequest* station,
                       WorkerPool& pool, const std::function<void(std::uint64_t)>& idle,
                       std::vector<std::vector<SatelliteSearch>>& searches) {
  // Both dimensions are set before the tasks start: 3 sites and 500 satellites give 3 lists of
  // 500, and task k writes only element k of each list.
  searches.assign(observers.size(), std::vector<SatelliteSearch>(models.size()));
  std::atomic<std::uint64_t> iterations{0};
  pool.Run(
      models.size(),
      [&](std::size_t k) {
        std::vector<SatelliteSearch> found = CompleteSearchAll(models[k], observers, window);
        for (std::size_t site = 0; site < observers.size(); ++site) {
          // The visibility step copies models[k] anew for each site, so one site's passes leave no
          // cache behind for the next.
          if (skies[site]) FillVisibility(models[k], *skies[site], k, found[site]);
          FillStations(models[k], observers[site], station, found[site]);
          iterations.fetch_add(found[site].Iterations, std::memory_order_relaxed);
          // Moved last, because the visibility, the ranges and the iteration count are all taken
          // from found[site].
          searches[site][k] = std::move(found[site]);
        }
      },
      idle ? std::function<void()>([&] { idle(iterations.load(std::memory_order_relaxed)); })
           : std::function<void()>());
}

// One site's schedule from its satellites' searches.
SiteSchedule MergedSite(const ScheduleRequest& request, std::size_t site,
                        const std::vector<SatelliteSearch>& searches, SiteSearchTotals* totals) {
  SiteSchedule schedule;
  schedule.Site = site;
  MergeSite(searches, schedule.Entries);
  // After the merge, so the passes kept stay in the merged order and the
  // search's messages in their places.
  if (request.VisibleOnly)
    std::erase_if(schedule.Entries, [](const ScheduleEntry& entry) {
      // Messages are kept whatever their visibility, as only passes carry a meaningful one.
      return !entry.IsMessage && !entry.Pass.Visibility.Visible;
    });
  // The position in searches is the element set's index, so the warnings come out in element set
  // order.
  for (std::size_t k = 0; k < searches.size(); ++k) {
    if (searches[k].ModelFailed)
      schedule.Warnings.push_back(
          SearchWarning{k, searches[k].FailureTime, searches[k].FailureReason});
  }
  // The totals are added to, not reset, so one object can gather several sites.
  if (totals) {
    for (const SatelliteSearch& search : searches) {
      totals->Evaluations += search.Evaluations;
      totals->Iterations += search.Iterations;
    }
    // Counted after the visible-only filter: 12 remaining entries of which 2 are messages add 10
    // passes.
    for (const ScheduleEntry& entry : schedule.Entries) totals->Passes += entry.IsMessage ? 0 : 1;
  }
  return schedule;
}

}  // namespace

// Plain overloads that make the file-local template callable from elsewhere; the streaming search
// uses them for one listed pass at a time.
PassVisibility ListedPassVisibility(const ScheduleRequest& request, std::size_t site,
                                    const SgpModel& model, const ScheduledPass& pass,
                                    const PassPlaces& places) {
  return OnePassVisibility(request, site, model, pass, places);
}

PassVisibility ListedPassVisibility(const ScheduleRequest& request, std::size_t site,
                                    const Sgp4Model& model, const ScheduledPass& pass,
                                    const PassPlaces& places) {
  return OnePassVisibility(request, site, model, pass, places);
}

// Returns one search per element set, in set order and not yet merged. A site index out of range
// throws from at() before any search starts.
std::vector<SatelliteSearch> SearchSiteSatellites(const ScheduleRequest& request,
                                                  const PreparedSets& sets, std::size_t site,
                                                  WorkerPool& pool,
                                                  const std::function<void(std::uint64_t)>& idle) {
  const ObserverSite observer = PrepareRequestSite(request.Sites.at(site));
  const SearchWindow window = WindowOf(request);
  const SkyAsk skyAsk = SkyOf(request, request.Sites.at(site));
  // The pointer is the switch: null means no visibility is computed. It refers to the local above,
  // which lives until the search is done.
  const SkyAsk* sky = VisibilityWanted(request) ? &skyAsk : nullptr;
  std::vector<SatelliteSearch> searches;
  switch (sets.Model) {
    case OrbitModel::Sgp:
      SearchAll(sets.Sgp, observer, window, sky, StationOf(request), pool, idle, searches);
      break;
    case OrbitModel::Sgp4: {
      std::vector<std::vector<SatelliteSearch>> all;
      SearchAllComplete(sets.Sgp4, {observer}, window, {sky}, StationOf(request), pool, idle, all);
      // Only one observer was passed, so its results are the sole list.
      searches = std::move(all[0]);
      break;
    }
  }
  return searches;
}

SiteSchedule SearchSite(const ScheduleRequest& request, const PreparedSets& sets, std::size_t site,
                        WorkerPool& pool, const std::function<void(std::uint64_t)>& idle,
                        SiteSearchTotals* totals) {
  std::vector<SatelliteSearch> searches = SearchSiteSatellites(request, sets, site, pool, idle);
  return MergedSite(request, site, searches, totals);
}

std::vector<SiteSchedule> SearchSchedule(const ScheduleRequest& request) {
  // One pool serves both the preparation and the searches that follow.
  WorkerPool pool(ResolveJobs(request.Jobs));
  const PreparedSets sets = PrepareSets(request, pool);
  std::vector<SiteSchedule> schedules;
  schedules.reserve(request.Sites.size());
  if (sets.Model == OrbitModel::Sgp4) {
    // Every site at once: each satellite's positions serve them all.
    std::vector<ObserverSite> observers;
    std::vector<SkyAsk> skyAsks;
    observers.reserve(request.Sites.size());
    skyAsks.reserve(request.Sites.size());
    for (const RequestSite& site : request.Sites) {
      observers.push_back(PrepareRequestSite(site));
      skyAsks.push_back(SkyOf(request, site));
    }
    std::vector<const SkyAsk*> skies;
    skies.reserve(skyAsks.size());
    // Addresses are taken only after skyAsks is complete, since a vector that grew later could
    // move its elements and leave these pointers dangling.
    for (const SkyAsk& sky : skyAsks) skies.push_back(VisibilityWanted(request) ? &sky : nullptr);
    std::vector<std::vector<SatelliteSearch>> all;
    SearchAllComplete(sets.Sgp4, observers, WindowOf(request), skies, StationOf(request), pool, {},
                      all);
    // Merging runs on the calling thread in site order, which fixes the order of the returned
    // schedules.
    for (std::size_t site = 0; site < request.Sites.size(); ++site)
      schedules.push_back(MergedSite(request, site, all[site], nullptr));
    return schedules;
  }
  // SGP sites are searched one after another, with the satellites of each site shared out over the
  // pool.
  for (std::size_t site = 0; site < request.Sites.size(); ++site)
    schedules.push_back(SearchSite(request, sets, site, pool));
  return schedules;
}

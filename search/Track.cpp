/*
 * Answers where a satellite stands in a site's sky, from element sets and sites prepared once by
 * PrepareTrack and held behind an opaque handle. TrackLook and TrackStation serve single moments,
 * while PassRotatorPath samples a whole pass and converts it to rotator angles. Each picks the
 * vector of the model in use and checks its indices against what was prepared, so an unknown set
 * or site yields false or an empty path.
 */
#include "search/Track.h"

#include <string>
#include <vector>

#include "model/Observer.h"
#include "search/SiteSearch.h"
#include "search/Station.h"
#include "search/WorkerPool.h"

struct TrackModels {
  PreparedSets Sets;
  std::vector<ObserverSite> Sites;
};

// Defined here, where TrackModels is complete; elsewhere the type is only declared, and the handle
// could not destroy it properly.
void TrackDeleter::operator()(TrackModels* models) const { delete models; }

TrackHandle PrepareTrack(const ScheduleRequest& request) {
  TrackHandle models(new TrackModels);
  WorkerPool pool(ResolveJobs(request.Jobs));
  models->Sets = PrepareSets(request, pool);
  // Pushed in request order, so a site's index in the request is also its index here.
  for (const RequestSite& site : request.Sites) models->Sites.push_back(PrepareRequestSite(site));
  return models;
}

namespace {

template <class Model>
bool LookWith(const Model& model, const ObserverSite& site, double julianDate,
              double& azimuthRadians, double& elevationRadians) {
  Vector4 position;
  int notes = 0;
  std::string failure;
  // On failure both output angles keep whatever the caller had in them.
  if (!model.Position(julianDate, position, notes, failure)) return false;
  SiteAt at =
      ObserverPositionAt(site, model.EpochJulian(), model.EpochGreenwichAngle(), julianDate);
  LookComponents look = LookFrom(site, at, position);
  azimuthRadians = AzimuthFrom(look.South, look.East);
  elevationRadians = look.Elevation;
  return true;
}

}  // namespace

bool TrackLook(TrackModels& models, std::size_t elementSet, std::size_t site, double julianDate,
               double& azimuthRadians, double& elevationRadians) {
  if (site >= models.Sites.size()) return false;
  const ObserverSite& observer = models.Sites[site];
  switch (models.Sets.Model) {
    case OrbitModel::Sgp:
      // Only the chosen model's vector is filled, so the bound must come from that same vector.
      if (elementSet >= models.Sets.Sgp.size()) return false;
      // The look is taken on the shared prepared set itself, whereas FollowPass works on a copy.
      return LookWith(models.Sets.Sgp[elementSet], observer, julianDate, azimuthRadians,
                      elevationRadians);
    case OrbitModel::Sgp4:
      if (elementSet >= models.Sets.Sgp4.size()) return false;
      return LookWith(models.Sets.Sgp4[elementSet], observer, julianDate, azimuthRadians,
                      elevationRadians);
  }
  return false;
}

bool TrackStation(TrackModels& models, std::size_t elementSet, std::size_t site, double julianDate,
                  StationPoint& point) {
  if (site >= models.Sites.size()) return false;
  const ObserverSite& observer = models.Sites[site];
  switch (models.Sets.Model) {
    case OrbitModel::Sgp:
      if (elementSet >= models.Sets.Sgp.size()) return false;
      // A model failure here still resets point and sets its time; an index out of range returns
      // earlier and leaves point untouched.
      return StationLookAt(models.Sets.Sgp[elementSet], observer, julianDate, point);
    case OrbitModel::Sgp4:
      if (elementSet >= models.Sets.Sgp4.size()) return false;
      return StationLookAt(models.Sets.Sgp4[elementSet], observer, julianDate, point);
  }
  return false;
}

namespace {

// The model is taken by value, which gives each call its own copy. Azimuths go to a separate list
// in plain degrees, because their rotator form is worked out from the whole sequence afterwards.
template <class Model>
void FollowPass(Model model, const ObserverSite& site, const std::vector<double>& times,
                RotatorPath& path, std::vector<double>& azimuths) {
  for (double t : times) {
    double azimuth = 0.0, elevation = 0.0;
    // Skipping before any of the three pushes keeps times, azimuths and elevations matched index
    // by index.
    if (!LookWith(model, site, t, azimuth, elevation)) continue;
    path.Times.push_back(t);
    azimuths.push_back(RadiansToDegrees(azimuth));
    path.Elevations.push_back(RotatorElevation(RadiansToDegrees(elevation)));
  }
}

}  // namespace

RotatorPath PassRotatorPath(const TrackModels& models, std::size_t elementSet, std::size_t site,
                            double riseJulian, double setJulian, const RotatorRange& range,
                            double stepSeconds) {
  RotatorPath path;
  if (site >= models.Sites.size()) return path;
  std::vector<double> azimuths;
  // A pass of 2.5 seconds at a step of 1 gives points at 0, 1, 2 and 2.5 seconds. A step that is
  // not positive, or a set before the rise, gives none, and the path comes back without times.
  const std::vector<double> times = StationTrackTimes(riseJulian, setJulian, stepSeconds);
  switch (models.Sets.Model) {
    case OrbitModel::Sgp:
      if (elementSet < models.Sets.Sgp.size())
        FollowPass(models.Sets.Sgp[elementSet], models.Sites[site], times, path, azimuths);
      break;
    case OrbitModel::Sgp4:
      if (elementSet < models.Sets.Sgp4.size())
        FollowPass(models.Sets.Sgp4[elementSet], models.Sites[site], times, path, azimuths);
      break;
  }
  // Converted in one go after the loop, since a single azimuth does not tell which way round the
  // rotator should go.
  path.Azimuths = RotatorAzimuths(azimuths, range);
  return path;
}

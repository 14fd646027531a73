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

void TrackDeleter::operator()(TrackModels* models) const { delete models; }

TrackHandle PrepareTrack(const ScheduleRequest& request) {
  TrackHandle models(new TrackModels);
  WorkerPool pool(ResolveJobs(request.Jobs));
  models->Sets = PrepareSets(request, pool);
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
      if (elementSet >= models.Sets.Sgp.size()) return false;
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
      return StationLookAt(models.Sets.Sgp[elementSet], observer, julianDate, point);
    case OrbitModel::Sgp4:
      if (elementSet >= models.Sets.Sgp4.size()) return false;
      return StationLookAt(models.Sets.Sgp4[elementSet], observer, julianDate, point);
  }
  return false;
}

RotatorPath PassRotatorPath(TrackModels& models, std::size_t elementSet, std::size_t site,
                            double riseJulian, double setJulian, const RotatorRange& range,
                            double stepSeconds) {
  RotatorPath path;
  std::vector<double> azimuths;
  for (double t : StationTrackTimes(riseJulian, setJulian, stepSeconds)) {
    double azimuth = 0.0, elevation = 0.0;
    if (!TrackLook(models, elementSet, site, t, azimuth, elevation)) continue;
    path.Times.push_back(t);
    azimuths.push_back(RadiansToDegrees(azimuth));
    path.Elevations.push_back(RotatorElevation(RadiansToDegrees(elevation)));
  }
  path.Azimuths = RotatorAzimuths(azimuths, range);
  return path;
}

#pragma once
// The look angles of any element set of a request from any of its sites at
// any time, with the model the search used: the points of a pass's track
// between the three the search kept (the sky plots draw them).
#include <cstddef>
#include <memory>
#include <vector>

#include "search/Rotator.h"
#include "search/Schedule.h"

struct TrackModels;

struct TrackDeleter {
  void operator()(TrackModels* models) const;
};
using TrackHandle = std::unique_ptr<TrackModels, TrackDeleter>;

// Prepares every element set and site of the request once.
TrackHandle PrepareTrack(const ScheduleRequest& request);
// False where the model cannot give the time (it failed there).
bool TrackLook(TrackModels& models, std::size_t elementSet, std::size_t site, double julianDate,
               double& azimuthRadians, double& elevationRadians);
// Direction, range and range rate at a time (search/Station.h).
bool TrackStation(TrackModels& models, std::size_t elementSet, std::size_t site, double julianDate,
                  StationPoint& point);

// A pass as the rotator follows it: a point every stepSeconds from rise to
// set (StationTrackTimes), the azimuths as the rotator is told them within
// its span (RotatorAzimuths) and the elevations held to 0..90; degrees.
// Times the model cannot give are left out. Works on its own copy of the
// set's model, so passes can be followed on several threads at once.
struct RotatorPath {
  std::vector<double> Times;  // Julian dates
  std::vector<double> Azimuths, Elevations;
};
RotatorPath PassRotatorPath(const TrackModels& models, std::size_t elementSet, std::size_t site,
                            double riseJulian, double setJulian, const RotatorRange& range,
                            double stepSeconds = 1.0);

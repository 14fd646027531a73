#pragma once
// The look angles of any element set of a request from any of its sites at
// any time, with the model the search used: the points of a pass's track
// between the three the search kept (the sky plots draw them).
#include <cstddef>
#include <memory>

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

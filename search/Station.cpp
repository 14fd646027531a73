#include "search/Station.h"

std::vector<double> StationTrackTimes(double riseJulian, double setJulian, double stepSeconds) {
  std::vector<double> times;
  if (!(stepSeconds > 0.0) || !std::isfinite(riseJulian) || !(setJulian >= riseJulian))
    return times;
  const double stepDays = stepSeconds / 86400.0;
  // Each point from the rise by a multiple of the step, so no error builds up.
  for (long k = 0;; ++k) {
    double t = riseJulian + static_cast<double>(k) * stepDays;
    if (!(t < setJulian)) break;
    times.push_back(t);
  }
  times.push_back(setJulian);
  return times;
}

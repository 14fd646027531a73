#include "search/Rotator.h"

#include <algorithm>
#include <cmath>

namespace {

// The azimuths unwrapped into one continuous track from the first one: each
// step the shorter way round.
std::vector<double> Unwrapped(const std::vector<double>& azimuthDegrees) {
  std::vector<double> track;
  track.reserve(azimuthDegrees.size());
  for (double azimuth : azimuthDegrees) {
    if (track.empty()) {
      track.push_back(azimuth);
      continue;
    }
    double step = std::remainder(azimuth - track.back(), 360.0);  // in [-180, 180]
    track.push_back(track.back() + step);
  }
  return track;
}

bool Inside(double azimuth, const RotatorRange& range) {
  return azimuth >= range.Low && azimuth <= range.High;
}

// How many points from `from` on stay inside the span shifted by turns whole
// turns.
std::size_t FitsFrom(const std::vector<double>& track, std::size_t from, double turns,
                     const RotatorRange& range) {
  std::size_t k = from;
  while (k < track.size() && Inside(track[k] + 360.0 * turns, range)) ++k;
  return k - from;
}

// The whole turns that put track[from] inside the span, lowest first.
std::vector<double> TurnsPlacing(double azimuth, const RotatorRange& range) {
  std::vector<double> turns;
  for (double k = std::ceil((range.Low - azimuth) / 360.0); azimuth + 360.0 * k <= range.High;
       k += 1.0)
    turns.push_back(k);
  return turns;
}

}  // namespace

std::vector<double> RotatorAzimuths(const std::vector<double>& azimuthDegrees,
                                    const RotatorRange& range) {
  const std::vector<double> track = Unwrapped(azimuthDegrees);
  if (track.empty()) return {};
  const double middle = 0.5 * (range.Low + range.High);
  auto [low, high] = std::minmax_element(track.begin(), track.end());
  // In one piece: every whole turn that puts the lowest and the highest
  // point inside; the one whose track is nearest the middle.
  double first = std::ceil((range.Low - *low) / 360.0);
  double last = std::floor((range.High - *high) / 360.0);
  if (first <= last) {
    double centre = 0.5 * (*low + *high);
    double best = first;
    for (double k = first + 1.0; k <= last; k += 1.0)
      if (std::fabs(centre + 360.0 * k - middle) < std::fabs(centre + 360.0 * best - middle))
        best = k;
    std::vector<double> told(track);
    for (double& azimuth : told) azimuth += 360.0 * best;
    return told;
  }
  // In pieces: from each point where the last piece ended, the way that
  // covers the most of what follows (nearest the middle among equals).
  std::vector<double> told;
  told.reserve(track.size());
  std::size_t from = 0;
  while (from < track.size()) {
    double bestTurns = 0.0;
    std::size_t bestLength = 0;
    for (double k : TurnsPlacing(track[from], range)) {
      std::size_t length = FitsFrom(track, from, k, range);
      if (length > bestLength ||
          (length == bestLength && std::fabs(track[from] + 360.0 * k - middle) <
                                       std::fabs(track[from] + 360.0 * bestTurns - middle))) {
        bestTurns = k;
        bestLength = length;
      }
    }
    if (bestLength == 0) bestLength = 1;  // not a number: kept as it is
    for (std::size_t k = from; k < from + bestLength; ++k)
      told.push_back(track[k] + 360.0 * bestTurns);
    from += bestLength;
  }
  return told;
}

double RotatorElevation(double elevationDegrees) { return std::clamp(elevationDegrees, 0.0, 90.0); }

double TurnSeconds(double fromAzimuth, double fromElevation, double toAzimuth, double toElevation,
                   const SlewRates& rates) {
  double azimuth = std::fabs(toAzimuth - fromAzimuth) / rates.AzimuthDegreesPerSecond;
  double elevation = std::fabs(toElevation - fromElevation) / rates.ElevationDegreesPerSecond;
  return std::max(azimuth, elevation);
}

#pragma once
// One elevation evaluation as the pass search makes it (position only, the
// site's constants prepared once, the look without its azimuth), shared by
// BM_ElevationAt and the floor of the schedule benchmarks.
#include <chrono>
#include <cmath>

#include "elements/TwoLineColumns.h"
#include "model/Numeric.h"
#include "model/Observer.h"
#include "model/Sgp.h"

inline ObserverSite BenchSite() {
  // 52 N, 4.5 E, 10 m up.
  return PrepareObserverSite(DegreesToRadians(4.5), 0.010, std::sin(DegreesToRadians(52.0)),
                             std::cos(DegreesToRadians(52.0)));
}

inline double EvaluateElevation(const SgpElements& elements, const ObserverSite& site, double t) {
  Vector4 position;
  int notes = 0;
  SgpPosition(elements, t, position, notes);
  SiteAt at =
      ObserverPositionAt(site, elements.Set.EpochJulian, elements.Set.EpochGreenwichAngle, t);
  return LookFrom(site, at, position).Elevation;
}

// Nanoseconds of one evaluation of a near-Earth set, timed over a few
// hundred thousand calls a minute apart.
inline double EvaluationNanoseconds() {
  const SgpElements elements = PrepareSgp(
      ReadElementLines("1 25544U 98067A   26356.50000000  .00016717  00000-0  10270-3 0  9992",
                       "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50000000    00"));
  const ObserverSite site = BenchSite();
  constexpr int Calls = 400000;
  double t = elements.Set.EpochJulian, sum = 0.0;
  auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < Calls; ++k, t += 0.000731) sum += EvaluateElevation(elements, site, t);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  volatile double keep = sum;
  (void)keep;
  return seconds * 1e9 / Calls;
}

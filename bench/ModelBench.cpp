// Speed of the model at one trial time of the pass search, in nanoseconds per
// call, over a few kinds of orbit. Either benchmark stops with an error if its
// path allocates.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "bench/BenchEvaluation.h"
#include "elements/ElementNumbers.h"
#include "elements/TwoLineColumns.h"
#include "model/Numeric.h"
#include "model/Observer.h"
#include "model/Sgp.h"
#include "model/Sgp4.h"

namespace {

// The records the model's entries are given, as a program keeps them.
LoadedElementSet LoadedElements;
SiteValues SiteGeometry;

std::atomic<long> Allocations{0};

struct BenchOrbit {
  const char* Line1;
  const char* Line2;
};
const BenchOrbit Orbits[] = {
    {"1 25544U 98067A   26356.50000000  .00016717  00000-0  10270-3 0  9992",
     "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50000000    00"},
    {"1 40296U 98067A   26350.25000000  .00000100  00000-0  00000-0 0  9995",
     "2 40296  63.4000 120.0000 7000000 270.0000  10.0000  2.00563000    02"},
    {"1 11111U 98067A   98123.50000000  .00000000  00000-0  00000-0 0  9993",
     "2 11111  98.0000  10.0000 0000000   0.0000  45.0000 14.20000000    01"},
    {"1 88888U          80275.98708465  .00073094  13844-3  66816-4 0     8",
     "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518   105"},
};

void Prepare(const benchmark::State& state) {
  const BenchOrbit& orbit = Orbits[state.range(0)];
  LoadedElements = ReadElementLines(orbit.Line1, orbit.Line2);
  // A site at 52 N, 4.5 E, 10 m up.
  SiteGeometry.SiteLatitudeSine = std::sin(DegreesToRadians(52.0));
  SiteGeometry.SiteLatitudeCosine = std::cos(DegreesToRadians(52.0));
  SiteGeometry.SiteLongitude = DegreesToRadians(4.5);
  SiteGeometry.SiteHeight = 0.010;
}

void CheckNoAllocation(benchmark::State& state, long before) {
  if (Allocations.load() != before) state.SkipWithError("the path allocated");
}

void BM_PropagateSGP(benchmark::State& state) {
  Prepare(state);
  double t = LoadedElements.EpochJulian;
  Vector4 position, velocity;
  long before = Allocations.load();
  for (auto _ : state) {
    PropagateSGP(LoadedElements, t, position, velocity);
    benchmark::DoNotOptimize(position);
    benchmark::DoNotOptimize(velocity);
    t += 0.000731;  // about a minute: a new anomaly at every call
  }
  CheckNoAllocation(state, before);
}
BENCHMARK(BM_PropagateSGP)->DenseRange(0, 3)->Unit(benchmark::kNanosecond);

// One elevation evaluation of the pass search: position, site, elevation,
// over values prepared once per set and per site.
void BM_ElevationAt(benchmark::State& state) {
  const BenchOrbit& orbit = Orbits[state.range(0)];
  const SgpElements elements = PrepareSgp(ReadElementLines(orbit.Line1, orbit.Line2));
  const ObserverSite site = BenchSite();
  double t = elements.Set.EpochJulian;
  long before = Allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(EvaluateElevation(elements, site, t));
    t += 0.000731;
  }
  CheckNoAllocation(state, before);
}
BENCHMARK(BM_ElevationAt)->DenseRange(0, 3)->Unit(benchmark::kNanosecond);

// One SGP4/SDP4 propagation: orbit 0 is near-Earth (SGP4), orbit 1 a Molniya
// (SDP4 with the half-day resonance). The time walks through a week after
// the epoch, a minute at a time, as the pass search does.
void BM_PropagateSGP4(benchmark::State& state) {
  const BenchOrbit& orbit = Orbits[state.range(0)];
  MeanElements elements;
  Sgp4State model;
  if (!MeanElementsFromLines(orbit.Line1, orbit.Line2, elements) ||
      PrepareSgp4(elements, model) != Sgp4Error::None) {
    state.SkipWithError("the element set did not prepare");
    return;
  }
  double minutes = 0.0;
  double position[3], velocity[3];
  Sgp4Integrator integrator;
  long before = Allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(PropagateSgp4(model, integrator, minutes, position, velocity));
    benchmark::DoNotOptimize(position);
    benchmark::DoNotOptimize(velocity);
    minutes += 1.0526;
    if (minutes > 10080.0) minutes -= 10080.0;
  }
  CheckNoAllocation(state, before);
}
BENCHMARK(BM_PropagateSGP4)->DenseRange(0, 1)->Unit(benchmark::kNanosecond);

}  // namespace

// Counting allocator for the no-allocation check. GCC takes the free of a
// replaced operator new's block for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

BENCHMARK_MAIN();

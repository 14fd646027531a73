// The pass search of one site over 162 marked near-Earth element sets, for
// a day and for a week (BM_ElevationAt, beside it, gives the cost of one
// evaluation). Screen on the memory backend; passes go through the real
// report writer.
#include <benchmark/benchmark.h>

#include <chrono>

#include <cstdint>

#include "elements/Catalogue.h"
#include "host/Host.h"
#include "model/Observer.h"
#include "model/Sgp.h"
#include "scheduler/PassSearch.h"
#include "scheduler/Report.h"
#include "scheduler/ScheduleState.h"
#include "scheduler/WindowScreens.h"
#include "tests/scheduler/OrbitFixtures.h"

namespace {

int PassesWritten = 0;

void CountPass(int i, double riseTime, double closestTime, double closestAzimuth,
               double closestElevation, double setTime) {
  ++PassesWritten;
  WritePassLine(i, riseTime, closestTime, closestAzimuth, closestElevation, setTime);
}

// A full catalogue of varied low orbits: inclinations 0-100 degrees, 11 to
// 16.4 revolutions a day, eccentricities up to 0.02.
void LoadVariedCatalogue() {
  UseMemoryBackend();
  ResetScheduleState();
  ResetModelState();
  InitModelConstants();
  for (int i = 1; i <= CatalogueCapacity; ++i) {
    OrbitElements o;
    o.Number = 40000 + i;
    o.InclinationDeg = (i * 37) % 101;
    o.NodeDeg = (i * 113) % 360;
    o.PerigeeDeg = (i * 71) % 360;
    o.MeanAnomalyDeg = (i * 29) % 360;
    o.Eccentricity = ((i * 13) % 200) * 1e-4;
    o.RevsPerDay = 11.0 + ((i * 7) % 55) * 0.1;
    o.HalfMeanMotionRate = ((i * 3) % 10) * 1e-5;
    PutEntry(i, "BENCH", o);
  }
  SetSiteFromLine(Greenwich);
  Window.WindowStart = WindowTextToJulian("21/0000 Dec 2026");
  Conditions.MinimumElevation = DegreesToRadians(10.0);
  Conditions.MaskAngle = 0.0;
  Conditions.MinimumDuration = 0.0;
}

void BM_ScheduleSite(benchmark::State& state) {
  LoadVariedCatalogue();
  const int days = static_cast<int>(state.range(0));
  Window.WindowStop = Window.WindowStart + days;
  PassLineWriter = CountPass;
  std::uint64_t evaluations = 0;
  long long passes = 0;
  // Timed here as well, so the derived counters are plain numbers (the
  // library prints its inverted rates with a seconds suffix).
  double searchSeconds = 0.0;
  for (auto _ : state) {
    PassesWritten = 0;
    std::uint64_t before = ElevationEvaluations;
    auto start = std::chrono::steady_clock::now();
    ScheduleSite();
    searchSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    evaluations += ElevationEvaluations - before;
    passes += PassesWritten;
    state.PauseTiming();
    WrittenBytes(true);  // the memory screen's record of the stream
    state.ResumeTiming();
  }
  PassLineWriter = WritePassLine;
  const double satelliteDays = static_cast<double>(CatalogueCapacity) * days;
  const double runs = static_cast<double>(state.iterations());
  state.counters["us_per_satellite_day"] = searchSeconds * 1e6 / (runs * satelliteDays);
  state.counters["evaluations_per_pass"] =
      passes ? static_cast<double>(evaluations) / static_cast<double>(passes) : 0.0;
  state.counters["passes"] = benchmark::Counter(static_cast<double>(passes),
                                                benchmark::Counter::kAvgIterations);
  state.counters["ns_per_evaluation"] =
      evaluations ? searchSeconds * 1e9 / static_cast<double>(evaluations) : 0.0;
}
BENCHMARK(BM_ScheduleSite)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond);

}  // namespace

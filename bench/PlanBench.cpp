// One antenna's plan over a crowded day: 5,000 passes of 4-14 minutes at
// random times over 24 hours (about 55 passes in the air at any moment),
// random rise and set azimuths within 0:450 and random weights; the rotator
// turns at 6 degrees a second with 10 s of turnaround. The cost of the exact
// optimum, and the number of passes it keeps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "search/AntennaPlan.h"

namespace {

std::vector<PlanPass> CrowdedDay(std::size_t count) {
  std::mt19937 random(5000);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<PlanPass> passes(count);
  for (PlanPass& p : passes) {
    p.RiseSeconds = 86400.0 * unit(random);
    p.SetSeconds = p.RiseSeconds + 240.0 + 600.0 * unit(random);
    p.RiseAzimuth = 450.0 * unit(random);
    p.SetAzimuth = 450.0 * unit(random);
    std::int64_t weight = 1 + static_cast<std::int64_t>(random() % 3000);
    p.Value = weight * static_cast<std::int64_t>((p.SetSeconds - p.RiseSeconds) * 1000.0);
  }
  std::sort(passes.begin(), passes.end(),
            [](const PlanPass& a, const PlanPass& b) { return a.RiseSeconds < b.RiseSeconds; });
  return passes;
}

void BM_PlanAntenna(benchmark::State& state) {
  const std::vector<PlanPass> passes = CrowdedDay(static_cast<std::size_t>(state.range(0)));
  PlanRules rules;
  rules.TurnaroundSeconds = 10.0;
  std::size_t kept = 0;
  for (auto _ : state) {
    AntennaPlan plan = PlanAntenna(passes, rules);
    kept = plan.Chosen.size();
    benchmark::DoNotOptimize(plan.Value);
  }
  state.counters["passes"] = static_cast<double>(passes.size());
  state.counters["planned"] = static_cast<double>(kept);
}
BENCHMARK(BM_PlanAntenna)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

// The pass search of one site: 162 varied near-Earth sets for a day and for
// a week on one thread (also with SGP4, and with the visibility of every pass), and a
// synthetic catalogue of 12,000 sets for a day on one thread and on every
// core (also with SGP4). The floor is the evaluations the search
// made times the cost of one evaluation, timed in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchEvaluation.h"
#include "elements/ElementNumbers.h"
#include "model/Numeric.h"
#include "model/TimeCalendar.h"
#include "search/SiteSearch.h"

namespace {

struct Orbit {
  int Number;
  double Inclination, Node, Eccentricity, Perigee, MeanAnomaly, RevsPerDay, HalfRate;
};

char Checksum(const std::string& line) {
  int sum = 0;
  for (char c : line.substr(0, 68)) {
    if (c >= '0' && c <= '9') sum += c - '0';
    if (c == '-') ++sum;
  }
  return static_cast<char>('0' + sum % 10);
}

RequestElementSet SetOf(const Orbit& o) {
  char line1[96], line2[96];
  std::snprintf(line1, sizeof line1,
                "1 %05dU 26001A   26354.50000000  .%08ld  00000-0  10000-3 0  999",
                o.Number % 100000, static_cast<long>(o.HalfRate * 1e8 + 0.5));
  std::snprintf(line2, sizeof line2, "2 %05d %8.4f %8.4f %07ld %8.4f %8.4f %11.8f%5d",
                o.Number % 100000, o.Inclination, o.Node,
                static_cast<long>(o.Eccentricity * 1e7 + 0.5), o.Perigee, o.MeanAnomaly,
                o.RevsPerDay, 1234);
  std::string l1(line1), l2(line2);
  l1 += Checksum(l1);
  l2 += Checksum(l2);
  RequestElementSet set;
  set.ReportName = "BENCH";
  set.Line1 = l1;
  set.Line2 = l2;
  MeanElementsFromLines(set.Line1.View(), set.Line2.View(),
                        set.Numbers);  // what SGP4 is prepared from
  return set;
}

ScheduleRequest BaseRequest(int days) {
  ScheduleRequest request;
  RequestSite site;  // Greenwich, 47 m
  site.Latitude = DegreesToRadians(51.0 + 28.0 / 60.0 + 40.0 / 3600.0);
  site.Longitude = DegreesToRadians(360.0 - 5.0 / 3600.0);
  site.HeightKm = 0.047;
  request.Sites.push_back(site);
  request.WindowStart = ElementEpochToJulian(126355.0);  // 21 Dec 2026, 0h
  request.WindowStop = request.WindowStart + days;
  request.MinimumElevation = DegreesToRadians(10.0);
  return request;
}

// The catalogue of the single-site benchmark: inclinations 0-100 degrees,
// 11 to 16.4 revolutions a day, eccentricities up to 0.02.
std::vector<RequestElementSet> VariedSets() {
  std::vector<RequestElementSet> sets;
  for (int i = 1; i <= 162; ++i)
    sets.push_back(SetOf({40000 + i, static_cast<double>((i * 37) % 101),
                          static_cast<double>((i * 113) % 360), ((i * 13) % 200) * 1e-4,
                          static_cast<double>((i * 71) % 360), static_cast<double>((i * 29) % 360),
                          11.0 + ((i * 7) % 55) * 0.1, ((i * 3) % 10) * 1e-5}));
  return sets;
}

// A deterministic catalogue of today's mix: low, sun-synchronous, medium,
// geostationary and eccentric orbits, spread by a fixed generator.
std::vector<RequestElementSet> SyntheticCatalogue(int count) {
  std::vector<RequestElementSet> sets;
  unsigned state = 12345;
  auto next = [&](double low, double high) {
    state = state * 1103515245u + 12345u;
    return low + (high - low) * ((state >> 8) & 0xFFFF) / 65535.0;
  };
  for (int i = 0; i < count; ++i) {
    Orbit o{10000 + i, 0, next(0, 360), 0, next(0, 360), next(0, 360), 0, 0};
    switch (i % 10) {
      case 0:
      case 1:
      case 2:
      case 3:  // low
        o.Inclination = next(30, 100);
        o.Eccentricity = next(0, 0.01);
        o.RevsPerDay = next(14.8, 15.9);
        o.HalfRate = next(0, 0.0002);
        break;
      case 4:
      case 5:
      case 6:  // sun-synchronous
        o.Inclination = next(97, 99.5);
        o.Eccentricity = next(0, 0.002);
        o.RevsPerDay = next(14.1, 15.2);
        o.HalfRate = next(0, 0.00002);
        break;
      case 7:  // medium: navigation orbits
        o.Inclination = next(52, 65);
        o.Eccentricity = next(0, 0.01);
        o.RevsPerDay = next(1.7, 2.2);
        break;
      case 8:  // geostationary
        o.Inclination = next(0, 0.1);
        o.Eccentricity = next(0, 0.0005);
        o.RevsPerDay = next(1.0026, 1.0028);
        break;
      default:  // eccentric: Molniya and transfer orbits
        o.Inclination = next(7, 65);
        o.Eccentricity = next(0.6, 0.73);
        o.RevsPerDay = next(2.0, 2.3);
        break;
    }
    sets.push_back(SetOf(o));
  }
  return sets;
}

void Measure(benchmark::State& state, const ScheduleRequest& request, int threads, double days) {
  WorkerPool pool(threads);
  const PreparedSets sets = PrepareSets(request, pool);
  const double evaluationNs = EvaluationNanoseconds();
  SiteSearchTotals totals;
  // Timed here as well, so the derived counters are plain numbers (the
  // library prints its inverted rates with a seconds suffix).
  double seconds = 0.0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    SiteSchedule schedule = SearchSite(request, sets, 0, pool, {}, &totals);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(schedule.Entries.data());
  }
  const double runs = static_cast<double>(state.iterations());
  const double satelliteDays = static_cast<double>(request.ElementSets.size()) * days;
  const double evaluations = static_cast<double>(totals.Evaluations);
  state.counters["us_per_satellite_day"] = seconds * 1e6 / (runs * satelliteDays);
  state.counters["evaluations_per_pass"] =
      totals.Passes ? evaluations / static_cast<double>(totals.Passes) : 0.0;
  // On N threads the floor is the evaluations shared out over them.
  state.counters["floor_ratio"] =
      evaluations > 0 ? seconds * 1e9 * threads / (evaluations * evaluationNs) : 0.0;
  state.counters["ns_per_evaluation"] = evaluationNs;
  state.counters["passes"] = static_cast<double>(totals.Passes) / runs;
  state.counters["threads"] = threads;
}

void BM_ScheduleSite(benchmark::State& state) {
  const int days = static_cast<int>(state.range(0));
  ScheduleRequest request = BaseRequest(days);
  request.ElementSets = VariedSets();
  Measure(state, request, 1, days);
}
BENCHMARK(BM_ScheduleSite)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond);

// The same sets and window with SGP4 (all near-Earth); the floor stays the
// SGP evaluation, so floor_ratio shows what the model costs on top.
void BM_ScheduleSite_SGP4(benchmark::State& state) {
  const int days = static_cast<int>(state.range(0));
  ScheduleRequest request = BaseRequest(days);
  request.ElementSets = VariedSets();
  request.Model = OrbitModel::Sgp4;
  Measure(state, request, 1, days);
}
BENCHMARK(BM_ScheduleSite_SGP4)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond);

// The same with each listed pass's lit flags and visible span: the extra
// cost against BM_ScheduleSite of the same days.
void BM_ScheduleSiteVisibility(benchmark::State& state) {
  const int days = static_cast<int>(state.range(0));
  ScheduleRequest request = BaseRequest(days);
  request.ElementSets = VariedSets();
  request.Visibility = true;
  Measure(state, request, 1, days);
}
BENCHMARK(BM_ScheduleSiteVisibility)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond);

// The same with a standard magnitude for every set: the brightest moment of
// each visible span on top of BM_ScheduleSiteVisibility.
void BM_ScheduleSiteMagnitudes(benchmark::State& state) {
  const int days = static_cast<int>(state.range(0));
  ScheduleRequest request = BaseRequest(days);
  request.ElementSets = VariedSets();
  request.Visibility = true;
  request.StandardMagnitudes.assign(request.ElementSets.size(), 3.0);
  Measure(state, request, 1, days);
}
BENCHMARK(BM_ScheduleSiteMagnitudes)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond);

void BM_ScheduleCatalogue(benchmark::State& state) {
  ScheduleRequest request = BaseRequest(1);
  request.ElementSets = SyntheticCatalogue(12000);
  Measure(state, request, static_cast<int>(state.range(0)), 1.0);
}
BENCHMARK(BM_ScheduleCatalogue)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(static_cast<int>(std::thread::hardware_concurrency() ? std::thread::hardware_concurrency()
                                                               : 1))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Today's mix (a third of it deep space) with SGP4/SDP4, on one thread.
void BM_ScheduleCatalogue_SGP4(benchmark::State& state) {
  ScheduleRequest request = BaseRequest(1);
  request.ElementSets = SyntheticCatalogue(12000);
  request.Model = OrbitModel::Sgp4;
  Measure(state, request, static_cast<int>(state.range(0)), 1.0);
}
BENCHMARK(BM_ScheduleCatalogue_SGP4)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(static_cast<int>(std::thread::hardware_concurrency() ? std::thread::hardware_concurrency()
                                                               : 1))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One kind of the same catalogue: 0 near-Earth (low and sun-synchronous),
// 1 navigation, 2 geostationary, 3 eccentric (Molniya and transfer).
std::vector<RequestElementSet> CatalogueKind(int kind) {
  std::vector<RequestElementSet> all = SyntheticCatalogue(12000), kept;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const int slot = static_cast<int>(i % 10);
    const int of = slot <= 6 ? 0 : slot - 6;
    if (of == kind) kept.push_back(all[i]);
  }
  return kept;
}

// Per kind of orbit, the SGP path (model 0) and SGP4's complete search
// (model 1), on one thread: the cost of each kind against a near-Earth set.
void BM_CatalogueKind(benchmark::State& state) {
  ScheduleRequest request = BaseRequest(1);
  request.ElementSets = CatalogueKind(static_cast<int>(state.range(0)));
  request.Model = state.range(1) == 0 ? OrbitModel::Sgp : OrbitModel::Sgp4;
  Measure(state, request, 1, 1.0);
}
BENCHMARK(BM_CatalogueKind)
    ->ArgNames({"kind", "model"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

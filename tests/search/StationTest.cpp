// The pure parts of a ground station's tools: the Doppler shift, the track
// times, the rotator's way round a pass, and one antenna's plan checked
// against every subset of small random cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "search/AntennaPlan.h"
#include "search/Rotator.h"
#include "search/Station.h"

namespace {

// Receding lowers what is heard: -f x rate / c (c = 299,792.458 km/s).
TEST(StationTest, DopplerSignAndSize) {
  EXPECT_DOUBLE_EQ(DopplerHz(437.0e6, 0.0), 0.0);
  EXPECT_NEAR(DopplerHz(437.0e6, 7.0), -437.0e6 * 7.0 / 299792.458, 1e-9);
  EXPECT_GT(DopplerHz(145.8e6, -6.5), 0.0);
}

TEST(StationTest, TrackTimesFromRiseToSet) {
  const double rise = 2461399.5, set = rise + 125.0 / 86400.0;
  std::vector<double> times = StationTrackTimes(rise, set, 60.0);
  ASSERT_EQ(times.size(), 4u);  // 0, 60, 120 s, then the set at 125 s
  EXPECT_EQ(times.front(), rise);
  EXPECT_NEAR((times[2] - rise) * 86400.0, 120.0, 1e-4);
  EXPECT_EQ(times.back(), set);
  EXPECT_EQ(StationTrackTimes(rise, rise, 10.0).size(), 1u);
  EXPECT_TRUE(StationTrackTimes(set, rise, 10.0).empty());
}

// A track from `from` to `to` degrees of azimuth, the short way, in 1 degree steps.
std::vector<double> Sweep(double from, double to) {
  std::vector<double> track;
  double step = to > from ? 1.0 : -1.0;
  for (double a = from; step > 0 ? a <= to : a >= to; a += step)
    track.push_back(std::fmod(a + 720.0, 360.0));
  return track;
}

// How many times the told azimuths jump (a swing round the other way).
int Swings(const std::vector<double>& told) {
  int swings = 0;
  for (std::size_t k = 1; k < told.size(); ++k) swings += std::fabs(told[k] - told[k - 1]) > 5.0;
  return swings;
}

TEST(StationTest, RotatorWayRoundWithinItsStops) {
  struct Case {
    const char* What;
    double From, To;  // the track, the short way
    RotatorRange Range;
    double FirstTold, LastTold;
    int Swings;
  };
  const Case cases[] = {
      {"east of north, plain", 30, 150, {0, 360}, 30, 150, 0},
      {"across north, stop at north: one swing", 300, 420, {0, 360}, 300, 60, 1},
      {"across north, stop at south", 300, 420, {-180, 180}, -60, 60, 0},
      {"across north, overlap", 300, 420, {0, 450}, 300, 420, 0},
      {"across north westward, overlap", 60, -60, {0, 450}, 420, 300, 0},
      {"across south, stop at south: one swing", 150, 210, {-180, 180}, 150, -150, 1},
      {"across south, stop at north", 150, 210, {0, 360}, 150, 210, 0},
      {"overlap: the middle of the span", 20, 80, {0, 450}, 20, 80, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<double> told = RotatorAzimuths(Sweep(c.From, c.To), c.Range);
    ASSERT_FALSE(told.empty());
    EXPECT_NEAR(told.front(), c.FirstTold, 1e-9);
    EXPECT_NEAR(told.back(), c.LastTold, 1e-9);
    EXPECT_EQ(Swings(told), c.Swings);
    for (double a : told) {
      EXPECT_GE(a, c.Range.Low);
      EXPECT_LE(a, c.Range.High);
    }
  }
}

// The turn within the span is the straight way: from 350 to 10 in 0:360 is
// 340 degrees, the longer axis decides.
TEST(StationTest, TurnTakesTheLongerAxis) {
  SlewRates rates{6.0, 3.0};
  EXPECT_DOUBLE_EQ(TurnSeconds(350, 0, 10, 0, rates), 340.0 / 6.0);
  EXPECT_DOUBLE_EQ(TurnSeconds(10, 0, 16, 30, rates), 10.0);
  EXPECT_DOUBLE_EQ(RotatorElevation(-0.3), 0.0);
}

// Every subset in rise order, kept where each pass can follow the one before.
struct Brute {
  std::int64_t Value = 0;
  std::vector<std::size_t> Chosen;
};
Brute BruteForce(const std::vector<PlanPass>& passes, const PlanRules& rules) {
  Brute best;
  const std::size_t n = passes.size();
  for (std::uint32_t mask = 1; mask < (1u << n); ++mask) {
    std::vector<std::size_t> chosen;
    for (std::size_t k = 0; k < n; ++k)
      if (mask & (1u << k)) chosen.push_back(k);
    bool fits = true;
    std::int64_t value = 0;
    for (std::size_t k = 0; k < chosen.size() && fits; ++k) {
      value += passes[chosen[k]].Value;
      if (k > 0) fits = PlanFollows(passes[chosen[k - 1]], passes[chosen[k]], rules);
    }
    // The earlier passes among equal sums: the first difference decides.
    if (fits && (value > best.Value || (value == best.Value && chosen < best.Chosen))) {
      best.Value = value;
      best.Chosen = chosen;
    }
  }
  return best;
}

TEST(StationTest, PlanIsTheOptimumOfEverySubset) {
  std::mt19937 random(27);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const std::size_t n = 1 + static_cast<std::size_t>(random() % 16);
    PlanRules rules;
    rules.Slew = SlewRates{0.5 + 10.0 * unit(random), 0.5 + 10.0 * unit(random)};
    rules.TurnaroundSeconds = round % 3 == 0 ? 0.0 : 60.0 * unit(random);
    std::vector<PlanPass> passes(n);
    for (PlanPass& p : passes) {
      // Crowded: passes of 2-15 minutes over a few hours, many overlapping.
      p.RiseSeconds = std::floor(4.0 * 3600.0 * unit(random));
      p.SetSeconds = p.RiseSeconds + std::floor(120.0 + 780.0 * unit(random));
      p.RiseAzimuth = 360.0 * unit(random);
      p.SetAzimuth = 360.0 * unit(random);
      p.RiseElevation = p.SetElevation = round % 2 ? 0.0 : 10.0 * unit(random);
      // Equal weights in some rounds, so that equal sums occur.
      std::int64_t weight = round % 4 == 0 ? 1000 : 1 + static_cast<std::int64_t>(random() % 5000);
      p.Value = weight * static_cast<std::int64_t>((p.SetSeconds - p.RiseSeconds) * 1000.0);
    }
    std::stable_sort(passes.begin(), passes.end(), [](const PlanPass& a, const PlanPass& b) {
      return a.RiseSeconds < b.RiseSeconds;
    });
    AntennaPlan plan = PlanAntenna(passes, rules);
    Brute brute = BruteForce(passes, rules);
    EXPECT_EQ(plan.Value, brute.Value);
    EXPECT_EQ(plan.Chosen, brute.Chosen);
    std::int64_t sum = 0;
    for (std::size_t k = 0; k < plan.Chosen.size(); ++k) {
      const PlanPass& p = passes[plan.Chosen[k]];
      sum += p.Value;
      if (k == 0) continue;
      const PlanPass& last = passes[plan.Chosen[k - 1]];
      // No overlap, and the turn (the longer axis, plus the turnaround) fits the gap.
      EXPECT_GE(p.RiseSeconds, last.SetSeconds);
      double turn = std::max(
          std::fabs(p.RiseAzimuth - last.SetAzimuth) / rules.Slew.AzimuthDegreesPerSecond,
          std::fabs(p.RiseElevation - last.SetElevation) / rules.Slew.ElevationDegreesPerSecond);
      EXPECT_GE(p.RiseSeconds - last.SetSeconds, turn + rules.TurnaroundSeconds);
    }
    EXPECT_EQ(sum, plan.Value);
  }
}

TEST(StationTest, PlanOfNothingAndOfOne) {
  EXPECT_TRUE(PlanAntenna({}, PlanRules{}).Chosen.empty());
  PlanPass only;
  only.SetSeconds = 600;
  only.Value = 600000;
  AntennaPlan plan = PlanAntenna({only}, PlanRules{});
  EXPECT_EQ(plan.Chosen, std::vector<std::size_t>{0});
  EXPECT_EQ(plan.Value, 600000);
}

}  // namespace

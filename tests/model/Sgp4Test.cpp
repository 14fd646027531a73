// The SGP4/SDP4 propagator against the published verification set of
// Vallado, Crawford, Hujsak and Kelso, "Revisiting Spacetrack Report #3"
// (AIAA 2006-6753): every entry of SGP4-VER.TLE at every time it lists,
// compared with tcppver.out (see tests/fixtures/sgp4/README.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "elements/ElementNumbers.h"
#include "model/Sgp4.h"

namespace {

// The paper's own comparison: one centimetre in position, 1e-8 km/s in velocity.
constexpr double OneCentimetreKm = 1e-5;
// This is a hundredth of a millimetre per second. Like the position tolerance it is applied to
// each component on its own, not to the length of the difference.
constexpr double VelocityToleranceKmPerS = 1e-8;

// One element set with the time grid it is to be run over. Each entry gets one listing at the same
// index in the expected output.
struct VerificationEntry {
  std::string Line1, Line2;
  double Start = 0, Stop = 0, Step = 0;  // minutes since epoch
};

// The first seven numbers of a result line, in the order they stand there: time, then position in
// km, then velocity in km/s.
struct ExpectedRow {
  double Minutes;
  double R[3], V[3];
};

// The rows below one header line. They end early when the model is expected to fail partway
// through the entry's times.
struct ExpectedListing {
  long Catalogue = 0;
  std::vector<ExpectedRow> Rows;
};

// A file that cannot be opened gives an empty list rather than an error, so the caller has to
// check how much it got. The carriage return is removed because getline stops only at the line
// feed and would leave it on files with CRLF endings.
std::vector<std::string> FixtureLines(const char* name) {
  std::ifstream in(std::string(ZEN_FIXTURES_DIR) + "/sgp4/" + name);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<VerificationEntry> ReadVerificationSets() {
  std::vector<VerificationEntry> entries;
  std::string pendingLine1;
  for (const std::string& line : FixtureLines("SGP4-VER.TLE")) {
    if (line.rfind("1 ", 0) == 0) {
      pendingLine1 = line;
    } else if (line.rfind("2 ", 0) == 0 && !pendingLine1.empty()) {
      VerificationEntry e;
      e.Line1 = pendingLine1;
      // The line is kept whole, so the parser of the elements is also given the times that stand
      // behind the element columns.
      e.Line2 = line;
      // Start, stop and step follow column 69 of line 2.
      std::istringstream times(line.substr(69));
      times >> e.Start >> e.Stop >> e.Step;
      entries.push_back(e);
      pendingLine1.clear();
    }
  }
  return entries;
}

std::vector<ExpectedListing> ReadExpectedOutput() {
  std::vector<ExpectedListing> listings;
  for (const std::string& line : FixtureLines("tcppver.out")) {
    // A header line carries the catalogue number followed by "xx". atol reads the leading digits
    // and stops at the first character that is not one.
    if (line.find("xx") != std::string::npos) {
      listings.push_back(ExpectedListing{std::atol(line.c_str()), {}});
    } else if (!listings.empty()) {
      // A line becomes a row only when seven numbers can be read from it. Further columns are
      // ignored, shorter lines are dropped, and so is whatever stands before the first header.
      std::istringstream fields(line);
      ExpectedRow row{};
      if (fields >> row.Minutes >> row.R[0] >> row.R[1] >> row.R[2] >> row.V[0] >> row.V[1] >>
          row.V[2])
        listings.back().Rows.push_back(row);
    }
  }
  return listings;
}

// The times of one entry: the epoch, then start, start + step, ... up to
// stop by repeated addition, a start of 0 not twice, and stop itself when
// the steps pass it by less than a step.
std::vector<double> ListedTimes(const VerificationEntry& e) {
  std::vector<double> times{0.0};
  double t = e.Start;
  // The step must be positive or the loop does not end. The exact comparison with the start holds
  // on the first pass, because t was copied from it; this drops a start of 0, which the list
  // already has as the epoch.
  for (; t <= e.Stop; t += e.Step)
    if (!(t == e.Start && e.Start == 0.0)) times.push_back(t);
  // From 0 to 100 by 30 the loop leaves t at 120, which is 20 past the stop and less than a step,
  // so 100 is added. By 50 it leaves t at 150, a full step past, and 100 is not added twice. The
  // 1e-6 keeps that so when the repeated additions are off by rounding.
  if (t - e.Stop < e.Step - 1e-6) times.push_back(e.Stop);
  return times;
}

struct ModelFailure {
  long Catalogue;
  double Minutes;
  Sgp4Error Error;
  bool operator==(const ModelFailure&) const = default;
};
// Lets a failed comparison print the catalogue number, the time and the reason in words.
std::ostream& operator<<(std::ostream& os, const ModelFailure& f) {
  return os << f.Catalogue << " at " << f.Minutes << " min: " << Sgp4ErrorText(f.Error);
}

double Distance(const double a[3], const double b[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(Sgp4VerificationTest, EveryEntryAtEveryListedTime) {
  const std::vector<VerificationEntry> entries = ReadVerificationSets();
  const std::vector<ExpectedListing> listings = ReadExpectedOutput();
  // Catches fixtures that are missing or cut short, since these read as empty or shorter lists.
  // The equal sizes also make it valid to index the listings by the entry number below.
  ASSERT_EQ(entries.size(), 33u);
  ASSERT_EQ(listings.size(), entries.size());

  std::vector<ModelFailure> failures;
  double worstPositionKm = 0, worstVelocityKmPerS = 0;
  std::string worstPositionAt, worstVelocityAt;
  std::size_t compared = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const VerificationEntry& entry = entries[i];
    const ExpectedListing& expected = listings[i];
    MeanElements elements;
    ASSERT_TRUE(MeanElementsFromLines(entry.Line1, entry.Line2, elements)) << entry.Line1;
    // Entries and listings are paired by position alone, so this confirms that both files run in
    // the same order.
    ASSERT_EQ(elements.CatalogueNumber, expected.Catalogue);
    SCOPED_TRACE(testing::Message() << "entry " << expected.Catalogue);

    Sgp4State state;
    Sgp4Error prepared = PrepareSgp4(elements, state);
    if (prepared != Sgp4Error::None) {
      // The reference driver printed the previous entry's vectors for a set
      // that fails at the epoch (33334); that line is not a result.
      failures.push_back({expected.Catalogue, 0.0, prepared});
      EXPECT_LE(expected.Rows.size(), 1u);
      continue;
    }
    // Counts the vectors produced without error. It runs alongside the times, so a time that
    // yields no vector must not advance it.
    std::size_t row = 0;
    // One integrator serves all times of an entry, and each entry starts with a new one.
    Sgp4Integrator integrator;
    for (double t : ListedTimes(entry)) {
      double r[3], v[3];
      Sgp4Error error = PropagateSgp4(state, integrator, t, r, v);
      if (error != Sgp4Error::None) {
        failures.push_back({expected.Catalogue, t, error});
        // Only a decayed orbit still delivers vectors; the other errors must leave values that are
        // not finite. One position and one velocity component stand for all six.
        bool vectorsGiven = std::isfinite(r[0]) && std::isfinite(v[2]);
        EXPECT_EQ(vectorsGiven, error == Sgp4Error::Decayed) << "vectors at a failure";
        // The entry ends at its first failure. The row count checked after the loop then requires
        // the listing to stop at the same place.
        break;
      }
      ASSERT_LT(row, expected.Rows.size()) << "a time past the listing: " << t;
      const ExpectedRow& want = expected.Rows[row++];
      // Shows that the generated time and the listed row belong together before their vectors are
      // compared.
      ASSERT_NEAR(t, want.Minutes, 1e-6);
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(r[k], want.R[k], OneCentimetreKm) << "position " << k << " at " << t << " min";
        EXPECT_NEAR(v[k], want.V[k], VelocityToleranceKmPerS)
            << "velocity " << k << " at " << t << " min";
      }
      // These lengths only feed the printed figures. With each component within 1e-5 km, a
      // distance may reach about 1.7e-5 km and the test still passes.
      double dr = Distance(r, want.R), dv = Distance(v, want.V);
      if (dr > worstPositionKm) {
        worstPositionKm = dr;
        worstPositionAt = std::to_string(expected.Catalogue) + " at " + std::to_string(t) + " min";
      }
      if (dv > worstVelocityKmPerS) {
        worstVelocityKmPerS = dv;
        worstVelocityAt = std::to_string(expected.Catalogue) + " at " + std::to_string(t) + " min";
      }
      ++compared;
    }
    EXPECT_EQ(row, expected.Rows.size()) << "listed times not reached";
  }

  // The entries that end with an error, where and why.
  const std::vector<ModelFailure> expectedFailures = {
      {22312, 494.2028672, Sgp4Error::MeanEccentricity},
      {28350, 1560.0, Sgp4Error::MeanEccentricity},
      {28872, 55.0, Sgp4Error::Decayed},
      {29141, 440.0, Sgp4Error::Decayed},
      {33333, 25.0, Sgp4Error::SemiLatusRectum},
      {33334, 0.0, Sgp4Error::PerturbedEccentricity},
      {20413, 1844345.0, Sgp4Error::Decayed},
  };
  // Each entry adds at most one failure, in file order, so the two lists can be compared index by
  // index. The sizes have to agree first, or the loop could read past the shorter one.
  ASSERT_EQ(failures.size(), expectedFailures.size());
  for (std::size_t i = 0; i < failures.size(); ++i) {
    EXPECT_EQ(failures[i].Catalogue, expectedFailures[i].Catalogue);
    EXPECT_NEAR(failures[i].Minutes, expectedFailures[i].Minutes, 1e-6);
    EXPECT_EQ(failures[i].Error, expectedFailures[i].Error) << failures[i];
  }
  // Printed on a passing run too, so that a loss of accuracy within the tolerances can be seen.
  std::printf(
      "[ figures  ] %zu vectors compared; largest differences: position %.3g km (%s), "
      "velocity %.3g km/s (%s)\n",
      compared, worstPositionKm, worstPositionAt.c_str(), worstVelocityKmPerS,
      worstVelocityAt.c_str());
}

// Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function that
// returns one.
MeanElements FromLines(const char* line1, const char* line2) {
  MeanElements e;
  EXPECT_TRUE(MeanElementsFromLines(line1, line2, e)) << line1;
  return e;
}

// Entries of the verification set used below.
const char* const Near00005[2] = {
    "1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753",
    "2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667"};
const char* const HalfDay08195[2] = {
    "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813",
    "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656"};
const char* const Synchronous09998[2] = {
    "1 09998U 74033F   05148.79417928 -.00000112  00000-0  00000+0 0  4480",
    "2 09998   9.4958 313.1750 0270971 327.5225  30.8097  1.16186785 45878"};

// Intermediate values the method lists for three entries (section "check
// values"), printed to 16-17 digits; a slip in one coefficient shows here
// before it shows in a position.
TEST(Sgp4VerificationTest, PreparedCoefficientsMatchTheListedValues) {
  struct Check {
    const char* Name;
    double Got, Want;
  };
  Sgp4State n, h, s;
  ASSERT_EQ(PrepareSgp4(FromLines(Near00005[0], Near00005[1]), n), Sgp4Error::None);
  ASSERT_EQ(PrepareSgp4(FromLines(HalfDay08195[0], HalfDay08195[1]), h), Sgp4Error::None);
  ASSERT_EQ(PrepareSgp4(FromLines(Synchronous09998[0], Synchronous09998[1]), s), Sgp4Error::None);
  // At 10.82 revolutions a day the period is about 133 minutes, short of the 225 at which SGP4
  // brings in its deep-space terms. The other two sets, at about 718 and 1239 minutes, are beyond
  // it: irez is 2 for the half-day resonance and 1 for the one-day resonance.
  EXPECT_FALSE(n.deepSpace);
  EXPECT_EQ(n.isimp, 0);
  EXPECT_TRUE(h.deepSpace);
  EXPECT_EQ(h.irez, 2);
  EXPECT_TRUE(s.deepSpace);
  EXPECT_EQ(s.irez, 1);
  const Check checks[] = {
      {"00005 no_kozai", n.no_kozai, 0.04722944544077857},
      {"00005 no_unkozai", n.no_unkozai, 0.04720630155917529},
      {"00005 con41", n.con41, 1.048865087995659},
      {"00005 eta", n.eta, 0.7369095429280241},
      {"00005 cc1", n.cc1, 9.531093269423194e-12},
      {"00005 cc4", n.cc4, 5.259360731616793e-07},
      {"00005 cc5", n.cc5, 1.6465152476785347e-05},
      {"00005 mdot", n.mdot, 0.04722944338320804},
      {"00005 argpdot", n.argpdot, 5.429305256054411e-05},
      {"00005 nodedot", n.nodedot, -3.717135384537295e-05},
      {"08195 no_unkozai", h.no_unkozai, 0.008748547019630239},
      {"08195 gsto", h.gsto, 0.574180126904011},
      {"08195 xlamo", h.xlamo, 2.6628995258087294},
      {"08195 xfact", h.xfact, -0.008753597222053683},
      {"08195 dedt", h.dedt, -2.8885476234610693e-08},
      {"08195 didt", h.didt, -9.78410826921414e-09},
      {"08195 dmdt", h.dmdt, 9.270786742526957e-08},
      {"08195 dnodt", h.dnodt, -6.124323489695265e-08},
      {"08195 domdt", h.domdt, -1.4155210733836934e-08},
      {"08195 zmol", h.zmol, 1.703291771990898},
      {"08195 zmos", h.zmos, 2.972158040325546},
      {"08195 d2201", h.d2201, -1.1973595516231104e-11},
      {"09998 no_unkozai", s.no_unkozai, 0.0050693847222501},
      {"09998 gsto", s.gsto, 3.0076040467689324},
      {"09998 xlamo", s.xlamo, 2.429222236899548},
      {"09998 xfact", s.xfact, -0.004374900909933268},
      {"09998 del1", s.del1, -1.0692422306351076e-12},
  };
  // The tolerance is relative because the values run from about 1e-12 to 3. An absolute 1e-12
  // would say almost nothing about del1, while here no_kozai may differ by about 4.7e-14. A wanted
  // value of 0 would demand exact equality.
  for (const Check& c : checks) EXPECT_NEAR(c.Got, c.Want, std::fabs(c.Want) * 1e-12) << c.Name;

  struct VectorCheck {
    Sgp4State* State;
    double Minutes;
    double R[3];
    double V[3];  // NaN where not listed
  };
  // Marks velocities without a listed value. They are skipped by isnan below, since a comparison
  // with NaN would fail whatever the model gave.
  const double none = std::nan("");
  const VectorCheck vectors[] = {
      {&n,
       0.0,
       {7022.465292664066, -1400.0829675535485, 0.03995155416986172},
       {1.8938410145129438, 6.405893759209845, 4.5348072503547385}},
      {&h, 720.0, {2622.1322220726047, -15125.15464924492, 474.5104839821853}, {none, none, none}},
      {&s,
       -1440.0,
       {-11362.182651175264, -35117.5586781342, -5413.625379944751},
       {3.137861261367695, -1.0116782604838268, 0.26751005855372234}},
  };
  for (const VectorCheck& c : vectors) {
    double r[3], v[3];
    Sgp4Integrator integrator;
    ASSERT_EQ(PropagateSgp4(*c.State, integrator, c.Minutes, r, v), Sgp4Error::None);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(r[k], c.R[k], 1e-9) << c.Minutes << " min, position " << k;
      if (!std::isnan(c.V[k])) {
        EXPECT_NEAR(v[k], c.V[k], 1e-12) << c.Minutes << " min, velocity " << k;
      }
    }
  }
}

// The resonance integrator keeps its last whole step; times in any order must
// give exactly what a fresh integrator gives, and one prepared state serves
// both unchanged.
TEST(Sgp4ResonanceTest, KeptIntegratorStateChangesNoBit) {
  // The order matters: it goes back toward the epoch (2880 to 100), across it (7299 to -30 and
  // 1440 to -1440), a little way back (20000 to 19999), and onto the epoch itself. Sorted times
  // would not exercise these changes of direction.
  const double times[] = {2880.0, 100.0,   7300.5,  7299.0, -30.0,  -1500.0, -700.0,
                          0.0,    20000.0, 19999.0, 720.0,  1440.0, -1440.0, 5000.25};
  // These are the two sets with a nonzero irez, so both kinds of resonance are covered.
  for (const char* const* lines : {HalfDay08195, Synchronous09998}) {
    MeanElements elements = FromLines(lines[0], lines[1]);
    Sgp4State shared;
    ASSERT_EQ(PrepareSgp4(elements, shared), Sgp4Error::None);
    // Lives through all the times, while its counterpart is created anew inside the loop for each
    // one.
    Sgp4Integrator kept;
    for (double t : times) {
      Sgp4Integrator fresh;
      double r1[3], v1[3], r2[3], v2[3];
      ASSERT_EQ(PropagateSgp4(shared, kept, t, r1, v1), Sgp4Error::None);
      ASSERT_EQ(PropagateSgp4(shared, fresh, t, r2, v2), Sgp4Error::None);
      for (int k = 0; k < 3; ++k) {
        // Exact equality is intended. A tolerance would hide a result that depends on which times
        // were asked for before.
        EXPECT_EQ(r1[k], r2[k]) << lines[0] << " at " << t;
        EXPECT_EQ(v1[k], v2[k]) << lines[0] << " at " << t;
      }
    }
  }
}

// Elements the method cannot start from: its own errors at once, and no
// vectors afterwards, rather than NaN reported as a success.
TEST(Sgp4ErrorTest, UnusableEpochElements) {
  struct Case {
    const char* What;
    double MeanMotion, Eccentricity;
    Sgp4Error Expected;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"mean motion 0", 0.0, 0.001, Sgp4Error::MeanMotion},
      {"negative mean motion", -1.0, 0.001, Sgp4Error::MeanMotion},
      {"mean motion NaN", nan, 0.001, Sgp4Error::MeanMotion},
      {"mean motion infinite", HUGE_VAL, 0.001, Sgp4Error::MeanMotion},
      {"eccentricity 1", 15.0, 1.0, Sgp4Error::MeanEccentricity},
      {"hyperbolic", 15.0, 1.5, Sgp4Error::MeanEccentricity},
      {"negative eccentricity", 15.0, -0.01, Sgp4Error::MeanEccentricity},
      {"eccentricity NaN", 15.0, nan, Sgp4Error::MeanEccentricity},
  };
  for (const Case& c : cases) {
    // Starts from a valid set and replaces just two fields, so the error can be put down to them.
    // The eccentricity cases use a usable mean motion of 15 for the same reason.
    MeanElements e = FromLines(Near00005[0], Near00005[1]);
    e.MeanMotion = c.MeanMotion;
    e.Eccentricity = c.Eccentricity;
    Sgp4State state;
    EXPECT_EQ(PrepareSgp4(e, state), c.Expected) << c.What;
    // Filled with ones so that vectors left untouched fail the NaN check below.
    double r[3] = {1, 1, 1}, v[3] = {1, 1, 1};
    Sgp4Integrator integrator;
    // Called in spite of the failed preparation: the state has to carry its error, and the same
    // one must come back at a later time.
    EXPECT_EQ(PropagateSgp4(state, integrator, 10.0, r, v), c.Expected) << c.What;
    EXPECT_TRUE(std::isnan(r[0]) && std::isnan(r[1]) && std::isnan(r[2]) && std::isnan(v[0]))
        << c.What;
  }
}

// The wording is compared exactly, so a change to a text has to be made here as well.
TEST(Sgp4ErrorTest, ReasonTexts) {
  EXPECT_EQ(Sgp4ErrorText(Sgp4Error::MeanEccentricity), "mean eccentricity out of range");
  EXPECT_EQ(Sgp4ErrorText(Sgp4Error::MeanMotion), "mean motion of 0 or less");
  EXPECT_EQ(Sgp4ErrorText(Sgp4Error::PerturbedEccentricity), "perturbed eccentricity out of range");
  EXPECT_EQ(Sgp4ErrorText(Sgp4Error::SemiLatusRectum), "negative semi-latus rectum");
  EXPECT_EQ(Sgp4ErrorText(Sgp4Error::Decayed), "decayed orbit");
}

}  // namespace

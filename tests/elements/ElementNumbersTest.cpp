// Two-line columns read as numbers for the SGP4/SDP4 model: full-precision
// fields, the exponential fields, the epoch, Alpha-5 catalogue numbers and
// the layout checks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "elements/ElementNumbers.h"

namespace {

// Entry 00005 of the "Revisiting Spacetrack Report #3" verification set.
const std::string Line1 = "1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753";
const std::string Line2 = "2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667";

// Line with the columns first..first+text-1 (1-based) replaced.
std::string With(std::string line, std::size_t first, const std::string& text) {
  return line.replace(first - 1, text.size(), text);
}

TEST(ElementNumbersTest, FieldsAreTheDoublesNearestTheirDigits) {
  MeanElements e;
  ASSERT_TRUE(MeanElementsFromLines(Line1, Line2, e));
  EXPECT_EQ(e.CatalogueNumber, 5);
  EXPECT_EQ(e.Classification, 'U');
  EXPECT_EQ(e.MeanMotionDot, 0.00000023);
  EXPECT_EQ(e.MeanMotionDdot, 0.0);
  EXPECT_EQ(e.Bstar, 0.28098 * std::pow(10.0, -4.0));
  EXPECT_EQ(e.EphemerisType, 0);
  EXPECT_EQ(e.ElementSetNumber, 475);
  EXPECT_EQ(e.Inclination, 34.2682);
  EXPECT_EQ(e.NodeRightAscension, 348.7242);
  EXPECT_EQ(e.Eccentricity, 0.1859667);
  EXPECT_EQ(e.PerigeeArgument, 331.7664);
  EXPECT_EQ(e.MeanAnomaly, 19.3264);
  EXPECT_EQ(e.MeanMotion, 10.82419157);
  EXPECT_EQ(e.RevolutionAtEpoch, 41366);
  // The verification listing's epoch of this entry.
  EXPECT_NEAR(e.EpochJulian, 2451723.28495062, 1e-8);
}

TEST(ElementNumbersTest, ExponentialFieldsAndSigns) {
  struct Case {
    const char* Ndot;   // columns 34-43
    const char* Nddot;  // columns 45-52
    const char* Bstar;  // columns 54-61
    double WantNdot, WantNddot, WantBstar;
  };
  const Case cases[] = {
      {"-.00000084", " 00000-0", " 10000-3", -0.00000084, 0.0, 0.1 * std::pow(10.0, -3.0)},
      {" .02550794", "-30915-6", " 18784-3", 0.02550794, -0.30915 * std::pow(10.0, -6.0),
       0.18784 * std::pow(10.0, -3.0)},
      {" .00000000", "+12345+1", "-11606-4", 0.0, 0.12345 * 10.0, -0.11606 * std::pow(10.0, -4.0)},
      {"+.00001000", " 00000+0", " 00000+0", 0.00001, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    std::string line1 = With(With(With(Line1, 34, c.Ndot), 45, c.Nddot), 54, c.Bstar);
    MeanElements e;
    ASSERT_TRUE(MeanElementsFromLines(line1, Line2, e)) << line1;
    EXPECT_EQ(e.MeanMotionDot, c.WantNdot) << line1;
    EXPECT_EQ(e.MeanMotionDdot, c.WantNddot) << line1;
    EXPECT_EQ(e.Bstar, c.WantBstar) << line1;
  }
}

TEST(ElementNumbersTest, EpochYearsAndDays) {
  struct Case {
    const char* Epoch;  // columns 19-32
    double WantJulian;
  };
  const Case cases[] = {
      {"57001.00000000", 2435839.5},   // 1957 Jan 1, first year of the 1900s
      {"99365.50000000", 2451544.0},   // 1999 Dec 31 noon
      {"00001.00000000", 2451544.5},   // 2000 Jan 1
      {"00060.00000000", 2451603.5},   // 2000 Feb 29 (a leap century)
      {"56001.00000000", 2471998.5},   // 2056 Jan 1, last year of the 2000s
      {"21366.50000000", 2459581.0},   // day 366 of a common year: 2022 Jan 1 noon
      {"24366.75000000", 2460676.25},  // day 366 of a leap year: 2024 Dec 31, 18 h
  };
  for (const Case& c : cases) {
    MeanElements e;
    ASSERT_TRUE(MeanElementsFromLines(With(Line1, 19, c.Epoch), Line2, e)) << c.Epoch;
    EXPECT_NEAR(e.EpochJulian, c.WantJulian, 1e-9) << c.Epoch;
  }
  // Calendar and clock as the method forms them agree with January 0.0 plus
  // the day number to well under a millisecond.
  EXPECT_NEAR(ElementEpochJulian(2006, 176.33215444), 2453735.5 + 176.33215444, 1e-8);
  EXPECT_NEAR(ElementEpochJulian(1980, 230.29629788), 2444238.5 + 230.29629788, 1e-8);
}

TEST(ElementNumbersTest, AlphaFiveCatalogueNumbers) {
  struct Case {
    const char* Field;  // columns 3-7
    long Want;          // -1: rejected
  };
  const Case cases[] = {
      {"A0000", 100000}, {"E8493", 148493}, {"H9999", 179999}, {"J0000", 180000},
      {"N0001", 220001}, {"P0000", 230000}, {"Z9999", 339999}, {"99999", 99999},
      {"I0000", -1},     {"O1234", -1},     {"a0000", -1},     {"A12 4", -1},
  };
  for (const Case& c : cases) {
    MeanElements e;
    bool read = MeanElementsFromLines(With(Line1, 3, c.Field), With(Line2, 3, c.Field), e);
    EXPECT_EQ(read, c.Want >= 0) << c.Field;
    if (read) {
      EXPECT_EQ(e.CatalogueNumber, c.Want) << c.Field;
    }
  }
}

// The one codec both ways: every number the five columns hold comes back
// from its columns, and the texts that are no number are refused.
TEST(ElementNumbersTest, AlphaFiveCodecBothWays) {
  for (std::int64_t n : {0, 5, 99999, 100000, 179999, 180000, 229999, 230000, 339999}) {
    const FixedText<5> columns = Alpha5Columns(n);
    EXPECT_EQ(columns.Size(), 5u) << n;
    EXPECT_EQ(Alpha5Number(columns.View()), n) << columns.View();
  }
  for (std::int64_t n : {-1, 340000, 123456789}) EXPECT_EQ(Alpha5Columns(n), "*****") << n;
  struct Case {
    const char* Text;
    std::int64_t Want;  // -1: refused
  };
  const Case cases[] = {
      {"00005", 5},       {"   25", 25},     {"100001", 100001}, {"123456789", 123456789},
      {"A0001", 100001},  {"Z9999", 339999}, {"", -1},           {"*****", -1},
      {"+1234", -1},      {"I0000", -1},     {"A123", -1},       {"A12345", -1},
      {"1234567890", -1}, {"12 34", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(Alpha5Number(c.Text), c.Want) << "[" << c.Text << "]";
}

TEST(ElementNumbersTest, LinesWithoutTheLayoutAreRefused) {
  struct Case {
    const char* What;
    std::string L1, L2;
  };
  const Case cases[] = {
      {"line 1 cut short", Line1.substr(0, 60), Line2},
      {"line 2 cut short", Line1, Line2.substr(0, 68)},
      {"lines swapped", Line2, Line1},
      {"no point in the epoch", With(Line1, 24, "5"), Line2},
      {"no blank before B*", With(Line1, 53, "0"), Line2},
      {"no point in the inclination", Line1, With(Line2, 12, "1")},
      {"catalogue numbers differ", Line1, With(Line2, 3, "00006")},
      {"letter in the inclination", Line1, With(Line2, 9, "  3x.268")},
      {"letter in the eccentricity", Line1, With(Line2, 27, "18596x7")},
      {"letter in the mean motion", Line1, With(Line2, 53, "10.8241915x")},
      {"bad B* sign", With(Line1, 54, "*"), Line2},
      {"bad B* exponent", With(Line1, 60, "-x"), Line2},
      {"letter in the year", With(Line1, 19, "0a"), Line2},
  };
  for (const Case& c : cases) {
    MeanElements e;
    e.CatalogueNumber = 42;
    EXPECT_FALSE(MeanElementsFromLines(c.L1, c.L2, e)) << c.What;
    EXPECT_EQ(e.CatalogueNumber, 42) << c.What << ": the record is left as it was";
  }
}

TEST(ElementNumbersTest, LineEndsAndVerificationColumnsAreIgnored) {
  MeanElements plain, other;
  ASSERT_TRUE(MeanElementsFromLines(Line1, Line2, plain));
  ASSERT_TRUE(
      MeanElementsFromLines(Line1 + "\r", Line2 + "     0.00      4320.0        360.00\r", other));
  EXPECT_EQ(other.MeanMotion, plain.MeanMotion);
  EXPECT_EQ(other.RevolutionAtEpoch, plain.RevolutionAtEpoch);
  // Blanks in the eccentricity read as zeros.
  ASSERT_TRUE(MeanElementsFromLines(Line1, With(Line2, 27, "   1234"), other));
  EXPECT_EQ(other.Eccentricity, 0.0001234);
}

}  // namespace

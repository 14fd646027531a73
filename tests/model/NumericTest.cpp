// Numeric helpers and the fixed-column field readers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/Numeric.h"

namespace {

constexpr double TwoPi = 2.0 * Pi;

TEST(PositiveRemainderTest, BringsValuesIntoOneTurnOrDay) {
  struct Case {
    double Value, Divisor, Expected;
  };
  const Case cases[] = {
      {-1.0, TwoPi, TwoPi - 1.0},
      {7.0, TwoPi, 7.0 - TwoPi},
      {86400.0 + 3600.0, 86400.0, 3600.0},
      {-TwoPi, TwoPi, 0.0},
      {0.0, TwoPi, 0.0},
      {-1000.5 * TwoPi, TwoPi, 0.5 * TwoPi},  // many turns back
  };
  for (const Case& c : cases)
    EXPECT_NEAR(PositiveRemainder(c.Value, c.Divisor), c.Expected, 1e-12)
        << c.Value << " by " << c.Divisor;
  // A negative divisor gets no further correction.
  EXPECT_DOUBLE_EQ(PositiveRemainder(7.0, -2.0), 1.0);
}

TEST(PositiveRemainderTest, QuotientBeyondThirtyTwoBitsStaysDefined) {
  double r = PositiveRemainder(1e12, 1.0);
  EXPECT_GE(r, 0.0);
  EXPECT_LT(r, 1.0);
}

TEST(PowerTest, GoesThroughLogarithmAndExponential) {
  EXPECT_EQ(Power(10.0, -4.0), std::exp(-4.0 * std::log(10.0)));
  EXPECT_NE(Power(10.0, -4.0), 1e-4);  // not the exactly rounded value
  EXPECT_EQ(Power(10.0, -3.0), std::exp(-3.0 * std::log(10.0)));
  EXPECT_NEAR(Power(8.0, 2.0 / 3.0), 4.0, 1e-14);
  EXPECT_DOUBLE_EQ(ThirdPower(1440.0), 1440.0 * 1440.0 * 1440.0);
}

TEST(PowerTest, BaseNotPositiveGivesZero) {
  // The model writes no message itself: its callers count such arguments.
  EXPECT_EQ(Power(0.0, 1.5), 0.0);
  EXPECT_EQ(Power(-2.0, 2.0), 0.0);
  EXPECT_GT(Power(2.0, 2.0), 0.0);
}

TEST(AngleTest, ConversionsAndInverseSine) {
  EXPECT_DOUBLE_EQ(DegreesToRadians(180.0), Pi);
  EXPECT_DOUBLE_EQ(RadiansToDegrees(HalfPi), 90.0);
  struct Case {
    double X, Expected;
  };
  const Case cases[] = {
      {0.0, 0.0},
      {0.5, Pi / 6.0},
      {-0.5, -Pi / 6.0},
      {1.0, HalfPi},  // would divide by zero
      {-1.0, -HalfPi},
      {1.0 + 4e-16, HalfPi},  // rounding just past the zenith
      {-1.0000000000000004, -HalfPi},
  };
  for (const Case& c : cases) EXPECT_NEAR(InverseSine(c.X), c.Expected, 1e-15) << c.X;
}

TEST(QuadrantArcTangentTest, Quadrants) {
  struct Case {
    double Y, X, Expected;
  };
  const Case cases[] = {
      {0.0, 0.0, 3.0 * Pi / 2.0}, {1.0, 0.0, Pi / 2.0},        {-1.0, 0.0, 3.0 * Pi / 2.0},
      {1.0, 1.0, Pi / 4.0},       {1.0, -1.0, 3.0 * Pi / 4.0}, {-1.0, -1.0, 5.0 * Pi / 4.0},
      {-1.0, 1.0, -Pi / 4.0},  // not brought into [0, 2pi)
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(QuadrantArcTangent(c.Y, c.X), c.Expected) << "(" << c.Y << ", " << c.X << ")";
}

TEST(SetVectorLengthTest, SetsOnlyTheMagnitude) {
  Vector4 v{3.0, 4.0, 12.0, 99.0};
  SetVectorLength(v);
  EXPECT_EQ(v.magnitude, 13.0);
  EXPECT_EQ(v.x, 3.0);
  EXPECT_EQ(v.y, 4.0);
  EXPECT_EQ(v.z, 12.0);
}

TEST(BlanksToZerosTest, EveryBlankWhereverItStands) {
  char text[] = " 1 2 ";
  BlanksToZeros(text, 5);
  EXPECT_STREQ(text, "01020");
}

TEST(IntegerFieldTest, Cases) {
  struct Case {
    const char* Line;
    int Column, Width, Expected;
  };
  const Case cases[] = {
      {"  12", 1, 4, 12},        {"1 ", 1, 2, 10},  // blanks behind the digits become zeros too
      {"-  5", 1, 4, -5},        {" -5", 1, 3, 0},  // 0-5 is not a number
      {"+7", 1, 2, 7},           {"-", 1, 1, 0},    // a sign alone
      {"    ", 1, 4, 0},         {"1a", 1, 2, 0},
      {"abc 42", 5, 2, 42},      {"abc 42", 5, 9, 42},  // the line ends inside the field
      {"abc", 4, 2, 0},                                 // first column beyond the end
      {"abc", 9, 2, 0},          {"32767", 1, 5, 32767},
      {"-32768", 1, 6, -32768},  {"32768", 1, 5, 0},  // beyond 16 bits the conversion fails
      {"99999999999", 1, 11, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IntegerField(c.Line, c.Column, c.Width), c.Expected)
        << "'" << c.Line << "' " << c.Column << "/" << c.Width;
}

TEST(IntegerFieldTest, ReadsNoFurtherThanColumnEighty) {
  std::string line(78, 'x');
  line += "1234";
  EXPECT_EQ(IntegerField(line, 79, 2), 12);
  EXPECT_EQ(IntegerField(line, 79, 4), 12);
  EXPECT_EQ(IntegerField(line, 81, 2), 0);
  EXPECT_EQ(RealField(line, 79, 4), 12.0);
}

TEST(RealFieldTest, Cases) {
  struct Case {
    const char* Line;
    int Column, Width;
    double Expected;
  };
  const Case cases[] = {
      {"-.5", 1, 3, -0.5},
      {"-.00012", 1, 7, -0.00012},
      {"   ", 1, 3, 0.0},
      {"1.5E3", 1, 5, 1500.0},
      {"1.5e-3", 1, 6, 0.0015},
      {"2.5E+2", 1, 6, 250.0},
      {"7.", 1, 2, 7.0},
      {".", 1, 1, 0.0},
      {"+.5", 1, 3, 0.5},
      {"-", 1, 1, 0.0},      // a sign alone is not a number
      {"1.2x4", 1, 5, 0.0},  // a letter among the digits
      {"1.5E", 1, 4, 0.0},   // an exponent needs a digit
      {"E5", 1, 2, 0.0},
      {"1.2.3", 1, 5, 0.0},
      {"1.5E3 ", 1, 6, 1.5e30},  // the trailing blank is a zero of the exponent
      {" 1.5", 1, 5, 1.5},
      {"abc", 7, 3, 0.0},    // beyond the end: the text "0"
      {"1E999", 1, 5, 0.0},  // out of range
      {" .00073094", 1, 10, 0.00073094},
      {"16.05824518", 1, 11, 16.05824518},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RealField(c.Line, c.Column, c.Width), c.Expected)
        << "'" << c.Line << "' " << c.Column << "/" << c.Width;
}

}  // namespace

#pragma once
// Numeric and fixed-column field helpers: pure, no state, no allocation.
#include <cstdint>
#include <string_view>

struct Vector4 {
  double x = 0.0, y = 0.0, z = 0.0;  // km or km/s, inertial frame
  double magnitude = 0.0;            // set only by SetVectorLength
};

// Full-precision constants of the model.
inline constexpr double Pi = 3.141592653589793238462643383279502884;
inline constexpr double HalfPi = Pi / 2.0;
inline constexpr double ThreeHalfPi = 3.0 * Pi / 2.0;

// The model's one message, for an invalid argument of Power: the model
// writes nothing itself, its callers count such arguments and write or keep
// the message where it belongs.
inline constexpr std::string_view PowerMessageText = "Invalid argument in Function Power!";

double PositiveRemainder(double value, double divisor);
double ThirdPower(double x);
double Power(double base, double exponent);  // 0.0 for base <= 0 (an invalid argument)
double DegreesToRadians(double degrees);
double RadiansToDegrees(double radians);
double InverseSine(double x);                   // +-pi/2 for |x| >= 1
double QuadrantArcTangent(double y, double x);  // (-pi/2, 3pi/2]
void SetVectorLength(Vector4& v);
void BlanksToZeros(char* text, std::size_t length);
std::int16_t IntegerField(std::string_view line, int firstColumn, int width);
// True when the field converts (IntegerField gives 0 for one that does not).
bool IntegerFieldReads(std::string_view line, int firstColumn, int width);
double RealField(std::string_view line, int firstColumn, int width);

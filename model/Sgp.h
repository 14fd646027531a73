#pragma once
// The NORAD SGP propagator: model constants, one prepared satellite at a
// time, position and velocity at a Julian date.
#include <cstdint>
#include <string_view>

#include "model/Numeric.h"

struct ModelConstants {
  double FullCircle = 0.0;          // 2 pi
  double EarthGravityRate = 0.0;    // ke, sqrt(GM / ae^3) per minute
  double EarthFlattening = 0.0;     // f = 1/298.26
  double SiderealRatePerDay = 0.0;  // radians per day
  double HalfSecondInDays = 0.0;    // 1/172800 day
};
extern ModelConstants Constants;

inline constexpr double EarthRadiusKm = 6378.135;

struct LoadedElementSet {
  double EpochValue = 0.0;           // EpochNumber as read (century mended)
  double EpochJulian = 0.0;          // JulianDate
  double EpochGreenwichAngle = 0.0;  // radians
  double MeanMotionRate = 0.0;       // n1, radians per minute^2
  double MeanMotionAccel = 0.0;      // n2, radians per minute^3
  std::int16_t AccelExponent = 0;
  double DragTerm = 0.0;             // B*, per Earth radius (unused by SGP)
  std::int16_t DragExponent = 0;
  double Inclination = 0.0;          // radians
  double NodeRightAscension = 0.0;   // radians
  double Eccentricity = 0.0;
  double PerigeeArgument = 0.0;      // radians
  double MeanAnomaly = 0.0;          // radians
  double MeanMotion = 0.0;           // radians per minute
  double RevolutionDays = 0.0;       // days per revolution; 0 when the mean motion is 0 or below
};
extern LoadedElementSet LoadedElements;

void InitModelConstants();
// Fills LoadedElements from the two element lines of one entry (the
// program's PrepareElements(i) hands over catalogue entry i).
void PrepareElementLines(std::string_view line1, std::string_view line2);
// False when the prepared set has no usable period: a mean motion of 0 or
// below, or one above ke, whose orbit would lie inside the Earth.
bool ElementsSearchable();
void PropagateSGP(double julianDate, Vector4& position, Vector4& velocity);

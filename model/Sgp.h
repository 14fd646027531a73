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
// The model's constants, fixed values.
const ModelConstants& FixedModelConstants();

inline constexpr double EarthRadiusKm = 6378.135;

struct LoadedElementSet {
  double EpochValue = 0.0;           // EpochNumber as read (century mended)
  double EpochJulian = 0.0;          // JulianDate
  double EpochGreenwichAngle = 0.0;  // radians
  double MeanMotionRate = 0.0;       // n1, radians per minute^2
  double MeanMotionAccel = 0.0;      // n2, radians per minute^3
  std::int16_t AccelExponent = 0;
  double DragTerm = 0.0;  // B*, per Earth radius (unused by SGP)
  std::int16_t DragExponent = 0;
  double Inclination = 0.0;         // radians
  double NodeRightAscension = 0.0;  // radians
  double Eccentricity = 0.0;
  double PerigeeArgument = 0.0;  // radians
  double MeanAnomaly = 0.0;      // radians
  double MeanMotion = 0.0;       // radians per minute
  double RevolutionDays = 0.0;   // days per revolution; 0 when the mean motion is 0 or below
};

// One element set prepared once for many propagations: the fields as read,
// and every quantity of the propagation that depends on them alone.
struct SgpElements {
  LoadedElementSet Set;
  double RevolutionsPerDay = 0.0;  // the mean motion as read
  double CosInclination = 0.0, Theta2 = 0.0, SinInclination = 0.0;
  double A0 = 0.0, Q0 = 0.0, L0 = 0.0;       // Earth radii, Earth radii, radians
  double NodeRate = 0.0, PerigeeRate = 0.0;  // radians per minute
  double MeanRateSum = 0.0;                  // n0 + perigee rate + node rate
  double ThreePlusFiveCi = 0.0, OnePlusCi = 0.0;
  double SinISquaredC3 = 0.0, SevenTheta2MinusOne = 0.0;
  int PowerFailures = 0;  // invalid Power arguments among the quantities above
};

// The texts of the fields SGP reads, as the two-line columns hold them
// (the element readers cut them from the lines).
struct SgpFieldTexts {
  std::string_view Epoch, MeanMotionRate, AccelMantissa, AccelExponent, DragMantissa,
      DragExponent;                                                                    // line 1
  std::string_view Inclination, Node, Eccentricity, Perigee, MeanAnomaly, MeanMotion;  // line 2
};
// The fields of one entry read into a value: blanks read as zeros, a field
// that is not a number as 0.
LoadedElementSet ReadElementFields(const SgpFieldTexts& fields);
// The quantities of one set, once; SgpPosition then needs nothing else.
SgpElements PrepareSgp(const LoadedElementSet& set);
// The position of the set at t, the same bits as PropagateSGP gives; the
// velocity is not formed. powerFailures counts the invalid Power arguments
// met (each the message PropagateSGP would write).
void SgpPosition(const SgpElements& elements, double julianDate, Vector4& position,
                 int& powerFailures);
// False for a set the search cannot follow: no positive mean motion, one
// above ke (inside the Earth), one below 0.05 revolutions a day, or a
// perigee below the Earth's surface.
bool SgpSearchable(const SgpElements& elements);
// False when the set has no usable period: a mean motion of 0 or below, or
// one above ke, whose orbit would lie inside the Earth.
bool ElementsSearchable(const LoadedElementSet& elements);
// Position and velocity of the set at t; returns the invalid Power
// arguments met, each the caller's message to write.
int PropagateSGP(const LoadedElementSet& elements, double julianDate, Vector4& position,
                 Vector4& velocity);

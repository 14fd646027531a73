#pragma once
// Mean elements as numbers, whatever they were read from (two-line columns
// or an OMM object), in the units of the element-set formats. The SGP4/SDP4
// model is prepared from this record; nothing here is rounded to columns.
#include <cstdint>

struct MeanElements {
  double EpochJulian = 0.0;  // Julian date (UTC) of the epoch
  double MeanMotion = 0.0;   // revolutions per day
  double Eccentricity = 0.0;
  double Inclination = 0.0;         // degrees
  double NodeRightAscension = 0.0;  // degrees
  double PerigeeArgument = 0.0;     // degrees
  double MeanAnomaly = 0.0;         // degrees
  double Bstar = 0.0;               // per Earth radius
  double MeanMotionDot = 0.0;   // revolutions per day^2, as the element line gives it (n-dot / 2)
  double MeanMotionDdot = 0.0;  // revolutions per day^3, as the element line gives it (n-ddot / 6)
  std::int64_t CatalogueNumber = 0;  // up to nine digits
  std::int32_t ElementSetNumber = 0;
  std::int64_t RevolutionAtEpoch = 0;
  char Classification = 'U';
  std::int16_t EphemerisType = 0;
};

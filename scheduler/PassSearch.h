#pragma once
#include <cstdint>

#include "search/SatelliteSearch.h"  // TransferSign and the steps themselves

// Elevation objective, minimiser and root finder over the prepared satellite.
double ElevationAt(double julianDate);
// Times are Julian dates, tolerances days, angles radians.
double Brent(double lowJulianDate, double middleJulianDate, double highJulianDate,
             double toleranceDays, double& bestJulianDate);
void FindClosestApproach(double riseJulianDate, double setJulianDate, double& closestJulianDate,
                         double& azimuthRadians, double& elevationRadians);
double ZBrent(double fromJulianDate, double toJulianDate, double toleranceDays);
void TurnSpinner();

// The pass search of one site, in rise-time order, through WritePassLine.
void ScheduleSite();
bool SearchPass(int i);  // the candidate search; true with an accepted or rejected candidate found
void InsertPass(std::int16_t n);

// The curve that Brent (negated) and ZBrent (less the mask angle) evaluate:
// ElevationAt, unless a test puts a synthetic curve of time in its place.
using ElevationCurve = double (*)(double julianDate);
extern ElevationCurve ElevationObjective;
// Evaluations of the objective so far; never reset by the search, read by
// the benchmark and the tests.
extern std::uint64_t ElevationEvaluations;

// Where the drain hands each pass: WritePassLine, unless a test records the
// passes in its place.
using PassWriter = void (*)(int i, double riseJulianDate, double closestJulianDate,
                            double closestAzimuthRadians, double closestElevationRadians,
                            double setJulianDate);
extern PassWriter PassLineWriter;

#pragma once
// The orbit models the pass search can run, each behind the same narrow
// face, chosen once per run:
//
//   double RevolutionDays() const;       the period P the search steps with
//   bool Searchable() const;             false: no passes are sought
//   double EpochJulian() const;          the Earth is turned from the epoch
//   double EpochGreenwichAngle() const;  and its sidereal angle
//   bool Position(double julianDate, Vector4& position, int& notes,
//                 std::string& failure) const;
//       km in the model's inertial frame; notes counts the model's messages
//       (the invalid Power arguments); false when the model cannot go on,
//       with its reason, which ends that satellite's search there.
//
// A model is a value prepared once per element set. Each satellite's search
// works on its own copy: SGP4's resonance integrator keeps its last step in
// the model, so one copy must never be shared between threads.
#include <string>

#include "elements/ElementSetRecord.h"
#include "model/Numeric.h"
#include "model/Sgp.h"
#include "model/Sgp4.h"

struct SgpModel {
  SgpElements Elements;

  double RevolutionDays() const { return Elements.Set.RevolutionDays; }
  bool Searchable() const { return SgpSearchable(Elements); }
  double EpochJulian() const { return Elements.Set.EpochJulian; }
  double EpochGreenwichAngle() const { return Elements.Set.EpochGreenwichAngle; }
  bool Position(double julianDate, Vector4& position, int& notes, std::string&) const {
    SgpPosition(Elements, julianDate, position, notes);
    return true;
  }
};

// SGP4/SDP4 over the set's numbers. Positions are in TEME, whose x axis
// points to the mean equinox of date along the true equator: the site is
// turned from the model's own Greenwich mean sidereal angle at the epoch
// (IAU 1982), so the two frames meet at every time.
struct Sgp4Model {
  mutable Sgp4State State;           // the integrator's cache changes as it runs
  double Epoch = 0.0;                // Julian date (UTC) of the set's epoch
  double Period = 0.0;               // days, from the mean motion on line 2, as SGP takes it
  double MeanMotionPerMinute = 0.0;  // rad/min, from the same column
  bool Readable = true;              // false: the element lines give no numbers

  double RevolutionDays() const { return Period; }
  bool Searchable() const;
  double EpochJulian() const { return Epoch; }
  double EpochGreenwichAngle() const { return State.gsto; }
  bool Position(double julianDate, Vector4& position, int& notes, std::string& failure) const;
  // Position (km) and velocity (km/s) at once, for the complete search.
  bool PositionVelocity(double julianDate, double positionKm[3], double velocityKmPerS[3],
                        std::string& failure) const;
};

// The model of one request element set: SGP4 from its numbers, the period
// from its second line.
Sgp4Model PrepareSgp4Model(const RequestElementSet& set);

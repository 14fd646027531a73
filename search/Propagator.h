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
//       km in the inertial frame; notes counts the model's messages (the
//       invalid Power arguments); false when the model cannot go on, with
//       its reason, which ends that satellite's search there.
//
// A model is a value prepared once per element set; nothing in it changes
// while the search runs, so one satellite's search never touches another's.
#include <string>

#include "model/Numeric.h"
#include "model/Sgp.h"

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

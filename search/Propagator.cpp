#include "search/Propagator.h"

#include <cmath>
#include <memory>
#include <utility>

namespace {
constexpr std::string_view UnreadableLines = "element lines not in the two-line columns";
}

Sgp4Model PrepareSgp4Model(const RequestElementSet& set) {
  Sgp4Model model;
  // A set whose lines did not read as numbers has no epoch.
  model.Readable = set.Numbers.EpochJulian > 0.0;
  if (!model.Readable) return model;
  model.Epoch = set.Numbers.EpochJulian;
  // The search steps with one revolution of the mean motion the model is
  // prepared from (of two-line columns, the very value SGP reads there).
  const double revolutionsPerDay = set.Numbers.MeanMotion;
  if (revolutionsPerDay > 0.0) {
    const double days = 1.0 / revolutionsPerDay;
    if (std::isfinite(days)) model.Period = days;
  }
  model.MeanMotionPerMinute = revolutionsPerDay * FixedModelConstants().FullCircle / 1440.0;
  auto prepared = std::make_shared<Sgp4State>();
  PrepareSgp4(set.Numbers, *prepared);
  model.State = std::move(prepared);
  return model;
}

// The rules of the SGP search on the same period: a positive mean motion
// no faster than ke, and at least 0.05 revolutions a day. A perigee below
// the surface is left to the model, whose decay error then ends the search
// and is told.
const Sgp4State& Sgp4Model::Prepared() const {
  static const Sgp4State none;
  return State ? *State : none;
}

bool Sgp4Model::Searchable() const {
  // Lines that did not read are searched all the same: the first position
  // ends the search with the reason, so the set is named, not passed over.
  if (!Readable) return true;
  return Period > 0.0 && MeanMotionPerMinute <= FixedModelConstants().EarthGravityRate &&
         1.0 / Period >= 0.05;
}

bool Sgp4Model::Position(double julianDate, Vector4& position, int&, std::string& failure) const {
  if (!Readable || !State) {
    failure = UnreadableLines;
    return false;
  }
  double r[3], v[3];
  Sgp4Error error = PropagateSgp4(*State, Integrator, (julianDate - Epoch) * 1440.0, r, v);
  if (error != Sgp4Error::None) {
    failure = Sgp4ErrorText(error);
    return false;
  }
  position.x = r[0];
  position.y = r[1];
  position.z = r[2];
  return true;
}

bool Sgp4Model::PositionVelocity(double julianDate, double positionKm[3], double velocityKmPerS[3],
                                 std::string& failure) const {
  if (!Readable || !State) {
    failure = UnreadableLines;
    return false;
  }
  Sgp4Error error =
      PropagateSgp4(*State, Integrator, (julianDate - Epoch) * 1440.0, positionKm, velocityKmPerS);
  if (error != Sgp4Error::None) {
    failure = Sgp4ErrorText(error);
    return false;
  }
  return true;
}

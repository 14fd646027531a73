#include "search/Propagator.h"

#include <cmath>

namespace {
constexpr std::string_view UnreadableLines = "element lines not in the two-line columns";
}

Sgp4Model PrepareSgp4Model(const RequestElementSet& set) {
  Sgp4Model model;
  // The search steps with the same period whatever the model: SGP's reading
  // of the mean motion on line 2.
  const LoadedElementSet lines = ReadElementLines(set.Line1.View(), set.Line2.View());
  model.Period = lines.RevolutionDays;
  model.MeanMotionPerMinute = lines.MeanMotion;
  // A set whose lines did not read as numbers has no epoch.
  model.Readable = set.Numbers.EpochJulian > 0.0;
  model.Epoch = model.Readable ? set.Numbers.EpochJulian : lines.EpochJulian;
  if (model.Readable) PrepareSgp4(set.Numbers, model.State);
  return model;
}

// The rules of the SGP search on the same period: a positive mean motion
// no faster than ke, and at least 0.05 revolutions a day. A perigee below
// the surface is left to the model, whose decay error then ends the search
// and is told.
bool Sgp4Model::Searchable() const {
  return Period > 0.0 && MeanMotionPerMinute <= FixedModelConstants().EarthGravityRate &&
         1.0 / Period >= 0.05;
}

bool Sgp4Model::Position(double julianDate, Vector4& position, int&, std::string& failure) const {
  if (!Readable) {
    failure = UnreadableLines;
    return false;
  }
  double r[3], v[3];
  Sgp4Error error = PropagateSgp4(State, (julianDate - Epoch) * 1440.0, r, v);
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
  if (!Readable) {
    failure = UnreadableLines;
    return false;
  }
  Sgp4Error error = PropagateSgp4(State, (julianDate - Epoch) * 1440.0, positionKm, velocityKmPerS);
  if (error != Sgp4Error::None) {
    failure = Sgp4ErrorText(error);
    return false;
  }
  return true;
}

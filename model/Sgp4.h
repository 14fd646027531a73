#pragma once
// The SGP4/SDP4 propagator for today's mean element sets: one model for
// near-Earth orbits (SGP4) and for orbits of 225 minutes or more (SDP4, with
// the lunar-solar terms and the 12 h and 24 h resonances).
//
// Method: F. R. Hoots and R. L. Roehrich, Spacetrack Report No. 3 (1980), as
// revised by D. A. Vallado, P. Crawford, R. Hujsak and T. S. Kelso,
// "Revisiting Spacetrack Report #3", AIAA 2006-6753 (2006): WGS-72 constants,
// the improved operation mode, output in the true-equator mean-equinox frame
// (TEME).
//
// An element set is prepared once into an Sgp4State, which propagation only
// reads; the little the resonance integration changes is the caller's
// Sgp4Integrator, one per thread.
#include <string_view>

#include "model/MeanElements.h"

// The model's own failures, with the codes the published method gives them
// (code 5, a sub-orbital epoch orbit, was dropped by the revision).
enum class Sgp4Error : int {
  None = 0,
  MeanEccentricity = 1,       // mean eccentricity outside [-0.001, 1)
  MeanMotion = 2,             // mean motion of 0 or less
  PerturbedEccentricity = 3,  // eccentricity outside [0, 1] after the lunar-solar periodics
  SemiLatusRectum = 4,        // negative semi-latus rectum
  Decayed = 6,                // radius below one Earth radius; the vectors are still given
};

// A short English reason, e.g. "mean eccentricity out of range".
std::string_view Sgp4ErrorText(Sgp4Error error);

// The prepared model of one element set, read-only once prepared: one
// state serves any number of propagations on any number of threads, each
// with its own integrator. The fields carry the symbols of the published
// method so that the code can be laid beside it; units are the model's own:
// Earth radii (er), minutes, radians, radians per minute.
struct Sgp4State {
  // Epoch elements.
  double epoch = 0.0;       // days since 1950 Jan 0.0 UTC
  double bstar = 0.0;       // drag term, 1/er
  double ecco = 0.0;        // eccentricity
  double inclo = 0.0;       // inclination, rad
  double nodeo = 0.0;       // right ascension of the ascending node, rad
  double argpo = 0.0;       // argument of perigee, rad
  double mo = 0.0;          // mean anomaly, rad
  double no_kozai = 0.0;    // mean motion as the element set gives it, rad/min
  double no_unkozai = 0.0;  // Brouwer mean motion, rad/min
  double gsto = 0.0;        // Greenwich sidereal angle at epoch, rad

  bool deepSpace = false;  // period of 225 minutes or more (the method's 'd')
  int isimp = 0;           // 1: simplified drag terms (perigee below 220 km, or deep space)

  // Near-Earth secular and drag coefficients.
  double aycof = 0.0, xlcof = 0.0;                 // long-period terms
  double con41 = 0.0, x1mth2 = 0.0, x7thm1 = 0.0;  // short-period inclination functions
  double cc1 = 0.0, cc4 = 0.0, cc5 = 0.0;
  double d2 = 0.0, d3 = 0.0, d4 = 0.0;
  double t2cof = 0.0, t3cof = 0.0, t4cof = 0.0, t5cof = 0.0;
  double eta = 0.0, delmo = 0.0, sinmao = 0.0;
  double omgcof = 0.0, xmcof = 0.0, nodecf = 0.0;
  double mdot = 0.0, argpdot = 0.0, nodedot = 0.0;  // secular rates, rad/min

  // Lunar-solar periodic coefficients (deep space).
  double e3 = 0.0, ee2 = 0.0, se2 = 0.0, se3 = 0.0;
  double sgh2 = 0.0, sgh3 = 0.0, sgh4 = 0.0, sh2 = 0.0, sh3 = 0.0;
  double si2 = 0.0, si3 = 0.0, sl2 = 0.0, sl3 = 0.0, sl4 = 0.0;
  double xgh2 = 0.0, xgh3 = 0.0, xgh4 = 0.0, xh2 = 0.0, xh3 = 0.0;
  double xi2 = 0.0, xi3 = 0.0, xl2 = 0.0, xl3 = 0.0, xl4 = 0.0;
  double zmol = 0.0, zmos = 0.0;  // lunar and solar mean anomalies at epoch, rad

  // Lunar-solar secular rates (deep space), per minute.
  double dedt = 0.0, didt = 0.0, dmdt = 0.0, dnodt = 0.0, domdt = 0.0;

  // Resonance (deep space): 0 none, 1 synchronous (24 h), 2 half day (12 h).
  int irez = 0;
  double d2201 = 0.0, d2211 = 0.0, d3210 = 0.0, d3222 = 0.0, d4410 = 0.0;
  double d4422 = 0.0, d5220 = 0.0, d5232 = 0.0, d5421 = 0.0, d5433 = 0.0;
  double del1 = 0.0, del2 = 0.0, del3 = 0.0;
  double xfact = 0.0, xlamo = 0.0;

  // The result of preparation. When the elements could not be prepared at
  // all (usable false), propagation gives this error and no vectors.
  Sgp4Error error = Sgp4Error::None;
  bool usable = false;
};

// The resonance integrator's last whole step (deep-space resonant orbits),
// the only thing a propagation changes: a later time on the same side of
// the epoch carries on from it. It always steps 720 min from the epoch, so
// the result is the same as a fresh start; a zero atime is a fresh start.
struct Sgp4Integrator {
  double atime = 0.0;  // min since epoch
  double xli = 0.0;    // resonance angle, rad
  double xni = 0.0;    // mean motion, rad/min
};

// Prepares the model and propagates it once to the epoch; returns the error
// of that first propagation (None on success).
Sgp4Error PrepareSgp4(const MeanElements& elements, Sgp4State& state);

// Position (km) and velocity (km/s) in TEME at the given minutes since the
// epoch (negative times allowed). On an error other than Decayed the vectors
// are NaN. Only the integrator changes.
Sgp4Error PropagateSgp4(const Sgp4State& state, Sgp4Integrator& integrator,
                        double minutesSinceEpoch, double positionKm[3], double velocityKmPerS[3]);

#include "model/Sgp.h"

#include <cmath>

#include "model/TimeCalendar.h"

namespace {

// Constants written into the formulas.
constexpr double C1 = 0.00081196185;                // 1.5 k2, k2 = J2 / 2
constexpr double J2 = 0.0010826158;                 // second zonal harmonic
constexpr double C3 = 0.00027065395;                // k2 / 2
constexpr double J3OverJ2 = -0.002345070153234416;  // J3 = -0.00000253881
constexpr double OneThird = 1.0 / 3.0;
constexpr double TwoThirds = 2.0 / 3.0;
constexpr double OneThirtyFourEightyFirsts = 134.0 / 81.0;
constexpr double MinimumEccentricity = 0.000001;
constexpr double KeplerTolerance = 1e-15;
// Newton's method settles in a few passes for ordinary orbits; beyond this
// the loop goes on with the value it has reached.
constexpr int KeplerPassLimit = 50;
constexpr double MinutesPerDay = 1440.0;
constexpr double SecondsPerDay = 86400.0;
// Earth radii per minute to km/s: 6378.135 * 1440 / 86400 = 106.30225.
constexpr double KmPerSecondPerRadiusPerMinute = EarthRadiusKm * MinutesPerDay / SecondsPerDay;

// A field's text read whole.
double Real(std::string_view field) { return RealField(field, 1, static_cast<int>(field.size())); }
std::int16_t Integer(std::string_view field) {
  return IntegerField(field, 1, static_cast<int>(field.size()));
}

// Power without its message: the count of invalid arguments goes to the
// caller, who writes the messages (or keeps them) in their place.
double CountedPower(double base, double exponent, int& failures) {
  if (base > 0.0) return Power(base, exponent);
  ++failures;
  return 0.0;
}

ModelConstants MakeModelConstants() {
  ModelConstants c;
  c.FullCircle = 2.0 * Pi;
  // ke = sqrt(GM / ae^3) per minute: GM = 398600.8 km^3/s^2 = 1434962880 km^3/min^2.
  c.EarthGravityRate = std::sqrt(1434962880.0 / ThirdPower(EarthRadiusKm));
  c.EarthFlattening = 0.0033527794541675;  // 1/298.26, as the model states it
  c.SiderealRatePerDay = 1.00273790934 * c.FullCircle;
  c.HalfSecondInDays = 1.0 / 172800.0;
  return c;
}

// The propagation after the per-set quantities; the velocity only when asked.
template <bool WithVelocity>
void Propagate(const SgpElements& s, double julianDate, Vector4& position, Vector4* velocity,
               int& failures) {
  const LoadedElementSet& el = s.Set;
  const double n0 = el.MeanMotion, i0 = el.Inclination;
  const double Omega0 = el.NodeRightAscension, omega0 = el.PerigeeArgument;
  const double n1 = el.MeanMotionRate, n2 = el.MeanMotionAccel;
  const double ke = FixedModelConstants().EarthGravityRate,
               twoPi = FixedModelConstants().FullCircle;

  // Without a positive mean motion the orbit has no size (ke / n0 divides by
  // zero or has no real power): the satellite is put at the centre, at rest.
  // Such a set is never searched.
  if (!(n0 > 0.0)) {
    position.x = position.y = position.z = 0.0;
    if constexpr (WithVelocity) velocity->x = velocity->y = velocity->z = 0.0;
    return;
  }
  failures += s.PowerFailures;

  const double ci = s.CosInclination, si = s.SinInclination;
  const double a0 = s.A0, q0 = s.Q0, L0 = s.L0;
  const double OmegaDot = s.NodeRate, omegaDot = s.PerigeeRate;
  double tau = (julianDate - el.EpochJulian) * MinutesPerDay;  // minutes since epoch

  // Secular gravity and drag.
  double a = CountedPower(n0 / (n0 + (2.0 * n1 + 3.0 * n2 * tau) * tau), TwoThirds, failures) * a0;
  double e = a > q0 ? 1.0 - q0 / a : MinimumEccentricity;
  double p = (1.0 - e * e) * a;
  double OmegaS = OmegaDot * tau + Omega0;
  double omegaS = omegaDot * tau + omega0;
  double Ls = PositiveRemainder((s.MeanRateSum + (tau * n2 + n1) * tau) * tau + L0, twoPi);

  // Long-period periodics.
  double axN = std::cos(omegaS) * e;
  double kappa = (1.0 / p) * J3OverJ2 * si;
  double ayN = std::sin(omegaS) * e - 0.5 * kappa;
  double L = PositiveRemainder(Ls - 0.25 * kappa * axN * s.ThreePlusFiveCi / s.OnePlusCi, twoPi);
  double U = PositiveRemainder(L - OmegaS, twoPi);

  // Kepler's equation in axN, ayN. Numerator and denominator are formed in
  // extended precision: in plain double the rounding of the numerator, of the
  // order of the spacing of doubles near E, can keep |delta| at or above the
  // tolerance for ever. cE and sE stay those of E before its last correction.
  double E = U;
  double cE = 0.0, sE = 0.0;
  for (int pass = 0; pass < KeplerPassLimit; ++pass) {
    cE = std::cos(E);
    sE = std::sin(E);
    // The Newton step in extended precision.
    const auto cosE = static_cast<long double>(cE), sinE = static_cast<long double>(sE);
    long double numerator = static_cast<long double>(U) - static_cast<long double>(ayN) * cosE +
                            static_cast<long double>(axN) * sinE - static_cast<long double>(E);
    long double denominator =
        1.0L - static_cast<long double>(ayN) * sinE - static_cast<long double>(axN) * cosE;
    double delta = static_cast<double>(numerator / denominator);
    E = E + delta;
    if (std::fabs(delta) < KeplerTolerance) break;
  }

  // Short-period preliminaries.
  double ecosE = axN * cE + ayN * sE;
  double esinE = axN * sE - ayN * cE;
  double eL2 = axN * axN + ayN * ayN;
  double pL = (1.0 - eL2) * a;
  double r = (1.0 - ecosE) * a;
  double w = esinE / (std::sqrt(1.0 - eL2) + 1.0);
  double sinu = (a / r) * (sE - ayN - axN * w);
  double cosu = (a / r) * (cE - axN + ayN * w);
  double u = QuadrantArcTangent(sinu, cosu);

  // Short-period periodics.
  double c2 = std::cos(u + u);
  double s2 = std::sin(u + u);
  double rk = (s.SinISquaredC3 * c2) / pL + r;
  double inversePL = 1.0 / pL;
  double h = inversePL * inversePL * J2;
  double uk = u - 0.125 * h * s.SevenTheta2MinusOne * s2;
  double OmegaK = 0.75 * h * ci * s2 + OmegaS;
  double ik = inversePL * inversePL * C1 * si * ci * c2 + i0;

  // Orientation and output.
  double sinOmegaK = std::sin(OmegaK), cosOmegaK = std::cos(OmegaK);
  double sinIk = std::sin(ik), cosIk = std::cos(ik);
  double sinUk = std::sin(uk), cosUk = std::cos(uk);
  double Mx = -sinOmegaK * cosIk;
  double My = cosOmegaK * cosIk;
  double Ux = Mx * sinUk + cosOmegaK * cosUk;
  double Uy = My * sinUk + sinOmegaK * cosUk;
  double Uz = sinIk * sinUk;

  position.x = rk * Ux * EarthRadiusKm;
  position.y = rk * Uy * EarthRadiusKm;
  position.z = rk * Uz * EarthRadiusKm;
  if constexpr (WithVelocity) {
    double rDot = std::sqrt(a) * ke * esinE / r;  // radial velocity, Earth radii/min
    double rNuDot = std::sqrt(pL) * ke / r;       // transverse velocity r dnu/dt
    double Vx = Mx * cosUk - cosOmegaK * sinUk;
    double Vy = My * cosUk - sinOmegaK * sinUk;
    double Vz = sinIk * cosUk;
    velocity->x = (rDot * Ux + rNuDot * Vx) * KmPerSecondPerRadiusPerMinute;
    velocity->y = (rDot * Uy + rNuDot * Vy) * KmPerSecondPerRadiusPerMinute;
    velocity->z = (rDot * Uz + rNuDot * Vz) * KmPerSecondPerRadiusPerMinute;
  }
}

}  // namespace

const ModelConstants& FixedModelConstants() {
  static const ModelConstants constants = MakeModelConstants();
  return constants;
}

LoadedElementSet ReadElementFields(const SgpFieldTexts& f) {
  const double twoPi = FixedModelConstants().FullCircle;
  LoadedElementSet el;
  // Epoch (the two-digit year read as the two-line format defines it).
  el.EpochValue = EpochNumberOfField(f.Epoch);
  el.EpochJulian = ElementEpochToJulian(el.EpochValue);
  el.EpochGreenwichAngle = GreenwichAngleAtEpoch(el.EpochValue);

  el.MeanMotionRate = Real(f.MeanMotionRate);
  el.MeanMotionAccel = Real(f.AccelMantissa) * 0.00001;  // implied leading point
  el.AccelExponent = Integer(f.AccelExponent);
  el.DragTerm = Real(f.DragMantissa) * 0.00001;
  el.DragExponent = Integer(f.DragExponent);

  el.Inclination = Real(f.Inclination);
  el.NodeRightAscension = Real(f.Node);
  el.Eccentricity = Real(f.Eccentricity) * 0.0000001;  // implied leading point
  el.PerigeeArgument = Real(f.Perigee);
  el.MeanAnomaly = Real(f.MeanAnomaly);
  el.MeanMotion = Real(f.MeanMotion);  // revolutions per day

  // The period sizes the pass search's steps; a set without a positive mean
  // motion has none and is not searched.
  el.RevolutionDays = 0.0;
  if (el.MeanMotion > 0.0) {
    double days = 1.0 / el.MeanMotion;
    if (std::isfinite(days)) el.RevolutionDays = days;
  }

  el.MeanMotionAccel = Power(10.0, el.AccelExponent) * el.MeanMotionAccel;
  el.DragTerm = Power(10.0, el.DragExponent) * el.DragTerm;

  el.NodeRightAscension = DegreesToRadians(el.NodeRightAscension);
  el.PerigeeArgument = DegreesToRadians(el.PerigeeArgument);
  el.MeanAnomaly = DegreesToRadians(el.MeanAnomaly);
  el.Inclination = DegreesToRadians(el.Inclination);

  el.MeanMotion = el.MeanMotion * twoPi / MinutesPerDay;                            // rad/min
  el.MeanMotionRate = el.MeanMotionRate * twoPi / (MinutesPerDay * MinutesPerDay);  // rad/min^2
  el.MeanMotionAccel = el.MeanMotionAccel * twoPi / ThirdPower(MinutesPerDay);      // rad/min^3
  return el;
}

SgpElements PrepareSgp(const LoadedElementSet& set) {
  SgpElements s;
  s.Set = set;
  s.RevolutionsPerDay = set.RevolutionDays > 0.0 ? 1.0 / set.RevolutionDays : 0.0;
  const double n0 = set.MeanMotion, e0 = set.Eccentricity, i0 = set.Inclination;
  if (!(n0 > 0.0)) return s;  // never propagated past its first test
  const double ke = FixedModelConstants().EarthGravityRate;
  // Initial quantities, in the order and form of every propagation.
  double ci = std::cos(i0);
  double theta2 = ci * ci;
  double si = std::sin(i0);
  double a1 = CountedPower(ke / n0, TwoThirds, s.PowerFailures);
  double inverseA1 = 1.0 / a1;
  double delta1 = inverseA1 * inverseA1 * C1 * (3.0 * theta2 - 1.0) /
                  CountedPower(1.0 - e0 * e0, 1.5, s.PowerFailures);
  double a0 =
      a1 * (1.0 - delta1 * (OneThird + delta1 * (1.0 + OneThirtyFourEightyFirsts * delta1)));
  double p0 = (1.0 - e0 * e0) * a0;
  double q0 = (1.0 - e0) * a0;
  double L0 = set.MeanAnomaly + set.PerigeeArgument + set.NodeRightAscension;
  double inverseP0 = 1.0 / p0;
  double g = inverseP0 * inverseP0 * J2 * n0;
  s.CosInclination = ci;
  s.Theta2 = theta2;
  s.SinInclination = si;
  s.A0 = a0;
  s.Q0 = q0;
  s.L0 = L0;
  s.NodeRate = -1.5 * g * ci;                       // rad/min
  s.PerigeeRate = 0.75 * g * (5.0 * theta2 - 1.0);  // rad/min
  s.MeanRateSum = n0 + s.PerigeeRate + s.NodeRate;
  s.ThreePlusFiveCi = 3.0 + 5.0 * ci;
  s.OnePlusCi = 1.0 + ci;
  s.SinISquaredC3 = si * si * C3;
  s.SevenTheta2MinusOne = 7.0 * theta2 - 1.0;
  return s;
}

// Without a positive mean motion there is no period to step with. Above ke
// (about 17.04 revolutions a day) the orbit would lie inside the Earth: no
// satellite has one, and steps of a fraction of such a period would crawl
// through a window for hours. Below 0.05 revolutions a day (a period of 20
// days) a day's window gives no interval to search, and the steps reach
// years from the window. A perigee below the surface is no orbit at all:
// the model's eccentricities near 1 give made-up passes.
bool SgpSearchable(const SgpElements& elements) {
  const LoadedElementSet& set = elements.Set;
  return set.RevolutionDays > 0.0 && set.MeanMotion <= FixedModelConstants().EarthGravityRate &&
         elements.RevolutionsPerDay >= 0.05 && elements.Q0 >= 1.0;
}

bool ElementsSearchable(const LoadedElementSet& elements) {
  return SgpSearchable(PrepareSgp(elements));
}

void SgpPosition(const SgpElements& elements, double julianDate, Vector4& position,
                 int& powerFailures) {
  Propagate<false>(elements, julianDate, position, nullptr, powerFailures);
}

int PropagateSGP(const LoadedElementSet& elements, double julianDate, Vector4& position,
                 Vector4& velocity) {
  int failures = 0;
  Propagate<true>(PrepareSgp(elements), julianDate, position, &velocity, failures);
  return failures;
}

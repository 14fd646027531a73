// SGP4/SDP4 after Spacetrack Report No. 3 (Hoots and Roehrich, 1980) with the
// revision of Vallado, Crawford, Hujsak and Kelso, "Revisiting Spacetrack
// Report #3", AIAA 2006-6753 (2006). The routine boundaries (initl, dscom,
// dsinit, dpper, dspace, the propagation itself) and the names of locals
// follow that method, and every expression keeps its evaluation order: the
// published verification output is matched to the last printed digit, and a
// regrouped sum or a different angle reduction can move it.
#include "model/Sgp4.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// WGS-72 gravity constants (the revision's "wgs72", not "wgs72old").
constexpr double mu = 398600.8;             // km^3/s^2
constexpr double radiusearthkm = 6378.135;  // km, one Earth radius (er)
// Ties mean motion to semi-major axis: n = xke / a^1.5 with a in er and n in rad/min, hence a =
// (xke / n)^(2/3) in the code below. The value is about 0.0743669, the mean motion of an orbit at
// one Earth radius.
const double xke =
    60.0 / std::sqrt(radiusearthkm * radiusearthkm * radiusearthkm / mu);  // er^1.5/min
// About 7.90537. Propagate forms its velocity components with xke divided out, so this one factor
// puts it back while turning er into km and minutes into seconds.
const double vkmpersec = radiusearthkm * xke / 60.0;                       // (km/s) per (er/min)
constexpr double j2 = 0.001082616;
constexpr double j3 = -0.00000253881;
constexpr double j4 = -0.00000165597;
constexpr double j3oj2 = j3 / j2;

constexpr double pi = std::numbers::pi;
constexpr double twopi = 2.0 * pi;
constexpr double deg2rad = pi / 180.0;
constexpr double x2o3 = 2.0 / 3.0;
// About 229.183. PrepareSgp4 divides by it, so 15 rev/day becomes about 0.06545 rad/min.
constexpr double xpdotp = 1440.0 / twopi;  // (rev/day) per (rad/min)

// Atmosphere density parameters: s and (q0 - s)^4, in er.
constexpr double ss = 78.0 / radiusearthkm + 1.0;
// The root is 42 / 6378.135 = 0.006585 er and its fourth power about 1.88e-9. The Earth radius
// cancels out of this difference of heights, while ss keeps it because it is subtracted from a
// semi-major axis.
constexpr double qzms2tRoot = (120.0 - 78.0) / radiusearthkm;
constexpr double qzms2t = qzms2tRoot * qzms2tRoot * qzms2tRoot * qzms2tRoot;
constexpr double temp4 = 1.5e-12;  // divisor guard near 180 degrees inclination

// Lunar-solar constants.
constexpr double zes = 0.01675;
constexpr double zel = 0.05490;
constexpr double c1ss = 2.9864797e-6;
constexpr double c1l = 4.7968065e-7;
constexpr double zsinis = 0.39785416;
constexpr double zcosis = 0.91744867;
constexpr double zcosgs = 0.1945905;
constexpr double zsings = -0.98088458;
constexpr double zns = 1.19459e-5;    // rad/min
constexpr double znl = 1.5835218e-4;  // rad/min

// Resonance constants.
constexpr double q22 = 1.7891679e-6;
constexpr double q31 = 2.1460748e-6;
constexpr double q33 = 2.2123015e-7;
constexpr double root22 = 1.7891679e-6;
constexpr double root32 = 3.7393792e-7;
constexpr double root44 = 7.3636953e-9;
constexpr double root52 = 1.1428639e-7;
constexpr double root54 = 2.1765803e-9;
constexpr double rptim = 4.37526908801129966e-3;  // Earth rotation, rad/min
constexpr double fasx2 = 0.13130908;
constexpr double fasx4 = 2.8843198;
constexpr double fasx6 = 0.37448087;
constexpr double g22 = 5.7686396;
constexpr double g32 = 0.95240898;
constexpr double g44 = 1.8014998;
constexpr double g52 = 1.0508330;
constexpr double g54 = 4.4108898;
// Resonance integration step in minutes, half a day either way. step2 is 720 * 720 / 2, the factor
// of the second-order Taylor term; it serves both directions because the sign squares away.
constexpr double stepp = 720.0;
constexpr double stepn = -720.0;
constexpr double step2 = 259200.0;

// Julian date of 1950 Jan 0.0, the origin of the model's epoch.
constexpr double Jd1950 = 2433281.5;

// The two reductions by 2 pi. Which one goes where is part of the method:
// the node keeps its sign (FMOD), the other angles land in [0, 2 pi) (MOD).
double FMOD(double x) { return std::fmod(x, twopi); }
double MOD(double x) {
  double r = std::fmod(x, twopi);
  if (r < 0.0) r += twopi;
  return r;
}

// Greenwich mean sidereal angle (IAU 1982) of a UT1 Julian date, rad.
double GSTIME(double jdut1) {
  // Julian centuries of 36525 days since 2000 Jan 1, 12h.
  double tut1 = (jdut1 - 2451545.0) / 36525.0;
  double temp = -6.2e-6 * tut1 * tut1 * tut1 + 0.093104 * tut1 * tut1 +
                (876600.0 * 3600 + 8640184.812866) * tut1 + 67310.54841;  // seconds of time
  // 86400 seconds of time make 360 degrees, so 240 seconds make one. At tut1 = 0 the polynomial is
  // 67310.54841 s, which gives 280.4606 degrees.
  return MOD(temp * deg2rad / 240.0);
}

// The quantities dscom hands to dsinit besides those kept in the state.
struct Dscom {
  double sinim, cosim, emsq;
  // The plain s and z names hold the Moon's values, left over from the second pass of dscom; the
  // ss and sz names hold the Sun's, saved after the first pass. dsinit adds the two sets into one
  // secular rate per element.
  double s1, s2, s3, s4, s5;
  double ss1, ss2, ss3, ss4, ss5;
  double sz1, sz3, sz11, sz13, sz21, sz23, sz31, sz33;
  double z1, z3, z11, z13, z21, z23, z31, z33;
};

// Deep-space common quantities at the epoch: the Sun's and the Moon's
// geometry and the periodic coefficients (initialisation only).
Dscom dscom(Sgp4State& s, double epoch, double ep, double argpp, double tc, double inclp,
            double nodep, double np) {
  Dscom o{};
  double nm = np;
  double em = ep;
  double snodm = std::sin(nodep), cnodm = std::cos(nodep);
  double sinomm = std::sin(argpp), cosomm = std::cos(argpp);
  o.sinim = std::sin(inclp);
  o.cosim = std::cos(inclp);
  o.emsq = em * em;
  double betasq = 1.0 - o.emsq;
  double rtemsq = std::sqrt(betasq);

  // 18261.5 is Jd1950 minus 2415020.0, the Julian date of 1900 Jan 0.5. The caller passes tc = 0,
  // so this is the epoch itself.
  double day = epoch + 18261.5 + tc / 1440.0;  // days since 1900 Jan 0.5
  // Longitude of the Moon's node on the ecliptic. It runs backwards by 9.2422029e-4 rad/day, one
  // turn in about 6798 days.
  double xnodce = MOD(4.5236020 - 9.2422029e-4 * day);
  double stem = std::sin(xnodce), ctem = std::cos(xnodce);
  double zcosil = 0.91375164 - 0.03568096 * ctem;
  // The cosine stays between about 0.878 and 0.949, so the sine is at least 0.31 and the divisions
  // by zsinil below cannot meet zero. The positive root is right because an inclination lies
  // between 0 and 180 degrees.
  double zsinil = std::sqrt(1.0 - zcosil * zcosil);
  double zsinhl = 0.089683511 * stem / zsinil;
  double zcoshl = std::sqrt(1.0 - zsinhl * zsinhl);
  double gam = 5.8351514 + 0.0019443680 * day;
  double zx = 0.39785416 * stem / zsinil;
  double zy = zcoshl * ctem + 0.91744867 * zsinhl * stem;
  zx = std::atan2(zx, zy);
  // zx is reused: a sine term first, then the angle from atan2, and now that angle combined with
  // the lunar perigee and node. Only its sine and cosine are used, so it needs no reduction by 2
  // pi.
  zx = gam + zx - xnodce;
  double zcosgl = std::cos(zx), zsingl = std::sin(zx);

  // Pass 1 the Sun, pass 2 the Moon.
  double zcosg = zcosgs, zsing = zsings, zcosi = zcosis, zsini = zsinis;
  // zcosh and zsinh are the cosine and sine of a node difference, not hyperbolic functions. For
  // the Sun the difference is the satellite's own node, because the Sun's path crosses the equator
  // at the origin of right ascension.
  double zcosh = cnodm, zsinh = snodm, cc = c1ss;
  double xnoi = 1.0 / nm;
  double s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0;
  double z1 = 0, z2 = 0, z3 = 0, z11 = 0, z12 = 0, z13 = 0, z21 = 0, z22 = 0, z23 = 0;
  double z31 = 0, z32 = 0, z33 = 0;
  // These solar values feed only the periodic coefficients at the end of this function, so they
  // stay local instead of going into Dscom.
  double ss6 = 0, ss7 = 0, sz2 = 0, sz12 = 0, sz22 = 0, sz32 = 0;
  for (int lsflg = 1; lsflg <= 2; ++lsflg) {
    double a1 = zcosg * zcosh + zsing * zcosi * zsinh;
    double a3 = -zsing * zcosh + zcosg * zcosi * zsinh;
    double a7 = -zcosg * zsinh + zsing * zcosi * zcosh;
    double a8 = zsing * zsini;
    double a9 = zsing * zsinh + zcosg * zcosi * zcosh;
    double a10 = zcosg * zsini;
    // a7 to a10 must exist before this point: a2, a4, a5 and a6 are those components turned
    // through the satellite's inclination. x1 to x8 below then bring in the argument of perigee.
    double a2 = o.cosim * a7 + o.sinim * a8;
    double a4 = o.cosim * a9 + o.sinim * a10;
    double a5 = -o.sinim * a7 + o.cosim * a8;
    double a6 = -o.sinim * a9 + o.cosim * a10;

    double x1 = a1 * cosomm + a2 * sinomm;
    double x2 = a3 * cosomm + a4 * sinomm;
    double x3 = -a1 * sinomm + a2 * cosomm;
    double x4 = -a3 * sinomm + a4 * cosomm;
    double x5 = a5 * sinomm;
    double x6 = a6 * sinomm;
    double x7 = a5 * cosomm;
    double x8 = a6 * cosomm;

    // z31 to z33 come first because z1 to z3 use them twice, here and in the final adjustment
    // below.
    z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
    z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
    z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
    z1 = 3.0 * (a1 * a1 + a2 * a2) + z31 * o.emsq;
    z2 = 6.0 * (a1 * a3 + a2 * a4) + z32 * o.emsq;
    z3 = 3.0 * (a3 * a3 + a4 * a4) + z33 * o.emsq;
    z11 = -6.0 * a1 * a5 + o.emsq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
    z12 = -6.0 * (a1 * a6 + a3 * a5) +
          o.emsq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
    z13 = -6.0 * a3 * a6 + o.emsq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
    z21 = 6.0 * a2 * a5 + o.emsq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
    z22 = 6.0 * (a4 * a5 + a2 * a6) +
          o.emsq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
    z23 = 6.0 * a4 * a6 + o.emsq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
    // Doubling and adding betasq * z31 gives 6 * (a1 * a1 + a2 * a2) + (1 + e^2) * z31, since 2 *
    // e^2 + (1 - e^2) = 1 + e^2. The line reads the old z1, so it must run exactly once per pass.
    z1 = z1 + z1 + betasq * z31;
    z2 = z2 + z2 + betasq * z32;
    z3 = z3 + z3 + betasq * z33;
    // s3 is the base of this chain: s2 and s4 are built from it, and s1 from s4, so the order is
    // not the numerical one.
    s3 = cc * xnoi;
    s2 = -0.5 * s3 / rtemsq;
    s4 = s3 * rtemsq;
    s1 = -15.0 * em * s4;
    s5 = x1 * x3 + x2 * x4;
    s6 = x2 * x3 + x1 * x4;
    s7 = x2 * x4 - x1 * x3;

    // The Sun's results are copied out before the second pass overwrites the work variables, and
    // the geometry is then switched to the Moon. After the loop the unprefixed variables therefore
    // hold lunar values.
    if (lsflg == 1) {
      o.ss1 = s1;
      o.ss2 = s2;
      o.ss3 = s3;
      o.ss4 = s4;
      o.ss5 = s5;
      ss6 = s6;
      ss7 = s7;
      o.sz1 = z1;
      sz2 = z2;
      o.sz3 = z3;
      o.sz11 = z11;
      sz12 = z12;
      o.sz13 = z13;
      o.sz21 = z21;
      sz22 = z22;
      o.sz23 = z23;
      o.sz31 = z31;
      sz32 = z32;
      o.sz33 = z33;
      zcosg = zcosgl;
      zsing = zsingl;
      zcosi = zcosil;
      zsini = zsinil;
      // The angle-difference formulas: these are the cosine and sine of the satellite's node minus
      // the Moon's node on the equator.
      zcosh = zcoshl * cnodm + zsinhl * snodm;
      zsinh = snodm * zcoshl - cnodm * zsinhl;
      cc = c1l;
    }
  }
  o.s1 = s1;
  o.s2 = s2;
  o.s3 = s3;
  o.s4 = s4;
  o.s5 = s5;
  o.z1 = z1;
  o.z3 = z3;
  o.z11 = z11;
  o.z13 = z13;
  o.z21 = z21;
  o.z23 = z23;
  o.z31 = z31;
  o.z33 = z33;

  // Phases of the Moon and the Sun at the epoch, which dpper advances by znl * t and zns * t. The
  // rates agree: 0.22997150 - 0.0019443680 = 0.2280271 rad/day, and 1440 * znl gives the same.
  s.zmol = MOD(4.7199672 + 0.22997150 * day - gam);
  s.zmos = MOD(6.2565837 + 0.017201977 * day);

  // Solar periodic coefficients.
  s.se2 = 2.0 * o.ss1 * ss6;
  // The coefficients ending in 2 and 3 multiply f2 and f3 in dpper, and those ending in 4 multiply
  // the sine of the body's true anomaly. The factor 2 here belongs with the scaling of f2 and f3
  // there.
  s.se3 = 2.0 * o.ss1 * ss7;
  s.si2 = 2.0 * o.ss2 * sz12;
  s.si3 = 2.0 * o.ss2 * (o.sz13 - o.sz11);
  s.sl2 = -2.0 * o.ss3 * sz2;
  s.sl3 = -2.0 * o.ss3 * (o.sz3 - o.sz1);
  s.sl4 = -2.0 * o.ss3 * (-21.0 - 9.0 * o.emsq) * zes;
  s.sgh2 = 2.0 * o.ss4 * sz32;
  s.sgh3 = 2.0 * o.ss4 * (o.sz33 - o.sz31);
  s.sgh4 = -18.0 * o.ss4 * zes;
  s.sh2 = -2.0 * o.ss2 * sz22;
  s.sh3 = -2.0 * o.ss2 * (o.sz23 - o.sz21);
  // Lunar periodic coefficients.
  s.ee2 = 2.0 * s1 * s6;
  s.e3 = 2.0 * s1 * s7;
  s.xi2 = 2.0 * s2 * z12;
  s.xi3 = 2.0 * s2 * (z13 - z11);
  s.xl2 = -2.0 * s3 * z2;
  s.xl3 = -2.0 * s3 * (z3 - z1);
  s.xl4 = -2.0 * s3 * (-21.0 - 9.0 * o.emsq) * zel;
  s.xgh2 = 2.0 * s4 * z32;
  s.xgh3 = 2.0 * s4 * (z33 - z31);
  s.xgh4 = -18.0 * s4 * zel;
  s.xh2 = -2.0 * s2 * z22;
  s.xh3 = -2.0 * s2 * (z23 - z21);
  return o;
}

// Deep-space secular rates and the resonance set-up (initialisation only).
// The work elements are at the epoch (t = 0); their updated values are not
// needed afterwards.
void dsinit(Sgp4State& s, const Dscom& c, double eccsq, double xpidot) {
  const double cosim = c.cosim, sinim = c.sinim, emsq = c.emsq;
  // At the epoch the current and the original mean motion are the same number, so nm and no differ
  // only by their role in the formulas.
  const double em = s.ecco, inclm = s.inclo, nm = s.no_unkozai, no = s.no_unkozai;
  const double tc = 0.0;

  s.irez = 0;
  // The band is 0.8 to 1.2 rev/day, so a geostationary orbit at about 0.004375 rad/min gets 1. The
  // next test covers about 1.89 to 2.12 rev/day, but only for e of 0.5 or more: a circular
  // half-day orbit stays at 0. The bands do not overlap, so the order of the tests does not
  // matter.
  if (nm < 0.0052359877 && nm > 0.0034906585) s.irez = 1;
  if (nm >= 8.26e-3 && nm <= 9.24e-3 && em >= 0.5) s.irez = 2;

  // Solar secular terms.
  double ses = c.ss1 * zns * c.ss5;
  double sis = c.ss2 * zns * (c.sz11 + c.sz13);
  double sls = -zns * c.ss3 * (c.sz1 + c.sz3 - 14.0 - 6.0 * emsq);
  double sghs = c.ss4 * zns * (c.sz31 + c.sz33 - 6.0);
  double shs = -zns * c.ss2 * (c.sz21 + c.sz23);
  // Within 3 degrees of equatorial the node rate is left out.
  if (inclm < 5.2359877e-2 || inclm > pi - 5.2359877e-2) shs = 0.0;
  // Turns shs into the node rate itself. The guard matters at an inclination of exactly 0, where
  // the numerator has already been zeroed and 0 / 0 would give NaN.
  if (sinim != 0.0) shs = shs / sinim;
  double sgs = sghs - cosim * shs;

  // Lunar secular terms and the totals.
  s.dedt = ses + c.s1 * znl * c.s5;
  s.didt = sis + c.s2 * znl * (c.z11 + c.z13);
  s.dmdt = sls - znl * c.s3 * (c.z1 + c.z3 - 14.0 - 6.0 * emsq);
  double sghl = c.s4 * znl * (c.z31 + c.z33 - 6.0);
  double shll = -znl * c.s2 * (c.z21 + c.z23);
  if (inclm < 5.2359877e-2 || inclm > pi - 5.2359877e-2) shll = 0.0;
  s.domdt = sgs + sghl;
  s.dnodt = shs;
  // The solar shs was divided by sinim above, but shll was not, so the division is done here. The
  // perigee loses cos i times the node rate because it is measured from the moving node.
  if (sinim != 0.0) {
    s.domdt = s.domdt - cosim / sinim * shll;
    s.dnodt = s.dnodt + shll / sinim;
  }

  double theta = MOD(s.gsto + tc * rptim);
  // Without resonance the secular rates are complete, and dspace returns at the matching test
  // before it reads the resonance fields.
  if (s.irez == 0) return;

  // The inverse of the semi-major axis in er. A geosynchronous orbit has about 6.61 er and so
  // gives about 0.151; each further factor of aonv below weakens a term by that much.
  double aonv = std::pow(nm / xke, x2o3);
  if (s.irez == 2) {
    // Half-day resonance: the polynomials in e are fits over ranges of e.
    double emsq2 = eccsq;
    double cosisq = cosim * cosim;
    double eoc = em * emsq2;
    double g201 = -0.306 - (em - 0.64) * 0.440;
    double g211, g310, g322, g410, g422, g520, g533, g521, g532;
    // The breakpoints differ between the fits and are tested separately. At e = 0.68, g211 to g422
    // take the upper set, g520 the quadratic, and g533, g521 and g532 the lower set.
    if (em <= 0.65) {
      g211 = 3.616 - 13.2470 * em + 16.2900 * emsq2;
      g310 = -19.302 + 117.3900 * em - 228.4190 * emsq2 + 156.5910 * eoc;
      g322 = -18.9068 + 109.7927 * em - 214.6334 * emsq2 + 146.5816 * eoc;
      g410 = -41.122 + 242.6940 * em - 471.0940 * emsq2 + 313.9530 * eoc;
      g422 = -146.407 + 841.8800 * em - 1629.014 * emsq2 + 1083.4350 * eoc;
      g520 = -532.114 + 3017.977 * em - 5740.032 * emsq2 + 3708.2760 * eoc;
    } else {
      g211 = -72.099 + 331.819 * em - 508.738 * emsq2 + 266.724 * eoc;
      g310 = -346.844 + 1582.851 * em - 2415.925 * emsq2 + 1246.113 * eoc;
      g322 = -342.585 + 1554.908 * em - 2366.899 * emsq2 + 1215.972 * eoc;
      g410 = -1052.797 + 4758.686 * em - 7193.992 * emsq2 + 3651.957 * eoc;
      g422 = -3581.690 + 16178.110 * em - 24462.770 * emsq2 + 12422.520 * eoc;
      // g520 alone has three ranges: up to 0.65, above 0.65 to 0.715, and above 0.715.
      if (em > 0.715)
        g520 = -5149.66 + 29936.92 * em - 54087.36 * emsq2 + 31324.56 * eoc;
      else
        g520 = 1464.74 - 4664.75 * em + 3763.64 * emsq2;
    }
    if (em < 0.7) {
      g533 = -919.22770 + 4988.6100 * em - 9064.7700 * emsq2 + 5542.21 * eoc;
      g521 = -822.71072 + 4568.6173 * em - 8491.4146 * emsq2 + 5337.524 * eoc;
      g532 = -853.66600 + 4690.2500 * em - 8624.7700 * emsq2 + 5341.4 * eoc;
    } else {
      g533 = -37995.780 + 161616.52 * em - 229838.20 * emsq2 + 109377.94 * eoc;
      g521 = -51752.104 + 218913.95 * em - 309468.16 * emsq2 + 146349.42 * eoc;
      g532 = -40023.880 + 170470.89 * em - 242699.48 * emsq2 + 115605.82 * eoc;
    }

    double sini2 = sinim * sinim;
    double f220 = 0.75 * (1.0 + 2.0 * cosim + cosisq);
    double f221 = 1.5 * sini2;
    double f321 = 1.875 * sinim * (1.0 - 2.0 * cosim - 3.0 * cosisq);
    double f322 = -1.875 * sinim * (1.0 + 2.0 * cosim - 3.0 * cosisq);
    double f441 = 35.0 * sini2 * f220;
    double f442 = 39.3750 * sini2 * sini2;
    double f522 = 9.84375 * sinim *
                  (sini2 * (1.0 - 2.0 * cosim - 5.0 * cosisq) +
                   0.33333333 * (-2.0 + 4.0 * cosim + 6.0 * cosisq));
    double f523 = sinim * (4.92187512 * sini2 * (-2.0 - 4.0 * cosim + 10.0 * cosisq) +
                           6.56250012 * (1.0 + 2.0 * cosim - 3.0 * cosisq));
    double f542 =
        29.53125 * sinim * (2.0 - 8.0 * cosim + cosisq * (-12.0 + 8.0 * cosim + 10.0 * cosisq));
    double f543 =
        29.53125 * sinim * (-2.0 - 8.0 * cosim + cosisq * (12.0 + 8.0 * cosim - 10.0 * cosisq));

    double xno2 = nm * nm;
    double ainv2 = aonv * aonv;
    // temp1 gains one factor aonv before each new group, so the d22 terms carry aonv^2, the d32
    // terms aonv^3, the d44 terms aonv^4 and the d52 and d54 terms aonv^5. Moving a group changes
    // its power.
    double temp1 = 3.0 * xno2 * ainv2;
    double temp = temp1 * root22;
    s.d2201 = temp * f220 * g201;
    s.d2211 = temp * f221 * g211;
    temp1 = temp1 * aonv;
    temp = temp1 * root32;
    s.d3210 = temp * f321 * g310;
    s.d3222 = temp * f322 * g322;
    temp1 = temp1 * aonv;
    temp = 2.0 * temp1 * root44;
    s.d4410 = temp * f441 * g410;
    s.d4422 = temp * f442 * g422;
    temp1 = temp1 * aonv;
    temp = temp1 * root52;
    s.d5220 = temp * f522 * g520;
    s.d5232 = temp * f523 * g532;
    temp = 2.0 * temp1 * root54;
    s.d5421 = temp * f542 * g521;
    s.d5433 = temp * f543 * g533;
    // The resonance angle is M + 2 * node - 2 * theta. The perigee is absent because dspace brings
    // it in separately, through xomi.
    s.xlamo = MOD(s.mo + s.nodeo + s.nodeo - theta - theta);
    // The rate of that angle with the mean motion taken out: dspace adds its integrated mean
    // motion xni back in xldot. At the epoch xni equals no, and the two cancel.
    s.xfact = s.mdot + s.dmdt + 2.0 * (s.nodedot + s.dnodt - rptim) - no;
  } else {
    // Synchronous resonance.
    double g200 = 1.0 + emsq * (-2.5 + 0.8125 * emsq);
    double g310 = 1.0 + 2.0 * emsq;
    double g300 = 1.0 + emsq * (-6.0 + 6.60937 * emsq);
    double f220 = 0.75 * (1.0 + cosim) * (1.0 + cosim);
    double f311 = 0.9375 * sinim * sinim * (1.0 + 3.0 * cosim) - 0.75 * (1.0 + cosim);
    double f330 = 1.0 + cosim;
    f330 = 1.875 * f330 * f330 * f330;
    // del1 first holds only the common factor 3 * n^2 / a^2. del2 and del3 must be formed from it
    // before the last del1 line turns it into its final value.
    s.del1 = 3.0 * nm * nm * aonv * aonv;
    s.del2 = 2.0 * s.del1 * f220 * g200 * q22;
    s.del3 = 3.0 * s.del1 * f330 * g300 * q33 * aonv;
    s.del1 = s.del1 * f311 * g310 * q31 * aonv;
    // Here the angle is M + node + perigee - theta, and xfact is its rate without the mean motion.
    // For a satellite that keeps pace with the Earth's rotation the angle hardly moves.
    s.xlamo = MOD(s.mo + s.nodeo + s.argpo - theta);
    s.xfact = s.mdot + xpidot - rptim + s.dmdt + s.domdt + s.dnodt - no;
  }
}

// Lunar-solar periodics applied to the elements at time t (the method's
// "not init" mode; at initialisation the routine changes nothing, so it is
// not called there). The epoch offsets peo..pho of the method are always 0.
void dpper(const Sgp4State& s, double t, double& ep, double& inclp, double& nodep, double& argpp,
           double& mp) {
  // Solar terms.
  double zm = s.zmos + zns * t;
  // Mean to true anomaly by the first term of the equation of the centre, with the eccentricity of
  // the body's orbit.
  double zf = zm + 2.0 * zes * std::sin(zm);
  double sinzf = std::sin(zf);
  // f2 equals -cos(2 * zf) / 4 and f3 equals -sin(2 * zf) / 4, so these terms run at twice the
  // body's frequency.
  double f2 = 0.5 * sinzf * sinzf - 0.25;
  double f3 = -0.5 * sinzf * std::cos(zf);
  double ses = s.se2 * f2 + s.se3 * f3;
  double sis = s.si2 * f2 + s.si3 * f3;
  double sls = s.sl2 * f2 + s.sl3 * f3 + s.sl4 * sinzf;
  double sghs = s.sgh2 * f2 + s.sgh3 * f3 + s.sgh4 * sinzf;
  double shs = s.sh2 * f2 + s.sh3 * f3;
  // Lunar terms.
  zm = s.zmol + znl * t;
  zf = zm + 2.0 * zel * std::sin(zm);
  sinzf = std::sin(zf);
  f2 = 0.5 * sinzf * sinzf - 0.25;
  f3 = -0.5 * sinzf * std::cos(zf);
  double sel = s.ee2 * f2 + s.e3 * f3;
  double sil = s.xi2 * f2 + s.xi3 * f3;
  double sll = s.xl2 * f2 + s.xl3 * f3 + s.xl4 * sinzf;
  double sghl = s.xgh2 * f2 + s.xgh3 * f3 + s.xgh4 * sinzf;
  double shll = s.xh2 * f2 + s.xh3 * f3;

  double pe = ses + sel;
  double pinc = sis + sil;
  double pl = sls + sll;
  double pgh = sghs + sghl;
  double ph = shs + shll;

  // The inclination is changed before its sine and cosine are taken, since the branch below and
  // both of its sides work with the perturbed value.
  inclp = inclp + pinc;
  ep = ep + pe;
  double sinip = std::sin(inclp);
  double cosip = std::cos(inclp);

  // Lyddane's choice, on the perturbed inclination.
  if (inclp >= 0.2) {
    // From 0.2 rad, about 11.5 degrees, the division by sin i is well behaved. It must come before
    // the next line, which needs the node's own shift to correct the perigee.
    ph = ph / sinip;
    pgh = pgh - cosip * ph;
    argpp = argpp + pgh;
    nodep = nodep + ph;
    mp = mp + pl;
  } else {
    // Small inclination: the periodics go through the node vector, which
    // stays well defined where the node itself is not.
    double sinop = std::sin(nodep);
    double cosop = std::cos(nodep);
    double alfdp = sinip * sinop;
    double betdp = sinip * cosop;
    // First-order changes of sin i * sin(node) and sin i * cos(node). ph is still the node shift
    // times sin i here, so no division by a small sine occurs.
    double dalf = ph * cosop + pinc * cosip * sinop;
    double dbet = -ph * sinop + pinc * cosip * cosop;
    alfdp = alfdp + dalf;
    betdp = betdp + dbet;
    // Improved mode: the node keeps its sign here and after atan2, since
    // xls depends on its 2 pi branch.
    nodep = FMOD(nodep);
    double xls = mp + argpp + pl + pgh + (cosip - pinc * sinip) * nodep;
    // The old node is kept to choose the branch after atan2, which answers only within -pi to pi.
    // With an old node of 3.2 and an answer of -3.07 the gap exceeds pi, so a turn is added and
    // the node becomes 3.213.
    double xnoh = nodep;
    nodep = std::atan2(alfdp, betdp);
    if (std::fabs(xnoh - nodep) > pi) {
      if (nodep < xnoh)
        nodep = nodep + twopi;
      else
        nodep = nodep - twopi;
    }
    // mp must be final before the next line, because the perigee is what remains of xls once the
    // new mean anomaly and the node term are removed.
    mp = mp + pl;
    argpp = xls - mp - cosip * nodep;
  }
}

// Deep-space secular effects and the resonance integration to time t.
void dspace(const Sgp4State& s, Sgp4Integrator& r, double t, double& em, double& argpm,
            double& inclm, double& mm, double& nodem, double& nm) {
  const double tc = t;
  const double no = s.no_unkozai;
  // The sidereal angle at t, not at the epoch; it converts the resonance angle back into a mean
  // anomaly at the end.
  double theta = MOD(s.gsto + tc * rptim);
  em = em + s.dedt * t;
  inclm = inclm + s.didt * t;
  argpm = argpm + s.domdt * t;
  nodem = nodem + s.dnodt * t;
  mm = mm + s.dmdt * t;
  if (s.irez == 0) return;

  // Start again from the epoch unless the last whole step lies between the
  // epoch and t.
  if (r.atime == 0.0 || t * r.atime <= 0.0 || std::fabs(t) < std::fabs(r.atime)) {
    // With atime at 1440, t = 1000 or t = -100 starts over, while t = 3000 carries on with two
    // more steps to 2880. Steps lie on the same multiples of 720 either way, so for one satellite
    // the result does not depend on the order of the requested times.
    r.atime = 0.0;
    r.xni = no;
    r.xli = s.xlamo;
  }
  // t = 0 selects the negative step, but no step is then taken: atime has just been reset and the
  // remainder is 0.
  const double delt = t > 0.0 ? stepp : stepn;

  // The loop computes the derivatives before it tests for the end, so they are set at the final
  // atime even when no whole step is needed.
  double xndt, xldot, xnddt, ft;
  for (;;) {
    if (s.irez != 2) {
      // Synchronous resonance terms.
      xndt = s.del1 * std::sin(r.xli - fasx2) + s.del2 * std::sin(2.0 * (r.xli - fasx4)) +
             s.del3 * std::sin(3.0 * (r.xli - fasx6));
      xldot = r.xni + s.xfact;
      xnddt = s.del1 * std::cos(r.xli - fasx2) + 2.0 * s.del2 * std::cos(2.0 * (r.xli - fasx4)) +
              3.0 * s.del3 * std::cos(3.0 * (r.xli - fasx6));
      // Chain rule: the sum above is the derivative with respect to the angle, and the angle
      // changes at the rate xldot.
      xnddt = xnddt * xldot;
    } else {
      // Half-day resonance terms; the perigee is taken at the integrator's time.
      double xomi = s.argpo + s.argpdot * r.atime;
      double x2omi = xomi + xomi;
      double x2li = r.xli + r.xli;
      xndt = s.d2201 * std::sin(x2omi + r.xli - g22) + s.d2211 * std::sin(r.xli - g22) +
             s.d3210 * std::sin(xomi + r.xli - g32) + s.d3222 * std::sin(-xomi + r.xli - g32) +
             s.d4410 * std::sin(x2omi + x2li - g44) + s.d4422 * std::sin(x2li - g44) +
             s.d5220 * std::sin(xomi + r.xli - g52) + s.d5232 * std::sin(-xomi + r.xli - g52) +
             s.d5421 * std::sin(xomi + x2li - g54) + s.d5433 * std::sin(-xomi + x2li - g54);
      xldot = r.xni + s.xfact;
      xnddt =
          s.d2201 * std::cos(x2omi + r.xli - g22) + s.d2211 * std::cos(r.xli - g22) +
          s.d3210 * std::cos(xomi + r.xli - g32) + s.d3222 * std::cos(-xomi + r.xli - g32) +
          s.d5220 * std::cos(xomi + r.xli - g52) + s.d5232 * std::cos(-xomi + r.xli - g52) +
          2.0 * (s.d4410 * std::cos(x2omi + x2li - g44) + s.d4422 * std::cos(x2li - g44) +
                 s.d5421 * std::cos(xomi + x2li - g54) + s.d5433 * std::cos(-xomi + x2li - g54));
      xnddt = xnddt * xldot;
    }
    // At exactly 720 minutes a whole step is taken, and the next round ends with ft = 0.
    if (std::fabs(t - r.atime) >= stepp) {
      // Both updates use derivatives from the start of the step, so nothing may recompute xndt,
      // xldot or xnddt in between.
      r.xli = r.xli + xldot * delt + xndt * step2;
      r.xni = r.xni + xndt * delt + xnddt * step2;
      r.atime = r.atime + delt;
    } else {
      ft = t - r.atime;
      break;
    }
  }

  // Taylor step over the last part of a step.
  nm = r.xni + xndt * ft + xnddt * ft * ft * 0.5;
  // The partial step goes into nm and the local xl only. The integrator stays at its last whole
  // step, ready for a later time.
  double xl = r.xli + xldot * ft + xndt * ft * ft * 0.5;
  // The inverse of the xlamo definitions in dsinit, using the node and perigee already advanced to
  // t. It replaces the linear mean anomaly the caller passed in.
  if (s.irez != 1)
    mm = xl - 2.0 * nodem + 2.0 * theta;
  else
    mm = xl - nodem - argpm + theta;
  // Algebraically the two lines return nm unchanged; in floating point the round trip may alter
  // the last bit, so they count as part of the evaluation order.
  double dndt = nm - no;
  nm = no + dndt;
}

void SetNaN(double v[3]) { v[0] = v[1] = v[2] = std::numeric_limits<double>::quiet_NaN(); }

// The propagation proper (the method's sgp4). The error tests are written so
// that a NaN fails them: a quantity that is not a number is out of range.
Sgp4Error Propagate(const Sgp4State& s, Sgp4Integrator& integrator, double tsince, double r[3],
                    double v[3]) {
  const double t = tsince;

  // Secular gravity and atmospheric drag.
  double xmdf = s.mo + s.mdot * t;
  double argpdf = s.argpo + s.argpdot * t;
  double nodedf = s.nodeo + s.nodedot * t;
  double argpm = argpdf;
  double mm = xmdf;
  double t2 = t * t;
  double nodem = nodedf + s.nodecf * t2;
  double tempa = 1.0 - s.cc1 * t;
  double tempe = s.bstar * s.cc4 * t;
  double templ = s.t2cof * t2;
  // Set for deep-space orbits and for perigees below 220 km, which keep only the leading drag
  // terms.
  if (s.isimp != 1) {
    double delomg = s.omgcof * t;
    double delmtemp = 1.0 + s.eta * std::cos(xmdf);
    double delm = s.xmcof * (delmtemp * delmtemp * delmtemp - s.delmo);
    // What the mean anomaly gains the perigee loses, so their sum, and with it the mean longitude,
    // is unaffected.
    double temp = delomg + delm;
    mm = xmdf + temp;
    argpm = argpdf - temp;
    double t3 = t2 * t;
    double t4 = t3 * t;
    tempa = tempa - s.d2 * t2 - s.d3 * t3 - s.d4 * t4;
    // Uses mm after the shift above, not xmdf, so this line cannot move ahead of it.
    tempe = tempe + s.bstar * s.cc5 * (std::sin(mm) - s.sinmao);
    templ = templ + s.t3cof * t3 + t4 * (s.t4cof + t * s.t5cof);
  }
  double nm = s.no_unkozai;
  double em = s.ecco;
  double inclm = s.inclo;
  // Besides the secular changes, a resonant orbit gets a new mean motion and mean anomaly here.
  // The mean-motion test therefore comes after this call.
  if (s.deepSpace) dspace(s, integrator, t, em, argpm, inclm, mm, nodem, nm);

  if (!(nm > 0.0)) return Sgp4Error::MeanMotion;
  // Drag shrinks the axis by tempa squared, and the next line recomputes the mean motion so that n
  // = xke / a^1.5 still holds.
  double am = std::pow(xke / nm, x2o3) * tempa * tempa;
  nm = xke / std::pow(am, 1.5);
  em = em - tempe;
  if (!(em < 1.0 && em >= -0.001)) return Sgp4Error::MeanEccentricity;
  // Drag can push a nearly circular orbit slightly below zero. A value of -0.0005 passes the test
  // above and becomes 1.0e-6, while -0.002 is reported as an error.
  if (em < 1.0e-6) em = 1.0e-6;
  mm = mm + s.no_unkozai * templ;
  double xlm = mm + argpm + nodem;

  nodem = FMOD(nodem);
  argpm = MOD(argpm);
  xlm = MOD(xlm);
  // The mean anomaly is rebuilt from the reduced longitude, so that it agrees with the reduced
  // perigee and node.
  mm = MOD(xlm - argpm - nodem);

  double sinim = std::sin(inclm);
  double cosim = std::cos(inclm);

  // Lunar-solar periodics.
  double ep = em;
  double xincp = inclm;
  double argpp = argpm;
  double nodep = nodem;
  double mp = mm;
  double sinip = sinim;
  double cosip = cosim;
  double aycof = s.aycof, xlcof = s.xlcof;
  double con41 = s.con41, x1mth2 = s.x1mth2, x7thm1 = s.x7thm1;
  if (s.deepSpace) {
    dpper(s, t, ep, xincp, nodep, argpp, mp);
    // Lunar-solar terms can carry a small inclination through zero. Negating it while turning the
    // node by pi and the perigee by -pi describes the same orbit: -0.001 becomes 0.001.
    if (xincp < 0.0) {
      xincp = -xincp;
      nodep = nodep + pi;
      argpp = argpp - pi;
    }
    if (!(ep >= 0.0 && ep <= 1.0)) return Sgp4Error::PerturbedEccentricity;
  }

  // Long-period periodics.
  if (s.deepSpace) {
    // Near-Earth orbits use the coefficients fixed at the epoch. Here the inclination has just
    // been perturbed, so its sine and cosine and the two coefficients depending on them are formed
    // anew.
    sinip = std::sin(xincp);
    cosip = std::cos(xincp);
    aycof = -0.5 * j3oj2 * sinip;
    if (std::fabs(cosip + 1.0) > 1.5e-12)
      xlcof = -0.25 * j3oj2 * sinip * (3.0 + 5.0 * cosip) / (1.0 + cosip);
    else
      xlcof = -0.25 * j3oj2 * sinip * (3.0 + 5.0 * cosip) / temp4;
  }
  // Works with e * cos(perigee) and e * sin(perigee) instead of e and the angle, which stay well
  // defined when the orbit is nearly circular.
  double axnl = ep * std::cos(argpp);
  double temp = 1.0 / (am * (1.0 - ep * ep));
  double aynl = ep * std::sin(argpp) + temp * aycof;
  double xl = mp + argpp + nodep + temp * xlcof * axnl;

  // Kepler's equation for the eccentric longitude. The sine and cosine used
  // afterwards are those at the start of the last pass.
  double u = MOD(xl - nodep);
  double eo1 = u;
  // Any value above the tolerance would do; it only lets the first pass run.
  double tem5 = 9999.9;
  int ktr = 1;
  double sineo1 = 0.0, coseo1 = 0.0;
  while (std::fabs(tem5) >= 1.0e-12 && ktr <= 10) {
    sineo1 = std::sin(eo1);
    coseo1 = std::cos(eo1);
    // tem5 first holds the derivative of Kepler's equation, then the Newton correction found by
    // dividing the residual by it.
    tem5 = 1.0 - coseo1 * axnl - sineo1 * aynl;
    tem5 = (u - aynl * coseo1 + axnl * sineo1 - eo1) / tem5;
    // Limits one correction to 0.95 rad, so a small derivative at high eccentricity cannot throw
    // the iterate far away. The loop ends after ten passes at most, converged or not.
    if (std::fabs(tem5) >= 0.95) tem5 = tem5 > 0.0 ? 0.95 : -0.95;
    eo1 = eo1 + tem5;
    ktr = ktr + 1;
  }

  // Short-period preliminaries.
  double ecose = axnl * coseo1 + aynl * sineo1;
  double esine = axnl * sineo1 - aynl * coseo1;
  double el2 = axnl * axnl + aynl * aynl;
  double pl = am * (1.0 - el2);
  // The long-period terms can raise el2 above 1 even when ep passed its test. Returning here keeps
  // the square roots of pl and 1 - el2 from taking a negative argument.
  if (!(pl >= 0.0)) return Sgp4Error::SemiLatusRectum;
  double rl = am * (1.0 - ecose);
  double rdotl = std::sqrt(am) * esine / rl;
  double rvdotl = std::sqrt(pl) / rl;
  double betal = std::sqrt(1.0 - el2);
  temp = esine / (1.0 + betal);
  double sinu = am / rl * (sineo1 - aynl - axnl * temp);
  double cosu = am / rl * (coseo1 - axnl + aynl * temp);
  double su = std::atan2(sinu, cosu);
  // Double-angle values come from the uncorrected sinu and cosu; the correction to su below does
  // not feed back into them.
  double sin2u = (cosu + cosu) * sinu;
  double cos2u = 1.0 - 2.0 * sinu * sinu;
  temp = 1.0 / pl;
  double temp1 = 0.5 * j2 * temp;
  double temp2 = temp1 * temp;

  // Short-period periodics.
  if (s.deepSpace) {
    // The same three inclination polynomials PrepareSgp4 stores, taken at the perturbed
    // inclination.
    double cosisq = cosip * cosip;
    con41 = 3.0 * cosisq - 1.0;
    x1mth2 = 1.0 - cosisq;
    x7thm1 = 7.0 * cosisq - 1.0;
  }
  double mrt = rl * (1.0 - 1.5 * temp2 * betal * con41) + 0.5 * temp1 * x1mth2 * cos2u;
  su = su - 0.25 * temp2 * x7thm1 * sin2u;
  double xnode = nodep + 1.5 * temp2 * cosip * sin2u;
  double xinc = xincp + 1.5 * temp2 * cosip * sinip * cos2u;
  double mvt = rdotl - nm * temp1 * x1mth2 * sin2u / xke;
  double rvdot = rvdotl + nm * temp1 * (x1mth2 * cos2u + 1.5 * con41) / xke;

  // Orientation vectors.
  double sinsu = std::sin(su), cossu = std::cos(su);
  double snod = std::sin(xnode), cnod = std::cos(xnode);
  double sini = std::sin(xinc), cosi = std::cos(xinc);
  double xmx = -snod * cosi;
  double xmy = cnod * cosi;
  // u is the unit vector towards the satellite and v the one at right angles to it in the orbit
  // plane, along the motion. Position therefore needs only u, while velocity combines the radial
  // rate mvt with the transverse rate rvdot.
  double ux = xmx * sinsu + cnod * cossu;
  double uy = xmy * sinsu + snod * cossu;
  double uz = sini * sinsu;
  double vx = xmx * cossu - cnod * sinsu;
  double vy = xmy * cossu - snod * sinsu;
  double vz = sini * cossu;

  double mr = mrt * radiusearthkm;
  r[0] = mr * ux;
  r[1] = mr * uy;
  r[2] = mr * uz;
  v[0] = (mvt * ux + rvdot * vx) * vkmpersec;
  v[1] = (mvt * uy + rvdot * vy) * vkmpersec;
  v[2] = (mvt * uz + rvdot * vz) * vkmpersec;

  // Below one Earth radius: the vectors are given with the error.
  if (!(mrt >= 1.0)) return Sgp4Error::Decayed;
  return Sgp4Error::None;
}

}  // namespace

std::string_view Sgp4ErrorText(Sgp4Error error) {
  switch (error) {
    case Sgp4Error::None:
      return "no error";
    case Sgp4Error::MeanEccentricity:
      return "mean eccentricity out of range";
    case Sgp4Error::MeanMotion:
      return "mean motion of 0 or less";
    case Sgp4Error::PerturbedEccentricity:
      return "perturbed eccentricity out of range";
    case Sgp4Error::SemiLatusRectum:
      return "negative semi-latus rectum";
    case Sgp4Error::Decayed:
      return "decayed orbit";
  }
  // Reached only by a value that matches none of the cases.
  return "unknown model error";
}

Sgp4Error PrepareSgp4(const MeanElements& elements, Sgp4State& state) {
  Sgp4State& s = state;
  // Clears what an earlier preparation left behind. The deep-space and higher-order drag fields
  // are written only for orbits that need them, so stale values would otherwise survive.
  s = Sgp4State{};

  // Element-set units to model units.
  s.no_kozai = elements.MeanMotion / xpdotp;
  s.bstar = elements.Bstar;
  s.inclo = elements.Inclination * deg2rad;
  s.nodeo = elements.NodeRightAscension * deg2rad;
  s.argpo = elements.PerigeeArgument * deg2rad;
  s.mo = elements.MeanAnomaly * deg2rad;
  s.ecco = elements.Eccentricity;
  // Days since Jd1950, the origin dscom expects; GSTIME below gets the full Julian date back.
  s.epoch = elements.EpochJulian - Jd1950;

  // The method assumes 0 <= e < 1 and n > 0 at the epoch and turns anything
  // else into NaN without an error; these are its own errors, said at once.
  if (!(elements.MeanMotion > 0.0) || !std::isfinite(elements.MeanMotion)) {
    // The negated comparison also catches NaN, and isfinite catches infinity. Returning before
    // usable is set makes PropagateSgp4 repeat this error at each time.
    s.error = Sgp4Error::MeanMotion;
    return s.error;
  }
  if (!(s.ecco >= 0.0 && s.ecco < 1.0)) {
    s.error = Sgp4Error::MeanEccentricity;
    return s.error;
  }

  // initl: the Brouwer mean motion from the Kozai one, and epoch auxiliaries.
  double eccsq = s.ecco * s.ecco;
  double omeosq = 1.0 - eccsq;
  double rteosq = std::sqrt(omeosq);
  double cosio = std::cos(s.inclo);
  double cosio2 = cosio * cosio;
  double ak = std::pow(xke / s.no_kozai, x2o3);
  double d1 = 0.75 * j2 * (3.0 * cosio2 - 1.0) / (rteosq * omeosq);
  double del = d1 / (ak * ak);
  double adel = ak * (1.0 - del * del - del * (1.0 / 3.0 + 134.0 * del * del / 81.0));
  del = d1 / (adel * adel);
  // The correction vanishes where 3 * cos^2(i) = 1, near 54.7 degrees, and both mean motions then
  // agree. The formulas from here on use the unkozai value.
  s.no_unkozai = s.no_kozai / (1.0 + del);
  double ao = std::pow(xke / s.no_unkozai, x2o3);
  double sinio = std::sin(s.inclo);
  double po = ao * omeosq;
  double con42 = 1.0 - 5.0 * cosio2;
  // Equals 3 * cos^2(i) - 1, the form Propagate uses when it recomputes it for deep space.
  s.con41 = -con42 - cosio2 - cosio2;
  double posq = po * po;
  double rp = ao * (1.0 - s.ecco);
  s.gsto = GSTIME(s.epoch + Jd1950);

  // Near-Earth initialisation.
  s.isimp = 0;
  if (rp < 220.0 / radiusearthkm + 1.0) s.isimp = 1;
  double sfour = ss;
  double qzms24 = qzms2t;
  double perige = (rp - 1.0) * radiusearthkm;  // km
  // Low perigee: the density parameter s follows the perigee height.
  if (perige < 156.0) {
    // sfour is in km until the last line of this block. A perigee of 150 km gives 72; 90 km gives
    // the floor of 20, which joins smoothly because 98 - 78 is also 20.
    sfour = perige - 78.0;
    if (perige < 98.0) sfour = 20.0;
    double qzms24temp = (120.0 - sfour) / radiusearthkm;
    qzms24 = qzms24temp * qzms24temp * qzms24temp * qzms24temp;
    sfour = sfour / radiusearthkm + 1.0;
  }
  double pinvsq = 1.0 / posq;
  double tsi = 1.0 / (ao - sfour);
  s.eta = ao * s.ecco * tsi;
  double etasq = s.eta * s.eta;
  double eeta = s.ecco * s.eta;
  double psisq = std::fabs(1.0 - etasq);
  double coef = qzms24 * std::pow(tsi, 4.0);
  double coef1 = coef / std::pow(psisq, 3.5);
  double cc2 = coef1 * s.no_unkozai *
               (ao * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq)) +
                0.375 * j2 * tsi / psisq * s.con41 * (8.0 + 3.0 * etasq * (8.0 + etasq)));
  s.cc1 = s.bstar * cc2;
  double cc3 = 0.0;
  // The division by e is skipped for nearly circular orbits, where cc3 and the perigee drag term
  // built from it stay 0. xmcof below is guarded in the same way.
  if (s.ecco > 1.0e-4) cc3 = -2.0 * coef * tsi * j3oj2 * s.no_unkozai * sinio / s.ecco;
  s.x1mth2 = 1.0 - cosio2;
  s.cc4 = 2.0 * s.no_unkozai * coef1 * ao * omeosq *
          (s.eta * (2.0 + 0.5 * etasq) + s.ecco * (0.5 + 2.0 * etasq) -
           j2 * tsi / (ao * psisq) *
               (-3.0 * s.con41 * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta)) +
                0.75 * s.x1mth2 * (2.0 * etasq - eeta * (1.0 + etasq)) * std::cos(2.0 * s.argpo)));
  s.cc5 = 2.0 * coef1 * ao * omeosq * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);
  double cosio4 = cosio2 * cosio2;
  double temp1 = 1.5 * j2 * pinvsq * s.no_unkozai;
  double temp2 = 0.5 * temp1 * j2 * pinvsq;
  double temp3 = -0.46875 * j4 * pinvsq * pinvsq * s.no_unkozai;
  s.mdot = s.no_unkozai + 0.5 * temp1 * rteosq * s.con41 +
           0.0625 * temp2 * rteosq * (13.0 - 78.0 * cosio2 + 137.0 * cosio4);
  s.argpdot = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7.0 - 114.0 * cosio2 + 395.0 * cosio4) +
              temp3 * (3.0 - 36.0 * cosio2 + 49.0 * cosio4);
  double xhdot1 = -temp1 * cosio;
  s.nodedot =
      xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * cosio2) + 2.0 * temp3 * (3.0 - 7.0 * cosio2)) * cosio;
  double xpidot = s.argpdot + s.nodedot;
  s.omgcof = s.bstar * cc3 * std::cos(s.argpo);
  s.xmcof = 0.0;
  if (s.ecco > 1.0e-4) s.xmcof = -x2o3 * coef * s.bstar / eeta;
  s.nodecf = 3.5 * omeosq * xhdot1 * s.cc1;
  s.t2cof = 1.5 * s.cc1;
  if (std::fabs(cosio + 1.0) > 1.5e-12)
    s.xlcof = -0.25 * j3oj2 * sinio * (3.0 + 5.0 * cosio) / (1.0 + cosio);
  else
    s.xlcof = -0.25 * j3oj2 * sinio * (3.0 + 5.0 * cosio) / temp4;
  s.aycof = -0.5 * j3oj2 * sinio;
  double delmotemp = 1.0 + s.eta * std::cos(s.mo);
  s.delmo = delmotemp * delmotemp * delmotemp;
  s.sinmao = std::sin(s.mo);
  s.x7thm1 = 7.0 * cosio2 - 1.0;

  // Deep space: a period of 225 minutes or more.
  if (twopi / s.no_unkozai >= 225.0) {
    s.deepSpace = true;
    // Skips the higher-order drag terms both below and in Propagate, whatever the perigee height.
    s.isimp = 1;
    const double tc = 0.0;
    // dscom must run before dsinit, which takes its geometry. Both come after the gravity rates
    // and gsto, since the resonance set-up reads mdot, nodedot and the sidereal angle.
    Dscom c = dscom(s, s.epoch, s.ecco, s.argpo, tc, s.inclo, s.nodeo, s.no_unkozai);
    dsinit(s, c, eccsq, xpidot);
  }

  // Higher-order drag terms.
  if (s.isimp != 1) {
    // Each coefficient builds on the earlier ones: d3 and d4 on temp, which contains d2, and the t
    // coefficients on d2 to d4. Propagate multiplies them by powers of t up to the fifth.
    double cc1sq = s.cc1 * s.cc1;
    s.d2 = 4.0 * ao * tsi * cc1sq;
    double temp = s.d2 * tsi * s.cc1 / 3.0;
    s.d3 = (17.0 * ao + sfour) * temp;
    s.d4 = 0.5 * temp * ao * tsi * (221.0 * ao + 31.0 * sfour) * s.cc1;
    s.t3cof = s.d2 + 2.0 * cc1sq;
    s.t4cof = 0.25 * (3.0 * s.d3 + s.cc1 * (12.0 * s.d2 + 10.0 * cc1sq));
    s.t5cof = 0.2 * (3.0 * s.d4 + 12.0 * s.cc1 * s.d3 + 6.0 * s.d2 * s.d2 +
                     15.0 * cc1sq * (2.0 * s.d2 + cc1sq));
  }

  // The first propagation, to the epoch, gives the preparation's result.
  s.usable = true;
  double r[3], v[3];
  Sgp4Integrator fromEpoch;
  // Only the error is kept; the vectors are dropped and the local integrator leaves the caller's
  // untouched. An error here does not clear usable, so PropagateSgp4 still computes other times
  // and reports their own result.
  s.error = Propagate(s, fromEpoch, 0.0, r, v);
  return s.error;
}

// The integrator holds the resonance progress of one satellite, so each state needs its own: with
// another's, dspace could continue from a foreign angle and mean motion. It is modified by the
// call, while the state is only read.
Sgp4Error PropagateSgp4(const Sgp4State& state, Sgp4Integrator& integrator,
                        double minutesSinceEpoch, double positionKm[3], double velocityKmPerS[3]) {
  if (!state.usable) {
    SetNaN(positionKm);
    SetNaN(velocityKmPerS);
    return state.error;
  }
  Sgp4Error error = Propagate(state, integrator, minutesSinceEpoch, positionKm, velocityKmPerS);
  // The other errors may return before the vectors are written, so they are set to NaN rather than
  // left with old contents. A decayed orbit keeps its computed vectors.
  if (error != Sgp4Error::None && error != Sgp4Error::Decayed) {
    SetNaN(positionKm);
    SetNaN(velocityKmPerS);
  }
  return error;
}

#include "search/CompleteSearch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

// How the scan cannot miss a pass that reaches the minimum elevation.
//
// The threshold T of a pass is the minimum elevation, or the mask angle
// where that is higher: a pass is listed only if its top is above T. Each
// site samples the elevation e at points of the lattice. From a sample the
// next one is at most a step away in which the satellite cannot move more
// than an angle A across the site's sky: the direction to it turns at most
// |u| / rho, u its velocity relative to the turning Earth (at most V, from
// the orbit's fastest speed, at its smallest radius, and the Earth's
// rotation at its largest) and rho its range, which in a step h cannot fall
// below rho0 - V h; so a step h = A rho0 / (V (1 + A)) moves it at most A.
// The elevation changes no more than the direction does, so:
//
//   - A = |e - T| keeps the satellite on its side of T for the whole step:
//     no moment above T lies inside a step that starts below it. Once a
//     pass has had a sample above T it is listed whatever follows, and T is
//     the mask until it sets: its steps cannot hide a crossing of the mask.
//   - Within NearMask of T the step is NearMask wide. A top above T inside
//     such a step, with both samples below T, shows as the elevation's rate
//     (known at each sample) turning from rising to falling across the step,
//     and every such step is searched for its maximum. Only a track that
//     turned up and down twice within NearMask of sky could hide a top, and
//     it would be less than NearMask above T.
//   - Far from the site the satellite stays below the mask for at least the
//     longest of: the central angle from the site to the sub-satellite
//     point above the largest angle at which the satellite, at its largest
//     radius, can be above the mask (less a margin for the plumb line),
//     over that angle's fastest change; the angle still ahead along the
//     orbit to the site's side of the plane, less that reach, over the
//     satellite's fastest angular rate with the Earth's and the plane's
//     turn; the site's distance from the orbit's plane beyond that reach,
//     over the fastest turn of the Earth and the plane. The step is that
//     long.
//
// So every pass whose top is more than NearMask above its threshold is found
// whatever the orbit, and so are lower ones whose elevation rises once and
// falls once. A step that crosses the mask below T may hold more crossings
// of a low span beside the pass; a listed pass's ends are isolated in their
// step before the root finder refines them. For a near-Earth orbit the step
// is seconds near T and tens of seconds to minutes elsewhere; at apogee of a
// Molniya or transfer orbit, for a 24-hour or geostationary orbit, it is
// tens of minutes; far from a site it is as long as the satellite needs to
// come round.
//
// Maxima: every step across which the rate turns from rising to falling is
// searched with the minimiser; the highest of them within the listed span is
// the closest approach.

namespace {

constexpr double SecondsPerDay = 86400.0;
constexpr double NearMask = 1.5 * Pi / 180.0;  // radians
// The plumb line leans from the geocentric direction by at most 0.2 degree.
constexpr double PlumbMargin = 0.5 * Pi / 180.0;
// WGS-72 (Vallado, Crawford, Hujsak and Kelso 2006), for the orbit's bounds only.
constexpr double MuKm3PerS2 = 398600.8;
constexpr double XkePerMinute = 0.07436691613317342;  // er^1.5 / min
constexpr std::int64_t NoIndex = std::numeric_limits<std::int64_t>::min();
// Interpolation error allowed, km, and the factor on the fourth derivative's
// bound for eccentric orbits (see KnotSpacing).
constexpr double InterpolationErrorKm = 1.0e-3;
// The plane's own wobble (short-period terms, a tenth of a degree) and turn
// (the node's drift, at most some 10 degrees a day) are allowed for: the
// plane's reach is a degree wider than the site's, and the sine of the
// site's angle from it changes no faster than the Earth's rotation and
// twice the drift.
constexpr double PlaneMargin = Pi / 180.0;

double EarthRatePerS() { return FixedModelConstants().SiderealRatePerDay / SecondsPerDay; }

const double PlaneRatePerS = 7.29211514668855e-5 + 2.0 * (10.0 * Pi / 180.0) / SecondsPerDay;

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The satellite's state at a knot: propagated directly.
struct Knot {
  bool Ok = false;
  double R[3] = {0.0, 0.0, 0.0};  // km, TEME
  double V[3] = {0.0, 0.0, 0.0};  // km/s
  std::string Failure;
  // The curve's slope at the knot. SDP4's velocity leaves out the rates of
  // its lunar-solar and resonance terms, metres a second off the positions'
  // own rate on slow orbits: there the slope is the positions' central
  // difference a second either side, formed when the curve first needs it.
  bool HasSlope = false;
  double Slope[3] = {0.0, 0.0, 0.0};
};

// Positions of one satellite for every site: propagated once per knot, and
// between knots the cubic Hermite curve through the two knots' positions
// and velocities. Every lattice point that is a knot is the model's own
// position; the others, and every time the minimiser and root finder try,
// come from the curve.
class Positions {
 public:
  // owner: the search whose knots these are (0: none), so that the next
  // slice of the same search on the same worker finds its knots still there.
  Positions(const Sgp4Model& model, double origin, double knotDays, std::uint64_t owner = 0)
      : model_(model), origin_(origin), knotDays_(knotDays), table_(WorkerTable()) {
    if (owner == 0 || owner != table_.Owner) {
      table_.Owner = owner;
      ++table_.Generation;
    }
    generation_ = table_.Generation;
  }

  // Direct propagations are charged to this counter.
  void Charge(std::uint64_t* evaluations) { charge_ = evaluations; }

  bool AtPoint(std::int64_t k, double r[3], double v[3], double& failTime, std::string& failure) {
    const std::int64_t j = FloorDiv(k, PointsPerKnot);
    const std::int64_t rest = k - j * PointsPerKnot;
    return Blend(j, static_cast<double>(rest) / PointsPerKnot, r, v, failTime, failure);
  }

  bool AtTime(double t, double r[3], double v[3], double& failTime, std::string& failure) {
    const double x = (t - origin_) / knotDays_;
    const double j = std::floor(x);
    return Blend(static_cast<std::int64_t>(j), x - j, r, v, failTime, failure);
  }

 private:
  static std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
  }

  // The knots in reach, each in its slot of a small table by index; one
  // pushed out is propagated again (to the same bits) when next needed.
  Knot& KnotAt(std::int64_t j) {
    Slot& slot = table_.Slots[static_cast<std::size_t>(j) & (Slots - 1)];
    if (slot.Generation == generation_ && slot.Index == j) return slot.Value;
    slot.Generation = generation_;
    slot.Index = j;
    slot.Value = Knot{};
    if (charge_) ++*charge_;
    slot.Value.Ok =
        model_.PositionVelocity(KnotTime(j), slot.Value.R, slot.Value.V, slot.Value.Failure);
    return slot.Value;
  }

  bool Slope(std::int64_t j, Knot& knot, double& failTime, std::string& failure) {
    if (knot.HasSlope) return true;
    knot.HasSlope = true;
    if (!model_.Prepared().deepSpace) {
      for (int i = 0; i < 3; ++i) knot.Slope[i] = knot.V[i];
      return true;
    }
    constexpr double Offset = 1.0;  // seconds
    double before[3], after[3], v[3];
    const double t = KnotTime(j);
    if (charge_) *charge_ += 2;
    if (!model_.PositionVelocity(t - Offset / SecondsPerDay, before, v, failure) ||
        !model_.PositionVelocity(t + Offset / SecondsPerDay, after, v, failure)) {
      knot.HasSlope = false;
      failTime = t;
      return false;
    }
    for (int i = 0; i < 3; ++i) knot.Slope[i] = (after[i] - before[i]) / (2.0 * Offset);
    return true;
  }

  double KnotTime(std::int64_t j) const { return origin_ + static_cast<double>(j) * knotDays_; }

  bool Blend(std::int64_t j, double s, double r[3], double v[3], double& failTime,
             std::string& failure) {
    Knot& a = KnotAt(j);
    if (!a.Ok) {
      failTime = KnotTime(j);
      failure = a.Failure;
      return false;
    }
    if (s == 0.0) {
      for (int i = 0; i < 3; ++i) {
        r[i] = a.R[i];
        v[i] = a.V[i];
      }
      return true;
    }
    Knot& b = KnotAt(j + 1);
    if (!b.Ok) {
      failTime = KnotTime(j + 1);
      failure = b.Failure;
      return false;
    }
    if (!Slope(j, a, failTime, failure) || !Slope(j + 1, b, failTime, failure)) return false;
    const double h = knotDays_ * SecondsPerDay;
    const double s2 = s * s, s3 = s2 * s;
    const double h00 = 2.0 * s3 - 3.0 * s2 + 1.0, h10 = s3 - 2.0 * s2 + s;
    const double h01 = -2.0 * s3 + 3.0 * s2, h11 = s3 - s2;
    const double d00 = 6.0 * s2 - 6.0 * s, d10 = 3.0 * s2 - 4.0 * s + 1.0;
    const double d01 = -6.0 * s2 + 6.0 * s, d11 = 3.0 * s2 - 2.0 * s;
    for (int i = 0; i < 3; ++i) {
      r[i] = h00 * a.R[i] + h10 * h * a.Slope[i] + h01 * b.R[i] + h11 * h * b.Slope[i];
      v[i] = (d00 * a.R[i] + d01 * b.R[i]) / h + d10 * a.Slope[i] + d11 * b.Slope[i];
    }
    return true;
  }

  const Sgp4Model& model_;
  double origin_ = 0.0;
  double knotDays_ = 0.0;
  std::uint64_t* charge_ = nullptr;
  static constexpr std::size_t Slots = 128;
  struct Slot {
    std::uint64_t Generation = 0;  // of the positions that filled it; 0: never filled
    std::int64_t Index = 0;
    Knot Value;
  };
  // The table is the worker's own, kept from one call to the next: a search
  // is called once a satellite and slice, and a fresh table each time cost
  // more than the knots it held. Another search takes a new generation, so
  // nothing of an earlier satellite is read.
  struct Table {
    std::uint64_t Owner = 0;
    std::uint64_t Generation = 0;
    std::vector<Slot> Slots = std::vector<Slot>(Positions::Slots);
  };
  static Table& WorkerTable() {
    thread_local Table table;
    return table;
  }
  Table& table_;
  std::uint64_t generation_ = 0;
};

// What a site sees at one sample: the look the search's objective gives at
// that time, and what the step is chosen from.
struct SiteSample {
  std::int64_t Index = 0;  // lattice point
  double Time = 0.0;
  Look At;
  double Rate = 0.0;  // sign of de/dt
  double Range = 0.0;
  double CentralAngle = 0.0;  // radians, site to sub-satellite point (geocentric)
  double PlaneSine = 0.0;     // sine of the site's angle from the orbit's plane
  double AheadAngle = 0.0;    // radians along the orbit to the site's meridian of the plane
};

class Scanner {
 public:
  Scanner(const Sgp4Model& model, const std::vector<ObserverSite>& sites,
          const SearchWindow& window, CompleteSearch& search, std::vector<SatelliteSearch>& out)
      : model_(model),
        sites_(sites),
        window_(window),
        search_(search),
        out_(out),
        positions_(model, window.WindowStartJulian, search.KnotDays, search.KnotOwner) {
    origin_ = window.WindowStartJulian;
    stepDays_ = search.KnotDays / PointsPerKnot;
    stepSeconds_ = stepDays_ * SecondsPerDay;
    dayBefore_ = -static_cast<std::int64_t>(std::ceil(1.0 / stepDays_));
    end_ =
        static_cast<std::int64_t>(std::ceil((window.WindowStopJulian + 1.0 - origin_) / stepDays_));
  }

  // The sites step on together, the one furthest behind first, so that the
  // knots one propagates are still at hand when the others come by.
  void Slice(double sliceEnd) {
    const std::size_t count = sites_.size();
    std::vector<SiteSample> last(count);
    std::vector<char> haveLast(count, 0), running(count, 1);
    for (;;) {
      std::size_t next = count;
      for (std::size_t s = 0; s < count; ++s) {
        if (!running[s]) continue;
        if (next == count || search_.Sites[s].Index < search_.Sites[next].Index) next = s;
      }
      if (next == count) break;
      CompleteSiteScan& scan = search_.Sites[next];
      if (!search_.Searchable) scan.Done = true;
      bool have = haveLast[next] != 0;
      running[next] = Step(next, scan, sliceEnd, last[next], have) ? 1 : 0;
      haveLast[next] = have ? 1 : 0;
    }
    for (std::size_t s = 0; s < count; ++s) Emit(s, search_.Sites[s], sliceEnd);
  }

 private:
  double TimeOf(std::int64_t k) const { return origin_ + static_cast<double>(k) * stepDays_; }

  SiteSample Observe(std::size_t site, double t, const double position[3],
                     const double velocity[3]) const {
    const ObserverSite& where = sites_[site];
    SiteAt at = ObserverPositionAt(where, model_.EpochJulian(), model_.EpochGreenwichAngle(), t);
    Vector4 satellite;
    satellite.x = position[0];
    satellite.y = position[1];
    satellite.z = position[2];
    LookComponents c = LookFrom(where, at, satellite);
    SiteSample seen;
    seen.Time = t;
    seen.At.Elevation = c.Elevation;
    seen.At.South = c.South;
    seen.At.East = c.East;
    seen.At.Placed = true;
    for (int i = 0; i < 3; ++i) seen.At.SatelliteKm[i] = position[i];
    seen.Range = c.Range;
    // The rate's sign in the Earth's frame, where the site and its zenith
    // stand still: d/dt of (d.n)/|d| times |d|^3.
    const double site3[3] = {at.Position.x, at.Position.y, at.Position.z};
    const double zenith[3] = {where.LatitudeCosine * at.SiderealCosine,
                              where.LatitudeCosine * at.SiderealSine, where.LatitudeSine};
    const double w = EarthRatePerS();
    const double d[3] = {position[0] - site3[0], position[1] - site3[1], position[2] - site3[2]};
    const double u[3] = {velocity[0] + w * position[1], velocity[1] - w * position[0], velocity[2]};
    seen.Rate = Dot(u, zenith) * Dot(d, d) - Dot(d, zenith) * Dot(d, u);
    // Where the satellite is, seen from the Earth's centre: only the steps
    // below the mask look at it.
    if (c.Elevation > window_.MaskAngleRadians) return seen;
    const double siteRadius = std::sqrt(Dot(site3, site3));
    const double radius = std::sqrt(Dot(position, position));
    double cosine = Dot(site3, position) / (siteRadius * radius);
    cosine = std::clamp(cosine, -1.0, 1.0);
    seen.CentralAngle = std::acos(cosine);
    const double normal[3] = {position[1] * velocity[2] - position[2] * velocity[1],
                              position[2] * velocity[0] - position[0] * velocity[2],
                              position[0] * velocity[1] - position[1] * velocity[0]};
    const double normalLength = std::sqrt(Dot(normal, normal));
    seen.PlaneSine = std::fabs(Dot(site3, normal)) / (siteRadius * normalLength);
    // The site's direction in the plane, from the satellite forwards.
    const double along[3] = {
        (normal[1] * position[2] - normal[2] * position[1]) / (normalLength * radius),
        (normal[2] * position[0] - normal[0] * position[2]) / (normalLength * radius),
        (normal[0] * position[1] - normal[1] * position[0]) / (normalLength * radius)};
    double ahead = std::atan2(Dot(site3, along), Dot(site3, position) / radius);
    if (ahead < 0.0) ahead += 2.0 * Pi;
    seen.AheadAngle = ahead;
    return seen;
  }

  // The sample at lattice point k; false (the site's search ended) when the
  // model fails there.
  bool SampleAt(std::size_t site, std::int64_t k, SiteSample& seen) {
    double r[3], v[3], failTime = 0.0;
    std::string failure;
    positions_.Charge(&out_[site].Evaluations);
    if (!positions_.AtPoint(k, r, v, failTime, failure)) {
      Fail(site, failTime, failure);
      return false;
    }
    seen = Observe(site, TimeOf(k), r, v);
    seen.Index = k;
    return true;
  }

  void Fail(std::size_t site, double t, const std::string& reason) {
    SatelliteSearch& out = out_[site];
    if (!out.ModelFailed) {
      out.ModelFailed = true;
      out.FailureTime = t;
      out.FailureReason = reason;
    }
    search_.Sites[site].Done = true;
    search_.Sites[site].Open = false;
  }

  // The next lattice point: the largest power-of-two step that the point
  // divides and that is no longer than wanted; sameSide tells whether the
  // whole step is known to stay on the sample's side of the mask.
  // What a step is known to keep to.
  struct StepKnows {
    bool SameSideOfMask = false;  // no crossing of the mask inside
    bool BelowThreshold = false;  // nothing above the threshold inside (from below it)
  };

  // Seconds the satellite needs to move `arc` across the sky, at most.
  double ArcSeconds(double arc, const SiteSample& seen) const {
    return arc * seen.Range / (search_.FastestKmPerS * (1.0 + arc));
  }

  // The next lattice point, no further than seconds and not past limit: as
  // many whole knot spacings as fit, to the last knot in reach; below one
  // spacing, the largest power-of-two step that point k divides (so steps
  // grow back to a knot within a few).
  std::int64_t Aligned(std::int64_t k, double seconds, std::int64_t limit) const {
    const double points = seconds / stepSeconds_;
    if (points >= static_cast<double>(PointsPerKnot) && points < 1.0e15) {
      const std::int64_t reach = k + static_cast<std::int64_t>(points);
      const std::int64_t lastKnot =
          reach - (((reach % PointsPerKnot) + PointsPerKnot) % PointsPerKnot);
      if (lastKnot > k) return std::min(lastKnot, limit);
    }
    std::int64_t size = 1;
    while (size < PointsPerKnot && static_cast<double>(size * 2) <= points &&
           (k & (size * 2 - 1)) == 0)
      size *= 2;
    return std::min(k + size, limit);
  }

  // The threshold a pass must pass to be listed: the minimum elevation, or
  // the mask where that is higher.
  double Threshold() const {
    return std::max(window_.MaskAngleRadians, window_.MinimumElevationRadians);
  }

  std::int64_t NextPoint(std::size_t site, std::int64_t k, const SiteSample& seen, StepKnows& knows,
                         bool qualified) const {
    // Once a pass has been above the threshold, only its set and its tops
    // remain to be found: the steps are measured from the mask.
    const double mask = window_.MaskAngleRadians, threshold = qualified ? mask : Threshold();
    const double e = seen.At.Elevation;
    const double distance = std::fabs(e - threshold);
    const double arc = std::max(distance, NearMask);
    double seconds = ArcSeconds(arc, seen);
    knows.SameSideOfMask = arc <= std::fabs(e - mask);
    knows.BelowThreshold = e < threshold && arc <= distance;
    const double reach = search_.ReachAngle[site];
    if (e <= mask && seen.CentralAngle > reach) {
      double away = (seen.CentralAngle - reach) / search_.CentralRatePerS;
      // Away from the orbit's plane the satellite cannot come near until
      // the Earth has turned the site towards it.
      const double offPlane = (seen.PlaneSine - search_.PlaneReachSine[site]) / PlaneRatePerS;
      // The satellite only moves forwards along its orbit: it has to cover
      // the angle ahead to the site's side of the plane, less the reach, at
      // its fastest, while the site and the plane turn towards it.
      const double ahead =
          (seen.AheadAngle - reach - PlaneMargin) / (search_.CentralRatePerS + PlaneRatePerS);
      away = std::max({away, offPlane, ahead});
      if (away > seconds) {
        seconds = away;
        knows.SameSideOfMask = true;
        knows.BelowThreshold = true;
      }
    }
    return Aligned(k, seconds, end_);
  }

  // The crossing of a listed pass's end, alone in its bracket: the bracket
  // [low, high] of one step may hold further crossings of a low span beside
  // the pass (all below the threshold); it is walked again in steps that keep
  // to one side of the mask, and the crossing next to the pass is kept: the
  // last upward one for the rise, the first downward one for the set.
  bool Isolate(std::size_t site, KnownEnd& low, KnownEnd& high, bool rise) {
    if (low.Index == NoIndex || high.Index == NoIndex || high.Index - low.Index <= 1) return true;
    const double mask = window_.MaskAngleRadians;
    SiteSample a;
    if (!SampleAt(site, low.Index, a)) return false;
    while (a.Index < high.Index) {
      const double distance = std::fabs(a.At.Elevation - mask);
      const std::int64_t next =
          Aligned(a.Index, ArcSeconds(std::max(distance, NearMask), a), high.Index);
      SiteSample b;
      if (!SampleAt(site, next, b)) return false;
      const bool aboveA = a.At.Elevation > mask, aboveB = b.At.Elevation > mask;
      if (rise && !aboveA && aboveB) {
        low = KnownEnd{a.Index, a.Time, a.At};
        high = KnownEnd{b.Index, b.Time, b.At};
      }
      if (!rise && aboveA && !aboveB) {
        low = KnownEnd{a.Index, a.Time, a.At};
        high = KnownEnd{b.Index, b.Time, b.At};
        return true;
      }
      a = b;
    }
    return true;
  }

  // One step of a site's scan; false when the site has nothing more to do
  // in this slice. last is the sample at the scan's point, when haveLast.
  bool Step(std::size_t site, CompleteSiteScan& scan, double sliceEnd, SiteSample& last,
            bool& haveLast) {
    if (scan.Done) return false;
    if (!scan.Started) {
      haveLast = false;
      return Start(site, scan);
    }
    const double now = TimeOf(scan.Index);
    if (!scan.Open && now >= sliceEnd) return false;
    if (scan.Open && !scan.RiseUp && scan.RiseLow.Time >= sliceEnd) return false;
    // Nothing rises after the window's stop is listed.
    if (!scan.Open && now > window_.WindowStopJulian) {
      scan.Done = true;
      return false;
    }
    if (scan.Index >= end_) {
      if (scan.Open) ClosePass(site, scan, nullptr, nullptr);
      scan.Done = true;
      return false;
    }
    if (!haveLast && !SampleAt(site, scan.Index, last)) return false;
    StepKnows knows;
    const std::int64_t next = NextPoint(site, scan.Index, last, knows, scan.Open && scan.Qualified);
    SiteSample seen;
    if (!SampleAt(site, next, seen)) return false;
    Interval(site, scan, last, seen, knows);
    scan.Index = next;
    last = seen;
    haveLast = true;
    return true;
  }

  // From the window's start when the satellite is below the mask there (no
  // pass rising earlier can overlap the window); otherwise from a day
  // before, to find the true rise of the pass in progress.
  bool Start(std::size_t site, CompleteSiteScan& scan) {
    scan.Started = true;
    SiteSample seen;
    std::int64_t k = 0;
    if (!SampleAt(site, k, seen)) return false;
    if (seen.At.Elevation > window_.MaskAngleRadians) {
      k = dayBefore_;
      if (!SampleAt(site, k, seen)) return false;
      if (seen.At.Elevation > window_.MaskAngleRadians) {
        scan.Open = true;
        scan.Qualified = false;
        scan.RiseUp = true;
        scan.Turns.clear();
      }
    }
    scan.Index = k;
    return true;
  }

  void Interval(std::size_t site, CompleteSiteScan& scan, const SiteSample& a, const SiteSample& b,
                const StepKnows& knows) {
    const double mask = window_.MaskAngleRadians;
    const bool aboveA = a.At.Elevation > mask, aboveB = b.At.Elevation > mask;
    const bool turnsDown = a.Rate > 0.0 && b.Rate <= 0.0;
    if (!aboveA && aboveB) OpenPass(scan, a, b);
    if (scan.Open && b.At.Elevation > Threshold()) scan.Qualified = true;
    if (turnsDown) {
      if (aboveA || aboveB)
        scan.Turns.push_back(TurnBracket{a.Time, b.Time});
      else if (!knows.BelowThreshold)
        HiddenPass(site, scan, a, b);
    }
    if (aboveA && aboveB && !knows.SameSideOfMask && a.Rate < 0.0 && b.Rate >= 0.0)
      HiddenDip(site, scan, a, b);
    if (scan.Done) return;
    if (aboveA && !aboveB && scan.Open) ClosePass(site, scan, &a, &b);
  }

  void OpenPass(CompleteSiteScan& scan, const SiteSample& a, const SiteSample& b) {
    scan.Open = true;
    scan.Qualified = false;
    scan.RiseUp = false;
    scan.RiseLow = KnownEnd{a.Index, a.Time, a.At};
    scan.RiseHigh = KnownEnd{b.Index, b.Time, b.At};
    scan.Turns.clear();
  }

  // The search's objective between samples: the elevation of the curve.
  struct CurveObjective {
    Scanner& Scan;
    std::size_t Site;
    bool Failing = false;
    Look At(double t) {
      double r[3], v[3], failTime = 0.0;
      std::string failure;
      Scan.positions_.Charge(&Scan.out_[Site].Evaluations);
      if (!Scan.positions_.AtTime(t, r, v, failTime, failure)) {
        if (!Failing) Scan.Fail(Site, failTime, failure);
        Failing = true;
        Look look;
        look.Elevation = -HalfPi;
        return look;
      }
      return Scan.Observe(Site, t, r, v).At;
    }
    void Repeat(const Look&) {}
    bool Failed() const { return Failing; }
  };

  // The highest point in [low, high] by the minimiser.
  bool Highest(std::size_t site, CompleteSiteScan& scan, double low, double high, double& T,
               double& E, Look& at) {
    CurveObjective f{*this, site};
    RecordingSteps steps{out_[site], &scan.Messages};
    E = -BrentSearch(f, steps, low, (low + high) / 2.0, high,
                     search_constants::ClosestApproachTolerance, T, at);
    if (f.Failed()) {
      search_.Sites[site].Done = true;
      scan.Open = false;
      return false;
    }
    return true;
  }

  bool Crossing(std::size_t site, CompleteSiteScan& scan, const KnownEnd& low, const KnownEnd& high,
                double& time) {
    Look at;
    CurveObjective f{*this, site};
    RecordingSteps steps{out_[site], &scan.Messages};
    bool notBracketed = false;
    time = ZBrentSearch(f, steps, window_.MaskAngleRadians, low.Time, high.Time,
                        search_constants::RootTolerance, &low.At, &high.At, notBracketed, at);
    if (f.Failed()) {
      search_.Sites[site].Done = true;
      scan.Open = false;
      return false;
    }
    return true;
  }

  bool Direct(std::size_t site, CompleteSiteScan& scan, double t, Look& at) {
    ModelObjective<Sgp4Model> f{model_, sites_[site], out_[site], &scan.Messages};
    at = f.At(t);
    if (f.Failed()) {
      search_.Sites[site].Done = true;
      scan.Open = false;
      return false;
    }
    return true;
  }

  // A span above the mask that begins and ends within one step.
  void HiddenPass(std::size_t site, CompleteSiteScan& scan, const SiteSample& a,
                  const SiteSample& b) {
    double T = 0.0, E = 0.0;
    Look top;
    if (!Highest(site, scan, a.Time, b.Time, T, E, top)) return;
    if (!(E > window_.MaskAngleRadians) || !(E > window_.MinimumElevationRadians)) return;
    double rise = 0.0, set = 0.0;
    if (!Crossing(site, scan, KnownEnd{NoIndex, a.Time, a.At}, KnownEnd{NoIndex, T, top}, rise))
      return;
    if (!Crossing(site, scan, KnownEnd{NoIndex, T, top}, KnownEnd{NoIndex, b.Time, b.At}, set))
      return;
    Keep(site, scan, rise, T, set, false);
  }

  // A dip below the mask within one step of an open pass: the pass ends
  // there and the next begins.
  void HiddenDip(std::size_t site, CompleteSiteScan& scan, const SiteSample& a,
                 const SiteSample& b) {
    // The lowest point, by the minimiser on the elevation itself.
    struct Lowest {
      CurveObjective& Inner;
      Look At(double t) {
        Look look = Inner.At(t);
        look.Elevation = -look.Elevation;
        return look;
      }
      void Repeat(const Look& look) { Inner.Repeat(look); }
      bool Failed() const { return Inner.Failed(); }
    };
    CurveObjective f{*this, site};
    RecordingSteps steps{out_[site], &scan.Messages};
    Lowest g{f};
    double T = 0.0;
    Look bottom;
    const double lowest = BrentSearch(g, steps, a.Time, (a.Time + b.Time) / 2.0, b.Time,
                                      search_constants::ClosestApproachTolerance, T, bottom);
    if (f.Failed()) {
      scan.Done = true;
      scan.Open = false;
      return;
    }
    if (!(lowest < window_.MaskAngleRadians)) return;
    bottom.Elevation = lowest;
    SiteSample low;
    low.Index = NoIndex;
    low.Time = T;
    low.At = bottom;
    ClosePass(site, scan, &a, &low);
    if (scan.Done) return;
    OpenPass(scan, low, b);
  }

  // The pass open at this site ends between a and b (nullptr: beyond the
  // reach, its set written as the window's stop).
  void ClosePass(std::size_t site, CompleteSiteScan& scan, const SiteSample* a,
                 const SiteSample* b) {
    scan.Open = false;
    const bool riseUp = scan.RiseUp;
    const bool setUp = a == nullptr;
    const std::vector<TurnBracket> turns = std::move(scan.Turns);
    scan.Turns.clear();
    // Not overlapping the window: nothing to refine.
    if (!setUp && b->Time <= window_.WindowStartJulian) return;
    if (!riseUp && scan.RiseLow.Time >= window_.WindowStopJulian) return;

    const double spanStart =
        riseUp ? window_.WindowStartJulian : -std::numeric_limits<double>::infinity();
    const double spanStop =
        setUp ? window_.WindowStopJulian : std::numeric_limits<double>::infinity();
    bool found = false;
    double bestT = 0.0, bestE = 0.0;
    Look best;
    auto consider = [&](double T, double E, const Look& at) {
      if (T < spanStart || T > spanStop) return;
      if (!found || E > bestE) {
        found = true;
        bestT = T;
        bestE = E;
        best = at;
      }
    };
    for (const TurnBracket& turn : turns) {
      double T = 0.0, E = 0.0;
      Look at;
      if (!Highest(site, scan, turn.Low, turn.High, T, E, at)) return;
      consider(T, E, at);
    }
    for (const double end : {window_.WindowStartJulian, window_.WindowStopJulian}) {
      if (end == window_.WindowStartJulian ? !riseUp : !setUp) continue;
      CurveObjective f{*this, site};
      const Look at = f.At(end);
      if (f.Failed()) return;
      consider(end, at.Elevation, at);
    }
    if (!found) {
      // A pass whose rate never turned between samples: its top is searched
      // over the whole span.
      double T = 0.0, E = 0.0;
      Look at;
      const double low = riseUp ? window_.WindowStartJulian : scan.RiseLow.Time;
      const double high = setUp ? window_.WindowStopJulian : b->Time;
      if (!Highest(site, scan, low, high, T, E, at)) return;
      consider(T, E, at);
    }
    if (!found || !(bestE > window_.MinimumElevationRadians)) return;

    double rise = window_.WindowStartJulian, set = window_.WindowStopJulian;
    if (!riseUp) {
      KnownEnd low = scan.RiseLow, high = scan.RiseHigh;
      if (!Isolate(site, low, high, true) || !Crossing(site, scan, low, high, rise)) return;
    }
    if (!setUp) {
      KnownEnd low{a->Index, a->Time, a->At}, high{b->Index, b->Time, b->At};
      if (!Isolate(site, low, high, false) || !Crossing(site, scan, low, high, set)) return;
    }
    Keep(site, scan, rise, bestT, set, riseUp || setUp);
  }

  // A listed pass: its three points with the model's own positions.
  void Keep(std::size_t site, CompleteSiteScan& scan, double rise, double closest, double set,
            bool up) {
    if (!(rise < window_.WindowStopJulian && set > window_.WindowStartJulian &&
          set - rise > window_.MinimumDurationDays))
      return;
    Look atRise, atClosest, atSet;
    if (!Direct(site, scan, rise, atRise) || !Direct(site, scan, closest, atClosest) ||
        !Direct(site, scan, set, atSet))
      return;
    SatelliteCandidate& kept = scan.Ready.emplace_back();
    kept.Accepted = true;
    kept.Pass.Rise = PointOf(rise, atRise);
    kept.Pass.Closest = PointOf(closest, atClosest);
    kept.Pass.Set = PointOf(set, atSet);
    kept.Pass.Note = up ? "UP " : "   ";
    KeepPlace(atRise, kept.Places.Rise);
    KeepPlace(atClosest, kept.Places.Closest);
    KeepPlace(atSet, kept.Places.Set);
    kept.Messages.swap(scan.Messages);
  }

  void Emit(std::size_t site, CompleteSiteScan& scan, double sliceEnd) {
    SatelliteSearch& out = out_[site];
    std::size_t taken = 0;
    while (taken < scan.Ready.size() && scan.Ready[taken].Pass.Rise.Time < sliceEnd) {
      out.Candidates.push_back(std::move(scan.Ready[taken]));
      ++taken;
    }
    scan.Ready.erase(scan.Ready.begin(), scan.Ready.begin() + static_cast<std::ptrdiff_t>(taken));
    if (scan.Done && scan.Ready.empty()) {
      for (std::string& message : scan.Messages) out.EndMessages.push_back(std::move(message));
      scan.Messages.clear();
    }
  }

  const Sgp4Model& model_;
  const std::vector<ObserverSite>& sites_;
  const SearchWindow& window_;
  CompleteSearch& search_;
  std::vector<SatelliteSearch>& out_;
  // The satellite's positions of this slice, shared by every site.
  Positions positions_;
  double origin_ = 0.0;  // the window's start: lattice point 0
  double stepDays_ = 0.0, stepSeconds_ = 0.0;
  std::int64_t dayBefore_ = 0;  // the lattice point a day (or a little more) before
  std::int64_t end_ = 0;        // the first lattice point a day or more after the stop
};

// The knot spacing, seconds. Between two knots h apart the cubic Hermite
// curve through positions and velocities is off the orbit by at most
// h^4 / 384 times the largest fourth derivative of the position. On a
// circle of radius r at angular rate w that is r w^4; near the perigee of an
// eccentric orbit the radius changes as fast as the angle and the bound is
// taken a few times larger (1.5 + 20 e), at the perigee radius and angular
// rate, the fastest of the orbit. Kept at a metre: near-Earth orbits get
// knots about a minute apart, Molniya and transfer orbits half a minute
// (their perigee), navigation orbits five minutes, 24-hour and
// geostationary orbits ten. The test measures the curve against direct
// propagation on every kind.
double KnotSpacing(double perigeeKm, double perigeeRate, double eccentricity, bool deepSpace) {
  const double factor = (deepSpace ? 4.0 : 1.5) + 10.0 * eccentricity;
  const double w2 = perigeeRate * perigeeRate;
  const double h = std::pow(384.0 * InterpolationErrorKm / (factor * perigeeKm * w2 * w2), 0.25);
  return std::min(h, 600.0);
}

}  // namespace

namespace {

// Bounds of an orbit from its mean elements: its largest and smallest radius
// and the speed at the smallest, with room for what drag and the long-period
// terms change over the days searched (more for deep-space orbits, whose
// eccentricity the Moon and Sun move).
struct OrbitBounds {
  bool Known = false;
  double LargestKm = 0.0, SmallestKm = 0.0, FastestKmPerS = 0.0;
};

OrbitBounds BoundsOf(const Sgp4Model& model) {
  const Sgp4State& s = model.Prepared();
  const double n = s.no_unkozai;  // rad/min
  OrbitBounds bounds;
  if (!(n > 0.0) || !(s.ecco >= 0.0 && s.ecco < 1.0)) return bounds;
  const double a = std::pow(XkePerMinute / n, 2.0 / 3.0) * EarthRadiusKm;
  const double de = s.deepSpace ? 0.03 : 0.003;
  const double da = s.deepSpace ? 0.01 : 0.002;
  bounds.Known = true;
  bounds.LargestKm = a * (1.0 + s.ecco + de) * (1.0 + da);
  bounds.SmallestKm =
      std::max(a * std::max(1.0 - s.ecco - de, 0.0) * (1.0 - 2.0 * da), 0.9 * EarthRadiusKm);
  // Vis-viva at the smallest radius, with the largest semi-major axis.
  bounds.FastestKmPerS = std::sqrt(MuKm3PerS2 * (2.0 / bounds.SmallestKm - 1.0 / (a * (1.0 + da))));
  return bounds;
}

}  // namespace

double CompleteKnotDays(const Sgp4Model& model) {
  const OrbitBounds bounds = BoundsOf(model);
  if (!bounds.Known) return 1.0 / 1440.0;
  return KnotSpacing(bounds.SmallestKm, bounds.FastestKmPerS / bounds.SmallestKm,
                     model.Prepared().ecco, model.Prepared().deepSpace) /
         SecondsPerDay;
}

bool CurvePositionAt(const Sgp4Model& model, double origin, double knotDays, double t,
                     double positionKm[3]) {
  // A copy of its own: SGP4's integrator moves as it runs, whatever the
  // check sees of that mutable member.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const Sgp4Model orbit = model;
  Positions positions(orbit, origin, knotDays);
  double v[3], failTime = 0.0;
  std::string failure;
  return positions.AtTime(t, positionKm, v, failTime, failure);
}

void BeginCompleteSearch(const Sgp4Model& model, const std::vector<ObserverSite>& sites,
                         const SearchWindow& window, CompleteSearch& search) {
  search = CompleteSearch{};
  // Unique for the whole run: a worker's knot table tells searches apart by it.
  static std::atomic<std::uint64_t> owners{0};
  search.KnotOwner = owners.fetch_add(1, std::memory_order_relaxed) + 1;
  search.Sites.resize(sites.size());
  search.ReachAngle.assign(sites.size(), Pi);
  search.PlaneReachSine.assign(sites.size(), 1.0);
  search.Searchable = model.Searchable();
  const OrbitBounds bounds = BoundsOf(model);
  if (!bounds.Known) {
    // The model refuses the set at the first position; the bounds only
    // need to be numbers.
    search.LargestRadiusKm = 1.0e6;
    search.FastestKmPerS = 12.0;
    search.CentralRatePerS = 1.0;
    search.KnotDays = 1.0 / 1440.0;
    return;
  }
  const double w = EarthRatePerS();
  const double largest = bounds.LargestKm;
  search.LargestRadiusKm = largest;
  search.FastestKmPerS = bounds.FastestKmPerS + w * largest;
  search.CentralRatePerS = bounds.FastestKmPerS / bounds.SmallestKm + w;
  search.KnotDays = CompleteKnotDays(model);
  const double mask = window.MaskAngleRadians - PlumbMargin;
  for (std::size_t k = 0; k < sites.size(); ++k) {
    const ObserverSite& site = sites[k];
    const double siteRadius =
        std::sqrt(site.AxisDistance * site.AxisDistance + site.EquatorHeight * site.EquatorHeight);
    const double ratio = siteRadius * std::cos(mask) / largest;
    search.ReachAngle[k] = ratio >= 1.0 ? 0.0 : std::acos(ratio) - mask;
    // A mask below the horizon widens the reach; it never shrinks below 0.
    if (!(search.ReachAngle[k] >= 0.0)) search.ReachAngle[k] = Pi;
    const double planeReach = search.ReachAngle[k] + PlaneMargin;
    search.PlaneReachSine[k] = planeReach >= HalfPi ? 1.0 : std::sin(planeReach);
  }
}

void CompleteSearchSlice(const Sgp4Model& model, const std::vector<ObserverSite>& sites,
                         const SearchWindow& window, double sliceEnd, CompleteSearch& search,
                         std::vector<SatelliteSearch>& out) {
  // The model's own copy: its integrator keeps its last step.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const Sgp4Model orbit = model;
  Scanner scanner(orbit, sites, window, search, out);
  scanner.Slice(sliceEnd);
}

std::vector<SatelliteSearch> CompleteSearchAll(const Sgp4Model& model,
                                               const std::vector<ObserverSite>& sites,
                                               const SearchWindow& window) {
  std::vector<SatelliteSearch> out(sites.size());
  CompleteSearch search;
  BeginCompleteSearch(model, sites, window, search);
  CompleteSearchSlice(model, sites, window, std::numeric_limits<double>::infinity(), search, out);
  return out;
}

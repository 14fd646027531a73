#pragma once
// The complete pass search of one SGP4/SDP4 satellite over every site of a
// run: every span above the mask angle whose top is above the minimum
// elevation, that overlaps the window and lasts longer than the minimum
// duration, for any orbit the model follows (near-Earth, Molniya, transfer,
// navigation, 24-hour, geostationary, drifting, periods of days).
//
// Interface (for callers that stream):
//
//   CompleteSearch search;                      // plain values, copyable
//   BeginCompleteSearch(model, sites, window, search);
//   for each slice [a, b) in increasing order:
//     CompleteSearchSlice(model, sites, window, b, search, out);
//
//   - model: one prepared SGP4 satellite (search/Propagator.h). The calls
//     propagate a copy of it, never the caller's.
//   - sites: every site of the request, prepared (model/Observer.h); the
//     same vector, in the same order, at every call. out has one
//     SatelliteSearch per site, in that order (empty before the first
//     call); each call appends to it.
//   - window: the request's window and conditions (WindowOf), the same at
//     every call.
//   - A call returns every pass whose listed rise time lies before b and was
//     not returned by an earlier call, in rise order, as accepted
//     candidates appended to out[site].Candidates (Pass.ElementSet and
//     Pass.Visibility are the caller's to fill; Note is "UP " or three
//     blanks; Places holds the satellite at the pass's three points, from
//     direct propagation). Listed rise times lie in [WindowStart - 1 day,
//     WindowStop), so slices [a0, a1), [a1, a2), ... [an-1, an) with
//     an >= WindowStop (any a0) give, concatenated, exactly the passes of a
//     single call with b = +infinity, to the bit, for any slicing; after a
//     call with b, no later call brings a pass rising before b.
//   - All the scan's progress is carried in `search` (plain values: copy or
//     move it freely between calls and threads); only knots near a slice's
//     end may be propagated again by the next call, to the same bits.
//   - Counters (Evaluations: direct propagations, charged to the site that
//     first needed them; Iterations: minimiser and root-finder steps) add up
//     across calls. A model failure (ModelFailed, FailureTime,
//     FailureReason) ends that site's search where it met it, as the SGP
//     search does. Iteration-limit messages go with the next pass of the
//     site, or to EndMessages once the search of the site is over.
//   - A site's passes do not depend on which other sites are searched with
//     it, nor on the slicing, nor on the thread: each site samples on its
//     own points of one lattice (origin WindowStart, step a 64th of the knot
//     spacing), and the satellite's positions come from knots propagated
//     once for all sites (every 64th lattice point) and the cubic Hermite
//     curve between them, within a metre of the model (KnotSpacing in the
//     .cpp gives the bound per kind of orbit; the tests measure it). The
//     printed azimuths and elevations at rise, closest approach and set are
//     from direct propagation at those times.
//
// Rise and set are the mask crossings, refined with the root finder to its
// tolerance (under a second); an end more than a day outside the window
// (the day counted in lattice steps, to within one) is written as the
// window's start or stop with the note "UP". Closest approach is the
// highest of the pass's maxima within its listed span.
#include <cstdint>
#include <string>
#include <vector>

#include "model/Observer.h"
#include "search/Propagator.h"
#include "search/SatelliteSearch.h"

// A stretch of one site's samples in which the elevation turned from rising
// to falling: a maximum lies between the two times.
struct TurnBracket {
  double Low = 0.0, High = 0.0;  // Julian dates
};

// An end of a crossing's bracket, with the look there.
struct KnownEnd {
  std::int64_t Index = 0;  // lattice point, or the smallest value: none
  double Time = 0.0;       // Julian date
  Look At;
};

// One site's scan, carried from slice to slice.
struct CompleteSiteScan {
  bool Started = false;
  bool Done = false;       // nothing more to find at this site
  std::int64_t Index = 0;  // lattice index of the last sample
  // The pass above the mask, when one is open.
  bool Open = false;
  bool RiseUp = false;         // above the mask since before the reach
  bool Qualified = false;      // a sample of it above the listing threshold
  KnownEnd RiseLow, RiseHigh;  // bracket of the rise crossing
  std::vector<TurnBracket> Turns;
  std::vector<SatelliteCandidate> Ready;  // found, not yet returned (rise at or after a slice end)
  std::vector<std::string> Messages;      // iteration limits since the last pass
};

struct CompleteSearch {
  std::vector<CompleteSiteScan> Sites;
  // Bounds of the orbit, from its mean elements, with margins.
  double LargestRadiusKm = 0.0;
  double FastestKmPerS = 0.0;          // relative to the rotating Earth
  double CentralRatePerS = 0.0;        // of the sub-satellite point about a site, at most
  double KnotDays = 0.0;               // spacing of the propagated positions
  std::vector<double> ReachAngle;      // per site: largest central angle to be above the mask
  std::vector<double> PlaneReachSine;  // per site: sine of that angle, from the orbit's plane
  bool Searchable = true;
  std::uint64_t KnotOwner = 0;  // this search's own number, for the workers' knot tables
};

void BeginCompleteSearch(const Sgp4Model& model, const std::vector<ObserverSite>& sites,
                         const SearchWindow& window, CompleteSearch& search);

void CompleteSearchSlice(const Sgp4Model& model, const std::vector<ObserverSite>& sites,
                         const SearchWindow& window, double sliceEnd, CompleteSearch& search,
                         std::vector<SatelliteSearch>& out);

// Begin and one slice to +infinity: the whole window's passes at every site.
std::vector<SatelliteSearch> CompleteSearchAll(const Sgp4Model& model,
                                               const std::vector<ObserverSite>& sites,
                                               const SearchWindow& window);

// The curve the search samples (for its tests): positions propagated at
// knots knotDays apart from origin, cubic Hermite between them; and the
// knot spacing the search takes for a model.
double CompleteKnotDays(const Sgp4Model& model);
bool CurvePositionAt(const Sgp4Model& model, double origin, double knotDays, double t,
                     double positionKm[3]);

// The lattice of the samples: its origin is the window's start, its finest
// step a 64th of the knot spacing; steps are powers of two of it, each taken
// from a point it divides, so a step of a knot spacing or more lands on a
// knot.
inline constexpr std::int64_t PointsPerKnot = 64;

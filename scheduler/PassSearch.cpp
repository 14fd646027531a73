// The pass search of the full-screen program. A site's schedule comes from
// the parallel search of every marked satellite and the exact merge of their
// sequences, written line by line with the spinner turning while the
// workers run. The one-satellite routines over the program's records (the
// prepared satellite, the current site, a test's synthetic curve) run the
// same steps as the parallel search.
#include "scheduler/PassSearch.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "elements/Catalogue.h"
#include "formats/PassFields.h"
#include "host/Console.h"
#include "model/Observer.h"
#include "model/Sgp.h"
#include "scheduler/Report.h"
#include "scheduler/ScheduleState.h"
#include "search/SatelliteSearch.h"
#include "search/SiteSearch.h"

ElevationCurve ElevationObjective = ElevationAt;
std::uint64_t ElevationEvaluations = 0;
PassWriter PassLineWriter = WritePassLine;

namespace {

// The objective over the program's records: the prepared satellite and the
// current site, or the curve a test put in their place. The model writes
// its own messages here.
struct ProgramObjective {
  Look At(double t) {
    ++ElevationEvaluations;
    Look look;
    if (ElevationObjective != ElevationAt) {
      look.Elevation = ElevationObjective(t);
      return look;
    }
    Vector4 satellite, velocity, site;
    PropagateSGP(t, satellite, velocity);
    ObserverPosition(t, site);
    ObserverSite prepared;
    prepared.LatitudeSine = SiteGeometry.SiteLatitudeSine;
    prepared.LatitudeCosine = SiteGeometry.SiteLatitudeCosine;
    SiteAt at;
    at.Position = site;
    at.SiderealSine = SiteGeometry.SiteSiderealSine;
    at.SiderealCosine = SiteGeometry.SiteSiderealCosine;
    LookComponents c = LookFrom(prepared, at, satellite);
    look.Elevation = c.Elevation;
    look.South = c.South;
    look.East = c.East;
    return look;
  }
  void Repeat(const Look&) {}
  bool Failed() const { return false; }
};

// Iterations turn the spinner; limits write their message on the screen.
struct ScreenSteps {
  void Turn() { TurnSpinner(); }
  void Message(std::string_view line) { WriteLine(line); }
};

// The azimuth at a maximum whose look has none (a test's curve).
double AzimuthAt(double t) {
  Vector4 satellite, velocity, site;
  PropagateSGP(t, satellite, velocity);
  ObserverPosition(t, site);
  double azimuth, elevation, range;
  LookAngles(satellite, site, azimuth, elevation, range);
  return azimuth;
}

constexpr std::string_view SpinnerFaces[] = {"-\b", "\\\b", "|\b", "/\b"};

}  // namespace

double ElevationAt(double julianDate) {
  Vector4 satellite, velocity, site;
  PropagateSGP(julianDate, satellite, velocity);
  ObserverPosition(julianDate, site);
  double azimuth, elevation, range;
  LookAngles(satellite, site, azimuth, elevation, range);
  return elevation;
}

double Brent(double ax, double bx, double cx, double tol, double& xmin) {
  ProgramObjective f;
  ScreenSteps steps;
  Look atMin;
  return BrentSearch(f, steps, ax, bx, cx, tol, xmin, atMin);
}

void FindClosestApproach(double a, double b, double& T, double& A, double& E) {
  ProgramObjective f;
  ScreenSteps steps;
  Look atT;
  E = -BrentSearch(f, steps, a, (a + b) / 2.0, b, search_constants::ClosestApproachTolerance, T,
                   atT);
  // The azimuth at the maximum; elevation and range there are not wanted.
  A = atT.HasDirection() ? atT.Azimuth() : AzimuthAt(T);
}

double ZBrent(double x1, double x2, double tol) {
  ProgramObjective f;
  ScreenSteps steps;
  Look atRoot;
  return ZBrentSearch(f, steps, Conditions.MaskAngle, x1, x2, tol, nullptr, nullptr,
                      Progress.RootNotBracketed, atRoot);
}

// One step of the spinner in the cell under the cursor, which the next report
// line overwrites. The host buffers it and flushes at least every 50 ms.
void TurnSpinner() {
  // Each face with the backspace after it, written in one call.
  WriteText(SpinnerFaces[Progress.SpinnerPhase & 3]);
  Progress.SpinnerPhase = static_cast<std::int16_t>((Progress.SpinnerPhase + 1) % 4);
  FlushScreenSoon();
}

bool SearchPass(int i) {
  ProgramObjective f;
  ScreenSteps steps;
  SearchWindow window;
  window.WindowStart = Window.WindowStart;
  window.WindowStop = Window.WindowStop;
  window.MinimumElevation = Conditions.MinimumElevation;
  window.MaskAngle = Conditions.MaskAngle;
  window.MinimumDuration = Conditions.MinimumDuration;
  Candidate c;
  // The rise search needs the value at the maximum: a test's curve has no
  // direction there, which the slot's azimuth is then computed for.
  if (!SearchCandidate(f, steps, LoadedElements.RevolutionDays, window, Passes.SearchStart,
                       Passes.SearchEnd, c))
    return false;
  PassRecord& pass = Passes.Slot[i];
  pass.RiseTime = c.RiseTime;
  pass.VisibilityNote =
      c.RootNotBracketed ? "NRS" : "   ";  // only the rise search decides the note
  pass.SetTime = c.SetTime;
  pass.ClosestTime = c.ClosestTime;
  pass.ClosestAzimuth =
      c.AtClosest.HasDirection() ? c.AtClosest.Azimuth() : AzimuthAt(c.ClosestTime);
  pass.ClosestElevation = c.AtClosest.Elevation;
  return true;
}

// Chains slot n in front of the first pass that rises at the same time or
// later; so of equal rise times the one inserted last comes first.
void InsertPass(std::int16_t n) {
  PassRecord* slot = Passes.Slot;
  PassRecord& head = Passes.Slot[0];
  std::int16_t previous = 0;
  std::int16_t next = head.NextPass;
  // A rise time not above the head's 0.0 (or not a number) would walk the
  // chain for ever; it belongs at the front.
  if (!(slot[n].RiseTime > head.RiseTime)) {
    slot[n].NextPass = next;
    head.NextPass = n;
    return;
  }
  for (;;) {
    if (next == 0 && slot[n].RiseTime > slot[previous].RiseTime) {
      slot[n].NextPass = 0;
      slot[previous].NextPass = n;
      return;
    }
    if (slot[n].RiseTime > slot[previous].RiseTime && slot[n].RiseTime <= slot[next].RiseTime) {
      slot[n].NextPass = next;
      slot[previous].NextPass = n;
      return;
    }
    previous = next;
    next = slot[previous].NextPass;
  }
}

void ScheduleSite() {
  std::vector<int> catalogueIndex;
  const ScheduleRequest request = CurrentSiteRequest(&catalogueIndex);
  WorkerPool pool(ResolveJobs(0));
  const PreparedSets sets = PrepareSets(request, pool);

  // The spinner turns with the work done; it ends on the face, and in the
  // phase, that one step per iteration would leave.
  const std::int16_t startPhase = Progress.SpinnerPhase;
  std::int16_t shown = -1;
  auto showSpinner = [&](std::uint64_t iterations) {
    if (iterations == 0) return;
    auto face =
        static_cast<std::int16_t>((static_cast<std::uint64_t>(startPhase) + iterations - 1) % 4);
    if (face == shown) return;
    shown = face;
    WriteText(SpinnerFaces[face]);
    FlushScreenSoon();
  };
  SiteSearchTotals totals;
  SiteSchedule schedule = SearchSite(request, sets, 0, pool, showSpinner, &totals);
  showSpinner(totals.Iterations);
  Progress.SpinnerPhase =
      static_cast<std::int16_t>((static_cast<std::uint64_t>(startPhase) + totals.Iterations) % 4);
  ElevationEvaluations += totals.Evaluations;

  for (const ScheduleEntry& entry : schedule.Entries) {
    if (entry.IsMessage) {
      WriteLine(entry.Message);
      continue;
    }
    const int i = catalogueIndex[entry.Pass.ElementSet];
    PassRecord& slot = Passes.Slot[i];
    slot.RiseTime = entry.Pass.Rise.Time;
    slot.ClosestTime = entry.Pass.Closest.Time;
    slot.ClosestAzimuth = entry.Pass.Closest.Azimuth;
    slot.ClosestElevation = entry.Pass.Closest.Elevation;
    slot.SetTime = entry.Pass.Set.Time;
    slot.VisibilityNote = entry.Pass.Note;
    PassBeingWritten = &entry.Pass;
    PassLineWriter(i, slot.RiseTime, slot.ClosestTime, slot.ClosestAzimuth, slot.ClosestElevation,
                   slot.SetTime);
    PassBeingWritten = nullptr;
  }
  // A search the model ended is told on the screen only: the report file
  // stays the one the batch run writes.
  for (const SearchWarning& warning : schedule.Warnings)
    WriteLine(request.ElementSets.at(warning.ElementSet).Name + ": " + warning.Reason + " at " +
              IsoTimeText(warning.Time) + "; its search ended there");
}

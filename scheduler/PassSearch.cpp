// The pass search of the full-screen program. A site's schedule comes from
// the parallel search of every marked satellite and the exact merge of their
// sequences, written line by line through the report writer.
#include "scheduler/PassSearch.h"

#include <cstdint>
#include <string_view>

#include "formats/PassFields.h"
#include "host/Console.h"
#include "host/TestHold.h"
#include "scheduler/ScheduleState.h"
#include "scheduler/ScreenReport.h"
#include "search/WorkerPool.h"

namespace {
constexpr std::string_view SpinnerFaces[] = {"-\b", "\\\b", "|\b", "/\b"};
}  // namespace

CurrentSiteSchedule SearchCurrentSite() {
  CurrentSiteSchedule found;
  found.Request = CurrentSiteRequest(&found.CatalogueIndex);
  WorkerPool pool(ResolveJobs(0));
  const PreparedSets sets = PrepareSets(found.Request, pool);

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
    // A test of an end in mid-search holds the search here, its first face
    // shown.
    TestHoldPoint("search");
  };
  found.Schedule = SearchSite(found.Request, sets, 0, pool, showSpinner, &found.Totals);
  showSpinner(found.Totals.Iterations);
  Progress.SpinnerPhase = static_cast<std::int16_t>(
      (static_cast<std::uint64_t>(startPhase) + found.Totals.Iterations) % 4);
  return found;
}

void WriteCurrentSiteSchedule(const CurrentSiteSchedule& found) {
  for (const ScheduleEntry& entry : found.Schedule.Entries) {
    if (entry.IsMessage) {
      WriteLine(entry.Message);
      continue;
    }
    WritePassLine(found.Request.ElementSets.at(entry.Pass.ElementSet).ReportName, entry.Pass);
  }
  // A search the model ended is told on the screen only: the report file
  // stays the one the batch run writes.
  for (const SearchWarning& warning : found.Schedule.Warnings)
    WriteLine(found.Request.ElementSets.at(warning.ElementSet).Name + ": " + warning.Reason +
              " at " + IsoTimeText(warning.Time) + "; its search ended there");
}

void ScheduleSite() { WriteCurrentSiteSchedule(SearchCurrentSite()); }

#pragma once
// The schedule written while the search goes on, in bounded memory. Each
// site is searched in time slices: the workers take every satellite's search
// up to its first listed pass rising at or after the slice's end (or to the
// end of its sequence), work out the visibility of each listed pass and
// format its line there; the calling thread meanwhile replays the exact
// merge of the slice before and hands the lines on in schedule order. A pass
// is handed on once no satellite can still bring an earlier one, so what is
// held at any time is a slice's passes and a search state per satellite,
// never the whole schedule.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "search/Schedule.h"
#include "search/WorkerPool.h"

// The satellite's direction from the site at a time (the sky plots' tracks),
// radians; false where the model cannot give it.
using LookAtTime = std::function<bool(double julianDate, double& azimuth, double& elevation)>;

// A pass as a worker formatted it: its bytes, and up to four places in them
// that only the writing thread can fill (the date column, which depends on
// the line before; a pass's number in the site's table). Split parts the
// bytes in two for writers with two places to write to.
struct FormattedPass {
  std::string Bytes;
  std::uint32_t Marks[4] = {0, 0, 0, 0};
  int MarkCount = 0;
  std::size_t Split = 0;
  void Mark() {
    if (MarkCount < 4) Marks[MarkCount++] = static_cast<std::uint32_t>(Bytes.size());
  }
};

struct ScheduleStreamCalls {
  // On a worker, for every pass that will be listed, in any order: its
  // bytes. look gives the satellite's direction at any time of the pass.
  std::function<void(std::size_t site, const ScheduledPass& pass, const LookAtTime& look,
                     FormattedPass& out)>
      Format;
  // On the calling thread, in schedule order.
  std::function<void(std::size_t site)> SiteBegins;
  std::function<void(std::size_t site, const ScheduledPass& pass, const FormattedPass& bytes)> Pass;
  std::function<void(std::size_t site, const std::string& message)> Message;
  std::function<void(std::size_t site, const std::vector<SearchWarning>& warnings)> SiteEnds;
  // Now and then while the workers run (the spinner); iterations done so far.
  std::function<void(std::uint64_t iterations)> Idle;
};

struct ScheduleStreamTotals {
  std::uint64_t Evaluations = 0;
  std::uint64_t Passes = 0;  // listed
};

// The whole request, site after site, on the pool. sliceDays: the length of
// a slice (0 chooses one from the catalogue's size); the bytes are the same
// for any length and any number of workers.
ScheduleStreamTotals StreamSchedule(const ScheduleRequest& request, WorkerPool& pool,
                                    const ScheduleStreamCalls& calls, double sliceDays = 0.0);

// The slice length chosen for a request when none is given, days.
double DefaultSliceDays(const ScheduleRequest& request);

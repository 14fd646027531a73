#pragma once
// The pass search of the full-screen program: the run's choices as the
// search's request, the same parallel search, merge and writer as the
// command line, the spinner turning while the workers run.
#include <vector>

#include "search/Schedule.h"
#include "search/SiteSearch.h"

// The current site's schedule with what it was searched from: the request
// (the marked entries in catalogue order) and, for element set k, its
// catalogue index CatalogueIndex[k].
struct CurrentSiteSchedule {
  ScheduleRequest Request;
  std::vector<int> CatalogueIndex;
  SiteSchedule Schedule;
  SiteSearchTotals Totals;
};

// The search of every marked satellite at the current site, the spinner
// turning with the work done.
CurrentSiteSchedule SearchCurrentSite();
// Its pass lines and messages to the screen and the report file, in
// schedule order; a search the model ended is told on the screen only.
void WriteCurrentSiteSchedule(const CurrentSiteSchedule& found);
// Both, for the current site.
void ScheduleSite();

#pragma once
// The schedule of one site from the candidate sequences of its satellites,
// in exactly the order a single rise-time ordered list gives: the list puts
// a pass in front of the first listed one that rises at the same time or
// later, so among equal rise times the one inserted last comes first. With
// every insertion numbered (first the first pass of each satellite in
// element-set order, then one after each line written), the next line is
// always the smallest (rise time, minus number): a priority queue on that
// key replays the list. Each message goes where a one-at-a-time run writes
// it: those of a satellite's first searches before any line, in element-set
// order; those of a later search right after the line of that satellite's
// previous pass.
#include <vector>

#include "search/SatelliteSearch.h"
#include "search/Schedule.h"

// searches[k] is the sequence of element set k; the entries are appended.
void MergeSite(const std::vector<SatelliteSearch>& searches, std::vector<ScheduleEntry>& entries);

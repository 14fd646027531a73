#pragma once
// The schedule report of the full-screen program: site header, element-set
// block and pass lines, to the screen and, when configured, to SCHEDULE.OUT.
#include <string_view>

#include "search/Schedule.h"

void WriteSiteHeader();
void WriteElementSetBlock();
void WritePassLine(int i, double riseTime, double closestTime, double closestAzimuth,
                   double closestElevation, double setTime);
// One report line to the screen and, when configured, to the report file.
void WriteReportLine(std::string_view line);

// The pass the search hands to WritePassLine next, with the directions at
// rise and set its root finder already found (none: they are computed).
extern const ScheduledPass* PassBeingWritten;

// The run's choices and the current site as the search's request: the
// marked entries in catalogue order (catalogueIndex[k] is the catalogue
// index of element set k).
ScheduleRequest CurrentSiteRequest(std::vector<int>* catalogueIndex = nullptr);

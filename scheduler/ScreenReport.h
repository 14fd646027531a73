#pragma once
// The schedule report of the full-screen program: site header, element-set
// block and pass lines, to the screen and, when configured, to SCHEDULE.OUT.
#include <string_view>
#include <vector>

#include "search/Schedule.h"

void WriteSiteHeader();
void WriteElementSetBlock();
// One pass line of the search's schedule; the date column carries from the
// last line written, across sites.
void WritePassLine(std::string_view reportName, const ScheduledPass& pass);
// One report line to the screen and, when configured, to the report file.
void WriteReportLine(std::string_view line);

// The run's choices and the current site as the search's request: the
// marked entries in catalogue order (catalogueIndex[k] is the catalogue
// index of element set k).
ScheduleRequest CurrentSiteRequest(std::vector<int>* catalogueIndex = nullptr);

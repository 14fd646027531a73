#pragma once
// The report for reading in a terminal or a pipe: the same lines in UTF-8,
// LF line ends, and a blank line where the report has a form feed.
#include <ostream>
#include <string_view>

void WriteTextFromReport(std::string_view reportBytes, std::ostream& out);

#include <vector>

#include "search/Schedule.h"

// Every site's page as text. With a zone, the times of the passes and the
// window are on that zone's clock and each site's box names the zone.
void WriteTextSchedule(const ScheduleRequest& request, const std::vector<SiteSchedule>& schedules,
                       std::ostream& out);

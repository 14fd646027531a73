#pragma once
// The report for reading in a terminal or a pipe: the same lines in UTF-8,
// LF line ends, and a blank line where the report has a form feed.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "search/Schedule.h"

void WriteTextFromReport(std::string_view reportBytes, std::ostream& out);
// The same conversion of a piece of the report, appended to text.
void AppendTextFromReport(std::string_view reportBytes, std::string& text);

// Every site's page as text. With a zone, the times of the passes and the
// window are on that zone's clock and each site's box names the zone.
void WriteTextSchedule(const ScheduleRequest& request, const std::vector<SiteSchedule>& schedules,
                       std::ostream& out);

// The text on a zone's clock, a piece at a time: the request whose window
// texts are on that clock (for the site's title box), the line that names
// the zone at the box's foot, and a pass with its times moved to the clock.
ScheduleRequest TextRequestOnZoneClock(const ScheduleRequest& request);
std::string TextZoneLine(const OutputZone& zone);
void TextPassOnZoneClock(ScheduledPass& pass, const OutputZone* zone);

#pragma once
// The schedule as an RFC 5545 calendar: one VEVENT a pass, from rise to
// set, in UTC or on a zone's clock with that zone's VTIMEZONE. Lines end
// with CR LF and are folded at 75 octets; texts are escaped.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "search/Schedule.h"

// productVersion goes into PRODID ("zenplan 1.0.0").
void WriteCalendar(const ScheduleRequest& request, const std::vector<SiteSchedule>& schedules,
                   std::string_view productVersion, std::ostream& out);

// A TEXT value escaped: backslash, semicolon, comma and line ends.
std::string CalendarEscape(std::string_view text);
// One content line folded at 75 octets (never inside a UTF-8 sequence),
// each piece ended by CR LF.
std::string CalendarFold(std::string_view line);

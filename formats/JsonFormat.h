#pragma once
// The schedule as one JSON document: the window, the conditions, the element
// sets and every site with its passes (the CSV's fields by the same names).
#include <ostream>
#include <vector>

#include "search/Schedule.h"

void WriteJson(const ScheduleRequest& request, const std::vector<SiteSchedule>& schedules,
               std::ostream& out);

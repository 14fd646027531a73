#pragma once
// The schedule as RFC 4180 CSV: a header row, then one row per pass in
// schedule order, site by site. Lines end with CR LF.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "search/Schedule.h"

void WriteCsvHeader(const ScheduleRequest& request, std::ostream& out);
void WriteCsvRows(const ScheduleRequest& request, const SiteSchedule& schedule, std::ostream& out);
void WriteCsv(const ScheduleRequest& request, const std::vector<SiteSchedule>& schedules,
              std::ostream& out);
// One field, quoted when it holds a comma, a quote, CR or LF.
void WriteCsvField(std::string_view field, std::ostream& out);
void AppendCsvField(std::string_view field, std::string& out);
// The row of one pass at the named site (UTF-8), CR LF included.
void AppendCsvRow(const ScheduleRequest& request, std::string_view siteName,
                  const ScheduledPass& pass, std::string& row);

#pragma once
// The schedule report as code page 437 lines: the site header with its
// optional element-set block, and one line per pass. The lines carry no
// line end; WriteReportPage writes a site's page of SCHEDULE.OUT (CR LF
// after every line, a form feed after the site).
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/FixedText.h"
#include "search/Schedule.h"

// The date column's memory: a pass line shows its date only when it differs
// from the last one written, across sites. It lives as long as the report.
struct ReportDates {
  FixedText<11> PreviousPassDate;
};

// The header of a site's page: its title box, the element-set block when
// the request lists the sets, and the column titles.
std::vector<std::string> ReportSiteHeader(const ScheduleRequest& request, const RequestSite& site);
std::vector<std::string> ReportSiteTitle(const ScheduleRequest& request, const RequestSite& site);
std::vector<std::string> ReportColumnTitles();
std::vector<std::string> ReportElementSetBlock(const ScheduleRequest& request);
// The line of one pass of the set named `name` (its 11 report columns).
// markVisible: a visible pass whose note is blank shows "VIS" there.
std::string ReportPassLine(std::string_view name, const ScheduledPass& pass, ReportDates& dates,
                           bool markVisible = false);
// Marks visible passes as the request asks.
std::string ReportPassLine(const ScheduleRequest& request, const ScheduledPass& pass,
                           ReportDates& dates);

// Exactly the bytes SCHEDULE.OUT holds for this site: header, the pass
// lines (the search's messages go to the screen only), the form feed.
void WriteReportPage(const ScheduleRequest& request, const SiteSchedule& schedule,
                     ReportDates& dates, std::ostream& out);

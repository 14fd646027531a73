#include "formats/TextFormat.h"

#include <sstream>
#include <string>

#include "base/Cp437.h"
#include "formats/Report.h"
#include "formats/TimeText.h"
#include "model/TimeCalendar.h"

void WriteTextFromReport(std::string_view reportBytes, std::ostream& out) {
  std::string text;
  text.reserve(reportBytes.size() + reportBytes.size() / 2);
  AppendTextFromReport(reportBytes, text);
  out << text;
}

void AppendTextFromReport(std::string_view reportBytes, std::string& text) {
  for (std::size_t i = 0; i < reportBytes.size(); ++i) {
    char c = reportBytes[i];
    if (c == '\r') {
      // CR LF becomes LF; a CR alone ends a line too.
      if (i + 1 < reportBytes.size() && reportBytes[i + 1] == '\n') ++i;
      text.push_back('\n');
    } else if (c == '\n' || c == '\f') {
      // The form feed follows the line end of a page's last line: it
      // becomes the blank line between pages.
      text.push_back('\n');
    } else {
      AppendCp437AsUtf8(text, static_cast<std::uint8_t>(c));
    }
  }
}

namespace {

// "dd/hhmm Mon yyyy" of a Julian date, as the window texts are written.
FixedText<16> WindowTextOf(double julianDate) {
  FixedText<11> date = CalendarDateText(julianDate);
  FixedText<6> time = ClockTimeText(julianDate);
  std::string text(date.View().substr(0, 2));
  text += '/';
  text += time.View().substr(0, 4);
  text += date.View().substr(2);
  return FixedText<16>(text);
}

void OnZoneClock(LookPoint& point, const OutputZone* zone) {
  point.Time = JulianOnZoneClock(point.Time, zone);
}

}  // namespace

ScheduleRequest TextRequestOnZoneClock(const ScheduleRequest& request) {
  ScheduleRequest local = request;
  local.StartText = WindowTextOf(JulianOnZoneClock(request.WindowStartJulian, request.Zone));
  local.StopText = WindowTextOf(JulianOnZoneClock(request.WindowStopJulian, request.Zone));
  return local;
}

std::string TextZoneLine(const OutputZone& zone) {
  std::string zoneLine = "\xBA Times on the clock of " + zone.Name();
  if (zoneLine.size() < 77) zoneLine.resize(77, ' ');
  zoneLine += "\xBA";
  return zoneLine;
}

void TextPassOnZoneClock(ScheduledPass& pass, const OutputZone* zone) {
  OnZoneClock(pass.Rise, zone);
  OnZoneClock(pass.Closest, zone);
  OnZoneClock(pass.Set, zone);
}

void WriteTextSchedule(const ScheduleRequest& request, const std::vector<SiteSchedule>& schedules,
                       std::ostream& out) {
  ReportDates dates;
  if (!request.Zone) {
    for (const SiteSchedule& schedule : schedules) {
      std::ostringstream page;
      WriteReportPage(request, schedule, dates, page);
      WriteTextFromReport(page.str(), out);
    }
    return;
  }
  // The report's own lines over times moved to the zone's clock, each by
  // the offset in force at that moment, so a pass across a change of
  // offset is right at both ends.
  const ScheduleRequest local = TextRequestOnZoneClock(request);
  const std::size_t titleLines = ReportSiteTitle(local, RequestSite{}).size();
  const std::string zoneLine = TextZoneLine(*request.Zone);
  for (const SiteSchedule& schedule : schedules) {
    SiteSchedule moved = schedule;
    for (ScheduleEntry& entry : moved.Entries)
      if (!entry.IsMessage) TextPassOnZoneClock(entry.Pass, request.Zone);
    std::ostringstream page;
    WriteReportPage(local, moved, dates, page);
    std::string bytes = page.str();
    // The zone's line closes the site's title box.
    std::size_t at = 0;
    for (std::size_t k = 0; k < titleLines && at != std::string::npos; ++k) {
      at = bytes.find("\r\n", at);
      if (at != std::string::npos) at += 2;
    }
    if (at != std::string::npos) bytes.insert(at, zoneLine + "\r\n");
    WriteTextFromReport(bytes, out);
  }
}

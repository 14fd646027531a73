#include "formats/Report.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "model/Numeric.h"
#include "model/TimeCalendar.h"

namespace {

// Box characters of code page 437.
constexpr char TopLeft = '\xC9', Horizontal = '\xCD', TopRight = '\xBB';
constexpr char TeeLeft = '\xCC', TeeRight = '\xB9';
constexpr char BottomLeft = '\xC8', BottomRight = '\xBC';
#define VERTICAL "\xBA"

constexpr int RuleWidth = 76;

// "%*lld": right-aligned in width columns.
void AppendInteger(std::string& line, long long value, int width) {
  char digits[32];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  const std::size_t length = error == std::errc() ? static_cast<std::size_t>(end - digits) : 0;
  if (length < static_cast<std::size_t>(width))
    line.append(static_cast<std::size_t>(width) - length, ' ');
  line.append(digits, length);
}

// Whole degrees, a value exactly halfway going to the even neighbour (the
// default rounding mode). Angles of the report are far inside the range of
// long long; one that is not a number is written as the C library spells it.
void AppendDegrees(std::string& line, double radians, int width, bool azimuth) {
  double rounded = std::nearbyint(RadiansToDegrees(radians));
  if (!std::isfinite(rounded) || std::fabs(rounded) > 1.0e15) {
    char text[64];
    std::snprintf(text, sizeof text, "%*.0f", width, rounded);
    line += text;
    return;
  }
  long long degrees = static_cast<long long>(rounded);
  if (azimuth && degrees == 360) degrees = 0;
  AppendInteger(line, degrees, width);
}

// One of the three points of a pass line: time, azimuth, elevation, and the
// two blanks before the next column.
void AppendPassPoint(std::string& line, const LookPoint& point) {
  line += ClockTimeText(point.Time).View();
  line += ' ';
  AppendDegrees(line, point.Azimuth, 3, true);
  line += ' ';
  AppendDegrees(line, point.Elevation, 2, false);
  line += "  ";
}

std::string Rule(char left, char right) {
  std::string line(1, left);
  line.append(RuleWidth, Horizontal);
  line += right;
  return line;
}

}  // namespace

std::vector<std::string> ReportElementSetBlock(const ScheduleRequest& request) {
  std::vector<std::string> lines;
  for (const RequestElementSet& set : request.ElementSets) {
    double epoch = ElementEpochToJulian(EpochNumberOfField(set.Line1.Columns(19, 14)));
    FixedText<11> date = CalendarDateText(epoch);
    FixedText<6> time = ClockTimeText(epoch);
    // dd/hhmm Mon yyyy, the form of the window texts; the seconds go.
    std::string epochText(date.View().substr(0, 2));
    epochText += '/';
    epochText += time.View().substr(0, 4);
    epochText += date.View().substr(2);

    lines.push_back(Rule(TeeLeft, TeeRight));
    std::string line = VERTICAL " ";
    line += set.ReportName.View();
    std::string blanks(47, ' ');
    // A number the element lines' five columns cannot hold ("*****") is
    // named in the blanks of the name line instead.
    if (set.Line1.View().substr(2, 5) == "*****" && set.Catalogue.size() <= 30)
      blanks.replace(2, 10 + set.Catalogue.size(), "catalogue " + set.Catalogue);
    line += blanks;
    line += epochText;
    line += " " VERTICAL;
    lines.push_back(line);
    line = VERTICAL "    ";
    line += set.Line1.View();
    line += "   " VERTICAL;
    lines.push_back(line);
    line = VERTICAL "    ";
    line += set.Line2.View();
    line += "   " VERTICAL;
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> ReportSiteTitle(const ScheduleRequest& request, const RequestSite& site) {
  std::vector<std::string> lines;
  lines.push_back(Rule(TopLeft, TopRight));

  std::string line = VERTICAL " Observing Site:  ";
  line += site.Name.View();
  line += "        Start time:  ";
  line += request.StartText.View();
  line += " " VERTICAL;
  lines.push_back(line);

  line = VERTICAL "                   ";
  line += site.LatitudeText.View();
  line += "                  Stop time:  ";
  line += request.StopText.View();
  line += " " VERTICAL;
  lines.push_back(line);

  line = VERTICAL "                  ";
  line += site.LongitudeText.View();
  line += "              Min elevation:  ";
  AppendDegrees(line, request.MinimumElevationRadians, 2, false);
  line += " degrees       " VERTICAL;
  lines.push_back(line);

  line = VERTICAL "                  ";
  AppendInteger(line, site.HeightMetres, 4);
  line += " meters AMSL            Mask angle:  ";
  AppendDegrees(line, request.MaskAngleRadians, 2, false);
  line += " degrees       " VERTICAL;
  lines.push_back(line);
  return lines;
}

std::vector<std::string> ReportColumnTitles() {
  return {Rule(TeeLeft, TeeRight),
          VERTICAL
          " Satellite    Date         Rise   Az  El  ToC    Az  El  Set    Az  El  Vis " VERTICAL,
          Rule(BottomLeft, BottomRight)};
}

std::vector<std::string> ReportSiteHeader(const ScheduleRequest& request, const RequestSite& site) {
  std::vector<std::string> lines = ReportSiteTitle(request, site);
  if (request.ListElementSets) {
    std::vector<std::string> block = ReportElementSetBlock(request);
    lines.insert(lines.end(), block.begin(), block.end());
  }
  std::vector<std::string> titles = ReportColumnTitles();
  lines.insert(lines.end(), titles.begin(), titles.end());
  return lines;
}

std::string ReportPassLine(std::string_view name, const ScheduledPass& pass, ReportDates& dates,
                           bool markVisible) {
  FixedText<11> date = CalendarDateText(pass.Rise.Time);
  std::string line = "  ";
  line += name;
  line += "  ";
  // The date only on the first pass of a day, compared as text.
  if (date == dates.PreviousPassDate) {
    line += "             ";  // 13 blanks
  } else {
    line += date.View();
    line += "  ";
  }
  AppendPassPoint(line, pass.Rise);
  AppendPassPoint(line, pass.Closest);
  AppendPassPoint(line, pass.Set);
  // A note of the search keeps its place over the mark.
  const bool blankNote = pass.Note.View().find_first_not_of(' ') == std::string_view::npos;
  if (markVisible && pass.Visibility.Visible && blankNote)
    line += "VIS";
  else
    line += pass.Note.View();
  dates.PreviousPassDate = date;
  return line;
}

std::string ReportPassLine(const ScheduleRequest& request, const ScheduledPass& pass,
                           ReportDates& dates) {
  return ReportPassLine(request.ElementSets.at(pass.ElementSet).ReportName.View(), pass, dates,
                        request.MarkVisible);
}

void WriteReportPage(const ScheduleRequest& request, const SiteSchedule& schedule,
                     ReportDates& dates, std::ostream& out) {
  for (const std::string& line : ReportSiteHeader(request, request.Sites.at(schedule.Site)))
    out << line << "\r\n";
  for (const ScheduleEntry& entry : schedule.Entries) {
    if (!entry.IsMessage) out << ReportPassLine(request, entry.Pass, dates) << "\r\n";
  }
  out << '\f';
}

// The schedule report: the site header with its optional element-set block,
// and one line per pass, to the screen and, when configured, to SCHEDULE.OUT.
// Texts are code page 437 bytes; the file gets CR LF after every line.
#include "scheduler/Report.h"

#include <cmath>
#include <cstdio>

#include "elements/Catalogue.h"
#include "host/Console.h"
#include "model/Numeric.h"
#include "model/Observer.h"
#include "model/Sgp.h"
#include "model/TimeCalendar.h"
#include "scheduler/ScheduleState.h"

namespace {

// Box characters of code page 437.
constexpr char TopLeft = '\xC9', Horizontal = '\xCD', TopRight = '\xBB';
constexpr char TeeLeft = '\xCC', TeeRight = '\xB9';
constexpr char BottomLeft = '\xC8', BottomRight = '\xBC';
#define VERTICAL "\xBA"

constexpr int RuleWidth = 76;

// Room for the widest line: every field at its widest, numbers included.
using ReportLine = FixedText<160>;

using LineSink = void (*)(std::string_view line);

void ToScreen(std::string_view line) { WriteLine(line); }
void ToReportFile(std::string_view line) { WriteFileLine(ReportFile, line); }

void AppendInteger(ReportLine& line, long long value, int width) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%*lld", width, value);
  line.Append(digits);
}

// Whole degrees, a value exactly halfway going to the even neighbour (the
// default rounding mode). Angles of the report are far inside the range of
// long long; one that is not a number is written as the C library spells it.
void AppendDegrees(ReportLine& line, double radians, int width, bool azimuth) {
  double rounded = std::nearbyint(RadiansToDegrees(radians));
  if (!std::isfinite(rounded) || std::fabs(rounded) > 1.0e15) {
    char text[64];
    std::snprintf(text, sizeof text, "%*.0f", width, rounded);
    line.Append(text);
    return;
  }
  long long degrees = static_cast<long long>(rounded);
  if (azimuth && degrees == 360) degrees = 0;
  AppendInteger(line, degrees, width);
}

// One of the three points of a pass line: time, azimuth, elevation, and the
// two blanks before the next column.
void AppendPassPoint(ReportLine& line, double time, double azimuth, double elevation) {
  line.Append(ClockTimeText(time));
  line.Append(' ');
  AppendDegrees(line, azimuth, 3, true);
  line.Append(' ');
  AppendDegrees(line, elevation, 2, false);
  line.Append("  ");
}

ReportLine Rule(char left, char right) {
  ReportLine line;
  line.Append(left);
  for (int k = 0; k < RuleWidth; ++k) line.Append(Horizontal);
  line.Append(right);
  return line;
}

void ElementSetBlockLines(LineSink sink) {
  for (int i = 1; i <= Catalogue.CatalogueCount && i <= CatalogueCapacity; ++i) {
    if (!Catalogue.EntrySelected[i]) continue;
    const ElementLineText& line1 = Catalogue.EntryLine1[i];
    double epoch = ElementEpochToJulian(EpochNumberOfField(line1.Columns(19, 14)));
    FixedText<11> date = CalendarDateText(epoch);
    FixedText<6> time = ClockTimeText(epoch);
    // dd/hhmm Mon yyyy, the form of the window texts; the seconds go.
    FixedText<16> epochText;
    epochText.Append(date.View().substr(0, 2));
    epochText.Append('/');
    epochText.Append(time.View().substr(0, 4));
    epochText.Append(date.View().substr(2));

    sink(Rule(TeeLeft, TeeRight));
    ReportLine line;
    line.Append(VERTICAL " ");
    line.Append(Catalogue.EntryName[i]);
    line.Append("                                               ");  // 47 blanks
    line.Append(epochText);
    line.Append(" " VERTICAL);
    sink(line);
    line.Clear();
    line.Append(VERTICAL "    ");
    line.Append(line1);
    line.Append("   " VERTICAL);
    sink(line);
    line.Clear();
    line.Append(VERTICAL "    ");
    line.Append(Catalogue.EntryLine2[i]);
    line.Append("   " VERTICAL);
    sink(line);
  }
}

void SiteHeaderLines(LineSink sink) {
  sink(Rule(TopLeft, TopRight));

  ReportLine line;
  line.Append(VERTICAL " Observing Site:  ");
  line.Append(Site.SiteName);
  line.Append("        Start time:  ");
  line.Append(Window.StartTimeText);
  line.Append(" " VERTICAL);
  sink(line);

  line.Clear();
  line.Append(VERTICAL "                   ");
  line.Append(Site.SiteLatitudeText);
  line.Append("                  Stop time:  ");
  line.Append(Window.StopTimeText);
  line.Append(" " VERTICAL);
  sink(line);

  line.Clear();
  line.Append(VERTICAL "                  ");
  line.Append(Site.SiteLongitudeText);
  line.Append("              Min elevation:  ");
  AppendDegrees(line, Conditions.MinimumElevation, 2, false);
  line.Append(" degrees       " VERTICAL);
  sink(line);

  line.Clear();
  line.Append(VERTICAL "                  ");
  AppendInteger(line, Site.SiteHeightMetres, 4);
  line.Append(" meters AMSL            Mask angle:  ");
  AppendDegrees(line, Conditions.MaskAngle, 2, false);
  line.Append(" degrees       " VERTICAL);
  sink(line);

}

void ColumnTitleLines(LineSink sink) {
  sink(Rule(TeeLeft, TeeRight));
  sink(VERTICAL " Satellite    Date         Rise   Az  El  ToC    Az  El  Set    Az  El  Vis " VERTICAL);
  sink(Rule(BottomLeft, BottomRight));
}

// Azimuth and elevation of the prepared satellite at t.
void DirectionAt(double t, double& azimuth, double& elevation) {
  Vector4 satellite, velocity, site;
  PropagateSGP(t, satellite, velocity);
  ObserverPosition(t, site);
  double range;
  LookAngles(satellite, site, azimuth, elevation, range);
}

}  // namespace

void WriteReportLine(std::string_view line) {
  WriteLine(line);
  if (Config.ReportToFile) WriteFileLine(ReportFile, line);
}

// Each group goes to the screen whole, then the same group to the file; the
// element-set block between them does the same.
void WriteSiteHeader() {
  SiteHeaderLines(ToScreen);
  if (Config.ReportToFile) SiteHeaderLines(ToReportFile);
  if (Config.ListElementSets) WriteElementSetBlock();
  ColumnTitleLines(ToScreen);
  if (Config.ReportToFile) ColumnTitleLines(ToReportFile);
}

void WriteElementSetBlock() {
  ElementSetBlockLines(ToScreen);
  if (Config.ReportToFile) ElementSetBlockLines(ToReportFile);
}

void WritePassLine(int i, double riseTime, double closestTime, double closestAzimuth,
                   double closestElevation, double setTime) {
  // Other satellites were searched since this pass was found.
  PrepareElements(i);
  double riseAzimuth, riseElevation, setAzimuth, setElevation;
  DirectionAt(riseTime, riseAzimuth, riseElevation);
  DirectionAt(setTime, setAzimuth, setElevation);

  FixedText<11> date = CalendarDateText(riseTime);
  ReportLine line;
  line.Append("  ");
  line.Append(Catalogue.EntryName[i]);
  line.Append("  ");
  // The date only on the first pass of a day, compared as text.
  if (date == Progress.PreviousPassDate) {
    line.Append("             ");  // 13 blanks
  } else {
    line.Append(date);
    line.Append("  ");
  }
  AppendPassPoint(line, riseTime, riseAzimuth, riseElevation);
  AppendPassPoint(line, closestTime, closestAzimuth, closestElevation);
  AppendPassPoint(line, setTime, setAzimuth, setElevation);
  line.Append(Passes.Slot[i].VisibilityNote);
  WriteReportLine(line);
  Progress.PreviousPassDate = date;
}

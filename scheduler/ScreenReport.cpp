// The schedule report of the full-screen program: the lines come from the
// report writer over the run's request; the header group goes to the screen
// whole, then the same group to the file. Texts are code page 437 bytes; the
// file gets CR LF after every line.
#include "scheduler/ScreenReport.h"

#include <cmath>
#include <string>
#include <vector>

#include "elements/ElementNumbers.h"
#include "formats/Report.h"
#include "host/Console.h"
#include "model/Observer.h"
#include "scheduler/ScheduleState.h"

namespace {

void WriteGroup(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) WriteLine(line);
  if (Config.ReportToFile)
    for (const std::string& line : lines) WriteFileLine(ReportFile, line);
}

// Catalogue entry i as a request's element set, its numbers read for SGP4.
RequestElementSet EntrySet(int i) {
  RequestElementSet set;
  set.ReportName = Catalogue.EntryName[i];
  set.Name = std::string(Catalogue.EntryName[i].View());
  set.Line1 = Catalogue.EntryLine1[i];
  set.Line2 = Catalogue.EntryLine2[i];
  set.FirstLine = 3 * i - 2;
  if (!MeanElementsFromLines(set.Line1.View(), set.Line2.View(), set.Numbers))
    set.Numbers.EpochJulian = std::nan("");  // no epoch: SGP4 cannot be prepared
  return set;
}

}  // namespace

ScheduleRequest CurrentSiteRequest(std::vector<int>* catalogueIndex) {
  ScheduleRequest request;
  RequestSite site;
  site.Name = Site.SiteName;
  site.LatitudeText = Site.SiteLatitudeText;
  site.LongitudeText = Site.SiteLongitudeText;
  site.HeightMetres = Site.SiteHeightMetres;
  site.Latitude = Site.SiteLatitude;
  site.Longitude = SiteGeometry.SiteLongitude;
  site.HeightKm = SiteGeometry.SiteHeight;
  request.Sites.push_back(site);
  int count =
      Catalogue.CatalogueCount < CatalogueCapacity ? Catalogue.CatalogueCount : CatalogueCapacity;
  for (int i = 1; i <= count; ++i) {
    if (!Catalogue.EntrySelected[i]) continue;
    request.ElementSets.push_back(EntrySet(i));
    if (catalogueIndex) catalogueIndex->push_back(i);
  }
  request.StartText = Window.StartTimeText;
  request.StopText = Window.StopTimeText;
  request.WindowStartJulian = Window.WindowStart;
  request.WindowStopJulian = Window.WindowStop;
  request.MinimumElevationRadians = Conditions.MinimumElevation;
  request.MaskAngleRadians = Conditions.MaskAngle;
  request.MinimumDurationDays = Conditions.MinimumDuration;
  request.ListElementSets = Config.ListElementSets;
  request.Model = Config.Model;
  request.MarkVisible = Config.MarkVisible;
  request.VisibleOnly = Config.VisibleOnly;
  return request;
}

void WriteReportLine(std::string_view line) {
  WriteLine(line);
  if (Config.ReportToFile) WriteFileLine(ReportFile, line);
}

// Each group goes to the screen whole, then the same group to the file; the
// element-set block between them does the same.
void WriteSiteHeader() {
  ScheduleRequest request = CurrentSiteRequest();
  WriteGroup(ReportSiteTitle(request, request.Sites[0]));
  if (Config.ListElementSets) WriteElementSetBlock();
  WriteGroup(ReportColumnTitles());
}

void WriteElementSetBlock() { WriteGroup(ReportElementSetBlock(CurrentSiteRequest())); }

void WritePassLine(std::string_view reportName, const ScheduledPass& pass) {
  ReportDates dates{Progress.PreviousPassDate};
  WriteReportLine(ReportPassLine(reportName, pass, dates, Config.MarkVisible));
  Progress.PreviousPassDate = dates.PreviousPassDate;
}

// TEMPORARY: SearchSchedule and WriteReportPage over the screens' one-list
// search and report writer, so that the command line builds and runs before
// the pass search of search/ is merged. Deleted at that merge, with the
// lines of CMakeLists.txt that name this file.
#include "cli/TemporarySearchStandIn.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "elements/Catalogue.h"
#include "host/Files.h"
#include "model/Observer.h"
#include "model/Sgp.h"
#include "scheduler/PassSearch.h"
#include "scheduler/Report.h"
#include "scheduler/ScheduleState.h"

namespace {

// Where RecordPass appends. It is non-null only while SearchSchedule runs ScheduleSite, and
// RecordPass dereferences it unchecked.
std::vector<ScheduleEntry>* Recording = nullptr;

// Takes neither an element set nor a site: both come from global state, so PrepareElements and
// LoadSite must have run first. The range is computed but dropped.
void LookAt(double t, double& azimuth, double& elevation) {
  Vector4 satellite, velocity, site;
  PropagateSGP(t, satellite, velocity);
  ObserverPosition(t, site);
  double range;
  LookAngles(satellite, site, azimuth, elevation, range);
}

// Takes the place of WritePassLine behind PassLineWriter, so the search hands over each pass as
// numbers instead of printing it. Catalogue slots count from 1 and request indices from 0: slot 1
// is recorded as ElementSet 0.
void RecordPass(int i, double riseTime, double closestTime, double closestAzimuth, double closestElevation,
                double setTime) {
  ScheduleEntry entry;
  entry.Pass.ElementSet = static_cast<std::size_t>(i - 1);
  // Must precede both LookAt calls, which propagate whichever set was prepared last.
  PrepareElements(i);
  entry.Pass.Rise.Time = riseTime;
  LookAt(riseTime, entry.Pass.Rise.Azimuth, entry.Pass.Rise.Elevation);
  entry.Pass.Closest = {closestTime, closestAzimuth, closestElevation};
  entry.Pass.Set.Time = setTime;
  LookAt(setTime, entry.Pass.Set.Azimuth, entry.Pass.Set.Elevation);
  entry.Pass.Note = Passes.Slot[i].VisibilityNote;
  Recording->push_back(entry);
}

// Copies the request into the globals that the search and the report writer read. Too many element
// sets end the whole process with status 1, before any global is touched.
void LoadRequest(const ScheduleRequest& request) {
  if (request.ElementSets.size() > static_cast<std::size_t>(CatalogueCapacity)) {
    std::fprintf(stderr, "zenplan: the stand-in search takes at most %d element sets\n", CatalogueCapacity);
    std::exit(1);
  }
  ResetScheduleState();
  InitModelConstants();
  Catalogue.CatalogueCount = static_cast<std::int16_t>(request.ElementSets.size());
  // Slot 0 stays unused: the request's set 0 goes to slot 1, the numbering RecordPass undoes.
  for (std::size_t k = 0; k < request.ElementSets.size(); ++k) {
    Catalogue.EntryName[k + 1] = request.ElementSets[k].ReportName;
    Catalogue.EntryLine1[k + 1] = request.ElementSets[k].Line1;
    Catalogue.EntryLine2[k + 1] = request.ElementSets[k].Line2;
    Catalogue.EntrySelected[k + 1] = true;
  }
  Catalogue.SelectedCount = Catalogue.CatalogueCount;
  Window.StartTimeText = request.StartText;
  Window.StopTimeText = request.StopText;
  Window.WindowStart = request.WindowStart;
  Window.WindowStop = request.WindowStop;
  Conditions.MinimumElevation = request.MinimumElevation;
  Conditions.MaskAngle = request.MaskAngle;
  Conditions.MinimumDuration = request.MinimumDuration;
  Config.ListElementSets = request.ListElementSets;
}

// The latitude is in radians, as its sine and cosine are taken directly; these derived values must
// change together with it.
void LoadSite(const RequestSite& site) {
  Site.SiteName = site.Name;
  Site.SiteLatitudeText = site.LatitudeText;
  Site.SiteLongitudeText = site.LongitudeText;
  Site.SiteHeightMetres = site.HeightMetres;
  Site.SiteLatitude = site.Latitude;
  SiteGeometry.SiteLongitude = site.Longitude;
  SiteGeometry.SiteLatitudeSine = std::sin(site.Latitude);
  SiteGeometry.SiteLatitudeCosine = std::cos(site.Latitude);
  SiteGeometry.SiteHeight = site.HeightKm;
}

}  // namespace

std::vector<SiteSchedule> SearchSchedule(const ScheduleRequest& request) {
  LoadRequest(request);
  std::vector<SiteSchedule> schedules;
  for (std::size_t s = 0; s < request.Sites.size(); ++s) {
    SiteSchedule schedule;
    schedule.Site = s;
    LoadSite(request.Sites[s]);
    // Points into the local schedule, so it is cleared again before that schedule is moved into
    // the result.
    Recording = &schedule.Entries;
    PassLineWriter = RecordPass;
    ScheduleSite();
    PassLineWriter = WritePassLine;
    Recording = nullptr;
    schedules.push_back(std::move(schedule));
  }
  return schedules;
}

// The report routines write to the global ReportFile, not to a stream, so the page goes through a
// temporary file and is then copied to out. An unknown site index throws from at().
void WriteReportPage(const ScheduleRequest& request, const SiteSchedule& schedule, ReportDates& dates,
                     std::ostream& out) {
  LoadRequest(request);
  LoadSite(request.Sites.at(schedule.Site));
  // Set after LoadRequest, whose reset comes first; the date carries over from the page written
  // before.
  Progress.PreviousPassDate = dates.PreviousPassDate;
  char name[] = "/tmp/zen-stand-in-XXXXXX";
  int descriptor = ::mkstemp(name);
  if (descriptor < 0) std::exit(1);
  ::close(descriptor);
  Config.ReportToFile = true;
  CreateText(ReportFile, name);
  WriteSiteHeader();
  for (const ScheduleEntry& entry : schedule.Entries) {
    if (entry.IsMessage) continue;
    int i = static_cast<int>(entry.Pass.ElementSet + 1);
    // Puts back the note RecordPass saved, since WritePassLine has no parameter for it.
    Passes.Slot[i].VisibilityNote = entry.Pass.Note;
    WritePassLine(i, entry.Pass.Rise.Time, entry.Pass.Closest.Time, entry.Pass.Closest.Azimuth,
                  entry.Pass.Closest.Elevation, entry.Pass.Set.Time);
  }
  WriteFileText(ReportFile, "\f");
  // Closed before the file is read back, so that buffered text is included.
  CloseText(ReportFile);
  std::ifstream file(name, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  ::unlink(name);
  out << bytes.str();
  // Hands the last date to the caller for the next page.
  dates.PreviousPassDate = Progress.PreviousPassDate;
}

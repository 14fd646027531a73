// The observer database: its choice, and one site line read into the current
// site and the position values the model works with.
#include "scheduler/ObserverDatabase.h"

#include <cmath>
#include <string>

#include "console/FilePicker.h"
#include "host/Host.h"
#include "model/Observer.h"
#include "model/SiteLine.h"
#include "scheduler/ScheduleState.h"
#include "scheduler/ScreenReport.h"

namespace {

// Only the first 50 characters of a site line carry fields.
using SiteLineText = FixedText<50>;

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

void SelectObserverDatabase() {
  ClearScreen();
  WriteLine("\xC9" + std::string(26, '\xCD') + "\xBB");
  WriteLine("\xBA Select Observer Database \xBA");
  WriteLine("\xC8" + std::string(26, '\xCD') + "\xBC");
  PickFile("*.OBS", DataDirectoryPath(), Config.ObserverFileName);
  OpenText(ObserverFile,
           Config.DataDrive.Str() + Config.DataDirectory.Str() + Config.ObserverFileName.Str());
}

bool ReadNextSite() {
  SiteLineText line;
  ReadLine(ObserverFile, line);
  // A blank line names no place: scheduling it would report a nameless
  // site at 0 N 0 E.
  if (IsBlank(line)) return false;
  SetSiteFromLine(line);
  WriteSiteHeader();
  return true;
}

void SetSiteFromLine(std::string_view line) {
  SiteLine site = ReadSiteLine(line);
  Site.SiteName = site.SiteName;
  Site.SiteLatitudeText = site.SiteLatitudeText;
  Site.SiteLongitudeText = site.SiteLongitudeText;
  Site.SiteHeightMetres = site.SiteHeightMetres;
  Site.SiteLatitude = site.SiteLatitude;
  SiteGeometry.SiteLongitude = site.SiteLongitude;
  SiteGeometry.SiteLatitudeSine = std::sin(site.SiteLatitude);
  SiteGeometry.SiteLatitudeCosine = std::cos(site.SiteLatitude);
  SiteGeometry.SiteHeight = site.SiteHeight;
}

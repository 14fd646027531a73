// The observer database: its choice, and one site line read into the current
// site and the position values the model works with.
#include "scheduler/ObserverDatabase.h"

#include <cmath>
#include <string>

#include "console/FilePicker.h"
#include "host/Host.h"
#include "model/Numeric.h"
#include "model/Observer.h"
#include "scheduler/Report.h"
#include "scheduler/ScheduleState.h"

namespace {

// Only the first 50 characters of a site line carry fields.
using SiteLineText = FixedText<50>;

bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// Degrees, minutes and seconds in three fixed fields, added with their
// weights whatever their range.
double DegreesFromFields(std::string_view line, int degreesColumn, int degreesWidth,
                         int minutesColumn, int secondsColumn) {
  return IntegerField(line, degreesColumn, degreesWidth) + IntegerField(line, minutesColumn, 2) / 60.0 +
         IntegerField(line, secondsColumn, 2) / 3600.0;
}

}  // namespace

void SelectObserverDatabase() {
  ClearScreen();
  WriteLine("\xC9" + std::string(26, '\xCD') + "\xBB");
  WriteLine("\xBA Select Observer Database \xBA");
  WriteLine("\xC8" + std::string(26, '\xCD') + "\xBC");
  PickFile("*.OBS", DataDirectoryPath(), Config.ObserverFileName);
  OpenText(ObserverFile, Config.DataDrive.Str() + Config.DataDirectory.Str() + Config.ObserverFileName.Str());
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

void SetSiteFromLine(std::string_view wholeLine) {
  SiteLineText line(wholeLine);

  Site.SiteName = line.Columns(1, 20);
  Site.SiteLatitudeText = line.Columns(24, 10);
  Site.SiteLongitudeText = line.Columns(35, 11);

  double latitudeDegrees = DegreesFromFields(line, 24, 2, 27, 30);
  if (line.Column(33) == 'S') latitudeDegrees = -latitudeDegrees;

  // West longitudes are held as east longitudes from 180 to 360.
  double longitudeDegrees = DegreesFromFields(line, 35, 3, 39, 42);
  if (line.Column(45) == 'W') longitudeDegrees = 360.0 - longitudeDegrees;

  Site.SiteHeightMetres = IntegerField(line, 47, 4);

  Site.SiteLatitude = DegreesToRadians(latitudeDegrees);
  SiteGeometry.SiteLongitude = DegreesToRadians(longitudeDegrees);
  SiteGeometry.SiteLatitudeSine = std::sin(Site.SiteLatitude);
  SiteGeometry.SiteLatitudeCosine = std::cos(Site.SiteLatitude);
  SiteGeometry.SiteHeight = Site.SiteHeightMetres * 0.001;
}
